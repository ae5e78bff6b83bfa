"""Pose estimation, collective motion and shape constraint against numpy/scipy
through one fa_api_tool process.

The 68-node 3-D facial master graph is turned by scipy Rotation (tilt, pan and
roll within +-40 degrees), scaled by 20 to 80 pixels and projected
orthographically. The best-candidate search must recover s R to 1e-3 of the
scale without noise and within a few degrees with 0.5 pixels of noise. The
averaging search is replayed in numpy (double precision): every triangle's
two closed-form candidates, their root mean square deviations and the
weighted mean of the Euler angles of those within the threshold; the module
must agree with the replay. Without a usable triangle the module falls back
to the least-squares linear map, compared with numpy lstsq. The motion
corrector's collective motion is compared with numpy least squares of the
centred momenta on the centred positions. The landmarker's shape constraint
(P from an SVD of random shapes) on a shape-model graph moved by a
similarity is compared with the numpy projection of the same coefficients.
"""
import os
import sys

import numpy as np
from scipy.spatial.transform import Rotation

import toolproc

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Graph", "testing"))
import master_graph  # noqa: E402

TOOL = sys.argv[1]
failures = []
REF = np.array([[float(x), float(y), float(z)] for _, x, y, z in master_graph.NODES])
IDS = [row[0] for row in master_graph.NODES]


def check(what, ok, detail=""):
    if not ok:
        failures.append(f"{what} {detail}")


def pose(observed, triangles, theta, mask=1):
    lines = [f"{len(IDS)} {len(triangles)}"]
    lines += [f"{i} {r[0]!r} {r[1]!r} {r[2]!r} {o[0]!r} {o[1]!r}" for i, r, o in zip(IDS, REF, observed)]
    lines += [f"{a} {b} {c}" for a, b, c in triangles]
    done = toolproc.run([TOOL, "pose", repr(theta), str(mask)], input="\n".join(lines).encode(),
                        capture_output=True, check=False)
    words = done.stdout.decode().split()
    if done.returncode != 0 or words[:1] != ["found"]:
        raise RuntimeError(done.stdout.decode())
    return int(words[1]), np.array([float(w) for w in words[2:11]]).reshape(3, 3)


def frontal(h1, h2):
    e1 = h1 / np.linalg.norm(h1)
    u = h2 - (e1 @ h2) * e1
    e2 = u / np.linalg.norm(u)
    return np.array([e1, e2, np.cross(e1, e2)])


def candidates(tri, observed):
    a, b, c = tri
    m = frontal(REF[b] - REF[a], REF[c] - REF[a])
    p, q = (m @ (REF[b] - REF[a]))[:2], (m @ (REF[c] - REF[a]))[:2]
    d = np.column_stack([observed[b] - observed[a], observed[c] - observed[a]])
    am = d @ np.linalg.inv(np.column_stack([p, q]))
    a11, a12, a21, a22 = am[0, 0], am[0, 1], am[1, 0], am[1, 1]
    alpha = (a12 ** 2 + a22 ** 2) - (a11 ** 2 + a21 ** 2)
    beta = 2 * (a11 * a12 + a21 * a22)
    z1 = np.sqrt(0.5 * (alpha + np.hypot(alpha, beta)))
    z2 = -(a11 * a12 + a21 * a22) / z1 if z1 >= 1e-20 else (0.0 if alpha > 0 else np.sqrt(-alpha))
    s = np.sqrt(a11 ** 2 + a21 ** 2 + z1 ** 2)
    r = np.array([[a11, a12, (z2 * a21 - z1 * a22) / s], [a21, a22, (z1 * a12 - z2 * a11) / s],
                  [z1, z2, (a11 * a22 - a12 * a21) / s]])
    mirrored = r * np.array([[1, 1, -1], [1, 1, -1], [-1, -1, 1]])
    return s, [r @ m, mirrored @ m]


def deviation(t, tri, observed):
    predicted = observed[tri[0]] + ((REF - REF[tri[0]]) @ t.T)[:, :2]
    return np.sqrt(np.mean(np.sum((predicted - observed) ** 2, axis=1)))


def averaged(triangles, observed, theta):
    sums = np.zeros(5)
    for tri in triangles:
        s, cands = candidates(tri, observed)
        for t in cands:
            e = deviation(t, tri, observed)
            if e <= theta:
                unit = t / np.linalg.norm(t, axis=0)
                gamma = np.arctan2(unit[1, 0], unit[0, 0])
                beta = np.arctan2(-unit[2, 0], np.hypot(unit[0, 0], unit[1, 0]))
                alpha = np.arctan2(unit[2, 1], unit[2, 2])
                w = (theta - e) ** 2
                sums += w * np.array([s, gamma, beta, alpha, 1.0])
    if sums[4] == 0:
        return None
    s, g, b, a = sums[:4] / sums[4]
    return s * Rotation.from_euler("ZYX", [g, b, a]).as_matrix()


