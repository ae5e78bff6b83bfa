#!/usr/bin/python3
"""The effect image's pixel operations against an independent numpy model of
their formulas. Usage: effectimage_model_test.py DRIVER"""
import subprocess
import sys

import numpy as np
import toolproc

DRIVER = sys.argv[1]
RNG = np.random.default_rng(20261216)
failures = []


def run(op, args, *images):
    data = b""
    for img in images:
        h, w, _ = img.shape
        data += b"%d %d\n" % (w, h) + img.astype(np.uint8).tobytes()
    out = toolproc.run([DRIVER, op] + [str(a) for a in args], input=data,
                       stdout=subprocess.PIPE, check=True).stdout
    line, rest = out.split(b"\n", 1)
    w, h = map(int, line.split())
    return np.frombuffer(rest, np.uint8).reshape(h, w, 4).astype(np.int64)


def image(w, h, opaque=True):
    img = RNG.integers(0, 256, (h, w, 4), dtype=np.int64)
    if opaque:
        img[..., 3] = 255
    return img


def check(name, got, want, tolerance=0, allowed_fraction=0.0):
    if got.shape != want.shape:
        failures.append("%s: shape %s, model %s" % (name, got.shape, want.shape))
        return
    diff = np.abs(got - want)
    bad = np.count_nonzero(diff > tolerance)
    if bad > allowed_fraction * diff.size:
        idx = np.argwhere(diff > tolerance)[0]
        failures.append("%s: %d values differ, first at %s: %d, model %d" % (
            name, bad, tuple(idx), got[tuple(idx)], want[tuple(idx)]))


