"""numpy models of the Basic library's value computations, run against the
library through the fa_basic_objtool helper: the float dot product replayed
lane by lane in float32 (bit-equal), the int16 dot product as the exact int64
sum taken modulo 2^32, and the string order (bytes as int8, then length).
"""
import struct
import subprocess
import sys

import numpy as np

TOOL = sys.argv[1]
failures = []


def run(args, data=b""):
    done = subprocess.run([TOOL] + args, input=data, capture_output=True, check=False)
    if done.returncode != 0:
        failures.append(f"{args}: exit {done.returncode}: {done.stderr.decode(errors='replace')}")
    return done.stdout.decode().strip()


def check(what, got, expected):
    if got != expected:
        failures.append(f"{what}: got {got!r}, expected {expected!r}")


def lane_dot(a, b):
    """Four float32 lane sums over blocks of eight, then the rest one by one."""
    n = len(a)
    products = (a * b).astype(np.float32)  # each product rounded to float32
    result = np.float32(0)
    i = 0
    if n > 7:
        lanes = np.zeros(4, dtype=np.float32)
        while i + 8 <= n:
            lanes = (lanes + products[i:i + 4]).astype(np.float32)
            lanes = (lanes + products[i + 4:i + 8]).astype(np.float32)
            i += 8
        result = np.float32(np.float32(lanes[0] + lanes[2]) + np.float32(lanes[1] + lanes[3]))
    for k in range(i, n):
        result = np.float32(result + products[k])
    return result


rng = np.random.default_rng(20261217)
for n in [0, 1, 7, 8, 9, 16, 31, 64, 100, 1000]:
    for scale in [1.0, 1e6]:
        a = (rng.standard_normal(n) * scale).astype(np.float32)
        b = rng.standard_normal(n).astype(np.float32)
        expected = "%08x" % lane_dot(a, b).view(np.uint32)
        got = run(["dot", "f32", str(n)], a.tobytes() + b.tobytes())
        check(f"float dot n={n} scale={scale}", got, expected)

for n in [0, 2, 7, 8, 15, 16, 17, 23, 24, 100, 5000]:
    a = rng.integers(-32768, 32768, n, dtype=np.int16)
    b = rng.integers(-32768, 32768, n, dtype=np.int16)
    exact = int(np.sum(a.astype(np.int64) * b.astype(np.int64)))
    expected = str(np.int64(exact % (1 << 32)).astype(np.uint32).view(np.int32))
    check(f"int16 dot n={n}", run(["dot", "i16", str(n)], a.tobytes() + b.tobytes()), expected)
extreme = np.full(5000, -32768, dtype=np.int16)
check("int16 dot of -32768s", run(["dot", "i16", "5000"], extreme.tobytes() * 2),
      str(np.int64((5000 << 30) % (1 << 32)).astype(np.uint32).view(np.int32)))

# Distinct strings of bytes 1..255 (high bytes sort first as negative int8).
strings = set()
while len(strings) < 60:
    length = int(rng.integers(0, 5))
    strings.add(bytes(rng.integers(1, 256, length, dtype=np.uint8).tolist()))
strings = list(strings)
block = struct.pack("<BBIii", 0, 0, 28, 0, len(strings)) + b"".join(s + b"\0" for s in strings)
keys = [tuple(np.frombuffer(s, dtype=np.int8).tolist()) for s in strings]
ascending = sorted(range(len(strings)), key=lambda i: keys[i])
check("string order ascending", run(["sorted", "0"], block), " ".join(map(str, ascending)))
check("string order descending", run(["sorted", "1"], block), " ".join(map(str, reversed(ascending))))

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("numpy checks passed")
