"""The scanners' bit images against numpy.

An independent numpy version of the bit image: the 2x2 halvings with
rounding while 2^(level + 1) < scale, the 16.16 step from the float32
relative scale, the scaled size (samples k with (k + 1) * step < size *
65536), the vertical then horizontal two-tap interpolation in int64 with
truncating shifts, box sums of the D x D and d x d boxes from a zero-padded
cumsum, the test Sout * d^2 < Sin * D^2 in uint32, borders of 0 bits and
np.packbits into 32-row column words. Random images, scales 1 to 6 (with
halvings), radii (1, 0), (2, 1), (3, 1) and random borders must agree word
for word. The local scanner's reductions (the crop at each sub-sampling
offset, then rounded 2 x 2 means e times) and its bits without resampling or
borders likewise. One served tool process for all cases.
"""
import struct
import sys

import numpy as np

import toolproc

TOOL = sys.argv[1]
f32 = np.float32
rng = np.random.default_rng(33102)
failures = []


def halve(img):
    h, w = img.shape[0] // 2, img.shape[1] // 2
    a = img[: 2 * h, : 2 * w].astype(np.int64)
    return ((a[0::2, 0::2] + a[0::2, 1::2] + a[1::2, 0::2] + a[1::2, 1::2] + 2) >> 2).astype(np.uint8)


