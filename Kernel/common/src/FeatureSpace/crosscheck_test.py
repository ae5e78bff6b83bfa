"""Cross-checks of the feature-space normalisers and sub-vector map.

Bit for bit against float32 numpy models written from the steps: the L1,
L2 and standard-deviation normalisers (sums in index order in float32, the
L2 root and product in double rounded once) on random arrays of 0 to 40
values, with zero, equal and tiny arrays among them; the dummy normaliser
leaves every array as it was. The sub-vector map against numpy slicing,
runs that do not fit giving "input vector too small". The projector bit for
bit against a float32 model (the library's four-lane dot product, rows
added in order), and within float error against the orthogonal projection
B^T B x of numpy in double for orthonormal rows. The LDP map's plain,
complement and bijective forms bit for bit against the same float32 model,
and for orthonormal directions near numpy's B^T D B x, x - B^T D B x and
x + B^T (D - 1) B x. The kernel map with an identity and with a Gaussian
kernel (local maps scaling the input, an identity fixed map, a bypass
share; summed or concatenated, spheric or not) against numpy in double:
within 1e-4 for the identity kernel, within the Gaussian table's linear
interpolation for the Gaussian one. The polar map to polar form against
numpy's hyperspherical angles (arccos of each component over the norm of
the rest, the last pair's angle by arctan2) and the length, and back to
Cartesian coordinates against numpy's products of sines and cosines. The
histogram scalar map bit for bit against a float32 model (the dot product
above, clamping, numpy.rint's ties to even, pixel / 256). The image vector
(zero mean, unit length) and the block similarity (positive block dot
products sorted, mean of the best fraction) against numpy.
Error rates against numpy: histograms of raw genuine and impostor scores
(65536 bins), the equal error rate at the first bin whose cumulative
rejection reaches the acceptance left (products of the cumulative sums, as
exact integers), the false rejection rate at the bin where the top-down
cumulative impostor count reaches the target; the dot-product histograms
of classes of vectors whose components are multiples of 1/8 (exact dot
products) against numpy's binning of every ordered pair.
The Gaussian table's integral within 1e-4 of sqrt(pi)/2 erf(x) of scipy at
the table's points 3i/64 and beyond, between them within 1e-4 plus the
error of linear interpolation on cells of 3/64 (h^2/8 max|f''|, 2.4e-4),
and the Gaussian fit recovering centre and width (sqrt(2) sigma) of
quantile-sampled Gaussians within 2 % of the width.
Histograms, equalisation tables and table lookups bit for bit against
float32 numpy models (numpy.rint's ties to even, clamped bins, cumulative
counts times the step, linear interpolation with the last cell towards max).
Pairwise statistics of sample sets with cosine stores against numpy:
unit vectors of +-1/2 or +-1/4 components (exact cosines), the within-
and between-class histograms of every unordered pair, FAR and FRR at a
threshold, the overlap rate and the separability (numpy in double).
All requests go to one served tool process (testing/toolproc.py).
"""
import math
import sys

import numpy as np

import toolproc

TOOL = sys.argv[1]
f32 = np.float32
rng = np.random.default_rng(20261217)
failures = []


def ask(lines):
    done = toolproc.run([TOOL], input="\n".join(lines) + "\n", text=True, check=True)
    answers = done.stdout.splitlines()
    if len(answers) != len(lines):
        failures.append(f"{len(lines)} requests, {len(answers)} answers")
    return answers


def text(values):
    return " ".join("%.9g" % v for v in np.asarray(values, np.float32).ravel())


def seq_sum(values):
    s = f32(0)
    for v in values:
        s = f32(s + v)
    return s


def l1(x, factor):
    n = len(x)
    if n == 0:
        return x
    a = seq_sum(np.abs(x))
    if not a > 0:
        return x
    s = f32(f32(f32(n) * factor) / a)
    return (x * s).astype(f32)


def l2(x, factor):
    n = len(x)
    if n == 0:
        return x
    q = seq_sum((x * x).astype(f32))
    if not q > 0:
        return x
    ratio = f32(f32(n) / q)
    s = f32(math.sqrt(float(ratio)) * float(factor))
    return (x * s).astype(f32)