def random_triangles(rng, count):
    out = []
    while len(out) < count:
        a, b, c = rng.choice(len(IDS), 3, replace=False)
        n = np.cross(REF[b] - REF[a], REF[c] - REF[a])
        if np.linalg.norm(n) > 0.2:
            out.append((int(a), int(b), int(c)))
    return out


def main():
    rng = np.random.default_rng(20261217)
    for case in range(12):
        angles = rng.uniform(-40, 40, 3)
        scale = rng.uniform(20, 80)
        truth = scale * Rotation.from_euler("xyz", angles, degrees=True).as_matrix()
        clean = (REF @ truth.T)[:, :2] + np.array([200.0, 150.0])
        triangles = random_triangles(rng, 30)
        name = f"case {case} angles {np.round(angles, 1)} scale {scale:.1f}"

        found, got = pose(clean, triangles, 0.0)
        err = np.max(np.abs(got - truth)) / scale
        check(name + " noise-free", found == 1 and err < 1e-3, f"relative error {err:.2e}")

        noisy = clean + rng.normal(0, 0.5, clean.shape)
        found, got = pose(noisy, triangles, 0.0)
        s_got = np.linalg.norm(got[:, 0])
        turn = Rotation.from_matrix((truth / scale).T @ (got / s_got)).magnitude()
        check(name + " noisy", found == 1 and np.degrees(turn) < 4, f"off by {np.degrees(turn):.2f} deg")

        theta = 1.5
        expected = averaged(triangles, noisy, theta)
        found, got = pose(noisy, triangles, theta)
        if expected is not None:
            err = np.max(np.abs(got - expected)) / scale
            check(name + " averaged", found == 1 and err < 2e-3, f"relative difference {err:.2e}")

        found, got = pose(noisy, triangles, 0.0, mask=0)
        src = REF - REF.mean(axis=0)
        dst = noisy - noisy.mean(axis=0)
        fit = np.linalg.lstsq(src, dst, rcond=None)[0].T
        err = np.max(np.abs(got[:2] - fit)) / scale
        check(name + " fallback", found == 1 and err < 1e-3, f"relative difference {err:.2e}")

    for case in range(6):
        n = int(rng.integers(3, 40))
        positions = rng.uniform(-50, 50, (n, 3))
        momenta = rng.normal(0, 2, (n, 3))
        text = "\n".join(" ".join(repr(float(v)) for v in np.concatenate([p, m])) for p, m in zip(positions, momenta))
        done = toolproc.run([TOOL, "collective"], input=text.encode(), capture_output=True, check=False)
        got = np.array([[float(w) for w in line.split()] for line in done.stdout.decode().splitlines()])
        d = positions[:, :2] - positions[:, :2].mean(axis=0)
        mean = momenta.mean(axis=0)
        fit = np.linalg.lstsq(d, momenta[:, :2] - mean[:2], rcond=None)[0]
        expected = mean[:2] + d @ fit
        ok = got.shape == (n, 3) and np.allclose(got[:, :2], expected, atol=1e-3) and np.allclose(got[:, 2], mean[2],
                                                                                                  atol=1e-4)
        check(f"collective motion case {case} ({n} nodes)", ok, f"max difference "
              f"{np.max(np.abs(got[:, :2] - expected)) if got.shape == (n, 3) else got.shape}")

    for dim in (0, 2, 5, 40):
        n = 12
        base = rng.uniform(-30, 30, (n, 2))
        shapes = base.reshape(1, -1) + rng.normal(0, 2, (50, 2 * n))
        mean = shapes.mean(axis=0)
        p = np.linalg.svd(shapes - mean, full_matrices=False)[2][:8]
        model = base + rng.normal(0, 1.5, (n, 2))
        angle, scale, shift = rng.uniform(-0.5, 0.5), rng.uniform(0.7, 1.6), rng.uniform(-20, 20, 2)
        turn = scale * np.array([[np.cos(angle), -np.sin(angle)], [np.sin(angle), np.cos(angle)]])
        observed = model @ turn.T + shift
        lines = [f"{n} {len(p)}"] + [f"{a[0]!r} {a[1]!r} {b[0]!r} {b[1]!r}" for a, b in zip(model, observed)]
        lines += [" ".join(repr(float(v)) for v in row) for row in p] + [" ".join(repr(float(v)) for v in mean)]
        done = toolproc.run([TOOL, "shape", str(dim)], input="\n".join(lines).encode(), capture_output=True,
                            check=False)
        got = np.array([[float(w) for w in line.split()] for line in done.stdout.decode().splitlines()])
        b = p @ (model.reshape(-1) - mean)
        b[dim:] = 0
        expected = (p.T @ b + mean).reshape(n, 2) @ turn.T + shift
        ok = got.shape == (n, 2) and np.allclose(got, expected, atol=2e-3)
        check(f"shape constraint keeping {dim}", ok,
              f"max difference {np.max(np.abs(got - expected)) if got.shape == (n, 2) else done.stdout[:200]}")

    if failures:
        print("\n".join(failures))
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()
