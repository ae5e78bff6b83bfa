"""numpy models of the chroma filters (fast: 2 x 2 floor means with the odd
last column, row and corner; smooth: [1 2 1] / 4 on odd positions with the
extrapolated last sample; doubling by replication and by linear
interpolation), of the integer RGB-to-YUV rule and of histogram
equalisation ((cumsum * 255) // total, the rectangle's histogram leaving out
the last column and row) and of the 16.16 affine warp (fixed-point inverse,
pyramid of rounded 2 x 2 means, nearest and bilinear samples held at the
border), checked bit for bit against fa_chroma_tool on seeded random planes;
the bilinear warp also within one level of
scipy.ndimage.affine_transform(order=1). The warp's inverse transform comes
from the tool (the Tensor library's inversion); the rest is modelled."""
import sys

import numpy as np
from scipy import ndimage
import toolproc

TOOL = sys.argv[1]


def run(args, data, planes=1):
    out = toolproc.run([TOOL] + [str(a) for a in args], input=data.tobytes(), capture_output=True, check=True).stdout
    results = []
    for _ in range(planes):
        line, _, out = out.partition(b"\n")
        fields = line.split()
        results.append((int(fields[0]), int(fields[1])) + tuple(float.fromhex(v.decode()) for v in fields[2:]))
    return results, out


