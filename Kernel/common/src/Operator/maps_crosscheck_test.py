"""The element-wise maps and the interpolation operator against numpy.

Bit for bit against float32 numpy: the quadratic and cubic expansions in
their monomial order (1, x_i, then for each partner j >= i the product and,
for the cubic, its extensions by every l >= j), the unit-length map (squares
in float32, summed in double, one float32 factor), the pair averages in both
modes with their block layouts. The interpolation operator against
numpy.interp on random ascending tables (ends held, runs of equal inputs
stepping to the last of them): within float32 rounding, since numpy
interpolates in double. The projection map on random rows, as residual
x - sum (r . x) r and as coordinates (r . x), plus the adjustment vector,
against numpy in double within float32 rounding.
"""
import subprocess
import sys

import numpy as np

TOOL = sys.argv[1]
rng = np.random.default_rng(20261217)
f32 = np.float32
failures = []


def text(values):
    return " ".join("%.9g" % v for v in np.asarray(values, np.float32).ravel())


def vmap(form, x):
    return "vmap %s %d %s" % (form.encode().hex(), len(x), text(x))


def squ(x):
    out = [f32(1)]
    for i in range(len(x)):
        out.append(x[i])
        for j in range(i, len(x)):
            out.append(f32(x[i] * x[j]))
    return np.array(out, np.float32)


def cub(x):
    out = [f32(1)]
    for i in range(len(x)):
        out.append(x[i])
        for j in range(i, len(x)):
            p = f32(x[i] * x[j])
            out.append(p)
            for l in range(j, len(x)):
                out.append(f32(p * x[l]))
    return np.array(out, np.float32)


def l2(x):
    s = float(np.sum((x * x).astype(np.float64)))
    norm = np.sqrt(s)
    if len(x) == 0 or not norm > 1e-30:
        return x.copy()
    return (x * f32(1.0 / norm)).astype(np.float32)


def pair_avg(x, offs, phase):
    n_in = len(x)
    h = n_in // 2
    o, n = (h, h) if offs == -1 else (offs, h if offs <= h else n_in - offs)
    out = []
    for k in range(n):
        j = 2 * o * (k // o) + k % o
        a, b = x[j], x[j + o]
        m = f32((b + a) * f32(0.5))
        if phase and float(abs(f32(b - a))) > np.pi:
            m = f32(m + f32(np.pi)) if m < 0 else f32(m - f32(np.pi))
        out.append(m)
    return np.array(out, np.float32)


requests, expected = [], []
for _ in range(40):
    x = rng.uniform(-3, 3, rng.integers(0, 7)).astype(np.float32)
    requests.append(vmap("vop_SquVecMap 1.00\n", x))
    expected.append(squ(x))
    requests.append(vmap("vop_CubVecMap 1.00\n", x))
    expected.append(cub(x))
    y = (x * f32(10.0 ** rng.integers(-20, 20))).astype(np.float32)
    requests.append(vmap("vop_L2NormVecMap 1.00\n", y))
    expected.append(l2(y))
for _ in range(60):
    offs = int(rng.integers(1, 4))
    blocks = int(rng.integers(1, 4))
    n = 2 * offs * blocks + (int(rng.integers(0, 2)) if rng.random() < 0.3 else 0)
    phase = bool(rng.random() < 0.5)
    x = rng.uniform(-np.pi, np.pi, n).astype(np.float32)
    for o in (-1, offs):
        if o != -1 and 2 * o * ((n // 2 - 1) // o) + (n // 2 - 1) % o + o >= n:
            continue
        requests.append(vmap("vop_PairAvgVecMap 1.01\noffs = %d\nphs avg = %s\n" % (o, "true" if phase else "false"), x))
        expected.append(pair_avg(x, o, phase))

interp_cases = []
for _ in range(40):
    n = int(rng.integers(2, 12))
    xs = np.sort(rng.uniform(-10, 10, n)).astype(np.float32)
    if rng.random() < 0.4:
        xs[int(rng.integers(1, n))] = xs[int(rng.integers(0, n - 1))]
        xs = np.sort(xs)
    ys = rng.uniform(-5, 5, n).astype(np.float32)
    vs = np.concatenate([rng.uniform(-12, 12, 20), xs]).astype(np.float32)
    requests.append("interp %d %s %s %d %s" % (n, text(xs), text(ys), len(vs), text(vs)))
    interp_cases.append((xs, ys, vs))

prj_cases = []
for _ in range(30):
    n = int(rng.integers(1, 12))
    k = int(rng.integers(0, 5))
    rows = rng.normal(0, 1, (k, n)).astype(np.float32)
    x = rng.normal(0, 2, n).astype(np.float32)
    into = bool(rng.random() < 0.5)
    adj = rng.normal(0, 1, k if into else n).astype(np.float32) if rng.random() < 0.5 else np.zeros(0, np.float32)
    mat = "ets_FloatMat ets_FloatVecArr version = 1.00 \nsize = %d (\n%s )" % (
        k, ", \n".join("ets_FloatVec size = %d ( %s )" % (n, text(r).replace(" ", ", ")) for r in rows))
    adj_form = "ets_FloatVec size = %d ( %s )" % (len(adj), text(adj).replace(" ", ", ")) if len(adj) else \
        "ets_FloatVec size = 0 (  )"
    form = "vop_PrjVecMap 1.01\nsub space = %s\ninto sub space = %s\nadj vec = %s\n" % (
        mat, "true" if into else "false", adj_form)
    requests.append(vmap(form, x))
    r64, x64 = rows.astype(np.float64), x.astype(np.float64)
    coeff = r64 @ x64 if k else np.zeros(0)
    want = coeff if into else x64 - (coeff @ r64 if k else 0)
    if len(adj):
        want = want + adj
    prj_cases.append((want, np.abs(r64).sum() * np.abs(x64).sum() + np.abs(want).sum() + 1))

done = subprocess.run([TOOL], input="\n".join(requests) + "\n", capture_output=True, text=True, check=True)
answers = done.stdout.splitlines()
if len(answers) != len(requests):
    failures.append("%d requests, %d answers" % (len(requests), len(answers)))


def values(reply):
    if reply.startswith("error"):
        failures.append(reply)
        return None
    return np.array([float(t) for t in reply.split()], np.float32)


for request, want, reply in zip(requests, expected, answers):
    got = values(reply)
    if got is not None and not (got.shape == want.shape and np.array_equal(got.view(np.uint32), want.view(np.uint32))):
        failures.append("%s: expected %s, got %s" % (request[:60], text(want), reply))

for (want, scale), reply in zip(prj_cases, answers[len(expected) + len(interp_cases):]):
    got = values(reply)
    if got is not None and (got.shape != want.shape or np.max(np.abs(got - want), initial=0) > 1e-6 * scale):
        failures.append("prj: expected %s, got %s" % (text(want), reply))

for (xs, ys, vs), reply in zip(interp_cases, answers[len(expected):]):
    got = values(reply)
    if got is None:
        continue
    # numpy.interp takes the last of equal inputs on the right side as the
    # library does; between points it is double, the library float.
    want = np.interp(vs.astype(np.float64), xs.astype(np.float64), ys.astype(np.float64))
    bad = np.abs(got - want) > 1e-5 * (1 + np.abs(want))
    if bad.any():
        failures.append("interp %s -> %s at %s: expected %s, got %s" % (text(xs), text(ys), text(vs[bad]),
                                                                        text(want[bad]), text(got[bad])))

for f in failures[:20]:
    print(f)
print("%d requests, %d failures" % (len(requests), len(failures)))
sys.exit(1 if failures else 0)
