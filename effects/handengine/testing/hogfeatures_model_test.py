#!/usr/bin/python3
"""The hand engine's gradient-histogram feature map against an independent
numpy replay of its formulas (gradients of the strongest byte, table arc
cosine, bilinear cell and circular bin weights, four block norms, the 0.2
clip), within 1e-5 relative. Usage: hogfeatures_model_test.py DRIVER"""
import subprocess
import sys

import numpy as np
import toolproc

DRIVER = sys.argv[1]
RNG = np.random.default_rng(20261217)
F = np.float32
CELL, BINS = 8, 8
failures = []


def acos_table():
    i = np.arange(25000)
    c = (i + 1).astype(F) * F(0.000088) - F(1.1)
    # In double, then rounded: numpy's single-precision arc cosine is off by
    # an ulp on about a third of the entries, and near the last bin an ulp
    # of the angle is a large share of the small bin weight 1 - w1.
    t = np.arccos(np.clip(c, F(-1), F(1)).astype(np.float64)).astype(F)
    t[0] = F(3.1415927)
    return t


TABLE = acos_table()


def model(img):
    """img: rows x cols x 4 uint8 -> (H, W, C, values in storage order)."""
    rows, cols = img.shape[:2]
    nx, ny = cols // CELL, rows // CELL
    W, H = max(nx - 2, 0), max(ny - 2, 0)
    if W == 0 or H == 0:
        return H, W, 4 * BINS, np.zeros(0, F)
    I = img.astype(F)
    gx = np.empty_like(I)
    gy = np.empty_like(I)
    gx[:, 1:-1] = (I[:, 2:] - I[:, :-2]) * F(0.5)
    gx[:, 0] = I[:, 1] - I[:, 0]
    gx[:, -1] = I[:, -1] - I[:, -2]
    gy[1:-1] = (I[2:] - I[:-2]) * F(0.5)
    gy[0] = I[1] - I[0]
    gy[-1] = I[-1] - I[-2]
    e = gx * gx + gy * gy
    b = np.argmax(e, axis=2)[..., None]  # the first of equal energies
    gxs = np.take_along_axis(gx, b, 2)[..., 0]
    gys = np.take_along_axis(gy, b, 2)[..., 0]
    E = np.take_along_axis(e, b, 2)[..., 0]
    nz = E > 0
    mag = np.where(nz, np.sqrt(E), F(0)).astype(F)
    u = np.where(nz, gxs / np.where(nz, mag, F(1)), F(0)).astype(F)
    idx = ((u + F(1.1)) * F(11363.182)).astype(np.int64)
    theta = TABLE[idx]
    theta = np.where(theta > F(3.1415827), F(0), np.where(gys < 0, F(3.1415927) - theta, theta))
    theta = np.where(nz, theta, F(0)).astype(F)

    # Cells: bilinear in position, linear and circular in orientation.
    hist = np.zeros((BINS, nx, ny), np.float64)
    ys, xs = np.mgrid[0:ny * CELL, 0:nx * CELL]
    m = mag[:ny * CELL, :nx * CELL] * F(1.0 / (CELL * CELL))
    th = theta[:ny * CELL, :nx * CELL]
    s = F(1.0) / F(CELL)
    fx = (xs.astype(F) + F(0.5)) * s - F(0.5)
    fy = (ys.astype(F) + F(0.5)) * s - F(0.5)
    x0 = np.where(fx < 0, -1, fx.astype(np.int64))
    y0 = np.where(fy < 0, -1, fy.astype(np.int64))
    wx1 = fx - x0.astype(F)
    wy1 = fy - y0.astype(F)
    fo = th * (F(BINS) * F(0.31830987))
    o0 = fo.astype(np.int64)
    wo1 = fo - o0.astype(F)
    o1 = np.where(o0 + 1 == BINS, 0, o0 + 1)
    for o, wo in ((o0, F(1) - wo1), (o1, wo1)):
        for cx, wx in ((x0, F(1) - wx1), (x0 + 1, wx1)):
            for cy, wy in ((y0, F(1) - wy1), (y0 + 1, wy1)):
                ok = (m > 0) & (cx >= 0) & (cx < nx) & (cy >= 0) & (cy < ny)
                v = (m * wx * wy * wo).astype(np.float64)
                np.add.at(hist, (o[ok], cx[ok], cy[ok]), v[ok])

    energy = (hist ** 2).sum(axis=0)
    eps = 0.000025 / CELL ** 4
    out = np.zeros((4 * BINS, W, H))
    for cx in range(1, nx - 1):
        for cy in range(1, ny - 1):
            blocks = (((cx, cx + 1), (cy, cy + 1)), ((cx, cx + 1), (cy - 1, cy)),
                      ((cx - 1, cx), (cy, cy + 1)), ((cx - 1, cx), (cy - 1, cy)))
            for g, (bx, by) in enumerate(blocks):
                n = 1.0 / np.sqrt(energy[bx[0]:bx[1] + 1, by[0]:by[1] + 1].sum() + eps)
                out[g * BINS:(g + 1) * BINS, cx - 1, cy - 1] = np.minimum(hist[:, cx, cy] * n, 0.2)
    return H, W, 4 * BINS, out.reshape(-1)