def halve_fast(s):
    h, w = s.shape[:2]
    hw, hh = w // 2, h // 2
    s = s.astype(np.int32)
    d = np.zeros(((h + 1) // 2, (w + 1) // 2) + s.shape[2:], dtype=np.int32)
    d[:hh, :hw] = (s[0:2 * hh:2, 0:2 * hw:2] + s[0:2 * hh:2, 1:2 * hw:2] + s[1:2 * hh:2, 0:2 * hw:2] +
                   s[1:2 * hh:2, 1:2 * hw:2]) >> 2
    if w % 2:
        d[:hh, hw] = (s[0:2 * hh:2, w - 1] + s[1:2 * hh:2, w - 1]) >> 1
    if h % 2:
        d[hh, :hw] = (s[h - 1, 0:2 * hw:2] + s[h - 1, 1:2 * hw:2]) >> 1
    if w % 2 and h % 2:
        d[hh, hw] = s[h - 1, w - 1]
    return d.astype(np.uint8)


def smooth_axis(s):
    """[1 2 1] / 4 along axis 1 on the odd positions."""
    n = s.shape[1]
    n2 = (n + 1) // 2
    t = np.zeros((s.shape[0], n2) + s.shape[2:], dtype=np.int32)
    if n2 == 0:
        return t
    for x in range(n2 - 1):
        t[:, x] = (s[:, 2 * x] + 2 * s[:, 2 * x + 1] + s[:, 2 * x + 2]) >> 2
    if n % 2:
        t[:, n2 - 1] = s[:, n - 1]
    else:
        a, b = s[:, n - 2], s[:, n - 1]
        t[:, n2 - 1] = (a + (a >> 1) + 2 * b + (b >> 1)) >> 2
    return t


def halve_smooth(s):
    t = smooth_axis(s.astype(np.int32))
    return smooth_axis(t.swapaxes(0, 1)).swapaxes(0, 1).astype(np.uint8)


def double_fast(s):
    return np.repeat(np.repeat(s, 2, axis=0), 2, axis=1)


def double_axis(s):
    n = s.shape[0]
    t = np.zeros((2 * n,) + s.shape[1:], dtype=np.int32)
    if n == 0:
        return t
    t[0] = s[0]
    t[1::2] = s
    t[2::2] = (s[:-1] + s[1:]) >> 1
    return t


def double_smooth(s):
    t = double_axis(s.astype(np.int32))
    return double_axis(t.swapaxes(0, 1)).swapaxes(0, 1).astype(np.uint8)


def yuv(rgb):
    r, g, b = (rgb[..., i].astype(np.int64) for i in range(3))
    y = (19596 * r + 38469 * g + 7471 * b + 32768) >> 16
    u = ((-9568 * r - 18874 * g + 28443 * b + 32768) >> 16) + 128
    v = np.clip(((40436 * r - 33883 * g - 6554 * b + 32768) >> 16) + 128, 0, 255)
    return y.astype(np.uint8), np.stack([u, v], axis=-1).astype(np.uint8)


def equalize(img, rect=None):
    region = img
    if rect is not None:
        h, w = img.shape
        x1, y1, x2, y2 = rect
        x2, y2 = min(x2, w - 1), min(y2, h - 1)
        region = img[max(y1, 0):y2, max(x1, 0):x2]
    hist = np.bincount(region.ravel(), minlength=256).astype(np.int64)
    total = hist.sum()
    table = (np.cumsum(hist) * 255) // total if total > 0 else np.zeros(256, dtype=np.int64)
    return table[img].astype(np.uint8)


def fixed(v):
    """( value * 65536 + 0.5 ) in float32, truncated, saturating."""
    x = np.float32(np.float32(v) * np.float32(65536)) + np.float32(0.5)
    x = float(np.float32(x))
    if not np.isfinite(x):
        return -(2**31) if np.isnan(x) else (2**31 - 1 if x > 0 else -(2**31))
    return int(max(min(np.trunc(x), 2**31 - 1), -(2**31)))


def halve_rounded(s):
    h, w = s.shape[0] >> 1, s.shape[1] >> 1
    s = s.astype(np.int64)
    return ((s[0:2 * h:2, 0:2 * w:2] + s[0:2 * h:2, 1:2 * w:2] + s[1:2 * h:2, 0:2 * w:2] + s[1:2 * h:2, 1:2 * w:2] + 2)
            >> 2).astype(np.uint8)


def warp_model(src, inv, w, h, limit, interpolate):
    sh, sw = src.shape
    a, b, c, d, e, f = (fixed(v) for v in inv)
    k = 0
    if limit > 0:
        m = min(max(abs(a), abs(c)), max(abs(b), abs(d)))
        t = int(np.trunc(np.float32(np.float32(limit) * np.float32(65536))))
        if m > t:
            k = 1
            while (m >> k) > t:
                k += 1
            k = min(k, 31)
            while k > 0 and (sw >> k) < 2:
                k -= 1
            while k > 0 and (sh >> k) < 2:
                k -= 1
        if k > 0:
            xs = [e + i * a + j * b for i in (0, w) for j in (0, h)]
            ys = [f + i * c + j * d for i in (0, w) for j in (0, h)]
            minx, maxx = min(max(min(xs) >> 16, 0), sw), min(max((max(xs) >> 16) + 2, 0), sw)
            miny, maxy = min(max(min(ys) >> 16, 0), sh), min(max((max(ys) >> 16) + 2, 0), sh)
            rw, rh = maxx - minx, maxy - miny
            while k > 0 and (rw >> k) < 2:
                k -= 1
            while k > 0 and (rh >> k) < 2:
                k -= 1
        if k > 0:
            src = src[miny:maxy, minx:maxx]
            for _ in range(k):
                src = halve_rounded(src)
            sh, sw = src.shape
            a, b, c, d = a >> k, b >> k, c >> k, d >> k
            e, f = (e - minx * 65536) >> k, (f - miny * 65536) >> k
    jj, ii = np.meshgrid(np.arange(h, dtype=np.int64), np.arange(w, dtype=np.int64), indexing="ij")
    sx, sy = e + ii * a + jj * b, f + ii * c + jj * d
    s = src.astype(np.int64)
    if not interpolate:
        ix = np.clip(((sx >> 15) + 1) >> 1, 0, sw - 1)
        iy = np.clip(((sy >> 15) + 1) >> 1, 0, sh - 1)
        return s[iy, ix].astype(np.uint8)
    ix, iy, fx, fy = sx >> 16, sy >> 16, sx & 0xFFFF, sy & 0xFFFF
    along_x = (ix >= 0) & (ix < sw - 1)
    along_y = (iy >= 0) & (iy < sh - 1)
    cx, cy = np.clip(ix, 0, sw - 1), np.clip(iy, 0, sh - 1)
    cx1, cy1 = np.minimum(cx + 1, sw - 1), np.minimum(cy + 1, sh - 1)
    p00, p10, p01, p11 = s[cy, cx], s[cy, cx1], s[cy1, cx], s[cy1, cx1]
    top = (p00 * (65536 - fx) + p10 * fx + 2048) >> 12
    bottom = (p01 * (65536 - fx) + p11 * fx + 2048) >> 12
    both = (top * (65536 - fy) + bottom * fy + 524288) >> 20
    only_x = (p00 * (65536 - fx) + p10 * fx + 32768) >> 16
    only_y = (p00 * (65536 - fy) + p01 * fy + 32768) >> 16
    out = np.where(along_x & along_y, both, np.where(along_x, only_x, np.where(along_y, only_y, p00)))
    return out.astype(np.uint8)


def main():
    rng = np.random.default_rng(20261217)
    cases = failures = 0

    def check(name, ok):
        nonlocal cases, failures
        cases += 1
        if not ok:
            failures += 1
            print(f"{name}: differs")

    for (w, h) in [(1, 1), (2, 1), (1, 2), (3, 3), (7, 5), (8, 6), (33, 17), (320, 240), (5, 0), (0, 4)]:
        plane = rng.integers(0, 256, size=(h, w, 2)).astype(np.uint8)
        plane.flat[:min(plane.size, 4)] = 255
        for kind, halve, double in ((1, halve_fast, double_fast), (2, halve_smooth, double_smooth)):
            (size,), body = run(["halve", w, h, kind], plane)
            want = halve(plane)
            got = np.frombuffer(body, dtype=np.uint8).reshape(size[1], size[0], 2)
            check(f"halve type {kind} {w}x{h}", got.shape == want.shape and np.array_equal(got, want))
            (size,), body = run(["double", w, h, kind], plane)
            want = double(plane)
            got = np.frombuffer(body, dtype=np.uint8).reshape(size[1], size[0], 2)
            check(f"double type {kind} {w}x{h}", got.shape == want.shape and np.array_equal(got, want))

    # Every colour of a 256 x 256 x 256 cube slice set, and random ones.
    r, g = np.meshgrid(np.arange(256), np.arange(256), indexing="ij")
    for rgb in [np.stack([r, g, (r * 7 + g * 13) % 256], axis=-1).astype(np.uint8),
                np.stack([(r + g) % 256, r, g], axis=-1).astype(np.uint8),
                rng.integers(0, 256, size=(64, 128, 3)).astype(np.uint8)]:
        (ysize, uvsize), body = run(["yuv", rgb.shape[1], rgb.shape[0]], rgb, planes=2)
        want_y, want_uv = yuv(rgb)
        got_y = np.frombuffer(body[:want_y.size], dtype=np.uint8).reshape(want_y.shape)
        got_uv = np.frombuffer(body[want_y.size:], dtype=np.uint8).reshape(want_uv.shape)
        check(f"yuv {rgb.shape}", np.array_equal(got_y, want_y) and np.array_equal(got_uv, want_uv))

    for (w, h, rect) in [(64, 64, None), (640, 480, None), (2, 1, None), (17, 9, (0, 0, 17, 9)),
                         (40, 30, (5, 3, 25, 20)), (40, 30, (-10, -10, 100, 100)), (1, 1, None)]:
        img = rng.integers(0, 256, size=(h, w)).astype(np.uint8)
        if w * h > 100:  # a skewed histogram as well as a flat one
            img = (img.astype(np.int32) * img.astype(np.int32) // 255).astype(np.uint8)
        args = ["equalize", w, h] + (list(rect) if rect else [])
        (size,), body = run(args, img)
        got = np.frombuffer(body, dtype=np.uint8).reshape(size[1], size[0])
        check(f"equalize {w}x{h} {rect}", np.array_equal(got, equalize(img, rect)))

    for (w, h, m, tw, th, limit) in [(16, 12, (1, 0, 0, 1, 0, 0), 16, 12, 0), (16, 12, (1, 0, 0, 1, -0.5, 0), 20, 14, 0),
                                     (40, 30, (0.9, 0.2, -0.3, 1.1, 2.5, -1.5), 30, 25, 0),
                                     (64, 48, (0.8, -0.6, 0.6, 0.8, 10, -20), 64, 48, 2),
                                     (640, 480, (0.125, 0, 0, 0.125, 0, 0), 80, 60, 3),
                                     (640, 480, (0.1, 0.02, -0.02, 0.1, 3, 5), 64, 64, 1.5),
                                     (33, 17, (3, 0, 0, 2.5, -4, 1), 90, 40, 0), (1, 5, (1, 0, 0, 1, 0.3, 0.7), 3, 6, 0),
                                     (9, 9, (1, 0, 0, 1, -3.0e4, 0), 4, 4, 0)]:
        img = rng.integers(0, 256, size=(h, w)).astype(np.uint8)
        for interpolate in (1, 0):
            (size,), body = run(["warp", w, h, *m, tw, th, limit, interpolate], img)
            got = np.frombuffer(body, dtype=np.uint8).reshape(size[1], size[0])
            want = warp_model(img, size[2:], tw, th, limit, interpolate)
            check(f"warp {w}x{h} {m} limit {limit} interpolate {interpolate}", np.array_equal(got, want))
            if interpolate and limit == 0:
                xx, xy, yx, yy, ex, ey = size[2:]
                ref = ndimage.affine_transform(img.astype(np.float64), [[yy, yx], [xy, xx]], offset=[ey, ex],
                                               output_shape=(th, tw), order=1, mode="nearest")
                diff = np.abs(got.astype(np.float64) - ref).max() if got.size else 0
                check(f"warp {w}x{h} {m} against scipy (max {diff:.3f})", diff <= 1.0)

    print(f"{cases - failures} of {cases} cases agree")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
