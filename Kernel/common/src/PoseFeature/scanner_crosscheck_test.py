"""The summed-area-table scanner's scale ladder against numpy.

An independent numpy version of the scanner's integer formulas: the 2x2
halving with rounding once per octave, the 16.16 step from the float32
scale, the work size with its right and lower neighbour rule, the vertical
then horizontal two-tap interpolation truncated, the 128 border; then both
tables as uint32 cumsum of the work image and of its squares (sizes 0 and 1
and tables that wrap past 2^32 included). Every scale of every case must
agree byte for byte: the scales by float32 products of the step up to the
limit, the work image and the tables. One served tool process for all.
"""
import struct
import sys

import numpy as np

import toolproc

TOOL = sys.argv[1]
f32 = np.float32
rng = np.random.default_rng(31201)
failures = []


def model_scales(w, h, mn, mx, step, pw, ph, gotos):
    limit = min(f32(w) / f32(pw + 1), f32(h) / f32(ph + 1))
    if mx >= 0:
        limit = min(limit, f32(mx))
    scales = [f32(mn)]
    if gotos is None:
        while True:
            s = f32(f32(step) * scales[-1])
            if s >= limit:
                break
            scales.append(s)
    else:
        for g in gotos:
            g = f32(g)
            if g == scales[-1] or g > limit:
                continue
            scales.append(g)
    return scales


def halve(img):
    h, w = img.shape[0] // 2, img.shape[1] // 2
    b = img[: 2 * h, : 2 * w].astype(np.int64)
    return ((b[0::2, 0::2] + b[0::2, 1::2] + b[1::2, 0::2] + b[1::2, 1::2] + 2) >> 2).astype(np.uint8)


def scaled_size(n, step):
    m = (n * 65536) // step
    if m > 0 and m * step >= n * 65536:
        m -= 1
    return m


def work_image(src, scale, octave, bw, bh):
    step = int(f32(f32(scale / f32(2.0**octave)) * f32(65536.0)))
    h, w = src.shape
    nw, nh = scaled_size(w, step), scaled_size(h, step)
    out = np.full((nh + 2 * bh, nw + 2 * bw), 128, dtype=np.uint8)
    if nw > 0 and nh > 0:
        s = src.astype(np.int64)
        fy = np.arange(nh, dtype=np.int64) * step
        r0, f = fy >> 16, (fy & 0xFFFF)[:, None]
        rows = (s[r0] * (65536 - f) + s[r0 + 1] * f) >> 10
        gx = np.arange(nw, dtype=np.int64) * step
        i, g = gx >> 16, gx & 0xFFFF
        out[bh : bh + nh, bw : bw + nw] = (rows[:, i] * (65536 - g) + rows[:, i + 1] * g) >> 22
    return out


def tables(img):
    h, w = img.shape
    out = []
    for vals in (img.astype(np.uint32), img.astype(np.uint32) ** 2):
        t = np.zeros((h + 1, w + 1), dtype=np.uint32)
        t[1:, 1:] = vals.cumsum(axis=0, dtype=np.uint32).cumsum(axis=1, dtype=np.uint32)
        out.append(t)
    return out


def parse(data):
    pos, out = 0, []
    while pos < len(data):
        scale, octave, ww, wh = struct.unpack_from("<fiii", data, pos)
        pos += 16
        work = np.frombuffer(data, np.uint8, ww * wh, pos).reshape(wh, ww)
        pos += ww * wh
        cells = (ww + 1) * (wh + 1)
        sat = np.frombuffer(data, "<u4", cells, pos).reshape(wh + 1, ww + 1)
        pos += 4 * cells
        sqr = np.frombuffer(data, "<u4", cells, pos).reshape(wh + 1, ww + 1)
        pos += 4 * cells
        out.append((f32(scale), octave, work, sat, sqr))
    return out


