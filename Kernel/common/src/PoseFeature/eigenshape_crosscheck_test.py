"""The eigen-shape map's projection against numpy.

Random orthonormal bases (scipy.linalg.orth) of m rows over 2n shape
values, a random mean and a random reference shape: mapped with the
reference itself as input (the alignment and the warp are then the
identity), the output must be a + E_d^T E_d (r - a) with E_d the leading d
rows (all of them for d <= 0 or d >= m); a turned and shifted copy of the
reference as input must give that projection turned and shifted the same
way; a complete basis (m = 2n) must give the input back. One served tool
process for all cases.
"""
import sys

import numpy as np
import scipy.linalg

import toolproc

TOOL = sys.argv[1]
rng = np.random.default_rng(31104)
failures = []


def run(ref, avg, eig, inp, sub):
    n = ref.shape[0]
    m = eig.shape[0]
    data = np.concatenate([ref.reshape(-1), avg, eig.reshape(-1), inp.reshape(-1)]).astype("<f4").tobytes()
    done = toolproc.run([TOOL, "eigen", n, m, sub], input=data)
    if done.returncode != 0:
        failures.append(f"tool failed {done.returncode} {done.stdout[:100]!r} {done.stderr[:200]!r}")
        return None
    return np.frombuffer(done.stdout, "<f4").reshape(n, 2).astype(np.float64)


def projection(ref, avg, eig, sub):
    m = eig.shape[0]
    d = sub if 0 < sub < m else m
    e = eig[:d].astype(np.float64)
    s = ref.reshape(-1).astype(np.float64)
    a = avg.astype(np.float64)
    return (a + e.T @ (e @ (s - a))).reshape(-1, 2)


def check(name, got, want, tol):
    if got is None:
        return
    err = np.max(np.abs(got - want))
    if not err <= tol:
        failures.append(f"{name}: max deviation {err} > {tol}")


for n, m in [(5, 3), (8, 6), (12, 4)]:
    ref = rng.uniform(0, 50, size=(n, 2)).astype(np.float32)
    avg = (ref.reshape(-1) + rng.normal(0, 2, size=2 * n)).astype(np.float32)
    eig = scipy.linalg.orth(rng.normal(size=(2 * n, m))).T.astype(np.float32)
    for sub in [-1, 0, 1, m - 1, m, m + 3]:
        want = projection(ref, avg, eig, sub)
        check(f"n={n} m={m} sub={sub} identity input", run(ref, avg, eig, ref, sub), want, 1e-3)
        angle = 0.4
        rot = np.array([[np.cos(angle), -np.sin(angle)], [np.sin(angle), np.cos(angle)]])
        shift = np.array([17.0, -5.0])
        moved = (ref.astype(np.float64) @ rot.T + shift).astype(np.float32)
        check(f"n={n} m={m} sub={sub} turned input", run(ref, avg, eig, moved, sub), want @ rot.T + shift, 2e-3)

# A complete basis gives the input back.
n = 6
ref = rng.uniform(0, 30, size=(n, 2)).astype(np.float32)
avg = rng.uniform(0, 30, size=2 * n).astype(np.float32)
eig = scipy.linalg.orth(rng.normal(size=(2 * n, 2 * n))).T.astype(np.float32)
check("complete basis", run(ref, avg, eig, ref, -1), ref.astype(np.float64), 1e-3)

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("eigen-shape map: all cases agree with numpy")
