"""Crosschecks of the statistics library's decompositions.

Bit for bit against Python models written from the algorithms (float32 steps
in numpy, double steps in Python floats, the library's float and double dot
products in their orders, its pseudo-random steps): the LU decomposition with
partial pivoting, the Householder reduction with its transform, the shifted
QR eigenvalues of a band, and the whole eigen drivers (inverse iteration
from seeded start vectors with Rayleigh refinement, the completion of
deferred eigenvalues by subspace iteration or random vectors) and the SVD
built on them.

Within float32 accuracy against numpy/scipy in double from the same float32
inputs: eigenvalues and eigenvectors of symmetric matrices (numpy.linalg.eigh),
the singular value decomposition (numpy.linalg.svd, A = U diag(d) V^T), least-
squares solutions (numpy.linalg.lstsq with the same relative cut-off) and the
pseudo-inverse (numpy.linalg.pinv), and the LU factors (scipy.linalg.lu).

Linear discriminant analysis against scipy.linalg.eigh( Sb, Sw ), the linear
estimator against numpy.linalg.lstsq, and
support vector machine decision values bit for bit against numpy with the
Gaussian kernel's table.

The Kalman filters against a covariance-form filter in numpy (double): the
regression and sequential filters on simulated constant-velocity tracks, the
square-root information filter on random-walk models; the continuous-to-
discrete conversions against their series computed in numpy.
"""
import math
import subprocess
import sys

import numpy as np
import scipy.linalg

TOOL = sys.argv[1]
failures = []
rng = np.random.default_rng(20261217)
f32 = np.float32


def ask(lines):
    done = subprocess.run([TOOL], input="\n".join(lines) + "\n", capture_output=True, text=True, check=True)
    answers = done.stdout.splitlines()
    if len(answers) != len(lines):
        failures.append(f"{len(lines)} requests, {len(answers)} answers")
    return answers


def text(values):
    return " ".join("%.9g" % v for v in np.asarray(values, np.float32).ravel())


def numbers(reply):
    if reply.startswith("error"):
        failures.append(reply)
        return np.zeros(0)
    return np.array([float(v) for v in reply.split()])


def fdot(a, b, n):
    """The library's float dot product: four lanes over blocks of eight
    (lower then upper half), (s0 + s2) + (s1 + s3), then the rest in order."""
    a = np.asarray(a, np.float32)
    b = np.asarray(b, np.float32)
    result = f32(0)
    i = 0
    if n > 7:
        lanes = np.zeros(4, np.float32)
        while i + 8 <= n:
            lanes = lanes + a[i:i + 4] * b[i:i + 4]
            lanes = lanes + a[i + 4:i + 8] * b[i + 4:i + 8]
            i += 8
        result = (lanes[0] + lanes[2]) + (lanes[1] + lanes[3])
    while i < n:
        result = f32(result + a[i] * b[i])
        i += 1
    return f32(result)


def model_lu(a):
    n = a.shape[0]
    lu = np.zeros((n, n), np.float32)
    perm = list(range(n))
    columns = [np.zeros(k + 1, np.float32) for k in range(n)]
    for k in range(n):
        for i in range(k, n):
            lu[i, k] = f32(a[perm[i], k] - fdot(lu[i], columns[k], k))
        pivot, largest = k, f32(0)
        for i in range(k, n):
            if abs(lu[i, k]) > largest:
                largest, pivot = abs(lu[i, k]), i
        lu[[k, pivot], :k + 1] = lu[[pivot, k], :k + 1]
        perm[k], perm[pivot] = perm[pivot], perm[k]
        p = lu[k, k]
        columns[k][k] = p
        if abs(float(p)) > 1e-20:
            inverse = f32(1.0 / float(p))
        else:
            inverse = f32(-1e20) if p <= 0 else f32(1e20)
        for i in range(k + 1, n):
            lu[i, k] = f32(lu[i, k] * inverse)
        if k < n - 1:
            for i in range(k + 1):
                columns[k + 1][i] = f32(a[perm[i], k + 1] - fdot(lu[i], columns[k + 1], i))
    for i in range(n):
        for j in range(i + 1):
            lu[j, i] = columns[i][j]
    return perm, lu


def model_tridiagonalize(a):
    a = a.copy()
    n = a.shape[0]
    q = np.eye(n, dtype=np.float32)
    for i in range(n - 1, 0, -1):
        u = np.zeros(n, np.float32)
        u[:i] = a[i, :i]
        sigma = fdot(u, u, i)
        f = a[i, i - 1]
        root = f32(math.sqrt(float(sigma)))
        alpha = root if f > 0 else -root
        u[i - 1] = f32(f + alpha)
        big_h = f32(f32(0.5) * f32(f32(f32(alpha * alpha) + sigma) + f32(f32(f32(2) * f) * alpha)))
        h, half = f32(0), 0.0
        if big_h != 0:
            h = f32(1.0 / float(big_h))
            half = 0.5 * float(h)
        p = np.zeros(n, np.float32)
        for r in range(i + 1):
            p[r] = f32(h * fdot(a[r], u, i))
        big_k = f32(float(fdot(p, u, i + 1)) * half)
        for k in range(i):
            p[k] = f32(p[k] - f32(big_k * u[k]))
        for r in range(i):
            for c in range(i):
                a[r, c] = f32(f32(a[r, c] - f32(p[r] * u[c])) - f32(u[r] * p[c]))
        step = f32(p[i] * u[i - 1])
        a[i, i - 1] = f32(a[i, i - 1] - step)
        a[i - 1, i] = f32(a[i - 1, i] - step)
        for k in range(i - 1):
            a[i, k] = 0
            a[k, i] = 0
        for r in range(n):
            t = f32(h * fdot(q[r], u, i))
            for k in range(i):
                q[r, k] = f32(q[r, k] - f32(t * u[k]))
    return a, q


