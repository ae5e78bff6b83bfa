"""The face detectors' image side against a numpy replay written from the
scanning rules: the level reached for a scale (exact doublings, 2 x 2 means,
every second pixel after a doubling), the 16.16 bilinear resampling of the
content (rows into 16-bit intermediates, then columns, rounded down) and the
border softened towards mid-gray with its 24/25-bit masks (softening factors
inside and outside 0 .. 1) or, as the channel detector keeps them, with whole
32-bit sums, byte for byte."""
import struct
import sys

import numpy as np

import toolproc
from lf_stored import check, finish

TOOL = sys.argv[1]
rng = np.random.default_rng(4101)


def tool_work(img, scale, bw, bh, sigma, masked=True):
    h, w = img.shape
    args = [TOOL, "work", w, h, repr(float(np.float32(scale))), bw, bh, repr(float(np.float32(sigma)))]
    done = toolproc.run(args + ([] if masked else ["whole"]), input=img.tobytes())
    if done.returncode != 0:
        raise RuntimeError(done.stdout[:200])
    level, ww, wh = struct.unpack("<3i", done.stdout[:12])
    return level, np.frombuffer(done.stdout[12:], dtype=np.uint8).reshape(wh, ww)


def double(img):
    h, w = img.shape
    p = img.astype(np.uint32)
    out = np.zeros((2 * h, 2 * w), np.uint32)
    out[0::2, 0::2] = p
    out[0::2, 1:2 * w - 1:2] = (p[:, :-1] + p[:, 1:] + 1) >> 1
    out[0::2, 2 * w - 1] = p[:, w - 1]
    even = out[0::2]
    out[1:2 * h - 1:2] = (even[:-1] + even[1:] + 1) >> 1
    out[2 * h - 1] = out[2 * h - 2]
    return out.astype(np.uint8)


def halve(img, level):
    h, w = img.shape
    img = img[: h // 2 * 2, : w // 2 * 2]
    if level < 0:
        return img[0::2, 0::2].copy()
    p = img.astype(np.uint32)
    return ((p[0::2, 0::2] + p[0::2, 1::2] + p[1::2, 0::2] + p[1::2, 1::2] + 2) >> 2).astype(np.uint8)


def replay(img, scale, bw, bh, sigma, masked=True):
    scale = np.float32(scale)
    level = 0
    while float(scale) < 2.0 ** (level - 0.001):
        img = double(img)
        level -= 1
    while float(scale) > 2.0 ** (level + 1):
        img = halve(img, level)
        level += 1
    d = int(np.float32(np.float32(2.0 ** -level * float(scale))) * np.float32(65536))
    H, W = img.shape

    def content(n):
        c = (n * 65536) // d
        return c - 1 if c > 0 and c * d >= n * 65536 else c

    cw, ch = content(W), content(H)
    work = np.full((ch + 2 * bh, cw + 2 * bw), 128, np.uint8)
    L = img.astype(np.uint64)
    for r in range(ch):
        v = r * d
        j, f = v >> 16, v & 0xFFFF
        j1 = min(j + 1, H - 1)
        row = (L[j] * (65536 - f) + L[j1] * f) >> 10
        row = np.append(row, row[-1])
        k = np.arange(cw, dtype=np.uint64) * d
        i, g = k >> 16, k & 0xFFFF
        work[bh + r, bw:bw + cw] = ((row[i] * (65536 - g) + row[i + 1] * g) >> 22).astype(np.uint8)
    if cw >= 2 and ch >= 2 and sigma != 0:
        S = int(np.float32(np.float32(65536) * np.float32(sigma))) & 0xFFFFFFFF
        A = int((1.0 - float(np.float32(sigma))) * 8388608.0) & 0xFFFFFFFF

        mask1 = 0xFFFFFF if masked else 0xFFFFFFFF
        mask2 = 0x1FFFFFF if masked else 0xFFFFFFFF

        def one(p):
            return ((((S * int(p) + A) & 0xFFFFFFFF) & mask1) >> 16) & 0xFF

        def two(p, q):
            return ((((S * (int(p) + int(q)) + 2 * A) & 0xFFFFFFFF) & mask2) >> 17) & 0xFF

        def fill_row(dst, src):
            n = work[src]
            o = work[dst]
            o[bw] = one(n[bw])
            for c in range(bw + 1, bw + cw - 1):
                o[c] = two(n[c - 1], n[c + 1])
            o[bw + cw - 1] = one(n[bw + cw - 1])

        for k in range(bh):
            fill_row(bh - 1 - k, bh - k)
            fill_row(bh + ch + k, bh + ch + k - 1)
        Hh = work.shape[0]
        for k in range(bw):
            for dst, src in ((bw - 1 - k, bw - k), (bw + cw + k, bw + cw + k - 1)):
                col = work[:, src].copy()
                work[0, dst] = one(col[0])
                for r in range(1, Hh - 1):
                    work[r, dst] = two(col[r - 1], col[r + 1])
                work[Hh - 1, dst] = one(col[Hh - 1])
    return level, work


cases = [((37, 53), 0.75, 2, 2, 0.5), ((40, 30), 1.0, 3, 1, 1.0), ((41, 29), 1.189207, 0, 0, 0.0),
         ((64, 48), 3.0, 2, 3, 0.25), ((64, 48), 2.0, 1, 1, 0.9), ((23, 17), 0.2, 4, 4, 0.6),
         ((50, 40), 1.9999, 2, 2, 1.5), ((50, 40), 1.0001, 1, 2, -0.5), ((9, 7), 0.999, 5, 5, 0.75),
         # two and three halvings of rows wider than a vector, odd sides
         ((120, 203), 5.0, 2, 2, 0.5), ((97, 161), 9.7, 1, 1, 0.0)]
for masked in (True, False):
    for (h, w), scale, bw, bh, sigma in cases:
        img = rng.integers(0, 256, size=(h, w), dtype=np.uint8)
        got_level, got = tool_work(img, scale, bw, bh, sigma, masked)
        want_level, want = replay(img, scale, bw, bh, sigma, masked)
        name = "%dx%d scale %g border %d,%d sigma %g%s" % (w, h, scale, bw, bh, sigma, "" if masked else " whole")
        check(got_level == want_level, name + " level %d vs %d" % (got_level, want_level))
        check(got.shape == want.shape and np.array_equal(got, want), name + " pixels")

finish()
