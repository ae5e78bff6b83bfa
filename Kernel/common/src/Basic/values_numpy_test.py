"""numpy models of the Basic library's value computations, run against the
library through the fa_basic_objtool helper: the float dot product replayed
lane by lane in float32 (bit-equal), the int16 dot product as the exact int64
sum taken modulo 2^32, the string order (bytes as int8, then length), and
the byte array's wrapping sums, float32 mean and variance, 'higher'
percentiles and its conversions from the other arrays.
"""
import struct
import sys

import numpy as np
import toolproc

TOOL = sys.argv[1]
failures = []


def run(args, data=b""):
    done = toolproc.run([TOOL] + args, input=data, capture_output=True, check=False)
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

def f32_bits(value):
    return "%08x" % np.float32(value).view(np.uint32)


def byte_array(values):
    return struct.pack("<BBIi", 0, 0, 3, len(values)) + values.astype(np.uint8).tobytes()


percents = ["0", "0.1", "0.25", "0.37", "0.5", "0.9", "1"]
for n, high in [(1000, 256), (33026, 256), (7, 4)]:
    values = rng.integers(0, high, n).astype(np.int64)
    if n == 33026:
        values[:] = 255  # the squares pass 2^31: they wrap
    total = int(values.sum())
    mean = np.float32(np.float32(total) / np.float32(n))
    acc = np.float32(0)
    for v in values.astype(np.float32):
        d = np.float32(v - mean)
        acc = np.float32(acc + np.float32(d * d))
    variance = np.float32(acc / np.float32(n - 1))
    expected = [str(np.int64(total % (1 << 32)).astype(np.uint32).view(np.int32)),
                str(np.int64(int((values * values).sum()) % (1 << 32)).astype(np.uint32).view(np.int32)),
                f32_bits(mean), f32_bits(variance)]
    expected += [str(int(np.percentile(values, float(p) * 100, method="higher"))) for p in percents]
    check(f"byte statistics n={n}", run(["bytestats"] + percents, byte_array(values)), " ".join(expected))


def low_bytes(truncated):
    return " ".join(str(int(v) & 0xFF) for v in truncated)


def saturated(values):
    out = np.where(np.isnan(values), 0, values)
    out = np.clip(np.trunc(out), -2147483648.0, 2147483647.0)
    return out.astype(np.int64)


floats = np.concatenate([rng.standard_normal(200).astype(np.float32) * 1000,
                         np.array([np.nan, np.inf, -np.inf, 3e9, -3e9, 255.99, -0.5, 256], dtype=np.float32)])
check("bytes from float32", run(["tobytes", "f32"], floats.tobytes()), low_bytes(saturated(floats.astype(np.float64))))
doubles = np.concatenate([rng.standard_normal(200) * 1e6, np.array([16777217.0, 2**40 + 3, -1e300, np.nan])])
check("bytes from float64", run(["tobytes", "f64"], doubles.tobytes()), low_bytes(saturated(doubles)))
ints = rng.integers(-2**31, 2**31, 300, dtype=np.int32)
check("bytes from int32", run(["tobytes", "i32"], ints.tobytes()), low_bytes(ints))
shorts = rng.integers(-2**15, 2**15, 300, dtype=np.int16)
check("bytes from int16", run(["tobytes", "i16"], shorts.tobytes()), low_bytes(shorts))
pairs = (rng.standard_normal(400) * 300).astype(np.float32)
magnitudes = np.sqrt(pairs[0::2].astype(np.float64) ** 2 + pairs[1::2].astype(np.float64) ** 2).astype(np.float32)
check("bytes from complex", run(["tobytes", "c64"], pairs.tobytes()), low_bytes(saturated(magnitudes.astype(np.float64))))

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("numpy checks passed")
