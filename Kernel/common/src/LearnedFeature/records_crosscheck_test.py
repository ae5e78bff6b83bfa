"""The compact atom records' builders and transforms against numpy.

The served tool builds a record from given arguments (create, thrArr,
actArr, setWgtOffs) and answers its 46/28/48-byte binary form, the forms
after each mirror and quarter turn, and the quad's corner weights. Here the
same bytes are built with struct from a float32 replay of the builders:
thresholds mapped onto 0..256 and clamped, activities at the finest shift
whose codes keep the largest magnitude above 63 (0 for tiny non-zero
tables, 255 for zeros, shifts up to 31 above 127), weights and offsets
rounded half to even, the wave's vector and window. Corner weights are
differences of the zero-padded sign grid; the transformed sign grids and
the rectangle's type table come from numpy's flips and rot90 of the cell
grids (a negated grid inverts the record: offset 2^28 - 1 - offset,
activities reversed). Refusals (non-finite tables, negative weights,
windows leaving the Gaussian table) answer errors.
"""
import math
import struct
import sys

import numpy as np

import toolproc

TOOL = sys.argv[1]
rng = np.random.default_rng(38210)
F = np.float32
failures = []


def fail(what):
    failures.append(what)
    if len(failures) <= 12:
        print("FAIL", what)


def rint(x):
    return np.rint(np.float64(x))


def sat32(x):
    r = rint(x)
    if np.isnan(r):
        return 0
    return int(min(max(r, -(2 ** 31)), 2 ** 31 - 1))


def build(kind, data):
    return toolproc.run([TOOL, "build", kind], input=data)


class Built:
    def __init__(self, returncode, stdout):
        self.returncode, self.stdout = returncode, stdout


def build_all(kind, atoms):
    """build for each atom, all in one case of the tool (a forked case costs
    more than building an atom)."""
    done = toolproc.run([TOOL, "builds", kind], input=b"".join(struct.pack("<I", len(a)) + a for a in atoms))
    if done.returncode != 0:
        raise SystemExit("builds %s failed (%d): %s" % (kind, done.returncode, done.stdout[:200]))
    out, at, answers = done.stdout, 0, []
    while at < len(out):
        code, size = struct.unpack_from("<iI", out, at)
        answers.append(Built(code, out[at + 8:at + 8 + size]))
        at += 8 + size
    if len(answers) != len(atoms):
        raise SystemExit("builds %s: %d answers to %d atoms" % (kind, len(answers), len(atoms)))
    return answers


def thr_tables(form, lo, hi, thr):
    if form == 1:
        lo, hi = thr[0], thr[14]
    d = F(hi) - F(lo)
    weight = F(F(1.0 / np.float64(d)) * F(256)) if d > 0 else F(0)
    off = -F(lo)
    codes = [min(255, max(0, sat32((F(t) + off) * weight))) for t in thr]
    return weight, off, codes


def act_tables(acts):
    m = max(abs(F(a)) for a in acts)
    if m == 0:
        k = 17
    elif m > 127:
        k = 0
        while F(m) * F(2.0 ** k) > 127:
            k -= 1
    else:
        k = 0
        while k < 16 and not F(m) * F(2.0 ** k) > 63:
            k += 1
    codes = [sat32(F(a) * F(2.0 ** k)) for a in acts]
    return (16 - k) & 0xFF, codes


def sign_grid(sig):
    return np.array([[1 if (sig >> (4 * r + c)) & 1 else -1 for c in range(4)] for r in range(4)])


def sig_of(grid):
    return sum(1 << (4 * r + c) for r in range(4) for c in range(4) if grid[r][c] > 0)


def corner_weights(sig):
    p = np.zeros((6, 6), dtype=int)
    p[1:5, 1:5] = sign_grid(sig)
    return (p[1:, 1:] - p[1:, :-1] - p[:-1, 1:] + p[:-1, :-1]).flatten()


