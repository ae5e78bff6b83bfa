"""Crosschecks of the clusters' hull and transform fits.

Hulls: on 300 random float32 point sets (and 300 with repeated points) the
corner indices equal those of a Python port of the walk (float32 steps as
the library takes them), and the corners are scipy.spatial.ConvexHull's
vertices in the same cyclic order (counter-clockwise with y up, clockwise
on screen).

Fits (double references from the float32 inputs): the linear kind against
numpy.linalg.lstsq of the affine map, the rigid kinds against Procrustes by
numpy SVD (rotation only, or rotation or reflection) with the spread-ratio
scale sqrt(SD / SS) (in 3-D: U V^T at full rank, reflections kept; three
points, always planar, give the rotation), the L2 kinds against lstsq of the similarity with or
without reflection (the smaller residual), the uniform scale against the
spread ratio.
"""
import math
import subprocess
import sys

import numpy as np
from scipy.spatial import ConvexHull

TOOL = sys.argv[1]
failures = []
f32 = np.float32


def ask(lines):
    done = subprocess.run([TOOL], input="\n".join(lines) + "\n", capture_output=True, text=True, check=True)
    answers = done.stdout.splitlines()
    if len(answers) != len(lines):
        failures.append(f"{len(lines)} requests, {len(answers)} answers")
    return answers


def text(points):
    return " ".join("%.9g %.9g" % (x, y) for x, y in points)


def normalized(ox, oy):
    length = math.sqrt(float(f32(ox * ox) + f32(oy * oy)))
    if length == 0:
        return ox, oy
    f = 1.0 / length
    return f32(float(ox) * f), f32(float(oy) * f)


def walk(pts):
    """The library's gift wrapping, step by step in its precisions."""
    n = len(pts)
    if n == 0:
        return []
    start = 0
    for i in range(n - 1, 0, -1):
        if pts[i][1] < pts[start][1]:
            start = i
    direction = (f32(1), f32(0))
    current, visited = start, []
    while True:
        visited.append(current)
        px, py = pts[current]
        previous = direction
        best, nxt = f32(-1), current
        for j in range(n - 1, -1, -1):
            if j == current or (pts[j][0] == px and pts[j][1] == py):
                continue
            ox, oy = f32(pts[j][0] - px), f32(pts[j][1] - py)
            ux, uy = normalized(ox, oy)
            turn = f32(f32(previous[0] * ux) + f32(previous[1] * uy))
            if turn > best:
                best, nxt, direction = turn, j, (ux, uy)
        if nxt in visited:
            return visited[visited.index(nxt):]
        current = nxt


def cyclic_equal(a, b):
    if len(a) != len(b):
        return False
    if not a:
        return True
    if a[0] not in b:
        return False
    k = b.index(a[0])
    return a == b[k:] + b[:k]


def check_hulls():
    rng = np.random.default_rng(26)
    sets = []
    for _ in range(300):
        n = int(rng.integers(3, 41))
        sets.append(rng.normal(0, 10, size=(n, 2)).astype(np.float32))
    for _ in range(300):
        n = int(rng.integers(3, 25))
        base = rng.normal(0, 10, size=(n, 2)).astype(np.float32)
        repeats = base[rng.integers(0, n, size=int(rng.integers(1, n + 1)))]
        pts = np.concatenate([base, repeats])
        sets.append(pts[rng.permutation(len(pts))])
    answers = ask([f"hull {len(p)} {text(p)}" for p in sets])
    for number, (pts, line) in enumerate(zip(sets, answers)):
        got = [int(t) for t in line.split()]
        port = walk([(f32(x), f32(y)) for x, y in pts])
        if got != port:
            failures.append(f"hull {number}: indices {got}, port {port}")
        corners = [tuple(pts[i].tolist()) for i in got]
        reference = [tuple(pts[i].tolist()) for i in ConvexHull(pts.astype(float)).vertices]
        if not cyclic_equal(corners, reference):
            failures.append(f"hull {number}: corners {corners}, scipy {reference}")


