"""The exhaustive searcher's ranking against python's sorted, and the random
flat cluster's binary form built with struct.

Ranking: the searcher must list the min(size, n) highest similarities in
descending order, ties by lower index first, NaN never listed, and the
slots no cue beats left at index 0 and -3.4028235e38: exactly what sorting
the finite-or-infinite values by (-value, index) and padding gives. Random
galleries with repeated values, NaN and infinities, sizes 0 to beyond the
gallery and negative. One served tool process for all cases.
"""
import struct
import sys

import numpy as np

import toolproc

TOOL = sys.argv[1]
rng = np.random.default_rng(35212)
failures = []
FILL = float(np.float32(-3.4028235e38))
LOWEST = struct.unpack("<I", struct.pack("<f", -3.4028235e38))[0]


def bits(v):
    return struct.unpack("<I", struct.pack("<f", v))[0]


def expected(sims, size):
    n = max(0, min(size, len(sims)))
    # Only values above the fill enter; NaN compares false everywhere.
    ranked = sorted((i for i, s in enumerate(sims) if s == s and s > FILL), key=lambda i: (-sims[i], i))
    out = [(i, bits(sims[i])) for i in ranked[:n]]
    return n, out + [(0, LOWEST)] * (n - len(out))


for case in range(150):
    count = int(rng.integers(0, 12))
    pool = [float(np.float32(v)) for v in rng.normal(0, 1, 4)] + [float("nan"), float("inf"), -float("inf"),
                                                                   -3.4028235e38, 0.0, -0.0]
    sims = [float(np.float32(rng.choice(pool) if rng.random() < 0.5 else rng.normal()))
            for _ in range(count)]
    size = int(rng.integers(-2, count + 3))
    blob = struct.pack(f"<{count}f", *sims)
    done = toolproc.run([TOOL, "search", str(size)], input=blob)
    if done.returncode != 0:
        failures.append((case, done.stderr))
        continue
    lines = done.stdout.decode().split("\n")
    n = int(lines[0])
    got = [(int(a), int(b, 16)) for a, b in (line.split() for line in lines[1:1 + n])]
    want_n, want = expected(sims, size)
    if (n, got) != (want_n, want):
        failures.append((case, sims, size, (n, got), (want_n, want)))


def tag(cid):
    return b"\x00\x00" + struct.pack("<I", cid)


for seed, clusters, density in [(0, 0, 0.0), (4294967295, -7, 0.125), (123456789, 2147483647, 3.5e-8)]:
    blob = tag(0x426002) + struct.pack("<iIif", 100, seed, clusters, density)
    done = toolproc.run([TOOL, "read"], input=blob)
    if done.returncode != 0:
        failures.append(("read", seed, done.stderr))
        continue
    first, text = done.stdout.decode().split("\n", 1)
    want = f"{seed} {clusters} {bits(density):08x}"
    if first != want:
        failures.append(("fields", first, want))
    want_text = (f"random seed =    {seed}\nclusters =       {clusters}\nsearch density = {np.float32(density):g}\n")
    if not text.endswith(want_text):
        failures.append(("text", text, want_text))

# A newer version is refused.
done = toolproc.run([TOOL, "read"], input=tag(0x426002) + struct.pack("<iIif", 101, 1, 2, 0.5))
if done.returncode != 3:
    failures.append(("version 101 accepted", done.stdout))

if failures:
    for f in failures[:10]:
        print("FAIL", f)
    sys.exit(1)
print("ok")
