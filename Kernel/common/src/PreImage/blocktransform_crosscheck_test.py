"""The integer block transforms against a Python replica and scipy's DCT-II.

The replica is written from the transforms' formulas in exact integers, then
wrapped to 32 bits before each arithmetic shift (the transforms compute
modulo 2^32); it must equal the library on random pixel blocks (-128..127)
and on large values where the sums wrap. The forward 8-point transform must
follow scipy's unnormalised DCT-II (halved: X_k is the plain cosine sum)
within the error of its integer constants. All cases go to fa_pi_tool in one
batch.
"""
import os
import random
import subprocess
import sys

import numpy as np
import scipy.fft

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "testing"))
from blockref import dct8, idct8, two_passes  # noqa: E402

TOOL = sys.argv[1]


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