def model_qr(t):
    n = t.shape[0]
    d = [float(t[k, k]) for k in range(n)]
    e = [float(t[k, k + 1]) if k + 1 < n else 0.0 for k in range(n)]
    if n > 1:
        q_below, q_diag, q_above = [0.0] * n, [0.0] * n, [0.0] * n
        r0, r1, r2 = [0.0] * n, [0.0] * n, [0.0] * n
        m, sweeps = n, 0
        while True:
            a_, c_, b_ = d[m - 2], d[m - 1], e[m - 2]
            mean = (a_ + c_) / 2
            radius = math.sqrt(0.25 * (a_ - c_) * (a_ - c_) + b_ * b_)
            mu = mean + radius if c_ >= mean else mean - radius
            for j in range(m):
                above = e[j - 1] if j > 0 else 0.0
                diag = d[j] - mu
                below = e[j]
                r_two = q_above[j - 2] * above if j >= 2 else 0.0
                r_one = q_diag[j - 1] * above + q_above[j - 1] * diag if j >= 1 else 0.0
                t_ = above * above + diag * diag + below * below - r_two * r_two - r_one * r_one
                root = math.sqrt(t_) if t_ > 0 else 0.0
                if j >= 2:
                    r2[j - 2] = r_two
                if j >= 1:
                    r1[j - 1] = r_one
                if t_ > 0 and root > 0:
                    prev_two = q_above[j - 2] if j >= 2 else 0.0
                    prev_at = q_diag[j - 1] if j >= 1 else 0.0
                    prev_below = q_above[j - 1] if j >= 1 else 0.0
                    r0[j] = root
                    q_below[j] = (above - r_two * prev_two - r_one * prev_at) / root
                    q_diag[j] = (diag - r_one * prev_below) / root
                    q_above[j] = below / root
                else:
                    r0[j] = q_below[j] = q_diag[j] = q_above[j] = 0.0
            r1[m - 1] = 0.0
            r2[m - 2] = 0.0
            r2[m - 1] = 0.0
            for k in range(m):
                d[k] = r0[k] * q_diag[k] + r1[k] * q_above[k] + mu
                e[k] = (r0[k] * q_below[k + 1] + r1[k] * q_diag[k + 1] + r2[k] * q_above[k + 1]) if k < m - 1 else 0.0
            while m > 1 and 1e-8 * (d[m - 2] * d[m - 2] + d[m - 1] * d[m - 1]) > e[m - 2] * e[m - 2]:
                e[m - 2] = 0.0
                m -= 1
            sweeps += 1
            if sweeps > 30 * n or m == 1:
                break
    return np.array(d, np.float64).astype(np.float32)


# ---- the eigenvector routines, step by step -------------------------------
def ebs_random(v):
    f = math.floor(v * 2147483647.0 + 0.5)
    x = 0 if not math.isfinite(f) or abs(f) >= 9.2e18 else int(f) & 0xFFFFFFFF
    if x == 0:
        return 16807.0 / 2147483647.0
    x = min(x, 2147483646)
    return ((x * 16807) % 2147483647) * 4.656612875245797e-10


def random_arr(size, state):
    arr = np.zeros(max(size, 0), np.float32)
    for i in range(size):
        state = ebs_random(state)
        arr[i] = f32(state - 0.5)
    return arr, state


def ddot(a, b):
    """The library's double dot product: blocks of eight summed on their own,
    a rest of six or seven in two interleaved sums, then one by one."""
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


TINY = float(f32(1e-20))


def nonzero(v):
    return v if abs(v) >= TINY else (TINY if v > 0 else -TINY)


def dnormalized(v):
    norm = math.sqrt(ddot(v, v))
    if norm == 0 or math.isnan(norm):
        return list(v)
    factor = 1.0 / norm
    return [x * factor for x in v]


def fnormalized(v):
    norm = f32(math.sqrt(float(fdot(v, v, len(v)))))
    if norm == 0 or np.isnan(norm):
        return v.copy()
    return (v * (f32(1) / norm)).astype(np.float32)


def minus_projection(v, u):
    return (v - u * fdot(u, v, len(v))).astype(np.float32)


def band_of(t):
    n = t.shape[0]
    band = np.zeros(2 * n - 1, np.float32)
    for k in range(n - 1):
        band[2 * k], band[2 * k + 1] = t[k, k], t[k, k + 1]
    band[2 * n - 2] = t[n - 1, n - 1]
    return band


def factors(band, shift):
    m = (len(band) + 1) // 2
    mult, piv, up = [0.0] * m, [0.0] * m, [0.0] * m
    piv[0] = nonzero(float(f32(band[0] - shift)))
    up[0] = float(band[1]) if m > 1 else 0.0
    for k in range(1, m):
        mult[k] = up[k - 1] / piv[k - 1]
        piv[k] = nonzero(float(f32(band[2 * k] - shift)) - up[k - 1] * mult[k])
        up[k] = float(band[2 * k + 1]) if k < m - 1 else 0.0
    return mult, piv, up