def stddev(x, factor):
    n = len(x)
    if n == 0 or np.all(x == x[0]):
        return x
    s_ = seq_sum(x)
    q = seq_sum((x * x).astype(f32))
    m = f32(s_ / f32(n))
    with np.errstate(invalid="ignore"):
        d = np.sqrt(f32(f32(q / f32(n)) - f32(m * m)), dtype=f32)
    if not d > 0:
        return x
    s = f32(factor / d)
    return (x * s).astype(f32)


models = {19: l1, 20: l2, 21: lambda x, f: x, 23: stddev}
arrays = [np.zeros(0, f32), np.zeros(3, f32), np.full(4, 2.5, f32), np.full(3, 0.9, f32), np.array([1e-30, -1e-30], f32)]
for _ in range(60):
    n = int(rng.integers(1, 41))
    scale = f32(10.0 ** rng.integers(-3, 4))
    arrays.append((rng.standard_normal(n) * scale + rng.standard_normal() * scale).astype(f32))
requests, expected = [], []
for number, model in models.items():
    for x in arrays:
        factor = f32(rng.choice([0.25, 0.1, 0.5, 2.0, 1e-3]))
        requests.append(f"norm {number} {'%.9g' % factor} {len(x)} {text(x)}".rstrip())
        expected.append(("ok " + text(model(x.copy(), factor))).rstrip())

for _ in range(80):
    n = int(rng.integers(0, 12))
    x = rng.standard_normal(n).astype(f32)
    offset = int(rng.integers(0, 14))
    size = int(rng.integers(-3, 10))
    length = max(n - offset, 0) if size == -1 else size
    requests.append(f"sub {offset} {size} {n} {text(x)}".rstrip())
    if offset + length > n:
        expected.append("error input vector too small")
    else:
        expected.append(("ok " + text(x[offset:offset + max(length, 0)])).rstrip())



def dot(a, b):
    # ebs_dot: blocks of eight into four lanes, lanes summed pairwise, the
    # rest one by one.
    n = len(a)
    result = f32(0)
    i = 0
    if n > 7:
        lanes = np.zeros(4, f32)
        while i + 8 <= n:
            lanes = (lanes + (a[i:i + 4] * b[i:i + 4]).astype(f32)).astype(f32)
            lanes = (lanes + (a[i + 4:i + 8] * b[i + 4:i + 8]).astype(f32)).astype(f32)
            i += 8
        result = f32(f32(lanes[0] + lanes[2]) + f32(lanes[1] + lanes[3]))
    while i < n:
        result = f32(result + f32(a[i] * b[i]))
        i += 1
    return result


def project(basis, x, weights=None, start=None, sign=1):
    out = np.zeros(basis.shape[1], f32) if start is None else start.copy()
    for i, row in enumerate(basis):
        d = dot(row, x[:len(row)])
        if weights is not None:
            d = f32(d * weights[i])
        scaled = (row * d).astype(f32)
        out = (out + scaled).astype(f32) if sign > 0 else (out - scaled).astype(f32)
    return out


def ldp(mode, basis, weights, x):
    p = project(basis, x, weights if len(weights) else None)
    if mode == 1:
        return (x - p).astype(f32)
    if mode == 2:
        return (p + project(basis, x, None, x.copy(), -1)).astype(f32)
    return p


orthonormal = []
for _ in range(30):
    n = int(rng.integers(1, 25))
    k = int(rng.integers(0, n + 1))
    if k > 0 and rng.random() < 0.6:
        q, _ = np.linalg.qr(rng.standard_normal((n, k)))
        basis = q.T.astype(f32)
        orthonormal.append(len(requests))
    else:
        basis = rng.standard_normal((k, n)).astype(f32)
    x = rng.standard_normal(n + int(rng.integers(0, 3))).astype(f32)
    requests.append(f"prj {k} {n} {text(basis)} {len(x)} {text(x)}".replace("  ", " "))
    expected.append(("ok " + text(project(basis, x))).rstrip() if k > 0 else "ok")
    if len(requests) - 1 in orthonormal:
        exact = basis.astype(np.float64).T @ (basis.astype(np.float64) @ x[:n].astype(np.float64))
        if np.max(np.abs(project(basis, x) - exact)) > 1e-5 * max(1.0, np.max(np.abs(x))):
            failures.append(f"float32 model strays from the projection: {requests[-1]}")

