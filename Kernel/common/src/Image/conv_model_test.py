"""numpy model of the separable convolution, checked bit for bit against
fa_conv_tool on seeded random images: every pixel's float32 sum in the
filter's own order (interior groups of four taps, the horizontal border in
four partial sums from four taps on, the vertical border tap by tap), and
scipy's correlate1d with zero padding as an independent check in double."""
import sys

import numpy as np
from scipy import ndimage
import toolproc

TOOL = sys.argv[1]
F32 = np.float32


def border_sum(k, first, end, sample, grouped):
    m = end - first
    i = first
    total = np.zeros_like(sample(first))
    if grouped and m >= 4:
        p = [np.zeros_like(total) for _ in range(4)]
        while i < first + 4 * (m // 4):
            for j in range(4):
                p[j] = p[j] + k[i + j] * sample(i + j)
            i += 4
        total = (p[0] + p[2]) + (p[1] + p[3])
    for t in range(i, end):
        total = total + k[t] * sample(t)
    return total


def interior_sum(k, sample):
    n = len(k)
    total = np.zeros_like(sample(0))
    for g in range(n >> 2):
        b = 4 * g
        total = total + (((k[b + 1] * sample(b + 1) + k[b] * sample(b)) + k[b + 2] * sample(b + 2))
                         + k[b + 3] * sample(b + 3))
    if (n >> 1) & 1:
        b = 4 * (n >> 2)
        total = total + k[b] * sample(b)
        total = total + k[b + 1] * sample(b + 1)
    return k[n - 1] * sample(n - 1) + total


def one_pass(k, img, grouped):
    """Along axis 1 (the rows) of img; the vertical pass runs on the transpose."""
    n, length = len(k), img.shape[1]
    h = n >> 1
    out = np.zeros_like(img)
    if length < n:
        return out
    if n == 1:
        return (img * k[0]).astype(F32)
    for x in range(length):
        sample = lambda i, x=x: img[:, x + i - h]
        if x < h:
            out[:, x] = border_sum(k, h - x, n, sample, grouped)
        elif x >= length - h:
            out[:, x] = border_sum(k, 0, length + h - x, sample, grouped)
        else:
            out[:, x] = interior_sum(k, sample)
    return out


def model(kx, ky, img):
    tmp = one_pass(kx, img, True)
    return one_pass(ky, tmp.T.copy(), False).T


def main():
    rng = np.random.default_rng(2027)
    cases = [(3, 3, 8, 6), (7, 15, 40, 33), (15, 7, 33, 40), (9, 9, 9, 9), (5, 1, 12, 4), (1, 11, 6, 12),
             (13, 5, 16, 3), (11, 13, 64, 48)]
    for nx, ny, w, h in cases:
        kx = (rng.standard_normal(nx) * 10.0 ** rng.integers(-3, 3, nx)).astype(F32)
        ky = (rng.standard_normal(ny) * 10.0 ** rng.integers(-3, 3, ny)).astype(F32)
        img = (rng.standard_normal((h, w)) * 10.0 ** rng.integers(-4, 5, (h, w))).astype(F32)
        raw = kx.tobytes() + ky.tobytes() + img.tobytes()
        res = toolproc.run([TOOL, str(nx), str(ny), str(w), str(h)], input=raw, capture_output=True, check=True)
        got = np.frombuffer(res.stdout, dtype=F32).reshape(h, w)
        want = model(kx, ky, img)
        if got.tobytes() != want.tobytes():
            bad = np.argwhere(got.view(np.uint32) != want.view(np.uint32))
            print(f"{nx}x{ny} on {w}x{h}: {len(bad)} pixels differ, first {bad[0]}: "
                  f"{got[tuple(bad[0])]!r} vs {want[tuple(bad[0])]!r}")
            return 1
        if w >= nx and h >= ny:
            ref = ndimage.correlate1d(img.astype(np.float64), kx.astype(np.float64), axis=1, mode="constant")
            ref = ndimage.correlate1d(ref, ky.astype(np.float64), axis=0, mode="constant")
            scale = ndimage.correlate1d(np.abs(img.astype(np.float64)), np.abs(kx.astype(np.float64)), axis=1,
                                        mode="constant")
            scale = ndimage.correlate1d(scale, np.abs(ky.astype(np.float64)), axis=0, mode="constant")
            if not np.all(np.abs(got - ref) <= 1e-5 * scale + 1e-30):
                print(f"{nx}x{ny} on {w}x{h}: far from scipy's correlate1d")
                return 1
    print("ok", len(cases), "cases")
    return 0


if __name__ == "__main__":
    sys.exit(main())
