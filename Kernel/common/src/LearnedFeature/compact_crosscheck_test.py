"""The compact quad, rectangle and wave features against a numpy float32
model written from their definitions, opinion by opinion, every field
bitwise.

Each feature is built here with struct in its binary stored form (records
inline, no count), read by the served tool, which must write the same bytes
back and then evaluate random windows (noise, flat, saturated, bars): the
opinion of evaluate, the same with an inverse deviation, and activity().
The model takes cell and block sums from the pixels themselves, wraps the
integer steps in 32 bits, keeps the float steps in their defined order
(float32, the quad's and the rectangle's double steps where defined) and
rounds halves to even.
"""
import struct
import sys

import numpy as np

import toolproc
from lf_stored import failures, finish, float_arr, short_arr, tag

TOOL = sys.argv[1]
rng = np.random.default_rng(37102)
F = np.float32
INT32_MIN = -(2 ** 31)
TWO_M16 = F(2.0 ** -16)


def fail(what):
    failures.append(what)
    if len(failures) <= 12:
        print("FAIL", what)


SPECS = tag(0x42500C) + struct.pack("<i8f", 100, 0, 0, 0, 90, 30, 10, 0.5, 1.2)


def wrap32(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v >= (1 << 31) else v


def round_even(x, smallest):
    """float32 x to int32, halves to even; beyond int32 or NaN: the smallest
    int32 (binned atoms) or saturated with NaN as 0."""
    r = np.rint(np.float64(x))
    if np.isnan(r) or r < -(2 ** 31) or r > 2 ** 31 - 1:
        if smallest or np.isnan(r):
            return INT32_MIN if smallest else 0
        return 2 ** 31 - 1 if r > 0 else INT32_MIN
    return int(r)


def bin_of(q, thr):
    return sum(1 for t in thr if t <= q)


def code_activity(code, shift):
    return F(wrap32(code << (shift % 32))) * TWO_M16


def box(img, x, y, w, h):
    return int(img[y:y + h, x:x + w].astype(np.int64).sum())


def box_sq(img, x, y, w, h):
    b = img[y:y + h, x:x + w].astype(np.int64)
    return int((b * b).sum())


def random_thresholds():
    return sorted(int(t) for t in rng.integers(0, 256, 15))


def random_codes():
    return [int(c) for c in rng.integers(-128, 128, 16)]


def random_shift():
    return int(rng.choice([6, 7, 8, 9, 12, 16, 31, 33, 40]))


# ---------------------------------------------------------------- quad


def quad_atom(W, H):
    w = int(rng.integers(1, W // 4 + 1))
    h = int(rng.integers(1, H // 4 + 1))
    x = int(rng.integers(0, W - 4 * w + 1))
    y = int(rng.integers(0, H - 4 * h + 1))
    aw = F(rng.uniform(10, 120)) if rng.random() > 0.03 else F(np.inf)
    return dict(x=x, y=y, w=w, h=h, sig=int(rng.integers(0, 65536)), aw=aw, ao=F(rng.uniform(-1.5, 1.5)),
                thr=random_thresholds(), act=random_codes(), shift=random_shift())


def quad_bytes(a):
    return (struct.pack("<4BHff", a["x"], a["y"], a["w"], a["h"], a["sig"], a["aw"], a["ao"]) +
            bytes(a["thr"]) + struct.pack("<16b", *a["act"]) + struct.pack("<B", a["shift"]))


def quad_value(a, img, min_var):
    x, y, w, h = a["x"], a["y"], a["w"], a["h"]
    n = F(16 * w * h)
    s = F(box(img, x, y, 4 * w, 4 * h) & 0xFFFFFFFF)
    sq = F(box_sq(img, x, y, 4 * w, 4 * h) & 0xFFFFFFFF)
    d = sq * n - s * s
    t = n * n * min_var
    if not d > t:
        return F(0)
    v = 0
    for r in range(4):
        for c in range(4):
            sign = 1 if (a["sig"] >> (4 * r + c)) & 1 else -1
            v += sign * box(img, x + c * w, y + r * h, w, h)
    return F(np.float64(F(wrap32(v))) / np.sqrt(np.float64(d)))


def quad_contribution(a, img, min_var):
    r = quad_value(a, img, min_var)
    q = round_even((a["ao"] + r) * a["aw"], True)
    return code_activity(a["act"][bin_of(q, a["thr"])], a["shift"])


# ---------------------------------------------------------------- rect

PATTERNS = [
    (2, 1, [1, -1]), (3, 1, [1, -2, 1]), (4, 1, [1, -1, -1, 1]), (1, 2, [1, -1]), (1, 3, [1, -2, 1]),
    (1, 4, [1, -1, -1, 1]), (3, 3, [1, 1, 1, 1, -8, 1, 1, 1, 1]), (2, 2, [1, -1, -1, 1]), (2, 2, [1, -3, 1, 1]),
    (2, 2, [1, 1, 1, -3]), (2, 2, [1, 1, -3, 1]), (2, 2, [-3, 1, 1, 1]), (3, 2, [1, -5, 1, 1, 1, 1]),
    (3, 2, [1, 1, 1, 1, -5, 1]), (2, 3, [1, 1, 1, -5, 1, 1]), (2, 3, [1, 1, -5, 1, 1, 1]),
    (3, 2, [1, -1, 1, -1, 1, -1]), (2, 3, [1, -1, -1, 1, 1, -1]), (1, 1, [1]),
]


def rect_atom(W, H):
    t = int(rng.integers(0, 19))
    cols, rows, _ = PATTERNS[t]
    w = int(rng.integers(1, W // cols + 1))
    h = int(rng.integers(1, H // rows + 1))
    return dict(x=int(rng.integers(0, W - cols * w + 1)), y=int(rng.integers(0, H - rows * h + 1)), w=w, h=h,
                type=t, off=int(rng.integers(-2 ** 28, 2 ** 29)), weight=int(rng.integers(0, 65536)),
                act=random_codes(), shift=random_shift())


def rect_bytes(a):
    return (struct.pack("<5BiH", a["x"], a["y"], a["w"], a["h"], a["type"], a["off"], a["weight"]) +
            struct.pack("<16b", *a["act"]) + struct.pack("<B", a["shift"]))


def rect_term(a, img, scale):
    cols, rows, factors = PATTERNS[a["type"]]
    raw = 0
    for j in range(rows):
        for i in range(cols):
            raw += factors[j * cols + i] * box(img, a["x"] + i * a["w"], a["y"] + j * a["h"], a["w"], a["h"])
    r = wrap32(raw * a["weight"])
    q = wrap32(r * scale + a["off"])
    b = min(15, max(0, q >> 24))
    return wrap32(a["act"][b] << (a["shift"] % 32))


# ---------------------------------------------------------------- wave

# Arguments in float32, each entry the float32 nearest the function there
# (taken in float64, rounded once).
_ARG = F(2.0 * np.pi) * np.arange(256, dtype=F) / F(256)
SINE = np.sin(_ARG.astype(np.float64)).astype(F)
_T = F(3) * (np.arange(257) - 128).astype(F) / F(128)
GAUSS = np.exp((-(_T * _T)).astype(np.float64)).astype(F)


def wave_atom(W, H, cols):
    w = int(rng.integers(1, W // cols + 1))
    h = int(rng.integers(1, H // cols + 1))
    start = int(rng.integers(0, 257))
    step = 0 if rng.random() < 0.25 or cols == 1 else int(rng.integers(0, max(1, (256 - start) // (cols - 1)) + 1))
    if start > 255:
        start = 255
    if step and start + (cols - 1) * step > 256:
        step = 0
    return dict(x=int(rng.integers(0, W - cols * w + 1)), y=int(rng.integers(0, H - cols * h + 1)), w=w, h=h,
                kx=int(rng.integers(-128, 128)), ky=int(rng.integers(-128, 128)), gs=start, gst=step,
                aw=F(rng.uniform(20, 400)), ao=F(rng.uniform(-0.1, 0.1)), thr=random_thresholds(),
                act=random_codes(), shift=random_shift())


def wave_bytes(a):
    return (struct.pack("<4B2b2Bff", a["x"], a["y"], a["w"], a["h"], a["kx"], a["ky"], a["gs"], a["gst"], a["aw"],
                        a["ao"]) + bytes(a["thr"]) + struct.pack("<16b", *a["act"]) + struct.pack("<B", a["shift"]))


def wave_energy(a, img, cols, min_var, mean_factor):
    x, y, w, h = a["x"], a["y"], a["w"], a["h"]
    s = F(box(img, x, y, cols * w, cols * h) & 0xFFFFFFFF)
    q = F(box_sq(img, x, y, cols * w, cols * h) & 0xFFFFFFFF)
    n = F(cols * cols * w * h)
    d = q * n - s * s
    floor = n * n * min_var
    if d <= floor:
        return F(0)
    mu = mean_factor * s
    e = 1 if cols % 2 == 0 else 0
    kx, ky = a["kx"], a["ky"]
    p0 = (e * (kx >> 1) - (cols >> 1) * kx + e * (ky >> 1) - (cols >> 1) * ky) % 256
    A, B = F(0), F(0)
    for j in range(cols):
        ra, rb = F(0), F(0)
        for i in range(cols):
            v = F(wrap32(box(img, x + i * w, y + j * h, w, h))) - mu
            if a["gst"]:
                v = v * GAUSS[a["gs"] + i * a["gst"]]
            p = (p0 + j * ky + i * kx) % 256
            ra = ra + SINE[p] * v
            rb = rb + SINE[(p + 64) % 256] * v
        if a["gst"]:
            g = GAUSS[a["gs"] + j * a["gst"]]
            ra, rb = ra * g, rb * g
        A, B = A + ra, B + rb
    return (A * A + B * B) / d


# ---------------------------------------------------------------- cascades


def cascade(stage_sizes, rej, acc, contributions, start):
    """Quad and wave: float sums in atom order; (activity, stage, stages,
    status, confidence) and activity()."""
    n = len(stage_sizes)
    a, f = F(start), F(0)
    result = None
    k = 0
    for s in range(n):
        for _ in range(stage_sizes[s]):
            a = a + contributions[k]
            k += 1
        if a < rej[s]:
            result = (a, s, n, -1, f)
            break
        f = f + (a - F(rej[s]))
        if acc is not None and a > acc[s]:
            result = (a, s, n, 1, f)
            break
    if result is None:
        result = (a, n, n, 0, f)
    act = F(0)
    for c in contributions:
        act = act + c
    return result, act


def rect_cascade(stage_sizes, rej, terms, start):
    n = len(stage_sizes)
    a, f = F(start), F(0)
    k = 0
    for s in range(n):
        total = wrap32(sum(terms[k:k + stage_sizes[s]]))
        k += stage_sizes[s]
        a = F(np.float64(a) + total * (1.0 / 65536.0))
        if a < rej[s] or np.isnan(a):
            return (a, s, n, -1, f)
        f = f + (a - F(rej[s]))
    return (a, n, n, 0, f)


def opinion_bytes(o):
    a, stage, stages, status, conf = o
    return struct.pack("<fIIif", a, stage & 0xFFFFFFFF, stages & 0xFFFFFFFF, status, conf)


def windows(W, H, count):
    out = []
    for k in range(count):
        kind = k % 8
        if kind == 0:
            img = np.full((H, W), int(rng.integers(0, 256)), dtype=np.uint8)
        elif kind == 1:
            img = np.full((H, W), 255, dtype=np.uint8)
        elif kind == 2:
            img = np.zeros((H, W), dtype=np.uint8)
            img[:, int(rng.integers(1, W)):] = 255
        elif kind == 3:
            img = (rng.integers(0, 2, (H, W)) * 255).astype(np.uint8)
        else:
            img = rng.integers(0, 256, (H, W)).astype(np.uint8)
        out.append(img)
    return out


def run_tool(feature, W, H, inv_dev, start, imgs):
    data = struct.pack("<I", len(feature)) + feature + struct.pack("<iiffi", W, H, inv_dev, start, len(imgs))
    data += b"".join(i.tobytes() for i in imgs)
    done = toolproc.run([TOOL, "evaluate"], input=data)
    if done.returncode != 0:
        raise RuntimeError("tool failed: %r" % done.stdout[:300])
    out = done.stdout
    (length,) = struct.unpack_from("<I", out)
    echoed = out[4:4 + length]
    rest = out[4 + length:]
    per = 44
    return echoed, [rest[i * per:(i + 1) * per] for i in range(len(imgs))]


def check_windows(name, feature, W, H, inv_dev, start, imgs, model):
    echoed, answers = run_tool(feature, W, H, inv_dev, start, imgs)
    if echoed != feature:
        fail((name, "written back differently"))
    for k, (img, got) in enumerate(zip(imgs, answers)):
        want = model(img)
        if got != want:
            fail((name, k, struct.unpack("<fIIif", got[:20]), struct.unpack("<fIIif", want[:20]),
                  struct.unpack("<fIIif", got[20:40]), struct.unpack("<fIIif", want[20:40]),
                  struct.unpack("<f", got[40:]), struct.unpack("<f", want[40:])))


def stage_plan():
    sizes = [int(s) for s in rng.integers(0, 7, int(rng.integers(1, 5)))]
    return sizes


for trial in range(10):
    W, H = int(rng.integers(8, 33)), int(rng.integers(8, 33))
    start = F(rng.choice([0.0, 0.0, 1.5, -2.25]))
    imgs = windows(W, H, 24)

    # Quad.
    sizes = stage_plan()
    atoms = [quad_atom(W, H) for _ in range(sum(sizes))]
    rej = [F(rng.uniform(-1.5, 0.5)) for _ in sizes]
    min_var = F(0.01)
    feature = (tag(0x425009) + struct.pack("<iiif", 100, W, H, min_var) + short_arr(sizes) + float_arr(rej) +
               float_arr([0.5] * len(sizes)) + SPECS + struct.pack("<i", len(sizes)) +
               b"".join(quad_bytes(a) for a in atoms))

    def quad_model(img):
        c = [quad_contribution(a, img, min_var) for a in atoms]
        o, act = cascade(sizes, rej, None, c, start)
        return opinion_bytes(o) * 2 + struct.pack("<f", act)

    check_windows("quad %d" % trial, feature, W, H, F(0.5), start, imgs, quad_model)

    # Rectangle, with the window's own statistics and with an inverse deviation.
    sizes = stage_plan()
    atoms = [rect_atom(W, H) for _ in range(sum(sizes))]
    rej = [F(rng.uniform(-1.0, 1.0)) for _ in sizes]
    inv_area = F(1.0) / F(W * H)
    min_var = F(0.005)
    inv_dev = F(rng.choice([0.05, 0.02, 1e12, 0.0]))
    feature = (tag(0x425007) + struct.pack("<iiiff", 100, W, H, inv_area, min_var) + short_arr(sizes) +
               float_arr(rej) + float_arr([0.5] * len(sizes)) + SPECS + struct.pack("<i", len(sizes)) +
               b"".join(rect_bytes(a) for a in atoms))

    def rect_model(img):
        s = F(int(img.astype(np.int64).sum()) & 0xFFFFFFFF)
        ss = F(int((img.astype(np.int64) ** 2).sum()) & 0xFFFFFFFF)
        mean = s * inv_area
        var = ss * inv_area - mean * mean
        if var < min_var or np.isnan(var):
            first = struct.pack("<fIIif", start, 0, 0, -1, 0)
        else:
            scale = round_even(F(16384.0 / np.sqrt(np.float64(var))), False)
            first = opinion_bytes(rect_cascade(sizes, rej, [rect_term(a, img, scale) for a in atoms], start))
        scale = round_even(inv_dev * F(16384), False)
        second = opinion_bytes(rect_cascade(sizes, rej, [rect_term(a, img, scale) for a in atoms], start))
        floored = var if not (var < min_var or np.isnan(var)) else min_var
        scale = round_even(F(16384.0 / np.sqrt(np.float64(floored))), False)
        act = rect_cascade(sizes, [-np.inf] * len(sizes), [rect_term(a, img, scale) for a in atoms], 0.0)[0]
        return first + second + struct.pack("<f", act)

    check_windows("rect %d" % trial, feature, W, H, inv_dev, start, imgs, rect_model)

    # Wave, with early acceptance.
    cols = int(rng.integers(1, 7))
    sizes = stage_plan()
    atoms = [wave_atom(W, H, cols) for _ in range(sum(sizes))]
    rej = [F(rng.uniform(-1.5, 0.0)) for _ in sizes]
    acc = [F(rng.uniform(0.5, 3.0)) for _ in sizes]
    min_var = F(0.01)
    mean_factor = F(1.0 / (cols * cols))
    feature = (tag(0x42500B) + struct.pack("<iiifi", 100, W, H, min_var, cols) + short_arr(sizes) +
               float_arr(acc) + float_arr(rej) + float_arr([0.5] * len(sizes)) + SPECS +
               struct.pack("<i", len(sizes)) + b"".join(wave_bytes(a) for a in atoms))

    def wave_model(img):
        c = []
        for a in atoms:
            r = wave_energy(a, img, cols, min_var, mean_factor)
            q = round_even((r + a["ao"]) * a["aw"], True)
            c.append(code_activity(a["act"][bin_of(q, a["thr"])], a["shift"]))
        o, act = cascade(sizes, rej, acc, c, start)
        return opinion_bytes(o) * 2 + struct.pack("<f", act)

    check_windows("wave %d" % trial, feature, W, H, F(0.5), start, imgs, wave_model)

finish()