for _ in range(45):
    n = int(rng.integers(1, 20))
    k = int(rng.integers(1, n + 1))
    mode = int(rng.integers(0, 3))
    q, _ = np.linalg.qr(rng.standard_normal((n, k)))
    basis = q.T.astype(f32) if rng.random() < 0.7 else rng.standard_normal((k, n)).astype(f32)
    weights = rng.uniform(0.2, 3, k).astype(f32) if rng.random() < 0.7 else np.zeros(0, f32)
    x = rng.standard_normal(n).astype(f32)
    requests.append(f"ldp {mode} {k} {n} {text(basis)} {len(weights)} {text(weights)} {n} {text(x)}".replace("  ", " "))
    want = ldp(mode, basis, weights, x)
    expected.append("ok " + text(want))
    b = basis.astype(np.float64)
    orthonormal_rows = np.allclose(b @ b.T, np.eye(k), atol=1e-5)
    if orthonormal_rows:
        w = np.diag(weights.astype(np.float64)) if len(weights) else np.eye(k)
        xd = x.astype(np.float64)
        exact = [b.T @ w @ b @ xd, xd - b.T @ w @ b @ xd, xd + b.T @ (w - np.eye(k)) @ b @ xd][mode]
        if np.max(np.abs(want - exact)) > 1e-4:
            failures.append(f"float32 model strays from numpy's LDP form: {requests[-1]}")

kernel_cases = []
for _ in range(40):
    kind = int(rng.integers(0, 2))
    sigma = f32(rng.uniform(0.5, 2.0))
    additive = int(rng.integers(0, 2))
    spheric = int(rng.integers(0, 2))
    fixed = int(rng.integers(0, 2))
    bypass = f32(rng.choice([0.0, 0.5, -0.25]))
    n = int(rng.integers(0, 4))
    d = int(rng.integers(1, 6))
    refs = rng.uniform(0, 1, (n, d)).astype(f32)
    factors = rng.uniform(-2, 2, n).astype(f32)
    x = rng.uniform(0, 1, d).astype(f32)
    requests.append(f"krn {kind} {'%.9g' % sigma} {additive} {spheric} {fixed} {'%.9g' % bypass} {n} {d} "
                    f"{text(refs)} {text(factors)} {text(x)}".replace("  ", " ").replace("  ", " "))
    xd, rd = x.astype(np.float64), refs.astype(np.float64)
    if kind == 0:
        w = rd @ xd
    else:
        w = np.exp(-np.sum((rd - xd) ** 2, axis=1) / float(sigma) ** 2)
    s = w.sum() + (1.0 if fixed else 0.0) + float(bypass)
    c = 1.0 / s if s > 0 else 0.0
    norm = (lambda v: v / np.linalg.norm(v) if np.linalg.norm(v) > 0 else v) if spheric else (lambda v: v)
    parts = [c * w[i] * norm(float(factors[i]) * xd) for i in range(n)]
    if fixed:
        parts.append(c * norm(xd))
    if bypass > 0:
        parts.append(c * float(bypass) * xd)
    if not parts:
        out = np.zeros(0)
    elif additive:
        out = np.sum(parts, axis=0)
    else:
        out = np.concatenate(parts)
    kernel_cases.append((len(requests) - 1, norm(out) if len(out) else out, 1e-4 if kind == 0 else 5e-3))
    expected.append(None)

def polar(x):
    x = x.astype(np.float64)
    n = len(x)
    if n == 0 or not np.any(x):
        return x
    angles = []
    for i in range(n - 1):
        rest = np.linalg.norm(x[i:])
        angles.append(0.0 if rest == 0 else np.arcsin(np.clip(x[i] / rest, -1, 1)))
    if n >= 2:
        angles[-1] = np.arctan2(x[n - 2], x[n - 1])
    return np.array(angles + [np.linalg.norm(x)])