def solve_band(fac, b):
    mult, piv, up = fac
    y = list(b)
    n = len(y)
    for i in range(1, n):
        y[i] = y[i] - mult[i] * y[i - 1]
    y[n - 1] = y[n - 1] / piv[n - 1]
    for i in range(n - 2, -1, -1):
        y[i] = (y[i] - up[i] * y[i + 1]) / piv[i]
    return y


def times_band(band, v, double):
    n = len(v)
    d = [float(band[2 * k]) for k in range(n)] if double else [band[2 * k] for k in range(n)]
    e = [float(band[2 * k + 1]) for k in range(n - 1)] if double else [band[2 * k + 1] for k in range(n - 1)]
    out = [0.0] * n
    out[0] = d[0] * v[0] + e[0] * v[1]
    for i in range(1, n - 1):
        out[i] = e[i - 1] * v[i - 1] + d[i] * v[i] + e[i] * v[i + 1]
    out[n - 1] = e[n - 2] * v[n - 2] + d[n - 1] * v[n - 1]
    return out if double else np.array(out, np.float32)


def inverse_iteration(t, values, complete):
    n, m = t.shape[0], len(values)
    band = band_of(t)
    first = values[0]
    state = float(first) if abs(first) < 1 else 1.0 / float(first)
    starts = []
    for _ in range(min(n, 100)):
        arr, state = random_arr(n, state)
        starts.append(arr)
    rows = [None] * m
    result = list(values)
    accepted, deferred = [], []

    def resolve(j):
        lam = values[j]
        fac = factors(band, lam)
        best, kept = -1.0, None
        for start in starts:
            x = dnormalized([float(v) for v in start])
            y = solve_band(fac, x)
            g = ddot(y, y)
            with np.errstate(over="ignore"):  # a float overflow is inf, as in the library
                grown = float(f32(g))
            if grown > best:
                kept, best = y, g
            if best > 10000.0:
                break
        if best <= 1.0:
            return None
        y = dnormalized(kept)
        prev = 3.4028234663852886e+38
        for it in range(100):
            x = times_band(band, y, True)
            mu = ddot(x, y)
            if abs(mu) < TINY:
                shift, recip = (f32(1e-20), f32(1e20)) if mu > 0 else (f32(-1e-20), f32(-1e20))
            else:
                shift = f32(mu)
                recip = f32(f32(1) / shift)
            res = 0.0
            for i in range(n):
                dd = x[i] * float(recip) - y[i]
                res += dd * dd
            if it > 2 and res >= prev:
                break
            if it > 2:
                fac = factors(band, shift)
            y = dnormalized(solve_band(fac, y))
            prev = res
        x = times_band(band, y, True)
        ray = ddot(x, y)
        value = f32(ray)
        if abs(ray) < TINY:
            value = f32(1e-20) if ray > 0 else f32(-1e-20)
        own = f32((lam - value) * (lam - value))
        for i in range(j + 1, m):
            if f32((values[i] - value) * (values[i] - value)) < own:
                return None
        f = np.array(y, np.float64).astype(np.float32)
        for idx in accepted:
            v = rows[idx]
            s = 0.0
            for i in range(n):
                s += float(f32(f[i] * v[i]))
            for i in range(n):
                f[i] = f32(float(f[i]) - float(v[i]) * s)
        if fdot(f, f, n) <= f32(0.99):
            return None
        f = fnormalized(f)
        for k in range(len(starts)):
            starts[k] = minus_projection(starts[k], f)
        return f, value

    if not complete:
        found = []
        for j in range(m):
            got = resolve(j)
            if got is not None:
                rows[len(found)] = got[0]
                accepted.append(len(found))
                found.append(got)
        return [g[1] for g in found], [g[0] for g in found]
    for j in range(m):
        got = None
        if values[j] != 0 and not np.isnan(values[j]):
            got = resolve(j)
        if got is None:
            deferred.append(j)
            continue
        rows[j], result[j] = got
        accepted.append(j)
    if deferred:
        largest_deferred = max(abs(float(values[j])) for j in deferred)
        largest = max(abs(float(min(values))), abs(float(max(values))))
        if largest_deferred >= 1e-5 * largest and largest_deferred > 0:
            w = []
            for d_ in range(len(deferred)):
                arr, state = random_arr(n, state)
                for idx in accepted:
                    arr = minus_projection(arr, rows[idx])
                for b in range(d_):
                    arr = minus_projection(arr, w[b])
                w.append(fnormalized(arr))
            z = [x.copy() for x in w]
            sigma = [f32(0)] * len(deferred)
            for sweep in range(100):
                delta = 0.0
                for k in range(len(deferred)):
                    v = times_band(band, z[k], False)
                    s_ = f32(math.sqrt(float(fdot(v, v, n))))
                    h = f32(1.0 / float(s_)) if s_ > 0 else f32(0)
                    change = ((v * h).astype(np.float32) - z[k]).astype(np.float32)
                    length = float(fdot(change, change, n))
                    delta = delta + length * length
                    sigma[k] = s_
                    p = np.zeros(n, np.float32)
                    for b in range(len(deferred)):
                        p = (p + w[b] * fdot(w[b], v, n)).astype(np.float32)
                    for b in range(k):
                        p = minus_projection(p, z[b])
                    z[k] = fnormalized(p)
                if len(deferred) * 1e-10 > delta:
                    break
            for b, j in enumerate(deferred):
                rows[j], result[j] = z[b], sigma[b]
                accepted.append(j)
        else:
            for j in deferred:
                arr, state = random_arr(n, state)
                for idx in accepted:
                    arr = minus_projection(arr, rows[idx])
                rows[j] = fnormalized(arr)
                accepted.append(j)
    return result, rows