def check(name, w, h, img, mn=1.0, mx=6.0, step=1.1, pw=24, ph=24, bw=0, bh=0, region=(0, 0, 0, 0), gotos=None):
    args = [TOOL, "scan", w, h, repr(mn), repr(mx), repr(step), pw, ph, bw, bh, *region]
    args.append("-" if gotos is None else ",".join(repr(g) for g in gotos))
    done = toolproc.run(args, input=img.tobytes())
    if done.returncode != 0:
        failures.append(f"{name}: tool failed {done.returncode} {done.stdout[:200]!r} {done.stderr[:200]!r}")
        return None
    got = parse(done.stdout)
    src = img
    if (region[3] - region[1]) * (region[2] - region[0]) != 0:
        # A section reaching outside repeats the image's edge pixels.
        x1, y1, x2, y2 = region
        ys = np.clip(np.arange(y1, y2), 0, img.shape[0] - 1)
        xs = np.clip(np.arange(x1, x2), 0, img.shape[1] - 1)
        src = img[ys][:, xs]
    scales = model_scales(src.shape[1], src.shape[0], mn, mx, step, pw, ph, gotos)
    if [g[0] for g in got] != scales:
        failures.append(f"{name}: scales {[float(g[0]) for g in got]} != {[float(s) for s in scales]}")
        return got
    octave = 0
    for (scale, oct_got, work, sat, sqr) in got:
        while scale > f32(2.0 ** (octave + 1)):
            src = halve(src)
            octave += 1
        want = work_image(src, scale, octave, bw, bh)
        if oct_got != octave or work.shape != want.shape or not np.array_equal(work, want):
            failures.append(f"{name} at {scale}: work image {work.shape} octave {oct_got} != {want.shape} {octave}")
            continue
        t1, t2 = tables(work)
        if not (np.array_equal(sat, t1) and np.array_equal(sqr, t2)):
            failures.append(f"{name} at {scale}: tables differ from uint32 cumsum")
    return got


def rand(w, h):
    return rng.integers(0, 256, size=(h, w), dtype=np.uint8)


# The ladder of a 100 x 80 image: 13 scales up to about 3.1384 (limit 3.2).
got = check("ladder", 100, 80, rand(100, 80))
if got is not None:
    if len(got) != 13 or [g[2].shape for g in got[:1]] != [(79, 99)]:
        failures.append(f"ladder: {len(got)} scales, first {got[0][2].shape}")
    if abs(float(got[-1][0]) - 3.1384) > 1e-3:
        failures.append(f"ladder: last scale {got[-1][0]}")
# The sizes named for 1.1 and 1.25, and the octaves at 2.5 and 4.5.
got = check("steps", 100, 80, rand(100, 80), pw=10, ph=10, gotos=[1.1, 1.25, 2.5, 4.5])
if got is not None:
    shapes = [(g[0], g[1], g[2].shape) for g in got]
    want = [(1.0, 0, (79, 99)), (f32(1.1), 0, (72, 90)), (1.25, 0, (63, 79)), (2.5, 1, (31, 39)), (4.5, 2, (17, 22))]
    if [(float(a), b, c) for (a, b, c) in shapes] != [(float(f32(a)), b, c) for (a, b, c) in want]:
        failures.append(f"steps: {shapes}")
# Borders, regions, maximum scales, odd sizes, tiny and empty images.
check("borders", 61, 47, rand(61, 47), bw=40, bh=31, step=1.25)
check("region", 90, 70, rand(90, 70), region=(7, 5, 80, 66), pw=12, ph=16, step=1.3)
check("region outside", 40, 30, rand(40, 30), region=(-5, -3, 30, 28), pw=8, ph=8, step=1.5)
check("max scale", 120, 90, rand(120, 90), mx=2.0, pw=20, ph=20)
check("no max", 57, 113, rand(57, 113), mx=-1.0, pw=6, ph=9, step=1.7, mn=1.3)
check("min above octave", 150, 140, rand(150, 140), mn=5.3, mx=-1.0, pw=4, ph=4, step=1.05)
check("size 1", 1, 1, rand(1, 1), pw=1, ph=1)
check("size 2", 2, 2, rand(2, 2), pw=1, ph=1, bw=1, bh=1)
check("empty", 0, 0, np.zeros((0, 0), np.uint8), bw=2, bh=3)
for n in range(12):
    w, h = int(rng.integers(2, 90)), int(rng.integers(2, 90))
    check(f"random {n}", w, h, rand(w, h), mn=float(f32(1 + rng.random() * 3)), step=float(f32(1.05 + rng.random())),
          pw=int(rng.integers(1, 12)), ph=int(rng.integers(1, 12)), bw=int(rng.integers(0, 5)),
          bh=int(rng.integers(0, 5)), mx=-1.0)
# Squared sums past 2^32 wrap alike.
check("wrap", 520, 420, np.full((420, 520), 250, np.uint8) ^ rand(520, 420) % 4, mx=1.0)

if failures:
    print("\n".join(failures[:20]))
    sys.exit(1)
print("scanner ladder agrees")
