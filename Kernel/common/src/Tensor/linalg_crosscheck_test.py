"""Independent checks of the float and double matrices' linear algebra.

Random matrices (fixed seeds, n = 1..64) are written as binary FloatMat /
DoubleMat streams built here with struct; the lineartool helper solves,
inverts, decomposes and factorises them, and the results are compared with
numpy/scipy computed in float64 from the same stored values: solve and
inverse within n*eps*cond2(A), eigenvalues as a multiset within
10*sqrt(n)*eps*||A||2 of eigh with ||AV - VD||F <= 20*sqrt(n)*eps*||A||2 and
V orthonormal within 10*sqrt(n)*eps (no non-convergence warning up to n = 32),
Cholesky against numpy.linalg.cholesky, triangular inverses and back
substitution against scipy.linalg.solve_triangular, Householder R against
numpy.linalg.qr up to row signs. The double dot product is compared bit for
bit with a replica of its order of additions, and the stored forms with
bytes and text built here.
"""
import math
import struct
import subprocess
import sys

import numpy as np
import scipy.linalg
import toolproc

TOOL = sys.argv[1]
CID = {"ets_DoubleVec": 0x1009, "ets_FloatMat": 0x1011, "ets_FloatVec": 0x1014,
       "ets_DoubleVecArr": 0x102F, "ets_DoubleMat": 0x1030}
F32 = float(np.finfo(np.float32).eps)
F64 = float(np.finfo(np.float64).eps)
SIZES = [1, 2, 3, 4, 5, 7, 8, 9, 13, 16, 21, 32, 48, 64]
failures = []
rng = np.random.default_rng(20261217)


def tag(name):
    return struct.pack("<BBI", 0, 0, CID[name])


def fvec(v):
    v = np.asarray(v, np.float32).ravel()
    return tag("ets_FloatVec") + struct.pack("<i", len(v)) + v.astype("<f4").tobytes()


def dvec(v):
    v = np.asarray(v, np.float64).ravel()
    return tag("ets_DoubleVec") + struct.pack("<i", len(v)) + v.astype("<f8").tobytes()


def fmat(a):
    a = np.asarray(a, np.float32)
    return tag("ets_FloatMat") + struct.pack("<ii", 100, a.shape[0]) + b"".join(fvec(r) for r in a)


def dmat(a):
    a = np.asarray(a, np.float64)
    return tag("ets_DoubleMat") + struct.pack("<ii", 100, a.shape[0]) + b"".join(dvec(r) for r in a)


def run(op, data):
    done = toolproc.run([TOOL, op], input=data, capture_output=True, check=False)
    if done.returncode != 0:
        failures.append(f"{op}: exit {done.returncode}: {done.stderr.decode(errors='replace')}")
        return None
    return done.stdout


def numbers(op, data):
    out = run(op, data)
    if out is None:
        return 0, np.zeros(0)
    values = [float(x) for x in out.split()]
    return values[0], np.array(values[1:])


def check(what, ok, detail=""):
    if not ok:
        failures.append(f"{what}: {detail}")


def single(a):
    return np.asarray(a, np.float32).astype(np.float64)