def random_acts():
    scale = float(rng.choice([0.0, 1e-5, 0.01, 0.5, 1.0, 63.0, 63.5, 100.0, 127.0, 200.0, 5000.0]))
    if scale == 0.0:
        return [0.0] * 16
    a = rng.uniform(-scale, scale, 16)
    a[int(rng.integers(0, 16))] = scale * rng.choice([-1, 1])
    return [float(F(v)) for v in a]


def random_thr():
    lo = float(F(rng.uniform(-3, 1)))
    hi = float(F(lo + rng.choice([0.0, -1.0, rng.uniform(0.01, 6)])))
    thr = sorted(float(F(v)) for v in rng.uniform(min(lo, hi) - 0.5, max(lo, hi) + 0.5, 15))
    return int(rng.integers(0, 2)), lo, hi, thr


def tables_bytes(form, lo, hi, thr, acts):
    return struct.pack("<Bff15f16f", form, lo, hi, *thr, *acts)


# ------------------------------------------------------------------ quad
# Each kind's cases drawn first, then built together.
quads = []
for case in range(150):
    W, H = int(rng.integers(4, 60)), int(rng.integers(4, 60))
    w, h = int(rng.integers(1, 20)), int(rng.integers(1, 20))
    x, y, sig = int(rng.integers(0, 40)), int(rng.integers(0, 40)), int(rng.integers(0, 65536))
    form, lo, hi, thr = random_thr()
    quads.append((W, H, w, h, x, y, sig, form, lo, hi, thr, random_acts()))
built = build_all("q", [struct.pack("<ii4BH", W, H, x, y, w, h, sig) + tables_bytes(form, lo, hi, thr, acts)
                        for W, H, w, h, x, y, sig, form, lo, hi, thr, acts in quads])
for case, ((W, H, w, h, x, y, sig, form, lo, hi, thr, acts), done) in enumerate(zip(quads, built)):
    if done.returncode != 0:
        fail(("quad", case, done.stdout))
        continue
    weight, off, tcodes = thr_tables(form, lo, hi, thr)
    shift, acodes = act_tables(acts)
    # thrArr resets the activities, actArr comes after it.
    rec = lambda x_, y_, w_, h_, s_: (struct.pack("<4BHff", x_, y_, w_, h_, s_, weight, off) + bytes(tcodes) +
                                      struct.pack("<16bB", *acodes, shift))
    g = sign_grid(sig)
    want = rec(x, y, w, h, sig)
    want += rec((W - x - 4 * w) & 0xFF, y, w, h, sig_of(np.fliplr(g)))
    want += rec(x, (H - y - 4 * h) & 0xFF, w, h, sig_of(np.flipud(g)))
    want += rec(y, (W - x - 4 * w) & 0xFF, h, w, sig_of(np.rot90(g, 1)))
    want += rec((H - y - 4 * h) & 0xFF, x, h, w, sig_of(np.rot90(g, -1)))
    want += struct.pack("<25b", *corner_weights(sig))
    if done.stdout != want:
        fail(("quad", case, W, H, x, y, w, h, sig, form, lo, hi, acts[:3]))

# ------------------------------------------------------------------ rect
PATTERNS = [
    (2, 1, [1, -1]), (3, 1, [1, -2, 1]), (4, 1, [1, -1, -1, 1]), (1, 2, [1, -1]), (1, 3, [1, -2, 1]),
    (1, 4, [1, -1, -1, 1]), (3, 3, [1, 1, 1, 1, -8, 1, 1, 1, 1]), (2, 2, [1, -1, -1, 1]), (2, 2, [1, -3, 1, 1]),
    (2, 2, [1, 1, 1, -3]), (2, 2, [1, 1, -3, 1]), (2, 2, [-3, 1, 1, 1]), (3, 2, [1, -5, 1, 1, 1, 1]),
    (3, 2, [1, 1, 1, 1, -5, 1]), (2, 3, [1, 1, 1, -5, 1, 1]), (2, 3, [1, 1, -5, 1, 1, 1]),
    (3, 2, [1, -1, 1, -1, 1, -1]), (2, 3, [1, -1, -1, 1, 1, -1]), (1, 1, [1]),
]


