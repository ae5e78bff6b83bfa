"""The face topology and its fit against numpy and scipy.

The landmarker's 34-node topology is built with struct (ids, means on an
ellipsoid, isotropic pair precisions with the 20 zero pairs of the nodes 0
and 1 against the ten nodes 240 to 316); the library reads it and writes the
same bytes back. Then, from the pair formulas alone: the block and isotropic
Laplacians and their products with the mean, the shape error as the
quadratic form (p - m)^T M (p - m) and its translation invariance, the
positional and isotropic fits against numpy.linalg.solve of the same systems
(the detection blocks, the pins) assembled here, the rigid alignment replayed
step by step in float32, and on noise-free projections of the mean under
rotations within 30 degrees, scales 0.5 to 2 and shifts the recovery of s R by
10 iterations, as a float64 replay and scipy.optimize.least_squares over
(s, three angles, shift) find it; the pose is that rotation with determinant
1. One served tool process for all.
"""
import struct
import sys

import numpy as np
from scipy.optimize import least_squares

import toolproc

TOOL = sys.argv[1]
f32 = np.float32
rng = np.random.default_rng(36201)
failures = []

IDS = list(range(0, 7)) + list(range(9, 14)) + [43, 44, 45, 200] + list(range(220, 228)) + \
    [240, 241, 300, 302, 304, 305, 312, 314, 315, 316]
N = len(IDS)
FREE = {240, 241, 300, 302, 304, 305, 312, 314, 315, 316}


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL", what)


def tag(class_id):
    return struct.pack("<BBI", 0, 0, class_id)


def topology_bytes(ids, pos, prec):
    out = tag(0x42F001) + struct.pack("<i", 100)
    out += tag(0x0A) + struct.pack("<i", len(ids)) + struct.pack("<%di" % len(ids), *ids)
    for vec in (pos, prec):
        vec = np.asarray(vec, dtype="<f4")
        out += tag(0x1014) + struct.pack("<i", vec.size) + vec.tobytes()
    return out


def call(args, obj, rest=b""):
    done = toolproc.run([TOOL] + [str(a) for a in args], input=struct.pack("<I", len(obj)) + obj + rest)
    if done.returncode != 0:
        raise RuntimeError("tool %s failed: %r %r" % (args, done.stdout[:200], done.stderr[:200]))
    return done.stdout


def floats(data):
    return np.frombuffer(data, dtype="<f4")


def landmarker_topology():
    pos = np.zeros((N, 3), dtype=f32)
    for k in range(N):
        a = 0.37 * k
        b = 0.4 + 1.1 * ((k * 7) % N) / N
        pos[k] = (40 * np.cos(a) * np.sin(b), 55 * np.sin(a) * np.sin(b), 30 * np.cos(b))
    prec = np.zeros(3 * N * (N - 1), dtype=f32)
    k = 0
    for i in range(1, N):
        for j in range(i):
            zero = (IDS[j] in (0, 1) and IDS[i] in FREE)
            w = 0.0 if zero else f32(rng.uniform(0.002, 0.02))
            prec[6 * k: 6 * k + 6] = (w, 0, 0, w, 0, w)
            k += 1
    return pos, prec