def model_eigenspace(a, semidefinite, zeros=0):
    n = a.shape[0]
    t, q = model_tridiagonalize(a)
    values = model_qr(t)
    if semidefinite:
        values = np.where(values < 0, f32(0), values).astype(np.float32)
        values = np.sort(values)[::-1].astype(np.float32)
        if zeros > 0:
            values[max(n - zeros, 0):] = 0
    else:
        values = values[np.argsort(-np.abs(values), kind="stable")]
    if n < 2:
        vals, rows = list(values), [np.ones(n, np.float32) for _ in values]
    else:
        vals, rows = inverse_iteration(t, list(values), True)
    back = [np.array([fdot(q[i], row, n) for i in range(n)], np.float32) for row in rows]
    return np.array(vals, np.float32), np.array(back, np.float32)


def model_svd(a):
    m, n = a.shape
    c = np.zeros((n, n), np.float32)
    for r in range(m):
        for i in range(n):
            for j in range(i + 1):
                c[i, j] = f32(c[i, j] + f32(a[r, j] * a[r, i]))
    for i in range(n):
        for j in range(i):
            c[j, i] = c[i, j]
    d, v = model_eigenspace(c, True, max(n - m, 0))
    d = np.array([f32(math.sqrt(float(max(x, f32(0))))) for x in d], np.float32)
    inv = [f32(1.0 / float(x)) if float(x) > 1e-10 else f32(0) for x in d]
    u = np.array([[f32(fdot(a[r], v[k], n) * inv[k]) for k in range(n)] for r in range(m)], np.float32)
    return d, u, v.T.copy()


def symmetric(n, spectrum):
    q, _ = np.linalg.qr(rng.normal(size=(n, n)))
    a = ((q * spectrum) @ q.T).astype(np.float32)
    return np.triu(a) + np.triu(a, 1).T


def same_bits(name, got, expected):
    got = np.asarray(got, np.float32)
    expected = np.asarray(expected, np.float32)
    if got.shape != expected.shape or not np.array_equal(got.view(np.uint32), expected.view(np.uint32)):
        bad = np.argmax(got.ravel() != expected.ravel()) if got.shape == expected.shape else -1
        failures.append(f"{name}: differs from the model (first at {bad})")


SIZES = [1, 2, 3, 5, 8, 9, 16, 17, 24]

# ---- bit for bit ----------------------------------------------------------
lu_cases = []
for n in SIZES:
    a = rng.uniform(-4, 4, (n, n)).astype(np.float32)
    if n > 2:
        a[n - 1] = a[0]  # singular: tiny pivots scale by 1e20
    lu_cases.append(a)
    lu_cases.append(rng.uniform(-4, 4, (n, n)).astype(np.float32))
for a, reply in zip(lu_cases, ask([f"lu {a.shape[0]} {text(a)}" for a in lu_cases])):
    n = a.shape[0]
    values = numbers(reply)
    perm, lu = model_lu(a)
    if list(values[:n].astype(int)) != perm:
        failures.append(f"lu n={n}: permutation {values[:n]} vs {perm}")
    same_bits(f"lu n={n}", values[n:].reshape(n, n), lu)
    if not np.allclose(a[0], a[n - 1]):
        p, l, u = scipy.linalg.lu(a.astype(np.float64))
        ours_l = np.tril(lu.astype(np.float64), -1) + np.eye(n)
        if np.abs(ours_l @ np.triu(lu.astype(np.float64)) - a[perm].astype(np.float64)).max() > 1e-5 * n:
            failures.append(f"lu n={n}: L U differs from the permuted matrix")
        if np.abs(np.triu(lu.astype(np.float64)) - u).max() > 1e-4 * n:
            failures.append(f"lu n={n}: U differs from scipy.linalg.lu")

tri_cases = [symmetric(n, rng.uniform(-5, 5, n)) for n in SIZES]
for a, reply in zip(tri_cases, ask([f"tri {a.shape[0]} {text(a)}" for a in tri_cases])):
    n = a.shape[0]
    values = numbers(reply)
    t, q = model_tridiagonalize(a)
    same_bits(f"tri n={n} band", values[:n * n].reshape(n, n), t)
    same_bits(f"tri n={n} transform", values[n * n:].reshape(n, n), q)
    rebuilt = q.astype(np.float64) @ t.astype(np.float64) @ q.T.astype(np.float64)
    if np.abs(rebuilt - a).max() > 1e-5 * max(1, n):
        failures.append(f"tri n={n}: Q T Q^T differs from the input")

qr_cases = [model_tridiagonalize(symmetric(n, rng.uniform(-5, 5, n)))[0] for n in SIZES]
qr_cases.append(np.diag([3, 0, 0]).astype(np.float32))  # runs to the sweep limit
for t, reply in zip(qr_cases, ask([f"qr {t.shape[0]} {text(t)}" for t in qr_cases])):
    n = t.shape[0]
    same_bits(f"qr n={n}", numbers(reply), model_qr(t))

