"""The integer block transforms against a Python replica and scipy's DCT-II.

The replica is written from the transforms' formulas in exact integers, then
wrapped to 32 bits before each arithmetic shift (the transforms compute
modulo 2^32); it must equal the library on random pixel blocks (-128..127)
and on large values where the sums wrap. The forward 8-point transform must
follow scipy's unnormalised DCT-II (halved: X_k is the plain cosine sum)
within the error of its integer constants. All cases go to fa_pi_tool in one
batch.
"""
import random
import subprocess
import sys

import numpy as np
import scipy.fft

TOOL = sys.argv[1]


def wrap(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v >= 1 << 31 else v


def sh(v):
    return wrap(v) >> 8


def dct8(x):
    x = [wrap(v) for v in x]
    b = (x[0] + x[7]) + (x[3] + x[4])
    a = (x[0] + x[7]) - (x[3] + x[4])
    d = (x[1] + x[6]) + (x[2] + x[5])
    c = (x[1] + x[6]) - (x[2] + x[5])
    e = [x[0] - x[7], x[1] - x[6], x[2] - x[5], x[3] - x[4]]
    out = [0] * 8
    out[0] = wrap(b + d)
    out[4] = sh((b - d) * 181 + 128)
    out[2] = sh(236 * a + 98 * c + 128)
    out[6] = sh(98 * a - 236 * c + 128)
    for k, w in ((1, (251, 213, 142, 50)), (3, (213, -50, -251, -142)), (5, (142, -251, 50, 213)),
                 (7, (50, -142, 213, -251))):
        out[k] = sh(sum(wi * ei for wi, ei in zip(w, e)) + 128)
    return out


def idct8(big_x):
    X = [wrap(v) for v in big_x]
    p = 32 * X[0] + 45 * X[4]
    m = 32 * X[0] - 45 * X[4]
    q = 59 * X[2] + 24 * X[6]
    r = 24 * X[2] - 59 * X[6]
    o0 = 62 * X[1] + 53 * X[3] + 35 * X[5] + 12 * X[7]
    o1 = 53 * X[1] - 12 * X[3] - 62 * X[5] - 35 * X[7]
    o2 = 35 * X[1] - 62 * X[3] + 12 * X[5] + 53 * X[7]
    o3 = 12 * X[1] - 35 * X[3] + 53 * X[5] - 62 * X[7]
    out = [0] * 8
    out[0], out[7] = sh(p + q + 128 + o0), sh(p + q + 128 - o0)
    out[1], out[6] = sh(m + r + 128 + o1), sh(m + r + 128 - o1)
    out[2], out[5] = sh(m - r + 128 + o2), sh(m - r + 128 - o2)
    out[3], out[4] = sh(p - q + 128 + o3), sh(p - q + 128 - o3)
    return out


def two_passes(point, block):
    out = [0] * 64
    for r in range(8):
        row = point(block[8 * r:8 * r + 8])
        for c in range(8):
            out[8 * c + r] = row[c]
    for r in range(8):
        out[8 * r:8 * r + 8] = point(out[8 * r:8 * r + 8])
    return out


REPLICAS = {"dct8": dct8, "idct8": idct8,
            "dct8x8": lambda b: two_passes(dct8, b), "idct8x8": lambda b: two_passes(idct8, b)}


def main():
    rng = random.Random(49120)
    cases = []
    for op, count in (("dct8", 8), ("idct8", 8), ("dct8x8", 64), ("idct8x8", 64)):
        for _ in range(40):
            cases.append((op, [rng.randrange(-128, 128) for _ in range(count)]))
        for _ in range(20):
            # Large values: products and sums wrap.
            cases.append((op, [rng.randrange(-2 ** 31, 2 ** 31) for _ in range(count)]))
        cases.append((op, [2 ** 31 - 1] * count))
        cases.append((op, [-2 ** 31] * count))
    requests = ["%s %s" % (op, " ".join(map(str, values))) for op, values in cases]
    done = subprocess.run([TOOL], input="\n".join(requests) + "\n", capture_output=True, text=True, check=True)
    replies = done.stdout.splitlines()
    assert len(replies) == len(requests)
    failures = 0
    for (op, values), reply in zip(cases, replies):
        want = "ok " + " ".join(map(str, REPLICAS[op](values)))
        if reply != want:
            failures += 1
            print("%s %s\n  got  %s\n  want %s" % (op, values[:8], reply[:100], want[:100]))
    # The forward transform tracks the cosine sums within the constants' error.
    worst = 0.0
    for _ in range(200):
        x = [rng.randrange(-128, 128) for _ in range(8)]
        reference = scipy.fft.dct(np.array(x, dtype=float), type=2) / 2.0
        got = np.array(dct8(x), dtype=float)
        bound = 1.0 + 0.6 / 256.0 * float(np.abs(x).sum()) * 2.0
        worst = max(worst, float(np.max(np.abs(got - reference) - bound)))
    if worst > 0:
        failures += 1
        print("the forward transform strays from the cosine sums by %.3f beyond its bound" % worst)
    print("%d transform requests, %d failures" % (len(requests), failures))
    sys.exit(1 if failures else 0)


main()