def pack_bits(p, R, r, bw, bh):
    sh, sw = p.shape
    D, d = 2 * R + 1, 2 * r + 1
    padded = np.zeros((sh + 2 * R, sw + 2 * R), dtype=np.uint32)
    padded[R : R + sh, R : R + sw] = p.astype(np.uint32)
    integral = np.zeros((sh + 2 * R + 1, sw + 2 * R + 1), dtype=np.uint32)
    integral[1:, 1:] = np.cumsum(np.cumsum(padded, axis=0, dtype=np.uint32), axis=1, dtype=np.uint32)

    def box(off, size):
        a = integral[off : off + sh, off : off + sw]
        b = integral[off : off + sh, off + size : off + size + sw]
        c = integral[off + size : off + size + sh, off : off + sw]
        e = integral[off + size : off + size + sh, off + size : off + size + sw]
        return a - b - c + e

    with np.errstate(over="ignore"):
        s_out = box(0, D) * np.uint32(d * d)
        s_in = box(R - r, d) * np.uint32(D * D)
    bits = s_out < s_in
    bit_w, bit_h = sw + 2 * bw, sh + 2 * bh
    full = np.zeros((((bit_h + 31) // 32) * 32, bit_w), dtype=np.uint8)
    full[bh : bh + sh, bw : bw + sw] = bits
    # Rows of a band little-endian into one word per column.
    bands = full.reshape(-1, 32, bit_w).transpose(0, 2, 1)
    words = np.ascontiguousarray(np.packbits(bands, axis=2, bitorder="little")).view("<u4")[..., 0]
    return bit_w, bit_h, words.astype(np.uint32)


def model_bits(img, scale, R, r, bw, bh):
    level = 0
    while f32(2.0 ** (level + 1)) < scale:
        img = halve(img)
        level += 1
    h, w = img.shape
    step = int(f32(f32(scale) / f32(2.0 ** level)) * f32(65536.0))
    D, d = 2 * R + 1, 2 * r + 1
    qw, qh = (w << 16) // step, (h << 16) // step
    if qw <= D or qh <= D:
        return None
    sw = qw - (1 if qw * step >= (w << 16) else 0)
    sh = qh - (1 if qh * step >= (h << 16) else 0)
    src = img.astype(np.int64)
    yk = np.arange(sh, dtype=np.int64) * step
    y0, fy = yk >> 16, yk & 0xFFFF
    y1 = np.minimum(y0 + 1, h - 1)
    t = (src[y0] * (65536 - fy)[:, None] + src[y1] * fy[:, None]) >> 10
    xk = np.arange(sw, dtype=np.int64) * step
    x0, fx = xk >> 16, xk & 0xFFFF
    x1 = np.minimum(x0 + 1, w - 1)
    p = (t[:, x0] * (65536 - fx)[None, :] + t[:, x1] * fx[None, :]) >> 22
    return pack_bits(p, R, r, bw, bh)


def run_case(name, img, R, r, bw, bh, scales):
    h, w = img.shape
    args = [TOOL, "bits", w, h, R, r, bw, bh, ",".join(repr(float(s)) for s in scales)]
    done = toolproc.run(args, input=img.tobytes())
    out = done.stdout
    models = [model_bits(img, s, R, r, bw, bh) for s in scales]
    if done.returncode != 0:
        if done.returncode == 1 and any(m is None for m in models):
            return
        failures.append(f"{name}: tool failed {done.returncode} {out[:200]!r} {done.stderr[:200]!r}")
        return
    pos = 0
    for scale, model in zip(scales, models):
        if model is None:
            failures.append(f"{name}: scale {scale} built where the model refuses")
            return
        got_scale, bit_w, bit_h = struct.unpack_from("<fii", out, pos)
        pos += 12
        count = ((bit_h + 31) // 32) * bit_w
        words = np.frombuffer(out, dtype="<u4", count=count, offset=pos).reshape(-1, bit_w)
        pos += 4 * count
        if (bit_w, bit_h) != model[:2]:
            failures.append(f"{name} scale {scale}: size {(bit_w, bit_h)} != {model[:2]}")
            return
        if not np.array_equal(words, model[2]):
            bad = np.argwhere(words != model[2])[0]
            failures.append(f"{name} scale {scale}: band {bad[0]} column {bad[1]} differs")
            return


def model_local(img, R, r, e, offset):
    n = 1 << e
    ox, oy = offset % n, offset // n
    if e > 0:
        img = halve(img[oy:, ox:])
        for _ in range(e - 1):
            img = halve(img)
    h, w = img.shape
    if h <= 2 * R + 1 or w <= 2 * R + 1:
        return None
    return (ox, oy) + pack_bits(img.astype(np.int64), R, r, 0, 0)


def run_local(name, img, R, r, e, offset):
    h, w = img.shape
    done = toolproc.run([TOOL, "local", w, h, R, r, e, offset], input=img.tobytes())
    model = model_local(img, R, r, e, offset)
    if done.returncode != 0:
        if model is None and done.returncode == 1:
            return
        failures.append(f"{name}: tool failed {done.returncode} {done.stdout[:200]!r}")
        return
    ox, oy, bit_w, bit_h = struct.unpack_from("<iiii", done.stdout, 0)
    count = ((bit_h + 31) // 32) * bit_w
    words = np.frombuffer(done.stdout, dtype="<u4", count=count, offset=16).reshape(-1, bit_w)
    if model is None or (ox, oy, bit_w, bit_h) != model[:4]:
        failures.append(f"{name}: {(ox, oy, bit_w, bit_h)} != {None if model is None else model[:4]}")
    elif not np.array_equal(words, model[4]):
        failures.append(f"{name}: words differ")


def main():
    cases = 0
    for trial in range(36):
        R, r = [(1, 0), (2, 1), (3, 1)][trial % 3]
        w = int(rng.integers(40, 160))
        h = int(rng.integers(40, 160))
        img = rng.integers(0, 256, size=(h, w), dtype=np.uint8)
        if trial % 4 == 1:
            # Smooth regions make the strict test matter (equal means).
            img = (img // 64 * 64).astype(np.uint8)
        bw, bh = int(rng.integers(0, 6)), int(rng.integers(0, 10))
        first = float(f32(rng.choice([1.0, 1.25, 2.0, 2.5])))
        scales = [first]
        for s in sorted(rng.uniform(first, 6.0, size=3)):
            scales.append(float(f32(s)))
        run_case(f"case {trial} {w}x{h} R{R} r{r} b{bw},{bh}", img, R, r, bw, bh, scales)
        cases += 1
    # Uniform and black images, and the smallest sizes.
    run_case("uniform", np.full((30, 35), 77, np.uint8), 1, 0, 2, 3, [1.0, 2.0, 4.0])
    run_case("black", np.zeros((30, 35), np.uint8), 2, 1, 0, 0, [1.0])
    run_case("4 wide", rng.integers(0, 256, size=(100, 4), dtype=np.uint8), 1, 0, 0, 0, [1.0])
    run_case("3 wide", rng.integers(0, 256, size=(100, 3), dtype=np.uint8), 1, 0, 0, 0, [1.0])
    # The local scanner: reductions by 2^e from every offset, no resampling.
    for trial in range(24):
        R, r = [(1, 0), (2, 1), (3, 1)][trial % 3]
        e = trial % 4
        img = rng.integers(0, 256, size=(int(rng.integers(30, 90)), int(rng.integers(30, 90))), dtype=np.uint8)
        offset = int(rng.integers(0, 1 << (2 * e)))
        run_local(f"local {trial} e{e} offset {offset} R{R} r{r}", img, R, r, e, offset)
        cases += 1
    if failures:
        print("\n".join(failures))
        sys.exit(1)
    print(f"{cases + 4} cases agree")


main()