# The whole drivers and the SVD, eigenvectors included.
eig_cases = []
for n in (2, 3, 4, 6, 9, 13):
    eig_cases.append(("sym", 0, symmetric(n, rng.uniform(-10, 10, n))))
    eig_cases.append(("semi", 0, symmetric(n, np.where(np.arange(n) % 3 == 0, 0.0, rng.uniform(0.5, 9, n)))))
    eig_cases.append(("semi", 1, symmetric(n, np.where(np.arange(n) < n // 2, 4.0, rng.uniform(0.5, 9, n)))))
eig_cases.append(("semi", 0, np.zeros((4, 4), np.float32)))
eig_cases.append(("sym", 0, np.diag([3, -5, 1]).astype(np.float32)))
lines = [f"sym {a.shape[0]} {text(a)}" if kind == "sym" else f"semi {a.shape[0]} {zeros} {text(a)}"
         for kind, zeros, a in eig_cases]
for (kind, zeros, a), reply in zip(eig_cases, ask(lines)):
    n = a.shape[0]
    values = numbers(reply)
    vals, vecs = model_eigenspace(a, kind == "semi", zeros)
    same_bits(f"{kind} n={n} values", values[:n], vals)
    same_bits(f"{kind} n={n} vectors", values[n:].reshape(-1, n), vecs)
svd_cases = [rng.uniform(-1, 1, (m, n)).astype(np.float32) for m, n in [(2, 2), (5, 3), (3, 5), (12, 4), (8, 8)]]
for a, reply in zip(svd_cases, ask([f"svd {a.shape[0]} {a.shape[1]} {text(a)}" for a in svd_cases])):
    m, n = a.shape
    values = numbers(reply)
    d, u, v = model_svd(a)
    same_bits(f"svd {m}x{n}", values, np.concatenate([d, u.ravel(), v.ravel()]))

# ---- against numpy and scipy ---------------------------------------------
# Each section's cases made first (the random draws in the same order), then
# asked of one tool process.
spectral_cases = []
for n in SIZES[1:]:
    for kind in ("indefinite", "repeated", "semidefinite"):
        if kind == "indefinite":
            spectrum = rng.uniform(-10, 10, n)
        elif kind == "repeated":
            spectrum = np.where(np.arange(n) < n // 2, 3.0, rng.uniform(-10, 10, n))
        else:
            spectrum = np.where(np.arange(n) % 3 == 0, 0.0, rng.uniform(0.5, 10, n))
        spectral_cases.append((n, kind, symmetric(n, spectrum)))
requests = [f"sym {n} {text(a)}" if kind != "semidefinite" else f"semi {n} 0 {text(a)}"
            for n, kind, a in spectral_cases]
for (n, kind, a), reply in zip(spectral_cases, ask(requests)):
    ad = a.astype(np.float64)
    expected = np.linalg.eigvalsh(ad)
    scale = max(1.0, np.abs(expected).max())
    tol = 2e-5 * scale * math.sqrt(n)
    command = "sym" if kind != "semidefinite" else "semi"
    values = numbers(reply)
    vals, vecs = values[:n], values[n:].reshape(-1, n)
    name = f"{command} n={n} {kind}"
    if vecs.shape[0] != n:
        failures.append(f"{name}: {vecs.shape[0]} vectors")
        continue
    if np.abs(np.sort(vals) - np.sort(expected if command == "sym" else np.maximum(expected, 0))).max() > tol:
        failures.append(f"{name}: eigenvalues differ from eigvalsh")
    if np.abs(vecs @ vecs.T - np.eye(n)).max() > 1e-4:
        failures.append(f"{name}: eigenvectors not orthonormal")
    residual = np.abs(ad @ vecs.T - vecs.T * vals).max()
    if residual > 20 * tol:
        failures.append(f"{name}: residual {residual:.3g}")

# The tolerance of least squares and the pseudo-inverse: a relative cut-off
# both sides use.
tol = 1e-4
solve_cases = []
for m, n in [(2, 2), (3, 3), (6, 3), (3, 6), (20, 5), (40, 9), (9, 17), (30, 30)]:
    a = rng.uniform(-1, 1, (m, n)).astype(np.float32)
    solve_cases.append((m, n, a, rng.uniform(-1, 1, m).astype(np.float32)))
requests = []
for m, n, a, b in solve_cases:
    requests += [f"svd {m} {n} {text(a)}", f"solve {m} {n} {tol} {text(a)} {text(b)}", f"pinv {m} {n} {tol} {text(a)}"]
replies = ask(requests)
for k, (m, n, a, b) in enumerate(solve_cases):
    ad = a.astype(np.float64)
    name = f"svd {m}x{n}"
    values = numbers(replies[3 * k])
    d, u, v = values[:n], values[n:n + m * n].reshape(m, n), values[n + m * n:].reshape(n, n)
    expected = np.zeros(n)
    sv = np.linalg.svd(ad, compute_uv=False)
    expected[:len(sv)] = sv
    if np.abs(d - expected).max() > 2e-3 * expected[0]:
        failures.append(f"{name}: singular values differ from numpy.linalg.svd")
    if np.abs(u @ np.diag(d) @ v.T - ad).max() > 1e-3 * expected[0]:
        failures.append(f"{name}: U diag(d) V^T differs from A")
    if np.abs(v.T @ v - np.eye(n)).max() > 1e-4:
        failures.append(f"{name}: V not orthonormal")
    # Least squares and pseudo-inverse.
    x = numbers(replies[3 * k + 1])
    expected_x = np.linalg.lstsq(ad, b.astype(np.float64), rcond=tol)[0]
    cond = expected[0] / max(expected[expected > tol * expected[0]].min(), 1e-30)
    if np.abs(x - expected_x).max() > 1e-4 * cond * cond * (1 + np.abs(expected_x).max()):
        failures.append(f"solve {m}x{n}: differs from numpy.linalg.lstsq (cond {cond:.3g})")
    pinv = numbers(replies[3 * k + 2]).reshape(n, m)
    expected_pinv = np.linalg.pinv(ad, rcond=tol)
    if np.abs(pinv - expected_pinv).max() > 1e-4 * cond * cond * (1 + np.abs(expected_pinv).max()):
        failures.append(f"pinv {m}x{n}: differs from numpy.linalg.pinv (cond {cond:.3g})")

# Linear discriminant analysis against scipy.linalg.eigh( Sb, Sw ) with the
# scatter definitions of the analysis (Sw pooled over N, Sb weighted by n_c / N
# around the unweighted mean of the class means); directions up to sign and
# normalised to v^T Sw v = 1.
lda_cases = [(sizes, d, [rng.normal(rng.uniform(-2, 2, d), rng.uniform(0.5, 2, d), (n, d)).astype(np.float32)
                         for n in sizes])
             for sizes, d in [((6, 9), 2), ((5, 8, 12), 3), ((10, 4, 7, 9), 5), ((30, 25), 8)]]
requests = [f"lda {len(sizes)} {d} " + " ".join(str(n) for n in sizes) + " " + " ".join(text(x) for x in classes)
            for sizes, d, classes in lda_cases]
for trial, ((sizes, d, classes), reply) in enumerate(zip(lda_cases, ask(requests))):
    values = numbers(reply)
    vals, rows = values[:d], values[d:].reshape(d, d)
    xs = [x.astype(np.float64) for x in classes]
    means = [x.mean(axis=0) for x in xs]
    total = sum(sizes)
    sw = sum((x - m).T @ (x - m) for x, m in zip(xs, means)) / total
    g = np.mean(means, axis=0)
    sb = sum(n / total * np.outer(m - g, m - g) for n, m in zip(sizes, means))
    ev, evec = scipy.linalg.eigh(sb, sw)
    order = np.argsort(-ev)
    ev, evec = ev[order], evec[:, order]
    name = f"lda {trial}"
    if np.abs(vals - ev).max() > 1e-4 * (1 + np.abs(ev).max()):
        failures.append(f"{name}: eigenvalues {vals} differ from scipy's {ev}")
    for k in range(d):
        v = rows[k]
        if abs(v @ sw @ v - 1) > 1e-3:
            failures.append(f"{name}: direction {k} has v^T Sw v = {v @ sw @ v}")
        # Distinct eigenvalues only (Sb has rank C - 1, the rest share 0).
        if k < len(sizes) - 1 and min(abs(evec[:, k] - v).max(), abs(evec[:, k] + v).max()) > 1e-3 * (1 + abs(v).max()):
            failures.append(f"{name}: direction {k} differs from scipy's")


# Support vector machines: decision values recomputed from the stored support
# vectors, coefficients and threshold, with the Gaussian kernel's stored table
# and its interpolation, the library's dot product and the float steps of the
# weighted sum; bit for bit.
GAUSS = [float(f"{math.exp(-k / 8):.6g}") for k in range(80)]
GAUSS[37] = 0.00980365
GAUSS = np.array(GAUSS, np.float32)


def relation(kind, p, q, x, v):
    if kind == 1:
        return fdot(x, v, len(x))
    if kind == 2:
        s = f32(0)
        for a, b in zip(x, v):
            s = f32(s + f32(a - b) * f32(a - b))
        inv = f32(f32(1) / (f32(p) * f32(p)))
        pos = f32(f32(s * inv) * f32(8))
        k = np.rint(f32(pos - f32(0.49999)))
        if k >= 79:
            return f32(0)
        k = int(k)
        t = f32(pos - f32(k))
        return f32(float(f32(1) - t) * float(GAUSS[k]) + float(f32(t * GAUSS[k + 1])))
    d = fdot(x, v, len(x))
    y = f32(f32(-(f32(d - f32(p)))) * f32(q))
    try:
        return f32(1 / (1 + math.exp(float(y))))
    except OverflowError:
        return f32(0)


def decision(kind, p, q, svs, cffs, thr, x):
    s = f32(0)
    for v, c in zip(svs, cffs):
        if kind == 0:
            term = fdot((x * c).astype(np.float32), v, len(x))
        else:
            term = f32(relation(kind, p, q, x, v) * c)
        s = f32(s + term)
    return f32(s - thr)


svm_cases = []
for kind, p, q in [(0, 0, 0), (1, 0, 0), (2, 0.75, 0), (2, 3.0, 0), (3, 0.5, 2.0), (3, -1.0, 0.25)]:
    for n, d in [(1, 1), (5, 3), (12, 9), (7, 17)]:
        svs = rng.normal(0, 1, (n, d)).astype(np.float32)
        cffs = rng.normal(0, 1, n).astype(np.float32)
        thr = f32(rng.normal())
        queries = np.concatenate([svs[:2], rng.normal(0, 1.5, (6, d))]).astype(np.float32)
        svm_cases.append((kind, p, q, n, d, svs, cffs, thr, queries))
requests = [f"svm {kind} {p} {q} {n} {d} {text(cffs)} {text([thr])} {text(svs)} {len(queries)} {text(queries)}"
            for kind, p, q, n, d, svs, cffs, thr, queries in svm_cases]
for (kind, p, q, n, d, svs, cffs, thr, queries), reply in zip(svm_cases, ask(requests)):
    got = numbers(reply).astype(np.float32)
    expected = np.array([decision(kind, p, q, svs, cffs, thr, x) for x in queries], np.float32)
    if not np.array_equal(got, expected):
        failures.append(f"svm kernel {kind} ({p}, {q}) n {n} d {d}: {got} != {expected}")

# The linear estimator against numpy.linalg.lstsq on the (centred) examples:
# both methods, tall noisy data of full rank, so the fits agree to float
# accuracy scaled by the condition.
linest_cases = []
for n, din, dout in [(6, 2, 1), (20, 4, 3), (50, 7, 2)]:
    x = rng.normal(0, 1, (n, din)).astype(np.float32)
    linest_cases.append((n, din, dout, x,
                         (x @ rng.normal(0, 1, (din, dout)) + rng.normal(0, 0.1, (n, dout)) + 3).astype(np.float32)))
replies = iter(ask([f"linest {n} {din} {dout} {center} {tol} {din} {text(x)} {text(y)}"
                    for n, din, dout, x, y in linest_cases for center in (0, 1) for tol in (1e-6, -1)]))
for trial, (n, din, dout, x, y) in enumerate(linest_cases):
    for center in (0, 1):
        xd, yd = x.astype(np.float64), y.astype(np.float64)
        if center:
            xd, yd = xd - xd.mean(axis=0), yd - yd.mean(axis=0)
        expected = np.linalg.lstsq(xd, yd, rcond=None)[0].T
        cond = np.linalg.cond(xd)
        for tol in (1e-6, -1):
            reply = numbers(next(replies))
            rank, mat = reply[0], reply[1 + din + dout:].reshape(dout, din)
            name = f"linest {trial} center {center} {'svd' if tol > 0 else 'normal'}"
            if rank != din:
                failures.append(f"{name}: rank {rank}")
            if np.abs(mat - expected).max() > 1e-5 * cond * cond * (1 + np.abs(expected).max()):
                failures.append(f"{name}: matrix differs from numpy.linalg.lstsq")
            if center and np.abs(reply[1:1 + din] - x.astype(np.float64).mean(axis=0)).max() > 1e-5:
                failures.append(f"{name}: input offset is not the mean")


# Kalman filters: every cycle's state and covariance against the covariance
# form in double from the same float32 model and data.
def polynomial_matrix(coeffs, dt):
    return sum(coeffs[:, :, k].astype(np.float64) * dt ** k for k in range(coeffs.shape[2]))


def oracle(phi, q, h, r, x, p, zs):
    out = []
    for z in zs:
        x = phi @ x
        p = phi @ p @ phi.T + q
        s = h @ p @ h.T + r
        k = p @ h.T @ np.linalg.inv(s)
        x = x + k @ (z - h @ x)
        p = (np.eye(len(x)) - k @ h) @ p
        out.append((x, p))
    return out


def constant_velocity(dims, dt, q):
    """Positions and velocities of dims axes: Phi = [[I, dt I], [0, I]],
    Q = q [[dt^3/3, dt^2/2], [dt^2/2, dt]] per axis, as coefficient tables of
    order 4."""
    n = 2 * dims
    trans = np.zeros((n, n, 4), np.float32)
    proc = np.zeros((n, n, 4), np.float32)
    for a in range(dims):
        v = dims + a
        trans[a, a, 0] = trans[v, v, 0] = 1
        trans[a, v, 1] = 1
        proc[a, a, 3] = q / 3
        proc[a, v, 2] = proc[v, a, 2] = q / 2
        proc[v, v, 1] = q
    return trans, proc


kalman_cases = []
for trial, (kind, dims, dt, q, correlated) in enumerate(
        [(0, 1, 0.1, 0.5, False), (0, 2, 0.04, 2.0, True), (1, 1, 0.1, 0.5, False), (1, 2, 0.25, 0.1, False)]):
    n, m = 2 * dims, dims
    trans, proc = constant_velocity(dims, dt, q)
    h = np.zeros((m, n), np.float32)
    h[np.arange(m), np.arange(m)] = 1
    r = np.diag(rng.uniform(0.05, 0.5, m)).astype(np.float64)
    if correlated:
        r[0, 1] = r[1, 0] = 0.5 * math.sqrt(r[0, 0] * r[1, 1])
    r = r.astype(np.float32)
    phi = polynomial_matrix(trans, f32(dt))
    # The track: true positions moving with noisy velocity, measured with R.
    truth = np.concatenate([rng.normal(0, 1, dims), rng.normal(0, 2, dims)])
    zs = []
    for _ in range(30):
        truth = phi @ truth + np.concatenate([np.zeros(dims), rng.normal(0, math.sqrt(q * dt), dims)])
        zs.append((h @ truth + rng.multivariate_normal(np.zeros(m), r)).astype(np.float32))
    p0 = (np.eye(n) * 4).astype(np.float32)
    x0 = np.zeros(n, np.float32)
    kalman_cases.append((f"kalman {'reg' if kind == 0 else 'seq'} cv {trial}", kind, 0, n, m, dt, trans, proc, p0, r,
                         x0, h, zs))
for trial, (n, m) in enumerate([(1, 1), (3, 2), (4, 3)]):
    trans = np.zeros((n, n, 1), np.float32)
    trans[np.arange(n), np.arange(n), 0] = 1
    g = rng.normal(0, 0.3, (n, n))
    proc = (g @ g.T + 0.05 * np.eye(n)).astype(np.float32)[:, :, None]
    g = rng.normal(0, 0.3, (m, m))
    r = (g @ g.T + 0.1 * np.eye(m)).astype(np.float32)
    h = rng.normal(0, 1, (m, n)).astype(np.float32)
    p0 = np.diag(rng.uniform(1, 3, n)).astype(np.float32)
    x0 = rng.normal(0, 1, n).astype(np.float32)
    truth = x0.astype(np.float64)
    zs = []
    for _ in range(25):
        truth = truth + rng.multivariate_normal(np.zeros(n), proc[:, :, 0])
        zs.append((h @ truth + rng.multivariate_normal(np.zeros(m), r)).astype(np.float32))
    kalman_cases.append((f"kalman srif random walk {trial}", 2, 1, n, m, 1.0, trans, proc, p0, r, x0, h, zs))

requests = []
for name, kind, cls, n, m, dt, trans, proc, p0, r, x0, h, zs in kalman_cases:
    requests.append(f"kalman {kind} {cls} {n} {m} {trans.shape[2]} {dt} {len(zs)} {text(p0)} {text(r)} {text(x0)} "
                    f"{text(trans)} {text(proc)} {text(h)} {text(np.array(zs))}")
for (name, kind, cls, n, m, dt, trans, proc, p0, r, x0, h, zs), reply in zip(kalman_cases, ask(requests)):
    got = numbers(reply).reshape(len(zs), n + n * n)
    phi = polynomial_matrix(trans, f32(dt))
    q = polynomial_matrix(proc, f32(dt))
    expected = oracle(phi, q, h.astype(np.float64), r.astype(np.float64), x0.astype(np.float64),
                      p0.astype(np.float64), [z.astype(np.float64) for z in zs])
    for t, (x, p) in enumerate(expected):
        scale = 1 + np.abs(x).max()
        if np.abs(got[t, :n] - x).max() > 2e-4 * scale:
            failures.append(f"{name} cycle {t}: state {got[t, :n]} != {x}")
            break
        if np.abs(got[t, n:].reshape(n, n) - p).max() > 2e-4 * (1 + np.abs(p).max()):
            failures.append(f"{name} cycle {t}: covariance differs by "
                            f"{np.abs(got[t, n:].reshape(n, n) - p).max()}")
            break

# Continuous-to-discrete conversions with factorials and binomial rows: the
# series A^k / (k + 1)!, the symmetrised sum of C(p, i) A^i Qc (A^T)^(p - i)
# / (p + 1)! and A^(k - 1) w / k!, in double from the same float32 inputs.
requests, conversions = [], []
for n, order in [(1, 0), (2, 3), (3, 5), (4, 4)]:
    a = rng.normal(0, 0.7, (n, n)).astype(np.float32)
    g = rng.normal(0, 1, (n, n))
    qc = (g @ g.T).astype(np.float32)
    x = rng.normal(0, 1, n).astype(np.float32)
    w = rng.normal(0, 1, n).astype(np.float32)
    conversions.append((n, order, a, qc, x, w))
    requests.append(f"c2d {n} {order} {text(a)} {text(qc)} {text(x)} {text(w)}")
for (n, order, a, qc, x, w), reply in zip(conversions, ask(requests)):
    values = numbers(reply)
    c = order + 1
    trans = values[:n * n * c].reshape(n, n, c)
    proc = values[n * n * c:2 * n * n * c].reshape(n, n, c)
    pred = values[2 * n * n * c:].reshape(n, c)
    ad, qd = a.astype(np.float64), qc.astype(np.float64)
    powers = [np.linalg.matrix_power(ad, k) for k in range(order + 1)]
    for k in range(order + 1):
        expected = powers[k] / math.factorial(k + 1)
        noise = sum(math.comb(k, i) * powers[i] @ qd @ powers[k - i].T for i in range(k + 1)) / math.factorial(k + 1)
        scale = 1 + np.abs(powers[k]).max()
        if np.abs(trans[:, :, k] - expected).max() > 1e-5 * scale:
            failures.append(f"c2d n {n} transition coefficient {k} differs")
        if np.abs(proc[:, :, k] - (noise + noise.T) / 2).max() > 1e-5 * scale * (1 + np.abs(qd).max()) * 2 ** k:
            failures.append(f"c2d n {n} process-noise coefficient {k} differs")
        if not np.array_equal(proc[:, :, k], proc[:, :, k].T):
            failures.append(f"c2d n {n} process-noise coefficient {k} is not exactly symmetric")
        state = x.astype(np.float64) if k == 0 else powers[k - 1] @ w / math.factorial(k)
        if np.abs(pred[:, k] - state).max() > 1e-5 * scale * (1 + np.abs(w).max()):
            failures.append(f"c2d n {n} state-prediction coefficient {k} differs")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("statistics decompositions agree with their models, numpy and scipy")