def grid(t):
    cols, rows, f = PATTERNS[t]
    return np.array(f).reshape(rows, cols)


def retyped(g):
    """The type whose grid is g, and whether g is its negation."""
    for t in range(19):
        if grid(t).shape == g.shape and (grid(t) == g).all():
            return t, False
    for t in range(19):
        if grid(t).shape == g.shape and (grid(t) == -g).all():
            return t, True
    raise AssertionError("no type for %r" % g)


rects = []
for case in range(200):
    t = int(rng.integers(0, 19))
    W, H = int(rng.integers(4, 60)), int(rng.integers(4, 60))
    w, h = int(rng.integers(1, 12)), int(rng.integers(1, 12))
    x, y = int(rng.integers(0, 30)), int(rng.integers(0, 30))
    wgt = float(F(rng.choice([rng.uniform(0, 3), 0.0, 100.0, -0.5])))
    offs = float(F(rng.choice([rng.uniform(-8, 24), 200.0, -1e9])))
    rects.append((t, W, H, w, h, x, y, wgt, offs, random_acts()))
built = build_all("r", [struct.pack("<ii5Bff16f", W, H, x, y, w, h, t, wgt, offs, *acts)
                        for t, W, H, w, h, x, y, wgt, offs, acts in rects])
for case, ((t, W, H, w, h, x, y, wgt, offs, acts), done) in enumerate(zip(rects, built)):
    cols, rows, _ = PATTERNS[t]
    q = 16384 // (cols * rows * w * h)
    product = F(q) * F(wgt)
    if product < 0:
        if done.returncode == 0 or b"is negative or not a number" not in done.stdout:
            fail(("rect negative weight", case, done.stdout))
        continue
    if done.returncode != 0:
        fail(("rect", case, done.stdout))
        continue
    weight = min(int(rint(product)), 65535)
    offset = sat32(F(offs) * F(16777216.0))
    shift, acodes = act_tables(acts)

    def rec(x_, y_, w_, h_, t_, inverted):
        off = (0xFFFFFFF - offset) & 0xFFFFFFFF if inverted else offset & 0xFFFFFFFF
        codes = acodes[::-1] if inverted else acodes
        return struct.pack("<5BIH16bB", x_, y_, w_, h_, t_, off, weight, *codes, shift)

    want = rec(x, y, w, h, t, False)
    g = grid(t)
    for moved, pos, size in [(np.fliplr(g), ((W - x - cols * w) & 0xFF, y), (w, h)),
                             (np.flipud(g), (x, (H - y - rows * h) & 0xFF), (w, h)),
                             (np.rot90(g, 1), (y, (W - x - cols * w) & 0xFF), (h, w)),
                             (np.rot90(g, -1), ((H - y - rows * h) & 0xFF, x), (h, w))]:
        nt, inv = retyped(moved)
        want += rec(pos[0], pos[1], size[0], size[1], nt, inv)
    if done.stdout != want:
        fail(("rect", case, t, W, H, x, y, w, h, wgt, offs))

# ------------------------------------------------------------------ wave
SEEN = {"ok": 0, "refused": 0}
waves = []
for case in range(200):
    W, H = int(rng.integers(8, 60)), int(rng.integers(8, 60))
    cols = int(rng.integers(1, 10))
    w, h = int(rng.integers(1, 8)), int(rng.integers(1, 8))
    x, y = int(rng.integers(0, 30)), int(rng.integers(0, 30))
    k = float(F(rng.uniform(0.05, 3.2)))
    angle = float(F(rng.uniform(-3.2, 3.2)))
    sigma = float(F(rng.choice([rng.uniform(0.3, 8.0), -1.0])))
    form, lo, hi, thr = random_thr()
    waves.append((W, H, cols, w, h, x, y, k, angle, sigma, form, lo, hi, thr, random_acts()))