def colortemp(img, amount):
    amount = np.float32(min(max(amount, -0.5), 0.5))
    k = int(np.float32(amount * np.float32(256)))
    kg = max(k, 0)
    out = img.copy()
    b, g, r = img[..., 0], img[..., 1], img[..., 2]
    r2 = r + (((256 - r) * r * k) >> 15)
    g2 = g + (((256 - g) * g * kg) >> 17)
    b2 = b + (((256 - b) * b * k) >> 15)
    m = np.maximum(np.maximum(r2, b2), g2)
    s = np.where(m > 255, 0xFF00 // np.maximum(m, 1), 256)
    scaled = m > 255
    r2 = np.where(scaled, (r2 * s) >> 8, r2)
    g2 = np.where(scaled, (g2 * s) >> 8, g2)
    b2 = np.where(scaled, (b2 * s) >> 8, b2)
    out[..., 0], out[..., 1], out[..., 2] = b2 & 255, g2 & 255, r2 & 255
    return out


def tint(img, c):
    out = img.copy()
    l = 581 * img[..., 1] + 172 * img[..., 2] + 57 * img[..., 0]
    for i in range(3):
        out[..., i] = ((l + 204 * c[i]) >> 10) & 255
    return out


def duotone(img, a, b):
    out = img.copy()
    s = img[..., 0] + img[..., 1] + img[..., 2]
    for c in range(3):
        d = b[c] - a[c]
        t = np.array([a[c] + int((i * d) / 766) for i in range(766)]) & 255
        out[..., c] = t[s]
    return out


def whiteblack(img, white, black):
    out = img.copy()
    white, black = np.float32(white), np.float32(black)
    if black == 0 and white >= 1:
        m = int(np.float32(256) / white)
        if m > 254:
            return out
        for c in range(3):
            out[..., c] = ((img[..., c] * 257) * (m * 257)) >> 24
        out[..., 3] = ((img[..., 3] * 257) * (255 * 257)) >> 24
        return out
    scale = np.float32(7.8125) if white == black else np.float32(0.00390625) / (white - black)
    table = []
    for i in range(256):
        v = int(np.float32((np.float32(256 * i) - black * np.float32(65280)) * scale))
        table.append(255 if v > 254 else (v if v > 0 else 0))
    table = np.array(table)
    for c in range(3):
        out[..., c] = table[img[..., c]]
    return out


def backlight(img, s):
    s = np.float32(s)
    g = np.float32(1) / ((np.float32(1) - s) * np.float32(0.7) + np.float32(0.3))
    a = g * np.float32(0.003921569)
    e = np.float32(1) / (g * np.float32(0.7) + np.float32(0.3))
    table = []
    for i in range(256):
        p = np.float32(np.power(np.float32(i) * a, e, dtype=np.float32))
        p = min(p, np.float32(256))
        table.append(int(np.floor(np.float32(p * np.float32(255)))) - i)
    table = np.array(table)
    out = img.copy()
    l = (img[..., 0] + img[..., 2] + 2 * img[..., 1]) >> 2
    f = (255 - l) * 256
    for c in range(3):
        v = img[..., c] + ((table[img[..., c]] * f) >> 16)
        out[..., c] = np.where(v > 254, 255, np.maximum(v, 0))
    return out


def negate(img):
    out = img.copy()
    for c in range(3):
        out[..., c] = np.clip((64 * img[..., 3] - 64 * img[..., c]) >> 6, 0, 255)
    return out


def vignette_curve():
    curve = []
    for i in range(705):
        t = np.float32(0.006737947) if i == 0 else np.exp(np.float32(i / 64.0 - 5.0), dtype=np.float32)
        v = int(np.float32(870) / (np.float32(1) + t) + np.float32(154))
        u = (v * 255) >> 10
        curve.append(255 - u if u < 255 else 0)
    return np.array(curve)


def vignette_alpha(img, cxf, cyf, spread):
    h, w, _ = img.shape
    cx = int(np.float32(w) * np.float32(cxf) + np.float32(0.5))
    cy = int(np.float32(h) * np.float32(cyf) + np.float32(0.5))
    d_all = np.float32(np.sqrt(np.float32(cx * cx + cy * cy)))
    if d_all == 0:  # a zero diagonal: alpha 0 everywhere
        out = img.copy()
        out[..., 3] = 0
        return out
    scale = np.float32(64) / (d_all * np.float32(0.05))
    offset = int((np.float32(5) - np.float32(20) * np.float32(max(spread, 0))) * np.float32(64))
    curve = vignette_curve()
    ys, xs = np.mgrid[0:h, 0:w]
    # Mirrored halves are computed from the top-left part, as the operation does.
    if cx == (w + 1) >> 1:
        xs = np.minimum(xs, w - 1 - xs)
    if cy == (h + 1) >> 1:
        ys = np.minimum(ys, h - 1 - ys)
    f = ((xs - (cx + 1)) ** 2 + (ys - cy) ** 2).astype(np.float32)
    d = np.sqrt(f, dtype=np.float32)
    kf = d * scale
    k = np.where(kf < 2147483648.0, kf, -2147483648.0).astype(np.int64) + offset
    alpha = np.where(k > 704, curve[704], np.where(k < 0, 0, curve[np.clip(k, 0, 704)]))
    alpha = np.where(f == 0, 0, alpha)
    out = img.copy()
    out[..., 3] = alpha
    return out


def grain(img, state, strength):
    h, w, _ = img.shape
    m = min(h, 61)
    nh = m + 3
    k = int(np.float32(strength) * np.float32(1024)) & 0xFFFFFFFF
    field = [0] * (w * nh)
    s = state & 0xFFFF or 0x951
    total = w * nh
    for y in range(1, nh - 1):
        for x in range(w):
            field[(y + 1) * w + x] = 0
        for x in range(w):
            bit = s & 1
            s >>= 1
            if not bit:
                continue
            s ^= 0xB400
            v = ((s * k) & 0xFFFFFFFF) >> 16
            i = y * w + x
            for delta, weight in ((0, 230), (-1, 114), (1, 114), (-w, 114), (w, 114),
                                  (-w - 1, 56), (-w + 1, 56), (w - 1, 56), (w + 1, 56)):
                j = i + delta
                if 0 <= j < total:
                    field[j] = (field[j] + ((v * weight) >> 10)) & 0xFFFF
    table = np.array([((28 - int(np.sqrt(s2))) * 32) // 7 for s2 in range(766)])
    out = img.copy()
    row, shift = 0, 0
    for j in range(h):
        row += 1
        if row > m + 1 or (row == m + 1 and shift > 0):
            row -= m
            shift = (shift + 17) % w
        start = row * w + shift
        n = np.array(field[start:start + w])
        px = img[j]
        g = (table[px[:, 0] + px[:, 1] + px[:, 2]] * n) >> 7
        for c in range(3):
            out[j, :, c] = np.where(g > 1024, 0, (px[:, c] * (1024 - np.minimum(g, 1024))) >> 10)
    return out


def attenuate(img):
    out = img.copy()
    for c in range(3):
        out[..., c] = ((img[..., c] * 257) * (img[..., 3] * 257)) >> 24
    return out


def composite(bg, fg, ox, oy):
    out = bg.copy()
    a = attenuate(fg)
    h, w, _ = fg.shape
    for y in range(h):
        for x in range(w):
            dx, dy = x + ox, y + oy
            if 0 <= dx < bg.shape[1] and 0 <= dy < bg.shape[0]:
                for c in range(3):
                    out[dy, dx, c] = min(255, a[y, x, c] + ((bg[dy, dx, c] * (256 - a[y, x, 3])) >> 8))
                out[dy, dx, 3] = 255
    return out


def composite_scaled(bg, fg, ox, oy, s):
    out = bg.copy()
    a = attenuate(fg)
    h, w, _ = fg.shape
    f32 = np.float32
    sw = int(f32(s) * f32(w) + f32(0.5))
    sh = int(f32(s) * f32(h) + f32(0.5))
    if sw < 1 or sh < 1:
        return out
    stepx, stepy = f32(w) / f32(sw), f32(h) / f32(sh)
    fx = fy = f32(0)
    if ox < 0:
        sw += ox
        fx = f32(-ox) * stepx
        ox = 0
    sw = min(sw, bg.shape[1] - ox)
    if oy < 0:
        sh += oy
        fy = f32(-oy) * stepy
        oy = 0
    sh = min(sh, bg.shape[0] - oy)
    if sw < 1 or sh < 1:
        return out
    dx, dy = int(stepx * f32(65536)), int(stepy * f32(65536))
    x0 = (dx >> 1 if dx < 65536 else (dx >> 1) - 32768) + int(fx * f32(65536))
    y = (dy >> 1 if dy < 65536 else (dy >> 1) - 32768) + int(fy * f32(65536))
    for j in range(sh):
        sy = min(y >> 16, h - 1)
        for i in range(sw):
            sx = min((x0 + i * dx) >> 16, w - 1)
            p = a[sy, sx]
            q = out[oy + j, ox + i]
            for c in range(3):
                q[c] = min(255, p[c] + ((q[c] * (256 - p[3])) >> 8))
            q[3] = 255
        y += dy
    return out


def composite_affine(bg, fg, x, y, m00, m01, m10, m11, s, unspecified):
    out = bg.copy()
    a = fg if unspecified else attenuate(fg)
    h, w, _ = fg.shape
    bh, bw, _ = bg.shape
    corners = [(0, 0), (w * s, 0), (0, h * s), (w * s, h * s)]
    xs = [cx * m00 + cy * m01 + x for cx, cy in corners]
    ys = [cx * m10 + cy * m11 + y for cx, cy in corners]
    x0 = max(0, int(min(bw - 1, min(xs))))
    y0 = max(0, int(min(bh - 1, min(ys))))
    x1 = min(bw - 1, int(max(0, max(xs)) + 0.9999999))
    y1 = min(bh - 1, int(max(0, max(ys)) + 0.9999999))
    for py in range(y0, y1 + 1):
        for px in range(x0, x1 + 1):
            u = ((px - x) * m00 - (py - y) * m01) / s
            v = ((py - y) * m11 - (px - x) * m10) / s
            if not (0 <= u < w and 0 <= v < h):
                continue
            p = a[int(v), int(u)]
            q = out[py, px]
            if unspecified:
                q[:] = p
                continue
            for c in range(3):
                q[c] = min(255, p[c] + ((q[c] * (256 - p[3])) >> 8))
            q[3] = 255
    return out


def circle(img, cx, cy, rx, ry, colour):
    out = img.copy()
    h, w, _ = img.shape
    if rx <= 0 or ry <= 0:
        return out
    f32 = np.float32
    y = max(cy - ry, 0)
    f = f32(y - cy) / f32(ry)
    if f > 1:
        return out
    while y < min(cy + ry + 1, h):
        q = f32(1) - f * f
        if q >= 0:
            half = int(np.sqrt(q) * f32(rx))
            out[y, max(cx - half, 0):min(cx + half + 1, w)] = colour
        f = f32(f + f32(1) / f32(ry))
        y += 1
    return out


def multiply(img, factors):
    out = img.copy()
    for c in range(4):
        out[..., c] = ((img[..., c] * 257) * (factors[c] * 257)) >> 24
    return out


def interpolate(a, b, weight):
    f = int(min(max(np.float32((np.float32(1) - np.float32(weight)) * np.float32(256)), 0), 255))
    if f == 0:
        return a.copy()
    if f == 128:
        return (a + b + 1) >> 1
    return (a * (256 - f) + b * f) >> 8


def convolve(img, kw, kh, x0, y0, x1, y1, divisor, offset, kernel):
    h, w, _ = img.shape
    scale = np.float32(1) if abs(divisor) < 1e-5 else np.float32(1) / np.float32(divisor)
    out = img.copy()
    x0, y0, x1, y1 = max(x0, 0), max(y0, 0), min(x1, w - 1), min(y1, h - 1)
    if x1 < x0 or y1 < y0:
        return out
    ys, xs = np.arange(y0, y1 + 1), np.arange(x0, x1 + 1)
    acc = np.zeros((len(ys), len(xs), 3), np.float64)
    for ky in range(kh):
        sy = np.clip(ys + ky - kh // 2, 0, h - 1)
        for kx in range(kw):
            sx = np.clip(xs + kx - kw // 2, 0, w - 1)
            acc += kernel[ky * kw + kx] * img[sy][:, sx, :3]
    v = np.trunc(acc.astype(np.float32) * scale + np.float32(offset))
    out[y0:y1 + 1, x0:x1 + 1, :3] = np.clip(v, 0, 255).astype(np.int64)
    return out


def bilateral_pass(src, r, a, b, axis):
    n = src.shape[axis]
    s = src[..., :3].copy()
    sw = np.full(src.shape[:2], 256, np.int64)
    idx = np.arange(n)
    for off in range(-r, r + 1):
        if off == 0:
            continue
        j = idx + off
        ok = (j >= 0) & (j < n)
        nb = np.take(src, np.clip(j, 0, n - 1), axis=axis)
        sp = (r + 1 - abs(off)) * a
        d = np.abs(nb[..., :3] - src[..., :3]).sum(axis=2)
        rng = np.minimum(d * b, 65536)
        wgt = ((65536 - rng) * sp) >> 16
        shape = [1, 1]
        shape[axis] = n
        wgt = np.where(ok.reshape(shape), wgt, 0)
        s += (nb[..., :3] * wgt[..., None]) >> 16
        sw += wgt >> 8
    k = 16777216 // sw
    out = src.copy()
    out[..., :3] = np.minimum((s * k[..., None]) >> 16, 255)
    return out


def separable_bilateral(img, size, q):
    r = max(size // 2, 0)
    a = 65536 // (r + 1)
    b = 65536 if q <= 0 else int(min(np.float32(65536) / (np.float32(3) * np.float32(q)), 65536))
    tmp = bilateral_pass(img, r, a, b, 0)
    out = bilateral_pass(tmp, r, a, b, 1)
    out[..., 3] = img[..., 3]
    return out


def window_filter(img, size, rule):
    h, w, _ = img.shape
    r = max(min(size, w - 1), 0) // 2
    out = np.full_like(img, 255)
    for y in range(h):
        for x in range(w):
            win = img[max(0, y - r):y + r + 1, max(0, x - r):x + r + 1, :3].reshape(-1, 3)
            for c in range(3):
                out[y, x, c] = rule(win[:, c], img[y, x, c])
    return out


def percentile(img, size, p):
    def rule(values, centre):
        t = int(np.float32(len(values)) * np.float32(p / 100.0))
        if t <= 0:
            return centre
        return 2 * int(np.sort(values >> 1)[t - 1])
    return window_filter(img, size, rule)


def histogram_bilateral(img, size, slope):
    def rule(values, centre):
        bins = values >> 1
        wt = np.maximum(0, 255 - slope * np.abs((centre >> 1) - bins))
        s0 = int(wt.sum())
        s1 = int((wt * bins).sum())
        return centre if s0 == 0 else min(2 * s1 // s0, 255)
    return window_filter(img, size, rule)


def main():
    for w, h in ((1, 1), (17, 9), (23, 70)):
        img = image(w, h)
        tag = "%dx%d" % (w, h)
        for amount in (0.5, -0.5, 0.2, 0.9):
            check("colortemp %s %s" % (amount, tag), run("colortemp", [amount], img), colortemp(img, amount))
        for c in ((0, 0, 0), (255, 255, 255), (10, 200, 30)):
            check("tint %s %s" % (c, tag), run("tint", c, img), tint(img, c))
        check("duotone " + tag, run("duotone", [255, 0, 0, 0, 255, 255], img),
              duotone(img, (255, 0, 0), (0, 255, 255)))
        for white, black in ((0.5, 0.5), (0.8, 0.2), (2.0, 0.0), (1.0, 0.0), (1.5, 0.0)):
            check("whiteblack %s %s %s" % (white, black, tag), run("whiteblack", [white, black], img),
                  whiteblack(img, white, black))
        for s in (0.5, 1.0, -0.7):
            check("backlight %s %s" % (s, tag), run("backlight", [s], img), backlight(img, s), 1, 0.01)
        check("negate " + tag, run("negate", [], img), negate(img))
        for mirror in (0, 1):
            for vertical in (0, 1):
                want = img[::-1] if vertical else img
                want = want[:, ::-1] if mirror else want
                check("flip %d %d %s" % (mirror, vertical, tag), run("flip", [mirror, vertical], img), want)
        for x, y, cw, ch in ((-2, -1, 4, 3), (1, 1, w, h), (0, 1, w, 1)):
            if x >= w or y >= h or x + cw <= 0 or y + ch <= 0:
                continue
            x0, y0 = min(max(x, 0), w - 1), min(max(y, 0), h - 1)
            x1, y1 = min(max(x + cw, 0), w), min(max(y + ch, 0), h)
            check("crop %s %s" % ((x, y, cw, ch), tag), run("crop", [x, y, cw, ch], img), img[y0:y1, x0:x1])
        for centre, spread in (((0.5, 0.5), 0.25), ((0.25, 0.25), 0.25), ((0.5, 0.5), 0.0), ((0.3, 0.6), -1)):
            check("vignette %s %s %s" % (centre, spread, tag),
                  run("vignettealpha", [centre[0], centre[1], spread], img),
                  vignette_alpha(img, centre[0], centre[1], spread), 1, 0.002)
        for state, strength in ((0, 1.0), (2385, 0.5), (12345, 0.8)):
            check("grain %s %s %s" % (state, strength, tag), run("grain", [state, strength], img),
                  grain(img, state, strength))
        for weight in (0.1, 0.5, 1.5, 0.0):
            other = image(w, h)
            # The interpolation's last bit belongs to the pixel layer, which
            # rounds differently at the fraction 255 (weight 0).
            check("temporalblur %s %s" % (weight, tag), run("temporalblur", [weight], img, other),
                  interpolate(img, other, weight), 1 if weight == 0.0 else 0)
        fg = image(max(1, w // 2), max(1, h // 2), opaque=False)
        for ox, oy in ((0, 0), (-1, -1), (w // 2, h // 2), (w - 1, 0)):
            check("composite %s %s" % ((ox, oy), tag), run("composite", [ox, oy], img, fg), composite(img, fg, ox, oy))
        for ox, oy, scale in ((0, 0, 2.0), (-3, -1, 0.5), (1, 2, 1.5), (w - 1, h - 1, 3.0)):
            check("compositescaled %s %s" % ((ox, oy, scale), tag),
                  run("compositescaled", [ox, oy, scale], img, fg), composite_scaled(img, fg, ox, oy, scale))
        for t in ((0, 0, 0.5, 0.8775826, -0.4794255, 0.4794255, 0.8775826, 1.0),
                  (w / 2, -2, 1.0, 0.5403023, -0.8414710, 0.8414710, 0.5403023, 1.5),
                  (w - 1, h, 3.14159, -1, 0, 0, -1, 0.7),
                  (-3, 2, 0.3, 0.9553365, -0.2955202, 0.2955202, 0.9553365, 2.5),
                  # Negative scales mirror through the placement point.
                  (w / 2, h / 2, 0.5, 0.8775826, -0.4794255, 0.4794255, 0.8775826, -1.0),
                  (w - 2, h - 1, 0.3, 0.9553365, -0.2955202, 0.2955202, 0.9553365, -1.5)):
            for unspecified in (0, 1):
                check("compositeaffine %s %d %s" % (t, unspecified, tag),
                      run("compositeaffine", [*t, unspecified], img, fg),
                      composite_affine(img, fg, *t[:2], *t[3:], unspecified))
        for cx, cy, rx, ry in ((w // 2, h // 2, 3, 2), (0, 0, w, h), (w - 1, h + 1, 4, 3),
                               (w // 3, -2, 5, 4), (1, 1, 0, 4), (w + 9, 1, 2, 2)):
            check("circle %s %s" % ((cx, cy, rx, ry), tag),
                  run("circle", [cx, cy, rx, ry, "0x11223344"], img),
                  circle(img, cx, cy, rx, ry, [0x44, 0x33, 0x22, 0x11]))
        for a8 in (0, 77, 255):
            check("multiplyalpha8 %d straight %s" % (a8, tag), run("multiplyalpha8", [a8, 0], img),
                  multiply(img, [255, 255, 255, a8]))
            # A zero factor is refused by the multiply: the image is left.
            want = img if a8 == 0 else multiply(img, [a8] * 4)
            check("multiplyalpha8 %d premultiplied %s" % (a8, tag),
                  run("multiplyalpha8", [a8, 1], img), want)
        want = img.copy()
        # Corners (-1, 1) and (2, 2); the top left is clamped into the image,
        # up to its width and height: a rectangle wholly below a picture one
        # row high fills nothing.
        want[min(1, h):min(h, 3), 0:min(w, 3)] = [0x44, 0x33, 0x22, 0x11]
        check("rect " + tag, run("rect", [-1, 1, 2, 2, "0x11223344"], img), want)
    for w, h in ((1, 1), (5, 4), (17, 9), (23, 70)):
        img = image(w, h)
        tag = "%dx%d" % (w, h)
        for kw, kh, region, divisor, offset, kernel in (
                (3, 3, (0, 0, w - 1, h - 1), 9, 0, [1] * 9),
                (3, 1, (-5, 1, 3, 100), 0, 10, [-1, 0, 1]),
                (1, 5, (2, 2, 4, 3), 2, -3, [1, 2, 3, 2, 1]),
                (5, 3, (1, 0, w - 2, h - 1), -4, 255, list(range(-7, 8)))):
            args = [kw, kh, *region, divisor, offset, *kernel]
            check("convolve %s %s" % (args, tag), run("convolve", args, img),
                  convolve(img, kw, kh, *region, divisor, offset, kernel))
        for size, q in ((3, 10), (7, 40), (15, 5), (1, 10), (5, 0)):
            check("sepbilateral %s %s %s" % (size, q, tag), run("sepbilateral", [size, q], img),
                  separable_bilateral(img, size, q))
        for size, p in ((3, 50), (5, 20), (7, 80), (4, 50), (1, 50)):
            check("percentile %s %s %s" % (size, p, tag), run("percentile", [size, p], img),
                  percentile(img, size, p))
        for size, slope in ((3, 4), (11, 8), (15, 2)):
            check("hbilateral %s %s %s" % (size, slope, tag), run("hbilateral", [size, slope], img),
                  histogram_bilateral(img, size, slope))
    if failures:
        print("\n".join(failures))
        sys.exit(1)
    print("all cases agree with the model")


main()