def general_topology(n):
    pos = rng.normal(0, 10, (n, 3)).astype(f32)
    prec = np.zeros(3 * n * (n - 1), dtype=f32)
    for k in range(n * (n - 1) // 2):
        a = rng.normal(0, 0.3, (3, 3))
        p = (a @ a.T + 0.2 * np.eye(3)).astype(f32)
        prec[6 * k: 6 * k + 6] = (p[0, 0], p[0, 1], p[0, 2], p[1, 1], p[1, 2], p[2, 2])
    return pos, prec


def pair_mats(n, prec):
    for i in range(1, n):
        for j in range(i):
            k = i * (i - 1) // 2 + j
            xx, xy, xz, yy, yz, zz = prec[6 * k: 6 * k + 6].astype(np.float64)
            yield i, j, np.array([[xx, xy, xz], [xy, yy, yz], [xz, yz, zz]])


def model_mats(n, pos, prec):
    m = np.zeros((3 * n, 3 * n))
    lap = np.zeros((n, n))
    for i, j, p in pair_mats(n, prec):
        for a, b in ((i, i), (j, j)):
            m[3 * a: 3 * a + 3, 3 * b: 3 * b + 3] += p
        m[3 * i: 3 * i + 3, 3 * j: 3 * j + 3] -= p
        m[3 * j: 3 * j + 3, 3 * i: 3 * i + 3] -= p
        w = float(f32(f32(p[0, 0] + p[1, 1] + p[2, 2]) * f32(0.33333334)))
        lap[i, i] += w
        lap[j, j] += w
        lap[i, j] -= w
        lap[j, i] -= w
    return m, lap


def close(got, want, rel, what):
    scale = max(np.max(np.abs(want)), 1e-30)
    err = np.max(np.abs(np.asarray(got, np.float64) - want)) / scale
    check(err <= rel, "%s: relative deviation %.3g > %.3g" % (what, err, rel))


def records_bytes(records):
    return np.asarray(records, dtype="<f4").tobytes()


def random_records(n, pos, count, with_xy=True):
    nodes = sorted(rng.choice(n, count, replace=False))
    records = []
    for k in nodes:
        for _ in range(1 + (k % 2)):
            a = rng.normal(0, 0.5, (2, 2))
            w = a @ a.T + 0.3 * np.eye(2)
            o = pos[k, :2] + rng.normal(0, 2, 2)
            records.append((k, o[0], o[1], w[0, 0], w[0, 1] if with_xy else 0.0, w[1, 1]))
    return np.asarray(records, dtype=f32)


def assembled(n, pos, prec, records, isotropic):
    m, lap = model_mats(n, pos, prec)
    mean = pos.astype(np.float64)
    if isotropic:
        a = lap.copy()
        b = lap @ mean
        for k, x, y, wxx, _, wyy in records.astype(np.float64):
            om = float(f32(f32(f32(wxx) + f32(wyy)) * f32(0.5)))
            a[int(k), int(k)] += om
            b[int(k), 0] += om * x
            b[int(k), 1] += om * y
        if len(records) == 0:
            a[0, 0] += 1
        return np.linalg.solve(a, b).reshape(-1)
    a = m.copy()
    b = m @ mean.reshape(-1)
    for k, x, y, wxx, wxy, wyy in records.astype(np.float64):
        k = int(k)
        w = np.array([[wxx, wxy], [wxy, wyy]])
        a[3 * k: 3 * k + 2, 3 * k: 3 * k + 2] += w
        b[3 * k: 3 * k + 2] += w @ np.array([x, y])
    if len(records) == 0:
        a[0, 0] += 1
        a[1, 1] += 1
    a[2, 2] += 1
    return np.linalg.solve(a, b)


def model_error(n, pos, prec, p):
    m, _ = model_mats(n, pos, prec)
    d = np.asarray(p, np.float64) - pos.reshape(-1).astype(np.float64)
    return d @ m @ d


def normalise(a, b, dtype):
    sq = dtype(a * a + b * b)
    norm = dtype(0) if sq < 0 else dtype(np.sqrt(sq))
    if norm > 0:
        inv = dtype(1.0 / float(norm))
        return dtype(a * inv), dtype(b * inv), norm
    return a, b, norm


def replay_rigid(n, pos, prec, records, iterations, dtype):
    """The alignment's steps in dtype (float32: the library's precision)."""
    _, lap = model_mats(n, pos, prec)
    a = lap.copy()
    dx = np.zeros(n)
    dy = np.zeros(n)
    for k, x, y, wxx, _, wyy in records.astype(np.float64):
        om = float(f32(f32(f32(wxx) + f32(wyy)) * f32(0.5)))
        a[int(k), int(k)] += om
        dx[int(k)] += om * x
        dy[int(k)] += om * y
    if len(records) == 0:
        a[0, 0] += 1
    inv = np.linalg.inv(a)
    ax = (inv @ dx).astype(dtype)
    by = (inv @ dy).astype(dtype)
    c = (inv @ (lap @ pos.astype(np.float64))).astype(dtype)
    sd = dtype(0)
    u = np.zeros(3, dtype)
    v = np.zeros(3, dtype)
    s = np.zeros((3, 3), dtype)
    for k, x, y, wxx, _, wyy in records:
        k = int(k)
        w = dtype(dtype(dtype(wxx) + dtype(wyy)) * dtype(0.5))
        rx = dtype(ax[k] - dtype(x))
        ry = dtype(by[k] - dtype(y))
        sd = dtype(sd + w * dtype(rx * rx + ry * ry))
        u = (u + dtype(w * rx) * c[k]).astype(dtype)
        v = (v + dtype(w * ry) * c[k]).astype(dtype)
        s = (s + w * np.outer(c[k], c[k])).astype(dtype)
    rigid = np.eye(3, dtype=dtype)
    energy = 0.0
    for _ in range(iterations):
        k1 = np.array([[sd, 0, u[0], -u[2]], [0, sd, v[0], -v[2]], [u[0], v[0], s[0, 0], -s[0, 2]],
                       [-u[2], -v[2], -s[0, 2], s[2, 2]]], np.float64)
        sa = np.linalg.solve(k1, np.array([-v[1], u[1], 0, 0], np.float64)).astype(dtype)
        ct, st, _ = normalise(sa[2], sa[3], dtype)
        st2 = dtype(st * st)
        k02, k03 = dtype(v[1] - st * u[2]), dtype(st * u[1] + v[2])
        k12, k13 = dtype(-u[1] - st * v[2]), dtype(st * v[1] - u[2])
        k22, k23 = dtype(s[2, 2] * st2 + s[1, 1]), dtype(dtype(1 - st2) * s[1, 2])
        k33 = dtype(st2 * s[1, 1] + s[2, 2])
        k2 = np.array([[sd, 0, k02, k03], [0, sd, k12, k13], [k02, k12, k22, k23], [k03, k13, k23, k33]], dtype)
        r2 = np.array([-ct * u[0], -ct * v[0], st * ct * s[0, 2], -st * ct * s[0, 1]], dtype)
        kappa = dtype(ct * ct * s[0, 0])
        sb = np.linalg.solve(k2.astype(np.float64), r2.astype(np.float64)).astype(dtype)
        b64 = sb.astype(np.float64)
        energy = b64 @ k2.astype(np.float64) @ b64 - 2 * r2.astype(np.float64) @ b64 + float(kappa)
        cp, sp, n1 = normalise(sb[2], sb[3], dtype)
        cg, sg, n0 = normalise(sb[0], sb[1], dtype)
        sigma = dtype(n1 / n0) if n0 > 0 else n1
        delta = np.array([[cg * ct, cg * sp * st - sg * cp, -sg * sp - cg * cp * st],
                          [sg * ct, cg * cp + sg * sp * st, cg * sp - sg * cp * st],
                          [st, -sp * ct, cp * ct]], dtype) * sigma
        delta = delta.astype(dtype)
        rigid = (delta @ rigid).astype(dtype)
        u = (delta @ u).astype(dtype)
        v = (delta @ v).astype(dtype)
        s = (delta @ (s @ delta.T)).astype(dtype)
    return energy, rigid


def rotation(tilt, pan, roll):
    cx, sx, cy, sy, cz, sz = np.cos(tilt), np.sin(tilt), np.cos(pan), np.sin(pan), np.cos(roll), np.sin(roll)
    rx = np.array([[1, 0, 0], [0, cx, -sx], [0, sx, cx]])
    ry = np.array([[cy, 0, sy], [0, 1, 0], [-sy, 0, cy]])
    rz = np.array([[cz, -sz, 0], [sz, cz, 0], [0, 0, 1]])
    return rz @ ry @ rx


# The landmarker's topology: stored, read and written back byte for byte.
lm_pos, lm_prec = landmarker_topology()
lm = topology_bytes(IDS, lm_pos, lm_prec)
check(call(["echo"], lm) == lm, "landmarker topology written back differs")
check(lm[:10] == bytes([0, 0, 0x01, 0xF0, 0x42, 0, 100, 0, 0, 0]), "landmarker topology header")
check(lm_prec.size == 3366 and lm_pos.size == 102, "landmarker sizes")
check(call(["echo"], call(["text"], lm))[:16 + 4 * N] == lm[:16 + 4 * N], "text form keeps the ids")

# Matrices from the pair formulas.
for n, (pos, prec) in ((N, (lm_pos, lm_prec)), (6, general_topology(6)), (2, general_topology(2))):
    obj = topology_bytes(list(range(100, 100 + n)), pos, prec)
    out = floats(call(["mats"], obj))
    m, lap = model_mats(n, pos, prec)
    sizes = [9 * n * n, 3 * n, n * n, n, n, n]
    parts = np.split(out, np.cumsum(sizes)[:-1])
    close(parts[0].reshape(3 * n, 3 * n), m, 1e-6, "precisionMat n=%d" % n)
    close(parts[1], m @ pos.reshape(-1).astype(np.float64), 1e-5, "precisionVec n=%d" % n)
    close(parts[2].reshape(n, n), lap, 1e-6, "isotropicMat n=%d" % n)
    close(np.stack(parts[3:6], axis=1), lap @ pos.astype(np.float64), 1e-5, "isotropicVec n=%d" % n)
    # The error is the quadratic form and ignores translations.
    for trial in range(3):
        p = (pos.reshape(-1) + rng.normal(0, 3, 3 * n)).astype(f32)
        got = floats(call(["error"], obj, p.tobytes()))[0]
        close([got], np.array([model_error(n, pos, prec, p)]), 1e-4, "error n=%d" % n)
    shifted = (pos + np.array([5, -3, 2], f32)).astype(f32).reshape(-1)
    got = floats(call(["error"], obj, shifted.tobytes()))[0]
    check(abs(got) <= 1e-3 * max(1.0, model_error(n, pos, prec, pos.reshape(-1) * 1.01)), "translate error n=%d" % n)

# Positional and isotropic fits against numpy.linalg.solve.
cases = [(N, lm_pos, lm_prec, random_records(N, lm_pos, 17)),
         (N, lm_pos, lm_prec, np.zeros((0, 6), f32))]
for n in (5, 7):
    pos, prec = general_topology(n)
    cases.append((n, pos, prec, random_records(n, pos, n if n < 4 else n - 1)))
for n, pos, prec, records in cases:
    obj = topology_bytes(list(range(n)), pos, prec)
    for mode, iso in (("full", False), ("iso", True)):
        out = floats(call([mode], obj, records_bytes(records)))
        want = assembled(n, pos, prec, records, iso)
        close(out[1:], want, 1e-4, "%s fit n=%d records=%d" % (mode, n, len(records)))
        # Near the minimum the float pair terms cancel: the energy agrees to
        # single-precision cancellation only.
        close(out[:1], np.array([model_error(n, pos, prec, out[1:])]), 1e-2, "%s energy n=%d" % (mode, n))

# The rigid alignment replayed in float32 step by step.
for n, pos, prec, records in cases:
    obj = topology_bytes(list(range(n)), pos, prec)
    for iterations in (1, 2, 10):
        out = floats(call(["rigid", iterations], obj, records_bytes(records)))
        if len(records) == 0:
            # No detection: every accumulator is 0, the matrix and value too.
            check(not np.any(out), "rigid without detections n=%d K=%d" % (n, iterations))
            continue
        energy, rigid = replay_rigid(n, pos, prec, records, iterations, f32)
        close(out[1:].reshape(3, 3), rigid.astype(np.float64), 1e-5, "rigid n=%d K=%d" % (n, iterations))
        close(out[:1], np.array([energy]), 1e-3, "rigid energy n=%d K=%d" % (n, iterations))

# Recovery of s R from noise-free projections.
obj = lm
mean = lm_pos.astype(np.float64)
for trial in range(8):
    angles = rng.uniform(-np.pi / 6, np.pi / 6, 3)
    scale = rng.uniform(0.5, 2.0)
    shift = rng.uniform(-50, 50, 2)
    sr = scale * rotation(*angles)
    detected = sorted(rng.choice(N, 17, replace=False))
    proj = (mean @ sr.T)[:, :2] + shift
    records = np.array([(k, proj[k, 0], proj[k, 1], 1, 0, 1) for k in detected], f32)
    out = floats(call(["rigid", 10], obj, records_bytes(records)))
    got = out[1:].reshape(3, 3)
    close(got, sr, 1e-3, "recovery trial %d (library)" % trial)
    _, replay64 = replay_rigid(N, lm_pos, lm_prec, records, 10, np.float64)
    close(replay64, sr, 1e-3, "recovery trial %d (float64 replay)" % trial)

    def residual(q):
        r = q[0] * rotation(q[1], q[2], q[3])
        return ((mean[detected] @ r.T)[:, :2] + q[4:6] - proj[detected]).reshape(-1)

    fit = least_squares(residual, np.array([1, 0, 0, 0, 0, 0], float))
    close(got, fit.x[0] * rotation(*fit.x[1:4]), 2e-3, "recovery trial %d (least squares)" % trial)
    # The pose: that rotation with determinant 1.
    graph = np.array([(IDS[k], proj[k, 0], proj[k, 1], 0, 0, 0) for k in detected], f32)
    pose = floats(call(["pose", 1.0], obj, records_bytes(graph))).reshape(3, 3)
    close(pose, sr / scale, 1e-3, "pose trial %d" % trial)
    check(abs(np.linalg.det(pose.astype(np.float64)) - 1) < 1e-4, "pose determinant trial %d" % trial)

# The working-copy fit: the solvers chained on the turned topology.
n, pos, prec, records = cases[0]
for iso in (0, 1):
    out = floats(call(["work", 10, iso], lm, records_bytes(records)))
    _, rigid = replay_rigid(n, pos, prec, records, 10, f32)
    close(out[1:10].reshape(3, 3), rigid.astype(np.float64), 1e-5, "working rigid iso=%d" % iso)
    turned_pos = (pos.astype(np.float64) @ out[1:10].reshape(3, 3).astype(np.float64).T).astype(f32)
    b = np.linalg.inv(out[1:10].reshape(3, 3).astype(np.float64))
    turned_prec = prec.copy()
    for i, j, p in pair_mats(n, prec):
        k = i * (i - 1) // 2 + j
        q = b.T @ p @ b
        turned_prec[6 * k: 6 * k + 6] = (q[0, 0], q[0, 1], q[0, 2], q[1, 1], q[1, 2], q[2, 2])
    close(out[10:], assembled(n, turned_pos, turned_prec, records, bool(iso)), 1e-4, "working fit iso=%d" % iso)

if failures:
    print("%d failures" % len(failures))
    sys.exit(1)
print("all topology cross-checks passed")
