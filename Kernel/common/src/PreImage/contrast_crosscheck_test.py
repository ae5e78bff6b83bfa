"""The creators' contrast factor against a numpy model of its measurement.

The model is written from the description: q = (W * 256) // H and
R2 = ((r * W * r) // 10000) * W in exact integers; row j has
yj = (128 - H*q + 2*j*q) >> 8 and pixel (i, j) counts when
(2i - W)^2 < R2 - yj^2; mean and variance in float32 from the integer sums,
d = sqrt in double (0 for a negative variance or no pixel), k = d / ref in
double rounded to float32; k = 1 when ref <= 0, and 0 for a plane of height
0. Random gray planes, radii and references must give the same float bits,
all in one batch through fa_pi_tool.
"""
import random
import struct
import subprocess
import sys

import numpy as np

TOOL = sys.argv[1]


def factor(radius, ref, width, height, pixels):
    if not ref > 0:
        return np.float32(1.0)
    n = s1 = s2 = 0
    if height > 0:
        q = (width * 256) // height
        r2 = ((radius * width * radius) // 10000) * width
        image = np.frombuffer(pixels, dtype=np.uint8).reshape(height, width).astype(np.int64)
        x = 2 * np.arange(width, dtype=np.int64) - width
        for j in range(height):
            yj = (128 - height * q + 2 * j * q) >> 8
            inside = x * x < r2 - yj * yj
            row = image[j][inside]
            n += int(inside.sum())
            s1 += int(row.sum())
            s2 += int((row * row).sum())
    d = 0.0
    if n > 0:
        mean = np.float32(s1) / np.float32(n)
        var = np.float32(s2) / np.float32(n) - mean * mean
        d = float(np.sqrt(np.float64(var))) if var >= 0 else 0.0
    return np.float32(d / np.float64(np.float32(ref)))


def bits(value):
    return "%08x" % struct.unpack("<I", struct.pack("<f", value))[0]


def main():
    rng = random.Random(49109)
    cases = [(100, 20.0, 0, 0), (100, 20.0, 7, 0), (100, 20.0, 0, 5), (0, 20.0, 30, 30), (100, -1.0, 30, 30),
             (100, 0.0, 12, 9)]
    for _ in range(60):
        cases.append((rng.choice([1, 30, 50, 100, 130, 300]), rng.choice([7.5, 20.0, 55.25]), rng.randrange(1, 70),
                      rng.randrange(1, 60)))
    requests, wants = [], []
    for radius, ref, width, height in cases:
        if rng.random() < 0.5:
            pixels = bytes(rng.randrange(256) for _ in range(width * height))
        else:
            pixels = bytes(int(128 + 90 * np.sin(i * 0.1) * np.cos(i * 0.013)) for i in range(width * height))
        requests.append("contrast %d %r %d %d %s" % (radius, ref, width, height, pixels.hex() or "-"))
        wants.append("ok " + bits(factor(radius, ref, width, height, pixels)))
    done = subprocess.run([TOOL], input="\n".join(requests) + "\n", capture_output=True, text=True, check=True)
    replies = done.stdout.splitlines()
    assert len(replies) == len(requests)
    failures = 0
    for request, reply, want in zip(requests, replies, wants):
        if reply != want:
            failures += 1
            print("%s\n  got  %s\n  want %s" % (request[:60], reply, want))
    print("%d planes, %d failures" % (len(cases), failures))
    sys.exit(1 if failures else 0)


main()