def cartesian(t):
    t = t.astype(np.float64)
    n = len(t)
    out, product = [], 1.0
    for i in range(n - 1):
        out.append(t[-1] * product * np.sin(t[i]))
        product *= np.cos(t[i])
    return np.array(out + [product * t[-1]] if n else [])


def axis(offset, projection):
    p = f32(f32(f32(1) - offset) + projection) * f32(0.5)
    p = f32(p)
    return f32(1) if p > 1 else (p if p >= 0 else f32(0))


for _ in range(60):
    n = int(rng.integers(1, 6))
    vx, vy = rng.standard_normal(n).astype(f32), rng.standard_normal(n).astype(f32)
    tx, ty = f32(rng.standard_normal()), f32(rng.standard_normal())
    w, h = int(rng.integers(1, 8)), int(rng.integers(1, 8))
    table = rng.integers(0, 256, (h, w))
    x = (rng.standard_normal(n + int(rng.integers(0, 2))) * 2).astype(f32)
    u, v = axis(tx, dot(vx, x[:n])), axis(ty, dot(vy, x[:n]))
    column = int(np.rint(f32(f32(w - 1) * u)))
    row = int(np.rint(f32(f32(h - 1) * v)))
    requests.append(f"hst {n} {text(vx)} {text(vy)} {'%.9g' % tx} {'%.9g' % ty} {w} {h} "
                    f"{' '.join(str(p) for p in table.ravel())} {len(x)} {text(x)}")
    expected.append("ok %.9g" % f32(f32(table[row, column]) * f32(0.00390625)))

for _ in range(30):
    w, h = int(rng.integers(1, 9)), int(rng.integers(1, 9))
    pixels = rng.integers(0, 256, w * h) if rng.random() < 0.9 else np.full(w * h, 7)
    requests.append(f"img {w} {h} {' '.join(str(p) for p in pixels)}")
    v = pixels.astype(np.float64) - pixels.mean()
    norm = np.linalg.norm(v)
    kernel_cases.append((len(requests) - 1, v / norm if norm > 0 else v, 1e-6))
    expected.append(None)

block_cases = []
for _ in range(40):
    n = int(rng.integers(1, 20))
    size = int(rng.integers(1, 6))
    fraction = float(f32(rng.choice([0.25, 0.5, 0.75, 1.0])))
    a, b = rng.standard_normal(n).astype(f32), rng.standard_normal(n).astype(f32)
    requests.append(f"bsim {size} {fraction} {n} {text(a)} {text(b)}")
    values = sorted((max(float(np.dot(a[i:i + size].astype(np.float64), b[i:i + size])), 0.0)
                     for i in range(0, n, size)), reverse=True)
    count = int(f32(len(values)) * f32(fraction))
    want = np.array([np.mean(values[:count]) if count else 0.0] + values)
    kernel_cases.append((len(requests) - 1, want, 1e-5))
    expected.append(None)

polar_cases = []
for _ in range(60):
    n = int(rng.integers(0, 9))
    x = rng.standard_normal(n).astype(f32)
    x[rng.random(n) < 0.2] = 0
    to_polar = int(rng.integers(0, 2))
    if not to_polar and n:
        x[:-1] = rng.uniform(-np.pi, np.pi, n - 1)
    requests.append(f"pol {to_polar} {n} {text(x)}".rstrip())
    tolerance = 2e-5 * max(1.0, float(np.max(np.abs(x), initial=0)))
    if to_polar:
        polar_cases.append((len(requests) - 1, x, polar(x), tolerance))
    else:
        kernel_cases.append((len(requests) - 1, cartesian(x), tolerance))
    expected.append(None)



def sparse(hist):
    nz = np.nonzero(hist)[0]
    return f"{len(nz)} " + " ".join(f"{i} {hist[i]}" for i in nz)


