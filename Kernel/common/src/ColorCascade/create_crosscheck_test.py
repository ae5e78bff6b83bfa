"""The colour image's create against an independent int64 model.

The model follows the fixed-point rules step by step: single-precision pads
and steps (numpy float32, rint = halves to even), the 16.16 area average with
1/256 column and row shares and the carry into the next row, the bilinear
rows with replicated edge entries, and the fading border line by line. Random
levels, scales 0.5 to 6 and rectangles across every edge, one driver process
for all cases; every byte must agree.
"""
import sys

import numpy as np

from cf_crosscheck_util import ask, lcg_bytes

TOOL = sys.argv[1]
F = np.float32
rng = np.random.default_rng(37)


def source(w, h, seed):
    vals = lcg_bytes(3 * w * h, seed)
    y = vals[:w * h].reshape(h, w)
    uv = vals[w * h:].reshape(h, w, 2)
    return np.dstack([y, uv[:, :, 0], uv[:, :, 1]])


def rint(x):
    return int(np.rint(x))


def boundary(i, step, last):
    p = (i + 1) * step
    e = min(p >> 16, last)
    return e, -(((e << 16) + 128 - p) >> 8)


def model(w, h, level, scale, xoff, yoff, fade, rect, seed):
    src = source(w, h, seed)
    scale, fade = F(scale), F(fade)
    r = [(rect[0] - xoff) >> level, (rect[1] - yoff) >> level, (rect[2] - xoff) >> level, (rect[3] - yoff) >> level]
    s = F(0.5 ** level * float(scale))
    cx1, cy1 = max(r[0], 0), max(r[1], 0)
    cx2, cy2 = max(min(r[2], w), cx1), max(min(r[3], h), cy1)
    cw, ch = cx2 - cx1, cy2 - cy1
    inv = F(1) / s
    if cw > 0 and ch > 0:
        left, right = rint(F(cx1 - r[0]) * inv), rint(F(r[2] - cx2) * inv)
        top, bottom = rint(F(cy1 - r[1]) * inv), rint(F(r[3] - cy2) * inv)
        iw, ih = int(F(cw) * inv), int(F(ch) * inv)
    else:
        cw = ch = 0
        left = top = iw = ih = 0
        right, bottom = max(0, rint(F(r[2] - r[0]) * inv)), max(0, rint(F(r[3] - r[1]) * inv))
    width, height = left + iw + right, top + ih + bottom
    out = np.zeros((height, width, 3), dtype=np.int64)
    step = rint(s * F(65536))
    v = src[cy1:cy1 + ch, cx1:cx1 + cw]
    if iw > 0 and ih > 0 and s > 1:
        norm = rint(65536.0 / float(s * s))
        carry = np.zeros((iw, 3), dtype=np.int64)
        cols = [boundary(i, step, cw - 1) for i in range(iw)]

        def horizontal(j):
            res = np.zeros((iw, 3), dtype=np.int64)
            pe, pf = 0, 0
            for i, (e, f) in enumerate(cols):
                res[i] = 256 * v[j, pe:e].sum(axis=0) + f * v[j, e] - pf * v[j, pe]
                pe, pf = e, f
            return res

        first = 0
        for k in range(ih):
            u, g = boundary(k, step, ch - 1)
            acc = carry.copy()
            for j in range(first, u + 1):
                sums = horizontal(j)
                if j < u:
                    acc += sums
            carry = (sums * -g + 128) >> 8
            val = ((acc - carry) * norm + (1 << 23)).astype(np.uint64) >> np.uint64(24)
            out[top + k, left:left + iw] = np.minimum(np.uint64(255), val).astype(np.int64)
            first = u
    elif iw > 0 and ih > 0:
        p0 = (step - 65536) >> 1
        for k in range(ih):
            py = p0 + k * step
            wy = ((py & 0xFFFF) + 128) >> 8
            ya = max(0, min(py >> 16, ch - 1))
            yb = min(ya + 1, ch - 1)
            ent = np.zeros((cw + 3, 3), dtype=np.int64)
            ent[1:cw + 1] = v[ya] * (256 - wy) + v[yb] * wy
            ent[0], ent[cw + 1] = ent[1], ent[cw]
            p = p0 + 65536
            e = 0 if p <= 65535 else 1
            for i in range(iw):
                wx = ((p & 0xFFFF) + 128) >> 8
                a = min(e, cw + 1)
                out[top + k, left + i] = (ent[a + 1] * wx + ent[a] * (256 - wx) + 32768) >> 16
                if (p & 0xFFFF) + step > 65535:
                    e += 1
                p += step
    bw, bh = width - left - right, height - top - bottom
    if fade == 0 or bw <= 1 or bh <= 1:
        mask = np.ones((height, width), dtype=bool)
        mask[top:top + bh, left:left + bw] = False
        out[mask] = 128
    else:
        fm = int(np.floor(fade * F(65536)))
        bias = int(F(np.floor((1.0 - float(fade)) * 8388608.0)))
        cp = lambda a: ((a * fm + bias) & 0xFFFFFFFF) >> 16
        mn = lambda a, b: (((a + b) * fm + 2 * bias) & 0xFFFFFFFF) >> 17

        def row(y, f):
            last = left + bw - 1
            out[y, left] = cp(out[f, left])
            out[y, left + 1:last] = mn(out[f, left:last - 1], out[f, left + 2:last + 1])
            out[y, last] = cp(out[f, last])

        def col(x, f):
            out[0, x] = cp(out[0, f])
            out[1:height - 1, x] = mn(out[0:height - 2, f], out[2:height, f])
            out[height - 1, x] = cp(out[height - 1, f])

        for y in range(top - 1, -1, -1):
            row(y, y + 1)
        for y in range(top + bh, height):
            row(y, y - 1)
        for x in range(left - 1, -1, -1):
            col(x, x + 1)
        for x in range(left + bw, width):
            col(x, x - 1)
    out &= 0xFF
    cx = F(xoff) + F(-left) * scale if left > 0 else F(xoff + (r[0] << level))
    cy = F(yoff) + F(-top) * scale if top > 0 else F(yoff + (r[1] << level))
    return width, height, cx, cy, out


