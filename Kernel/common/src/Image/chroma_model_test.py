"""numpy models of the chroma filters (fast: 2 x 2 floor means with the odd
last column, row and corner; smooth: [1 2 1] / 4 on odd positions with the
extrapolated last sample; doubling by replication and by linear
interpolation), of the integer RGB-to-YUV rule and of histogram
equalisation ((cumsum * 255) // total, the rectangle's histogram leaving out
the last column and row), checked bit for bit against fa_chroma_tool on
seeded random planes."""
import subprocess
import sys

import numpy as np

TOOL = sys.argv[1]


def run(args, data, planes=1):
    out = subprocess.run([TOOL] + [str(a) for a in args], input=data.tobytes(), capture_output=True, check=True).stdout
    results = []
    for _ in range(planes):
        line, _, out = out.partition(b"\n")
        w, h = (int(v) for v in line.split())
        results.append((w, h))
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

    print(f"{cases - failures} of {cases} cases agree")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
