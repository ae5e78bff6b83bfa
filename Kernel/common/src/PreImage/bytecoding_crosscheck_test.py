"""The run-length and Huffman byte codecs against a Python encoder and decoder.

Both are written from the stream formats alone: little-endian 32-bit length
first and byte-sum checksum last; run-length with the least frequent (then
smallest) value as escape, pieces of at most 256 equal bytes, runs of 3 or
more and escape values coded as escape, count - 1, value; Huffman with the
tree built over node numbers (lower node wins ties, lowest weight child 0),
table nodes numbered from the root, leaf flags and code bits least
significant bit first. Every input goes through the library's encoders (the
bytes must be equal), the Python decoder must undo them, and the library's
decoders must undo the Python-made streams; all in one batch.
"""
import os
import random
import struct
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "testing"))
from rlcodec import rl_decode, rl_encode  # noqa: E402

TOOL = sys.argv[1]


def bits_to_bytes(bits):
    out = bytearray((len(bits) + 7) // 8)
    for i, b in enumerate(bits):
        out[i // 8] |= b << (i % 8)
    return bytes(out)


def huffman_encode(data):
    head = struct.pack("<I", len(data))
    values = sorted(set(data))
    k = len(values)
    if k == 0:
        return head
    if k == 1:
        return head + bytes([0, values[0]])
    weight = [data.count(v) for v in values]
    parent = [None] * (2 * k - 1)
    child = {}
    for m in range(k, 2 * k - 1):
        pair = []
        for _ in range(2):
            best = None
            for i in range(m):
                if parent[i] is None and (best is None or weight[i] < weight[best]):
                    best = i
            parent[best] = m
            pair.append(best)
        child[m] = pair
        weight.append(weight[pair[0]] + weight[pair[1]])
    root = 2 * k - 2
    table = [0] * (2 * (k - 1))
    flags = [0] * (2 * (k - 1))
    for m, pair in child.items():
        j = root - m
        for side, c in enumerate(pair):
            if c < k:
                table[2 * j + side], flags[2 * j + side] = values[c], 1
            else:
                table[2 * j + side] = root - c
    codes = {}
    for leaf, v in enumerate(values):
        path = []
        node = leaf
        while node != root:
            path.append(1 if child[parent[node]][1] == node else 0)
            node = parent[node]
        codes[v] = path[::-1]
    bits = [b for byte in data for b in codes[byte]]
    return (head + bytes([k - 1]) + bytes(table) + bits_to_bytes(flags) + bits_to_bytes(bits)
            + struct.pack("<I", sum(data) & 0xFFFFFFFF))


def huffman_decode(s):
    (n,) = struct.unpack_from("<I", s, 0)
    if n == 0:
        return b""
    big_k = s[4]
    if big_k == 0:
        return bytes([s[5]]) * n
    table = s[5:5 + 2 * big_k]
    flag_start = 5 + 2 * big_k
    flags = [(s[flag_start + i // 8] >> (i % 8)) & 1 for i in range(2 * big_k)]
    code_start = flag_start + (2 * big_k + 7) // 8
    out = bytearray()
    bit = 0
    for _ in range(n):
        j = 0
        while True:
            b = (s[code_start + bit // 8] >> (bit % 8)) & 1
            bit += 1
            e = 2 * j + b
            if flags[e]:
                out.append(table[e])
                break
            j = table[e]
    p = code_start + (bit + 7) // 8
    assert struct.unpack_from("<I", s, p)[0] == sum(out) & 0xFFFFFFFF
    assert p + 4 == len(s)
    return bytes(out)


def inputs():
    rng = random.Random(49102)
    yield b""
    yield b"abc"
    yield b"\x41" * 300
    yield b"\x07" * 5
    yield bytes(range(256))
    for _ in range(6):
        yield bytes(rng.randrange(256) for _ in range(rng.randrange(4097)))
    for _ in range(6):
        # Skewed: a few values dominate, the rest are rare.
        n = rng.randrange(4097)
        yield bytes(min(255, int(rng.expovariate(0.3))) for _ in range(n))
    for _ in range(6):
        out = bytearray()
        while len(out) < rng.randrange(1, 4097):
            out += bytes([rng.randrange(256)]) * rng.randrange(1, 600)
        yield bytes(out[:4096])
    for n in (1, 2, 3, 256, 257, 4096):
        yield bytes([rng.randrange(256)]) * n
    # Weights 1, 1, 2, 4, ...: the longest codes the tree can give.
    yield bytes([0]) + b"".join(bytes([v]) * (1 << (v - 1)) for v in range(1, 12))


def main():
    cases = list(inputs())
    examples = {b"": (9, 4), b"abc": ("030000000061626326010000", "0300000002630161620d0d26010000"),
                bytes(range(256)): (267, 839)}
    requests = []
    for data in cases:
        rl, hf = rl_encode(data), huffman_encode(data)
        assert rl_decode(rl) == data
        if data:
            assert huffman_decode(hf) == data
        if data in examples:
            want_rl, want_hf = examples[data]
            assert (len(rl) if isinstance(want_rl, int) else rl.hex()) == want_rl
            assert (len(hf) if isinstance(want_hf, int) else hf.hex()) == want_hf
        for op, arg in (("rlenc", data), ("hufenc", data), ("rldec", rl), ("hufdec", hf)):
            requests.append("%s %s" % (op, arg.hex() or "-"))
    done = subprocess.run([TOOL], input="\n".join(requests) + "\n", capture_output=True, text=True, check=True)
    replies = done.stdout.splitlines()
    assert len(replies) == len(requests), (len(replies), len(requests))
    failures = 0
    for index, data in enumerate(cases):
        rl, hf = rl_encode(data), huffman_encode(data)
        want = [rl.hex(), hf.hex(), data.hex(), data.hex()]
        for k in range(4):
            got = replies[4 * index + k]
            if got != "ok " + (want[k] or "-"):
                failures += 1
                print("case %d (%d bytes) %s: %s" % (index, len(data), requests[4 * index + k][:6], got[:120]))
    print("%d inputs, %d requests, %d failures" % (len(cases), len(requests), failures))
    sys.exit(1 if failures else 0)


main()
