#!/usr/bin/python3
"""The skin mask and the automatic-brightness loop against independent numpy
models, exactly. Usage: face_model_test.py DRIVER"""
import struct
import subprocess
import sys

import numpy as np
import toolproc

DRIVER = sys.argv[1]
F = np.float32
failures = []


def run(*args, data=b""):
    return toolproc.run([DRIVER] + [str(a) for a in args], input=data,
                        stdout=subprocess.PIPE, check=True).stdout


def encode(image):
    h, w = image.shape[:2]
    return b"%d %d\n" % (w, h) + image.astype(np.uint8).tobytes()


def decode(data):
    line, rest = data.split(b"\n", 1)
    w, h = (int(v) for v in line.split())
    return np.frombuffer(rest, np.uint8).reshape(h, w, 4)


def scene(w, h, seed):
    rng = np.random.default_rng(seed)
    image = rng.integers(0, 256, (h, w, 4), dtype=np.int64)
    # A band of skin-like colours so that both outcomes occur.
    band = slice(h // 4, 3 * h // 4)
    red = rng.integers(40, 256, (band.stop - band.start, w))
    image[band, :, 2] = red
    image[band, :, 1] = red * rng.integers(25, 45, red.shape) // 100
    image[band, :, 0] = red * rng.integers(15, 45, red.shape) // 100
    image[..., 3] = 255
    return image


# ------------------------------------------------------------------- skin --

def trunc(v):
    return int(np.trunc(F(v)))


def skin_model(image, x, y, w, h):
    out = image.copy()
    H, W = image.shape[:2]
    fw, fh = F(W), F(H)
    x0 = trunc(F(x) * fw + F(0.5))
    y0 = trunc(F(y) * fh + F(0.5))
    x1 = x0 + trunc(F(w) * fw + F(0.5)) - 1
    y1 = y0 + trunc(F(h) * fh + F(0.5)) - 1
    x0, y0, x1, y1 = max(x0, 0), max(y0, 0), min(x1, W - 1), min(y1, H - 1)
    if x1 < x0 or y1 < y0:
        return out
    win = out[y0:y1 + 1, x0:x1 + 1].astype(np.int64)
    b, g, r = win[..., 0], win[..., 1], win[..., 2]
    s = r + g + b
    skin = (r > 55) & (95 * s < 256 * r) & (256 * r < 154 * s) & (72 * s < 256 * g) & (256 * g < 103 * s)
    win[~skin] = 0
    win[skin, 3] = 255
    out[y0:y1 + 1, x0:x1 + 1] = win
    return out


def skin_cases():
    windows = [(0, 0, 1, 1), (0.25, 0.1, 0.5, 0.6), (-0.3, -0.2, 0.7, 0.5), (0.9, 0.9, 0.5, 0.5),
               (0.4, 0.4, 0, 0), (1.2, 0, 0.3, 1), (0.013, 0.77, 0.333, 0.41)]
    for i, (x, y, w, h) in enumerate(windows):
        image = scene(37 + i, 29, i)
        got = decode(run("skin", x, y, w, h, data=encode(image)))
        want = skin_model(image, x, y, w, h)
        if not np.array_equal(got, want):
            bad = np.argwhere(got != want)[0]
            failures.append("skin %s: first difference at %s" % ((x, y, w, h), tuple(bad)))


# ---------------------------------------------------- automatic brightness --

def luma(image):
    return (75 * image[..., 1] + 38 * image[..., 2] + 15 * image[..., 0]) >> 7


def autobcs_model(image, frames, target, hi, lo, contrast, saturation, nx, ny, d):
    H, W = image.shape[:2]
    tables = {}
    b, fb, has = F(0), F(127), False
    nx, ny, d = F(nx), F(ny), F(d)
    xs = [nx - d, nx + d, nx]
    ys = [ny - d, ny - d, ny + d]
    left, top = min(xs), min(ys)
    right, bottom = max(x + F(1) for x in xs), max(y + F(1) for y in ys)
    x0 = min(max(trunc(left + F(0.5)), 0), W - 1)
    x1 = min(max(trunc(right + F(0.5)), 0), W)
    y0 = min(max(trunc(top + F(0.5)), 0), H - 1)
    y1 = min(max(trunc(bottom + F(0.5)), 0), H)
    rows = []
    for n in range(frames):
        key = (float(b), contrast, saturation)
        if key not in tables:
            raw = run("bcs", repr(float(b)), contrast, saturation)
            tables[key] = np.frombuffer(raw, np.uint8).reshape(128, 256)
        table = tables[key]
        src = image.astype(np.int64)
        row = ((src[..., 0] * 15 + src[..., 1] * 75 + src[..., 2] * 38) & 0x7F00) >> 8
        out = src.copy()
        for c in range(3):
            out[..., c] = table[row, src[..., c]]
        if n % 30 == 0:
            has = False
            area = (x1 - x0) * (y1 - y0)
            if x1 > x0 and y1 > y0:
                total = int(luma(out[y0:y1, x0:x1]).sum())
                mean = F(total) / F(area)
                fb = F(F(0.8) * mean + F(0.2) * fb)
                has = True
        if has:
            m = int(np.trunc(F(fb + F(0.5)))) & 0xFF
            x = F(target - m) * F(0.003921569)
            x = F(x + b)
            x = F(x * F(0.1))
            x = F(x + F(F(0.9) * b))
            x = min(x, F(hi))
            x = max(x, F(lo))
            if x != b:
                b = F(min(max(x, F(-1)), F(1)))
        rows.append((b, fb, has))
    return rows


def autobcs_cases():
    settings = [
        # image seed, brightness of the scene, frames, target, max, min, contrast, saturation, face
        (1, 0.25, 150, 127, 0.6, -0.2, 0.4, 0.1, (32, 24, 8)),
        (2, 1.0, 95, 127, 0.6, -0.2, 0.0, 0.0, (20, 30, 6)),
        (3, 0.6, 70, 200, 0.3, -0.5, -0.3, 0.5, (50, 10, 12)),
        (4, 0.8, 65, 40, 0.2, 0.3, 0.0, 0.0, (5, 44, 20)),
    ]
    for seed, level, frames, target, hi, lo, contrast, saturation, face in settings:
        image = scene(64, 48, seed)
        image[..., :3] = (image[..., :3] * level).astype(np.int64)
        raw = run("autobcs", frames, target, hi, lo, contrast, saturation, *face,
                  data=encode(image))
        got = [struct.unpack_from("<ffB", raw, 9 * i) for i in range(frames)]
        want = autobcs_model(image, frames, target, hi, lo, contrast, saturation, *face)
        for n, (g, w) in enumerate(zip(got, want)):
            if F(g[0]) != w[0] or F(g[1]) != w[1] or bool(g[2]) != w[2]:
                failures.append("autobcs seed %d frame %d: %r, model %r" % (seed, n, g, w))
                break
        if len(raw) != 9 * frames:
            failures.append("autobcs seed %d: %d bytes" % (seed, len(raw)))


skin_cases()
autobcs_cases()
for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