def procrustes(h, allow_reflection):
    w, _, zt = np.linalg.svd(h)
    if not allow_reflection and np.linalg.det(w @ zt) < 0:
        w = w @ np.diag([1.0, -1.0])
    return w @ zt


def similarity(src, dst, reflect):
    rows, rhs = [], []
    for (x, y), (qx, qy) in zip(src, dst):
        if reflect:  # (a, b, b, -a)
            rows += [[x, y, 1, 0], [-y, x, 0, 1]]
        else:  # (a, b, -b, a)
            rows += [[x, y, 1, 0], [y, -x, 0, 1]]
        rhs += [qx, qy]
    sol, residual, _, _ = np.linalg.lstsq(np.array(rows), np.array(rhs), rcond=None)
    a, b, tx, ty = sol
    mat = np.array([[a, b], [b, -a]]) if reflect else np.array([[a, b], [-b, a]])
    err = float(np.sum((src @ mat.T + [tx, ty] - dst) ** 2))
    return mat, np.array([tx, ty]), err


def reference(kind, src, dst):
    cs, cd = src.mean(axis=0), dst.mean(axis=0)
    u, v = src - cs, dst - cd
    s = math.sqrt(np.sum(v * v) / np.sum(u * u))
    if kind == 3:
        mat = s * np.eye(2)
    elif kind in (4, 7):
        mat = s * procrustes(v.T @ u, kind == 7)
    elif kind == 5:
        a = np.hstack([src, np.ones((len(src), 1))])
        sol = np.linalg.lstsq(a, dst, rcond=None)[0]
        return sol[:2].T, sol[2]
    elif kind == 8:
        mat, vec, _ = similarity(src, dst, False)
        return mat, vec
    else:
        rot, rvec, rerr = similarity(src, dst, False)
        ref, fvec, ferr = similarity(src, dst, True)
        return (rot, rvec) if rerr < ferr else (ref, fvec)
    return mat, cd - mat @ cs


def check_fits():
    rng = np.random.default_rng(103)
    cases = []
    for _ in range(240):
        n = int(rng.integers(3, 26))
        kind = int(rng.choice([3, 4, 5, 7, 8, 9]))
        src = rng.normal(0, 5, size=(n, 2)) + rng.uniform(-10, 10, size=2)
        angle, scale = rng.uniform(-np.pi, np.pi), rng.uniform(0.3, 3)
        planted = scale * np.array([[np.cos(angle), -np.sin(angle)], [np.sin(angle), np.cos(angle)]])
        if rng.random() < 0.5:
            planted = planted @ np.diag([1.0, -1.0])
        if kind == 5:
            planted = planted + rng.normal(0, 0.5, size=(2, 2))
        dst = src @ planted.T + rng.uniform(-20, 20, size=2) + rng.normal(0, 0.3, size=src.shape)
        cases.append((kind, src.astype(np.float32), dst.astype(np.float32)))
    answers = ask([f"alt2 {k} {len(s)} {text(s)} {text(d)}" for k, s, d in cases])
    for number, ((kind, src, dst), line) in enumerate(zip(cases, answers)):
        if line.startswith("error"):
            failures.append(f"fit {number}: {line}")
            continue
        got = [float(t) for t in line.split()]
        mat, vec = reference(kind, src.astype(float), dst.astype(float))
        scale = 1 + np.abs(mat).max()
        if not np.allclose(got[:4], mat.ravel(), rtol=0, atol=2e-4 * scale):
            failures.append(f"fit {number} kind {kind}: mat {got[:4]}, expected {mat.ravel().tolist()}")
        if not np.allclose(got[4:], vec, rtol=0, atol=2e-3 * scale * (1 + np.abs(src).max())):
            failures.append(f"fit {number} kind {kind}: vec {got[4:]}, expected {vec.tolist()}")


def text3(points):
    return " ".join("%.9g %.9g %.9g" % tuple(p) for p in points)