def sim_bins(s):
    s = np.asarray(s, np.float32)
    return (np.rint(np.clip(s, f32(-1), f32(1)) * f32(32767)).astype(np.int64) + 32768)


for case in range(12):
    bins = 65536 if case < 6 else int(rng.integers(1, 12))
    if bins == 65536:
        spread = float(rng.uniform(0.05, 0.4))
        genuine = np.clip(rng.normal(0.3, spread, int(rng.integers(50, 400))), -1, 1)
        impostor = np.clip(rng.normal(-0.1, spread, int(rng.integers(200, 2000))), -1, 1)
        w = np.bincount(sim_bins(genuine), minlength=bins)
        b = np.bincount(sim_bins(impostor), minlength=bins)
    else:
        w = rng.integers(0, 4, bins)
        b = rng.integers(0, 4, bins)
        if case == 11:
            w[:] = 0  # no within-class pair at all
    h = bins >> 1
    sb, sw = int(b.sum()), int(w.sum())
    cw, cb = np.cumsum(w), np.cumsum(b)
    if sb and sw:
        crossing = np.nonzero(cw * sb >= sw * (sb - cb))[0]
        i = int(crossing[0]) if len(crossing) else bins
        r = sb - int(cb[min(i, bins - 1)])
        requests.append(f"eer {bins} {sparse(w)} {sparse(b)}")
        expected.append("ok %.9g %.9g" % (f32(r / sb), f32(f32(i - h) / f32(h))))
    for far in (0.0, 0.001, 0.01, 0.1, 0.5):
        target = int(f32(f32(sb) * f32(far)))
        tail = np.cumsum(b[::-1])[::-1]
        t = bins - 1
        if target > 0:
            reached = np.nonzero(tail >= target)[0]
            t = int(reached[-1]) - 1 if len(reached) else -1
        # No within-class pair: no rate (0 / 0).
        rate = (f32(f32(cw[t]) / f32(sw)) if t >= 0 else f32(0)) if sw else f32("nan")
        requests.append(f"frr {far} {bins} {sparse(w)} {sparse(b)}")
        expected.append("ok %.9g %.9g" % (rate, f32(f32(t - h) / f32(h))))

for _ in range(10):
    classes = [rng.integers(-3, 4, (int(rng.integers(0, 4)), 4)).astype(f32) / f32(8)
               for _ in range(int(rng.integers(1, 5)))]
    w = np.zeros(65536, np.int64)
    b = np.zeros(65536, np.int64)
    for i, ci in enumerate(classes):
        for a, p in enumerate(ci):
            for j, cj in enumerate(classes):
                for q_index, q in enumerate(cj):
                    if i == j and a == q_index:
                        continue
                    (w if i == j else b)[sim_bins(np.dot(p, q))] += 1
    requests.append(f"dot {len(classes)} " + " ".join(f"{len(c)} 4 {text(c)}".rstrip() for c in classes))
    def pairs(hist):
        return "".join(f" {i}:{hist[i]}" for i in np.nonzero(hist)[0])
    expected.append(f"ok{pairs(w)} |{pairs(b)}")

# The Gaussian table and fit: checked below against scipy.
from scipy.special import erf
from scipy.stats import norm

gauss_grid = np.concatenate([np.arange(-64, 65) * (3 / 64), [3, 4, 1000, -1000]])
gauss_x = np.concatenate([gauss_grid, np.linspace(-4, 4, 801), rng.uniform(-3.5, 3.5, 200)])
gauss_index = len(requests)
requests.append(f"gint {len(gauss_x)} {text(gauss_x)}")
expected.append(None)
fit_cases = []
for centre, sigma, lo, hi in [(0.0, 1.0, -5.0, 5.0), (3.5, 0.25, 2.0, 5.5), (-20.0, 4.0, -40.0, 0.0),
                              (0.7, 0.1, 0.0, 1.0), (1.0, 2.0, -4.0, 8.0)]:
    values = centre + sigma * norm.ppf((np.arange(4000) + 0.5) / 4000)
    fit_cases.append((len(requests), centre, math.sqrt(2) * sigma))
    requests.append(f"gfit 256 {text([lo, hi])} {len(values)} {text(values)}")
    expected.append(None)

