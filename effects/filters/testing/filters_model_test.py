#!/usr/bin/python3
"""The filter kernels' tables against independent numpy float32 models of
their formulas. Usage: filters_model_test.py DRIVER"""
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


def check(name, got, want, tolerance=0):
    got = np.asarray(got, np.int64)
    want = np.asarray(want, np.int64)
    if got.shape != want.shape:
        failures.append("%s: shape %s, model %s" % (name, got.shape, want.shape))
        return
    diff = np.abs(got - want)
    if np.count_nonzero(diff > tolerance):
        idx = tuple(np.argwhere(diff > tolerance)[0])
        failures.append("%s: %d values off by more than %d, first at %s: %d, model %d" % (
            name, np.count_nonzero(diff > tolerance), tolerance, idx, got[idx], want[idx]))


# ---------------------------------------------------------------- bcs table --

def sigmoid(t):
    t = np.asarray(t, np.float64)
    sign = np.where(t >= 0, 2.0400002002716064, -2.0400002002716064)
    return sign * (0.8333333134651184 + 1.0 / (-1.2000000476837158 - np.abs(t)))


def bcs_table(bv, cv, sv):
    bv, cv, sv = F(bv), F(cv), F(sv)
    b = F(0.5) * F(np.float64(np.abs(bv) * (F(0.75) * bv)) + np.float64(F(0.25) * bv))
    c = F(0.8) * cv if cv >= 0 else (-cv) * F(-0.5)
    k = F(-0.2) * c
    s = sv * (F(1) - k) + k if sv >= 0 else sv * (F(1) + k) + k
    x = s if s <= 0 else F(0.5) * s
    g = (np.exp(F(x)) + F(-0.36787945)) * F(1.5819768)
    m = (np.arange(128, dtype=F) * F(0.007874016))[:, None]
    v = (np.arange(256, dtype=F) * F(0.003921569))[None, :]
    y = np.clip((v - m) * g + m, F(0), F(1)).astype(F)
    p = F(3)
    if b < 0:
        y = (y * (F(1) + F(0.1) * b)).astype(F)
        p = F(0.33333334)
    y2 = (y + np.abs(F(2) * b) * ((F(1) - np.power(F(1) - y, p)) - y)).astype(F)
    e = np.exp(F(3) * c)
    n = sigmoid((y2 - F(0.5)) * e).astype(F)
    d = F(sigmoid(F(0.5) * max(e, F(1))))
    out = (y2 + min(np.abs(c), F(1)) * ((n * F(0.5)) / d + (F(0.5) - y2))).astype(F)
    return np.clip(np.trunc(F(255) * out), 0, 255)


def bcs_cases():
    settings = [(0, 0, 0), (0.3, 0.4, 0.1), (1, 0, 0), (-1, 0, 0), (0, 0, -1), (0, 1, 0),
                (0, -1, 0), (-0.6, 0.8, 0.9), (1, 1, 1), (-1, -1, -1), (0.05, -0.3, -0.45)]
    for bv, cv, sv in settings:
        got = np.frombuffer(run("bcs", bv, cv, sv), np.uint8).reshape(128, 256)
        # The math library's expf and powf may differ from numpy's in the last bit.
        check("bcs %s %s %s" % (bv, cv, sv), got, bcs_table(bv, cv, sv), tolerance=1)
    zero = np.frombuffer(run("bcs", 0, 0, 0), np.uint8).reshape(128, 256).astype(np.int64)
    j = np.arange(256)[None, :]
    if np.any((zero != j) & (zero != j - 1)):
        failures.append("bcs 0 0 0: an entry is neither its value nor one less")


# --------------------------------------------------- bilateral weight table --

def bilateral_entry(centre, r):
    sigma = F(r) * F(0.16666667)
    inverse = F(1) / sigma
    d = (np.arange(128) - centre).astype(F) * inverse
    w = np.exp(F(-0.5) * (d * d)).astype(F)
    s = np.cumsum(w, dtype=F)[-1]  # summed in order, in single precision
    n = int(np.trunc(s * F(63)))
    k = n.bit_length() - 1 if n > 1 else 0
    scale = F(2 ** k) / s
    return np.trunc(w * scale + F(0.5)).astype(np.int64)


def bilateral_table_cases():
    for r in (1, 5, 20, 25, 100, 255):
        got = np.frombuffer(run("bilateral_table", r), "<u4").reshape(128, 136).astype(np.int64)
        fine, coarse = got[:, :128], got[:, 128:]
        want = np.stack([bilateral_entry(c, r) for c in range(128)])
        check("bilateral table %d" % r, fine, want, tolerance=1)
        check("bilateral coarse sums %d" % r, coarse, fine.reshape(128, 8, 16).sum(axis=2))
        for c in range(128):
            if fine[c, c] != fine[c].max():
                failures.append("bilateral table %d: entry %d peaks elsewhere" % (r, c))
            lo, hi = c - 1, c + 1
            while lo >= 0 and hi < 128:
                if fine[c, lo] != fine[c, hi]:
                    failures.append("bilateral table %d: entry %d not symmetric at %d" % (r, c, hi))
                    break
                lo, hi = lo - 1, hi + 1
    zero = np.frombuffer(run("bilateral_table", 0), "<u4")
    if np.any(zero != 0):
        failures.append("bilateral table 0: weights are not all zero")


# ------------------------------------------------------------ multiply ------

def multiply_cases():
    rng = np.random.default_rng(20261217)
    for w, h in ((1, 1), (7, 3), (33, 5), (1000, 2)):
        a = rng.integers(0, 256, (h, w, 4), dtype=np.int64)
        b = rng.integers(0, 256, (h, w, 4), dtype=np.int64)
        a[0, 0], b[0, 0] = 255, 255  # the extremes: 255 stays 255
        data = b"".join(b"%d %d\n" % (w, h) + x.astype(np.uint8).tobytes() for x in (a, b))
        out = run("multiply", data=data)
        line, rest = out.split(b"\n", 1)
        got = np.frombuffer(rest, np.uint8).reshape(h, w, 4)
        check("multiply %dx%d" % (w, h), got, (a * 257 * b) >> 16)


bcs_cases()
multiply_cases()
bilateral_table_cases()
for f in failures:
    print(f)
print("%d failures" % len(failures))
sys.exit(1 if failures else 0)