def random_rotation(rng):
    q = rng.normal(size=4)
    q /= np.linalg.norm(q)
    w, x, y, z = q
    return np.array([[1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
                     [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
                     [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)]])


def reference3(kind, src, dst):
    cs, cd = src.mean(axis=0), dst.mean(axis=0)
    u, v = src - cs, dst - cd
    if kind == 6:
        mat = np.diag(np.sqrt(np.sum(v * v, axis=0) / np.sum(u * u, axis=0)))
    elif kind == 5:
        a = np.hstack([src, np.ones((len(src), 1))])
        sol = np.linalg.lstsq(a, dst, rcond=None)[0]
        return sol[:3].T, sol[3]
    else:
        s = math.sqrt(np.sum(v * v) / np.sum(u * u))
        mat = s * np.eye(3)
        if kind == 4:
            w, sv, zt = np.linalg.svd(v.T @ u)
            if len(src) == 3 and np.linalg.det(w @ zt) < 0:  # planar: the rotation, never a reflection
                w = w @ np.diag([1.0, 1.0, -1.0])
            mat = s * (w @ zt)
    return mat, cd - mat @ cs


def check_fits3():
    rng = np.random.default_rng(111)
    cases = []
    for number in range(400):
        # The first 200: three points, always planar, asked for a rotation;
        # triangles not so thin that the float decomposition of H^T H loses
        # the in-plane directions.
        n = 3 if number < 200 else int(rng.integers(5, 26))
        kind = 4 if number < 200 else int(rng.choice([3, 4, 5, 6]))
        src = rng.normal(0, 5, size=(n, 3)) + rng.uniform(-10, 10, size=3)
        while n == 3 and np.linalg.svd(src - src.mean(axis=0), compute_uv=False)[1] < 2:
            src = rng.normal(0, 5, size=(n, 3)) + rng.uniform(-10, 10, size=3)
        planted = rng.uniform(0.5, 2) * random_rotation(rng)
        if number >= 200 and rng.random() < 0.3:
            planted = planted @ np.diag([1.0, 1.0, -1.0])
        if kind == 5:
            planted = planted + rng.normal(0, 0.3, size=(3, 3))
        if kind == 6:
            planted = np.diag(rng.uniform(0.5, 2, size=3))
        noise = 0 if number < 200 else 0.2
        dst = src @ planted.T + rng.uniform(-20, 20, size=3) + rng.normal(0, 1, size=src.shape) * noise
        cases.append((kind, src.astype(np.float32), dst.astype(np.float32)))
    answers = ask([f"alt3 {k} {len(s)} {text3(s)} {text3(d)}" for k, s, d in cases])
    for number, ((kind, src, dst), line) in enumerate(zip(cases, answers)):
        if line.startswith("error"):
            failures.append(f"fit3 {number}: {line}")
            continue
        got = [float(t) for t in line.split()]
        mat, vec = reference3(kind, src.astype(float), dst.astype(float))
        if len(src) == 3 and not np.linalg.det(np.reshape(got[:9], (3, 3))) > 0:
            failures.append(f"fit3 {number}: planar fit is no rotation: {got[:9]}")
        scale = 1 + np.abs(mat).max()
        if not np.allclose(got[:9], mat.ravel(), rtol=0, atol=5e-4 * scale):
            failures.append(f"fit3 {number} kind {kind}: mat {got[:9]}, expected {mat.ravel().tolist()}")
        if not np.allclose(got[9:], vec, rtol=0, atol=5e-3 * scale * (1 + np.abs(src).max())):
            failures.append(f"fit3 {number} kind {kind}: vec {got[9:]}, expected {vec.tolist()}")


def check_rigid_poses():
    """ege_rigidAlt on planted poses: the image is the x-y part of k R p + t."""
    rng = np.random.default_rng(121)
    cases = []
    for _ in range(150):
        n = int(rng.integers(4, 30))
        src = rng.normal(0, 5, size=(n, 3)) + rng.uniform(-10, 10, size=3)
        k, rotation = rng.uniform(0.3, 3), random_rotation(rng)
        shift = rng.uniform(-50, 50, size=2)
        dst = (src @ (k * rotation).T)[:, :2] + shift
        cases.append((src.astype(np.float32), dst.astype(np.float32), k * rotation, shift))
    answers = ask([f"rigid {len(s)} {text3(s)} {text(d)}" for s, d, _, _ in cases])
    for number, ((src, dst, mat, shift), line) in enumerate(zip(cases, answers)):
        got = [float(t) for t in line.split()]
        depth = -(mat @ src.astype(float).mean(axis=0))[2]
        scale = 1 + np.abs(mat).max()
        if not np.allclose(got[:9], mat.ravel(), rtol=0, atol=1e-3 * scale):
            failures.append(f"rigid {number}: mat {got[:9]}, expected {mat.ravel().tolist()}")
        if not np.allclose(got[9:], [shift[0], shift[1], depth], rtol=0, atol=1e-2 * scale * (1 + np.abs(src).max())):
            failures.append(f"rigid {number}: vec {got[9:]}, expected {[shift[0], shift[1], depth]}")


def reference_outliers(src, dst, dist):
    """The rejection loop over the numpy fit; None when a residual lies too
    close to the threshold for float32 and float64 to agree."""
    keep, rejected = list(range(len(src))), []
    while True:
        s, d = src[keep], dst[keep]
        if len(keep) >= 3:
            mat, vec = reference(7, s, d)
        elif len(keep) >= 2:
            mat, vec = reference(4, s, d)
        else:
            mat, vec = np.eye(2), d.mean(axis=0) - s.mean(axis=0)
        r = np.sum((d - (s @ mat.T + vec)) ** 2, axis=1)
        if np.any(np.abs(r - dist * dist) < 0.05 * dist * dist):
            return None
        dropped = False
        for j in range(len(keep) - 1, -1, -1):
            if r[j] > dist * dist:
                rejected.append(keep[j])
                keep[j] = keep[-1]
                r[j] = r[len(keep) - 1]
                keep.pop()
                dropped = True
        if not dropped:
            return rejected


def check_outliers():
    rng = np.random.default_rng(52)
    cases = []
    while len(cases) < 60:
        n = int(rng.integers(6, 30))
        src = rng.normal(0, 8, size=(n, 2))
        angle, scale = rng.uniform(-np.pi, np.pi), rng.uniform(0.5, 2)
        mat = scale * np.array([[np.cos(angle), -np.sin(angle)], [np.sin(angle), np.cos(angle)]])
        if rng.random() < 0.5:
            mat = mat @ np.diag([1.0, -1.0])
        dst = src @ mat.T + rng.uniform(-20, 20, size=2) + rng.normal(0, 0.05, size=src.shape)
        bad = rng.choice(n, size=int(rng.integers(0, max(1, n // 4) + 1)), replace=False)
        dst[bad] += rng.normal(0, 25, size=(len(bad), 2))
        dist = float(rng.uniform(1, 6))
        src, dst = src.astype(np.float32), dst.astype(np.float32)
        expected = reference_outliers(src.astype(float), dst.astype(float), dist)
        if expected is not None:
            cases.append((dist, src, dst, expected))
    answers = ask([f"outliers {'%.9g' % k} {len(s)} {text(s)} {text(d)}" for k, s, d, _ in cases])
    for number, ((_, _, _, expected), line) in enumerate(zip(cases, answers)):
        got = [int(t) for t in line.split()]
        if got != expected:
            failures.append(f"outliers {number}: {got}, expected {expected}")
    # The cases must exercise the loop: most reject something, some several rounds' worth.
    if sum(1 for c in cases if c[3]) < 30 or max(len(c[3]) for c in cases) < 3:
        failures.append(f"outliers: too few rejecting cases {[len(c[3]) for c in cases]}")


check_hulls()
check_fits()
check_fits3()
check_rigid_poses()
check_outliers()
if failures:
    print("\n".join(failures[:40]))
    print(f"{len(failures)} failures")
    sys.exit(1)
print("ok")