built = build_all("w", [struct.pack("<iiiiiiifff", W, H, x, y, w, h, cols, k, angle, sigma) +
                        tables_bytes(form, lo, hi, thr, acts)
                        for W, H, cols, w, h, x, y, k, angle, sigma, form, lo, hi, thr, acts in waves])
for case, ((W, H, cols, w, h, x, y, k, angle, sigma, form, lo, hi, thr, acts), done) in enumerate(zip(waves, built)):
    c = F(np.float64(k) * math.cos(np.float64(angle)))
    s = F(np.float64(k) * math.sin(np.float64(angle)))
    kx, ky = int(rint(c * F(40.74367))), int(rint(s * F(40.74367)))
    r = F(F(k) / F(sigma)) * F(0.7071)
    if cols % 2:
        step = int(rint(np.float64(r) * 128.0 / 3.0))
        start = 128 - (cols >> 1) * step
    else:
        half = int(rint(np.float64(r) * 64.0 / 3.0))
        step = 2 * half
        start = 128 - ((cols - 1) >> 1) * step - half
    refused = not (-128 <= kx <= 127 and -128 <= ky <= 127) or r < 0 or step < 0 or not 0 <= start <= 255 or step > 255
    if refused:
        SEEN["refused"] += 1
        if done.returncode == 0:
            fail(("wave accepted", case, kx, ky, start, step))
        continue
    SEEN["ok"] += 1
    if done.returncode != 0:
        fail(("wave", case, done.stdout))
        continue
    if start + (cols - 1) * step != 256 - start:
        fail(("wave window not symmetric", case, start, step, cols))
    weight, off, tcodes = thr_tables(form, lo, hi, thr)
    shift, acodes = act_tables(acts)

    def rec(x_, y_, w_, h_, kx_, ky_):
        return (struct.pack("<4B2b2Bff", x_, y_, w_, h_, kx_, ky_, start, step, weight, off) + bytes(tcodes) +
                struct.pack("<16bB", *acodes, shift))

    neg = lambda v: ((-v + 128) % 256) - 128
    want = rec(x, y, w, h, kx, ky)
    want += rec((W - x - cols * w) & 0xFF, y, w, h, neg(kx), ky)
    want += rec(x, (H - y - cols * h) & 0xFF, w, h, kx, neg(ky))
    want += rec(y, (W - x - cols * w) & 0xFF, h, w, ky, neg(kx))
    want += rec((H - y - cols * h) & 0xFF, x, h, w, neg(ky), kx)
    if done.stdout != want:
        fail(("wave", case, W, H, x, y, w, h, cols, k, angle, sigma))

# Refusals of the tables.
for acts, text in [([float("nan")] + [0.0] * 15, b"activities must be finite"),
                   ([5e6] + [0.0] * 15, b"exceeds what a shift of 31 holds")]:
    done = build("q", struct.pack("<ii4BH", 16, 16, 0, 0, 1, 1, 0) + tables_bytes(0, 0, 1, [0.0] * 15, acts))
    if done.returncode == 0 or text not in done.stdout:
        fail(("refusal", text, done.stdout))
done = build("q", struct.pack("<ii4BH", 16, 16, 0, 0, 1, 1, 0) + tables_bytes(0, 0, float("inf"), [0.0] * 15,
                                                                          [0.0] * 16))
if done.returncode == 0 or b"thresholds must be finite" not in done.stdout:
    fail(("refusal", "thresholds", done.stdout))
if SEEN["ok"] < 50 or SEEN["refused"] < 10:
    fail(("wave cases", SEEN))

if failures:
    print("%d failures" % len(failures))
    sys.exit(1)
print("ok", SEEN)