cases = []
for n in range(60):
    w, h = int(rng.integers(1, 24)), int(rng.integers(1, 20))
    level = int(rng.integers(0, 3))
    scale = float(F(rng.choice([0.5, 0.75, 1.0, 1.5, 2.0, 2.5, 3.3, 6.0, rng.uniform(0.5, 6.0)])))
    xoff, yoff = int(rng.integers(-8, 8)), int(rng.integers(-8, 8))
    fade = float(F(rng.choice([0.0, 0.5, 0.85, 1.0])))
    full = 1 << level
    x1 = xoff + int(rng.integers(-12, w + 2)) * full
    y1 = yoff + int(rng.integers(-12, h + 2)) * full
    x2 = x1 + int(rng.integers(1, 40)) * full // 2 + int(rng.integers(0, 2))
    y2 = y1 + int(rng.integers(1, 40)) * full // 2
    cases.append((w, h, level, scale, xoff, yoff, fade, (x1, y1, x2, y2), n * 7919 + 1))

lines = [f"create {w} {h} {lv} {sc!r} {xo} {yo} {fd!r} {r[0]} {r[1]} {r[2]} {r[3]} {sd}"
         for (w, h, lv, sc, xo, yo, fd, r, sd) in cases]
failures = []
answers = ask(TOOL, lines, failures)
for case, answer, line in zip(cases, answers, lines):
    width, height, cx, cy, out = model(*case)
    parts = answer.split()
    if parts[0] == "error":
        failures.append(f"{line}: error")
        continue
    got = (int(parts[0]), int(parts[1]), F(parts[2]), F(parts[3]))
    if got != (width, height, cx, cy):
        failures.append(f"{line}: size/corner {got} != {(width, height, cx, cy)}")
        continue
    data = bytes.fromhex(parts[5]) if len(parts) > 5 else b""
    if data != bytes(out.astype(np.uint8).tobytes()):
        failures.append(f"{line}: pixels differ")
if failures:
    print("\n".join(failures[:20]))
    sys.exit(1)
print(f"{len(cases)} cases agree")