def pair_stats(ids, vecs, thr):
    n = len(ids)
    q = {}
    for i in range(n):
        for j in range(i + 1, n):
            s = float(np.dot(vecs[i].astype(np.float64), vecs[j]))
            q[i, j] = q[j, i] = int(min(max(round(32768 * s), -32768), 32767))
    w = np.zeros(65536, np.int64)
    b = np.zeros(65536, np.int64)
    acc = rej = nw = nb = 0
    for i in range(n):
        for j in range(i + 1, n):
            same = ids[i] == ids[j]
            (w if same else b)[q[i, j] + 32768] += 1
            s = np.float32(q[i, j]) * np.float32(3.0517578e-05)
            if same:
                nw += 1
                rej += s <= thr
            else:
                nb += 1
                acc += s > thr
    count = 0
    for i in range(n):
        same = [q[i, j] for j in range(n) if j != i and ids[j] == ids[i]]
        other = [q[i, j] for j in range(n) if j != i and ids[j] != ids[i]]
        if min(same, default=32767) <= max(other, default=-32767):
            count += 1
    classes = [vecs[ids == c].astype(np.float64) for c in np.unique(ids)]
    within = np.mean([np.mean((c / np.linalg.norm(c, axis=1)[:, None]) @ (c / np.linalg.norm(c, axis=1)[:, None]).T)
                      for c in classes])
    means = np.array([c.mean(axis=0) / np.linalg.norm(c.mean(axis=0)) for c in classes])
    between = np.mean(means @ means.T)
    far = acc / nb if nb else 0.0
    frr = rej / nw if nw else 0.0
    return w, b, [far, frr, count / n, within / between, within, between]


def dist_model(x, bins, size, lo, hi):
    lo, hi = f32(lo), f32(hi)
    factor = f32(f32(bins) * f32(f32(1) / f32(hi - lo)))
    b = np.clip(np.rint(f32(factor) * (x - lo).astype(f32)).astype(np.int64), 0, bins - 1)
    hist = np.bincount(b, minlength=bins).astype(f32)
    cum = np.cumsum(hist.astype(np.int64))
    step = f32(f32(hi - lo) / f32(cum[-1]))
    cells = np.clip(np.rint((np.arange(size, dtype=f32) / f32(size)).astype(f32) * f32(bins)).astype(np.int64),
                    0, bins - 1)
    table = (cum[cells].astype(f32) * step + lo).astype(f32)
    pos = (f32(f32(size) * f32(f32(1) / f32(hi - lo))) * (x - lo).astype(f32)).astype(f32)
    cell = np.floor(pos)
    looked = x.copy()
    inside = (cell >= 0) & (cell <= size - 1)
    i = cell[inside].astype(np.int64)
    f = (pos[inside] - cell[inside]).astype(f32)
    nxt = np.where(i < size - 1, table[np.minimum(i + 1, size - 1)], hi).astype(f32)
    looked[inside] = ((f32(1) - f) * table[i] + f * nxt).astype(f32)
    return hist, table, looked