def run(img):
    rows, cols = img.shape[:2]
    data = b"%d %d\n" % (cols, rows) + img.astype(np.uint8).tobytes()
    done = toolproc.run([DRIVER], input=data, stdout=subprocess.PIPE)
    if done.returncode != 0:
        raise RuntimeError("driver: status %d, %r" % (done.returncode, done.stderr[-300:]))
    out = done.stdout
    line, rest = out.split(b"\n", 1)
    H, W, C = map(int, line.split())
    return H, W, C, np.frombuffer(rest, F)


def shapes(cols, rows):
    img = np.zeros((rows, cols, 4), np.int64)
    img[...] = RNG.integers(0, 256, 4)
    for _ in range(12):
        x0, y0 = RNG.integers(-10, cols), RNG.integers(-10, rows)
        x1, y1 = x0 + RNG.integers(3, cols), y0 + RNG.integers(3, rows)
        img[max(y0, 0):y1, max(x0, 0):x1] = RNG.integers(0, 256, 4)
    img[..., 3] = 255
    return img


def gradient(cols, rows):
    ys, xs = np.mgrid[0:rows, 0:cols]
    img = np.zeros((rows, cols, 4), np.int64)
    img[..., 0] = (xs * 3 + ys) % 256
    img[..., 1] = (200 - xs - 2 * ys) % 256
    img[..., 2] = ((xs - cols / 2) ** 2 + (ys - rows / 2) ** 2) ** 0.5 * 4 % 256
    img[..., 3] = 255
    return img


cases = [
    ("noise 176x128", RNG.integers(0, 256, (128, 176, 4))),
    ("shapes 176x128", shapes(176, 128)),
    ("shapes 45x37", shapes(45, 37)),
    ("gradient 120x88", gradient(120, 88)),
    ("noise with alpha 64x48", RNG.integers(0, 256, (48, 64, 4))),
    ("flat 64x48", np.full((48, 64, 4), 90)),
    ("24x24", shapes(24, 24)),
    ("23x100", shapes(23, 100)),
]
for name, img in cases:
    H, W, C, got = run(img)
    mH, mW, mC, want = model(img)
    if (H, W, C) != (mH, mW, mC):
        failures.append("%s: dims %s, model %s" % (name, (H, W, C), (mH, mW, mC)))
        continue
    if got.size != want.size:
        failures.append("%s: %d values, model %d" % (name, got.size, want.size))
        continue
    bad = ~np.isclose(got, want, rtol=1e-5, atol=1e-7)
    if bad.any():
        i = int(np.argmax(bad))
        failures.append("%s: %d of %d values differ, first at %d: %r, model %r" % (
            name, int(bad.sum()), got.size, i, got[i], want[i]))
    if name == "flat 64x48" and np.any(got != 0):
        failures.append("flat image: non-zero features")

for f in failures:
    print("FAIL", f)
print("%d passed, %d failed" % (len(cases) - len(failures), len(failures)))
sys.exit(1 if failures else 0)