def symmetric(n, kind):
    q, _ = np.linalg.qr(rng.normal(size=(n, n)))
    if kind == "spd":
        d = rng.uniform(0.5, 10, n)
    elif kind == "negative":
        d = -rng.uniform(0.5, 10, n)
    elif kind == "indefinite":
        d = rng.uniform(-10, 10, n)
    else:  # repeated eigenvalues
        d = np.repeat(rng.uniform(-5, 5, (n + 1) // 2), 2)[:n]
    a = (q * d) @ q.T
    return (a + a.T) / 2


# ---- solve and inverse -----------------------------------------------------
for n in SIZES:
    for precision, eps in (("f", F32), ("d", F64)):
        a = rng.normal(size=(n, n)) + n ** 0.5 * np.eye(n) * (rng.random() < 0.5)
        b = rng.normal(size=n)
        if precision == "f":
            a, b = single(a), single(b)
            stream_a, stream_b = fmat(a), fvec(b)
        else:
            stream_a, stream_b = dmat(a), dvec(b)
        cond = np.linalg.cond(a)
        ok, x = numbers(precision + "solve", stream_a + stream_b)
        expected = np.linalg.solve(a, b)
        err = np.linalg.norm(x - expected) / np.linalg.norm(expected) if len(x) == n else math.inf
        check(f"{precision}solve n={n}", ok == 1 and err <= n * eps * cond, f"error {err:.3g}, bound {n * eps * cond:.3g}")
        ok, inv = numbers(precision + "inverse", stream_a)
        expected = np.linalg.inv(a)
        err = (np.linalg.norm(inv.reshape(n, n) - expected, 2) / np.linalg.norm(expected, 2)
               if len(inv) == n * n else math.inf)
        check(f"{precision}inverse n={n}", ok == 1 and err <= n * eps * cond, f"error {err:.3g}, bound {n * eps * cond:.3g}")

# A zero row or column is singular: a false flag, no error.
for precision, write_mat, write_vec in (("f", fmat, fvec), ("d", dmat, dvec)):
    for n in (1, 3, 8):
        for zero_row in (True, False):
            a = rng.normal(size=(n, n))
            if zero_row:
                a[n // 2, :] = 0
            else:
                a[:, n // 2] = 0
            ok, _ = numbers(precision + "solve", write_mat(a) + write_vec(np.ones(n)))
            check(f"{precision}solve singular n={n} row={zero_row}", ok == 0)
            ok, _ = numbers(precision + "inverse", write_mat(a))
            check(f"{precision}inverse singular n={n} row={zero_row}", ok == 0)

# ---- symmetric eigen-decomposition -----------------------------------------
for n in SIZES:
    for kind in ("spd", "negative", "indefinite", "repeated"):
        for precision, eps in (("f", F32), ("d", F64)):
            a = symmetric(n, kind)
            if precision == "f":
                a = single(a)
                a = np.triu(a) + np.triu(a, 1).T  # the upper triangle is what counts
            stream = fmat(a) if precision == "f" else dmat(a)
            warnings, out = numbers(precision + "eigen", stream)
            if len(out) != n + n * n:
                check(f"{precision}eigen {kind} n={n}", False, f"{len(out)} numbers")
                continue
            d, v = out[:n], out[n:].reshape(n, n)
            norm = np.linalg.norm(a, 2) or 1.0
            what = f"{precision}eigen {kind} n={n}"
            expected = np.linalg.eigh(a)[0]
            err = np.max(np.abs(np.sort(d) - expected))
            check(what + " values", err <= 10 * n ** 0.5 * eps * norm, f"error {err:.3g}")
            residual = np.linalg.norm(a @ v - v * d)
            check(what + " residual", residual <= 20 * n ** 0.5 * eps * norm, f"{residual:.3g}")
            orth = np.max(np.abs(v.T @ v - np.eye(n)))
            check(what + " orthonormal", orth <= 10 * n ** 0.5 * eps, f"{orth:.3g}")
            if n <= 32:
                check(what + " converged", warnings == 0, f"{warnings} warnings")

# ---- Cholesky, triangular inverses, back substitution ----------------------
for n in SIZES:
    a = single(symmetric(n, "spd"))
    a = np.triu(a) + np.triu(a, 1).T
    cond = np.linalg.cond(a)
    ok, l = numbers("cholesky", fmat(a))
    expected = np.linalg.cholesky(a)
    err = np.linalg.norm(l.reshape(n, n) - expected) / np.linalg.norm(expected) if len(l) == n * n else math.inf
    check(f"cholesky n={n}", ok == 1 and err <= n * F32 * cond, f"error {err:.3g}")

    t = single(np.triu(rng.normal(size=(n, n))) + 4 * np.eye(n))
    cond = np.linalg.cond(t)
    ok, r = numbers("upper", fmat(t))
    expected = scipy.linalg.solve_triangular(t, np.eye(n), lower=False)
    err = np.linalg.norm(r.reshape(n, n) - expected) / np.linalg.norm(expected) if len(r) == n * n else math.inf
    check(f"upper inverse n={n}", ok == 1 and err <= n * F32 * cond, f"error {err:.3g}")
    ok, r = numbers("lower", fmat(t.T))
    expected = scipy.linalg.solve_triangular(t.T, np.eye(n), lower=True)
    err = np.linalg.norm(r.reshape(n, n) - expected) / np.linalg.norm(expected) if len(r) == n * n else math.inf
    check(f"lower inverse n={n}", ok == 1 and err <= n * F32 * cond, f"error {err:.3g}")
    b = single(rng.normal(size=n))
    _, x = numbers("backsub", fmat(t) + fvec(b))
    expected = scipy.linalg.solve_triangular(t, b, lower=False)
    err = np.linalg.norm(x - expected) / np.linalg.norm(expected)
    check(f"back substitution n={n}", err <= n * F32 * cond, f"error {err:.3g}")

# A zero row makes the factorisation fail (flag false, no error).
for n in (1, 4):
    a = single(symmetric(n, "spd"))
    a[n - 1, :] = 0
    a[:, n - 1] = 0
    ok, _ = numbers("cholesky", fmat(a))
    check(f"cholesky zero row n={n}", ok == 0)

# ---- Householder QR ---------------------------------------------------------
for rows, cols in [(1, 1), (2, 2), (3, 2), (5, 3), (8, 8), (16, 9), (3, 5), (33, 33)]:
    a = single(rng.normal(size=(rows, cols)))
    expected = np.linalg.qr(a, mode="r")
    k = min(rows, cols)
    for op in ("qr", "qr5"):
        _, r = numbers(op, fmat(a))
        r = r.reshape(rows, cols)[:k]
        signs = np.sign(np.diag(r)) * np.sign(np.diag(expected))
        signs[signs == 0] = 1
        err = np.max(np.abs(r * signs[:, None] - expected))
        check(f"{op} {rows}x{cols}", err <= 10 * max(rows, cols) * F32 * np.linalg.norm(a, 2), f"error {err:.3g}")
        below = np.max(np.abs(np.tril(r, -1))) if k > 1 else 0.0
        check(f"{op} {rows}x{cols} triangular", below <= 10 * rows * F32 * np.linalg.norm(a, 2), f"{below:.3g}")


# ---- the double dot product, bit for bit -----------------------------------
def dot_replica(a, b):
    n, total, i = len(a), 0.0, 0
    while i + 8 <= n:
        block = a[i + 1] * b[i + 1] + a[i] * b[i]
        for k in range(2, 8):
            block += a[i + k] * b[i + k]
        total += block
        i += 8
    if n - i >= 6:
        even = a[i] * b[i] + a[i + 2] * b[i + 2] + a[i + 4] * b[i + 4]
        odd = a[i + 1] * b[i + 1] + a[i + 3] * b[i + 3] + a[i + 5] * b[i + 5]
        total += even + odd
        i += 6
    while i < n:
        total += a[i] * b[i]
        i += 1
    return total


for n in list(range(0, 26)) + [40, 63, 64, 65]:
    a = [float(x) for x in rng.normal(size=n) * np.exp2(rng.integers(-30, 30, n))]
    b = [float(x) for x in rng.normal(size=n)]
    _, got = numbers("dot", dvec(a) + dvec(b))
    check(f"double dot n={n}", len(got) == 1 and got[0] == dot_replica(a, b), f"{got} != {dot_replica(a, b)!r}")

# ---- stored forms -----------------------------------------------------------
m = np.array([[1, -2.5, 3], [0.125, 5, 1e-3]])
binary = dmat(m)
check("DoubleMat 2x3 size", len(binary) == 82, f"{len(binary)} bytes")
check("DoubleMat binary", run("binary", binary) == binary)
text = ("ets_DoubleMat ets_DoubleVecArr version = 1.00 \nsize = 2 (\n"
        + ", \n".join("ets_DoubleVec size = 3 ( %s )" % ", ".join("%g" % x for x in r) for r in m) + " )")
check("DoubleMat text", run("text", binary) == text.encode(), repr(run("text", binary)))
arr = tag("ets_DoubleVecArr") + struct.pack("<ii", 100, 2) + dvec([1, 2]) + dvec([3, 4.5])
expected = ("ets_DoubleVecArr ets_DoubleVecArr version = 1.00 \nsize = 2 (\n"
            "ets_DoubleVec size = 2 ( 1, 2 ), \nets_DoubleVec size = 2 ( 3, 4.5 ) )")
check("DoubleVecArr text", run("text", arr) == expected.encode(), repr(run("text", arr)))
identity = fmat(np.eye(2))
expected = ("ets_FloatMat ets_FloatVecArr version = 1.00 \nsize = 2 (\n"
            "ets_FloatVec size = 2 ( 1, 0 ), \nets_FloatVec size = 2 ( 0, 1 ) )")
check("FloatMat binary", run("binary", identity) == identity)
check("FloatMat text", run("text", identity) == expected.encode(), repr(run("text", identity)))

if failures:
    print("\n".join(failures[:60]))
    print(f"{len(failures)} failures")
    sys.exit(1)
print("linear-algebra cross-check passed")