for bins, size, lo, hi, n in [(4, 4, 0.0, 1.0, 50), (256, 64, -2.0, 3.0, 500), (10, 7, 1.0, 1.5, 80),
                              (33, 100, -1.0, 1.0, 300)]:
    x = rng.normal((lo + hi) / 2, (hi - lo) / 3, n).astype(f32)
    x[: n // 10] = np.round(x[: n // 10] * 8) / 8  # ties on bin and cell borders
    hist, table, looked = dist_model(x, bins, size, lo, hi)
    requests.append(f"dist {bins} {size} {text([lo, hi])} {n} {text(x)}")
    expected.append(f"ok {text(hist)} | {text(table)} | {text(looked)}")

pair_cases = []
for n, d, classes, thr in [(12, 4, 3, 0.2), (30, 16, 5, 0.4), (9, 16, 9, 0.0), (20, 4, 1, -0.5)]:
    scale = 0.5 if d == 4 else 0.25
    ids = rng.integers(0, classes, n) * 7 + 3
    vecs = (rng.choice([-1.0, 1.0], (n, d)) * scale).astype(np.float32)
    # Same-class vectors close to a class pattern: flip a few signs.
    for c in np.unique(ids):
        base = rng.choice([-1.0, 1.0], d) * scale
        for i in np.nonzero(ids == c)[0]:
            v = base.copy()
            v[rng.integers(0, d, 1 + d // 8)] *= -1
            vecs[i] = v
    pair_cases.append((len(requests), pair_stats(ids, vecs, thr)))
    requests.append(f"pst {thr} {n} {d} " + " ".join(str(i) for i in ids) + " " + text(vecs))
    expected.append(None)

answers = ask(requests)
for index, (w, b, numbers) in pair_cases:
    parts = answers[index].split("|")
    def bins(hist):
        return "".join(f" {i}:{hist[i]}" for i in np.nonzero(hist)[0])
    ok = len(parts) == 3 and parts[0] == "ok" + bins(w) + " " and parts[1] == bins(b) + " "
    if ok:
        got = [float(v) for v in parts[2].split()]
        ok = len(got) == 6 and np.allclose(got, numbers, rtol=1e-5, atol=1e-6)
    if not ok:
        failures.append(f"{requests[index][:80]}...\n  want {bins(w)} |{bins(b)} | {numbers}\n  got  {answers[index]}")

got = answers[gauss_index].split()
want = math.sqrt(math.pi) / 2 * erf(gauss_x.astype(np.float32).astype(np.float64))
values = np.array([float(v) for v in got[1:]]) if got and got[0] == "ok" else None
tolerance = np.full(len(gauss_x), 1e-4 + 2.4e-4)
tolerance[:len(gauss_grid)] = 1e-4
if values is None or values.shape != want.shape or np.any(np.abs(values - want) > tolerance):
    failures.append(f"gint: {answers[gauss_index][:200]}")
for index, centre, width in fit_cases:
    got = answers[index].split()
    if len(got) != 3 or got[0] != "ok" or abs(float(got[1]) - centre) > 0.02 * width or \
            abs(float(got[2]) - width) > 0.02 * width:
        failures.append(f"gfit centre {centre} width {width}: got {answers[index]}")
for index, want, tolerance in kernel_cases:
    got = answers[index].split()
    values = np.array([float(v) for v in got[1:]]) if got and got[0] == "ok" else None
    if values is None or values.shape != want.shape or np.max(np.abs(values - want), initial=0) > tolerance:
        failures.append(f"{requests[index]}\n  want {want}\n  got  {answers[index]}")

# Angles whose sine is near +-1 are ill-conditioned in float (asin of a
# root near 1): to polar form is checked by its length, by the angles away
# from +-pi/2, and by numpy's Cartesian form of the angles, which must give
# the input back (a single value becomes its absolute value) within the
# square root of float precision that such an angle carries.
for index, x, want, tolerance in polar_cases:
    got = answers[index].split()
    values = np.array([float(v) for v in got[1:]]) if got and got[0] == "ok" else None
    bad = values is None or values.shape != want.shape
    if not bad and len(x) and np.any(x):
        steady = np.abs(np.abs(want[:-1]) - np.pi / 2) > 1e-2
        bad = (abs(values[-1] - want[-1]) > tolerance
               or np.max(np.abs(values[:-1] - want[:-1])[steady], initial=0) > tolerance
               or (len(x) > 1 and np.max(np.abs(cartesian(values) - x)) > 2e-3 * max(1.0, want[-1])))
    elif not bad:
        bad = not np.array_equal(values, x.astype(np.float64))
    if bad:
        failures.append(f"{requests[index]}\n  want {want}\n  got  {answers[index]}")

for request, want, got in zip(requests, expected, answers):
    if want is None:
        continue
    if want != got:
        failures.append(f"{request}\n  want {want}\n  got  {got}")

for failure in failures[:20]:
    print(failure)
print(f"{len(requests)} requests, {len(failures)} failures")
sys.exit(1 if failures else 0)
