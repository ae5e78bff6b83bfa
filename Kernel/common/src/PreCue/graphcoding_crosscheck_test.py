"""Graph coding against a packed layout built with Python's struct.

The layout is written from its description alone: n as a biased word, then
5n + 9 biased words (v + 0x80808080 mod 2^32) in four byte planes, matrix
elements times 65536 rounded to even, coordinates times 256 truncated toward
zero (both in float32), ids, group bits without bit 31; then run-length
coded. Random edge-free graphs must encode to exactly these bytes, and the
library must decode the Python-made bytes back to the quantised graph (bit 31
of the group bits set). All cases in one batch through fa_pt_tool.
"""
import os
import random
import struct
import subprocess
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "PreImage", "testing"))
from rlcodec import rl_encode  # noqa: E402

TOOL = sys.argv[1]


def f32(v):
    return float(np.float32(v))


def bits(v):
    return "%08x" % struct.unpack("<I", struct.pack("<f", v))[0]


def packed(matrix, nodes):
    n = len(nodes)
    words = [int(np.rint(np.float32(e) * np.float32(65536)).astype(np.float64)) for e in matrix]
    for k in range(3):
        words += [int(np.trunc(np.float32(node[k]) * np.float32(256))) for node in nodes]
    words += [node[3] for node in nodes]
    words += [node[4] & 0x7FFFFFFF for node in nodes]
    biased = [(w + 0x80808080) & 0xFFFFFFFF for w in words]
    planes = b"".join(bytes((u >> (8 * b)) & 0xFF for u in biased) for b in range(4))
    return struct.pack("<I", (n + 0x80808080) & 0xFFFFFFFF) + planes


def expected_decode(matrix, nodes):
    """What the decoder must give: the quantised values, bit 31 set."""
    m = [f32(int(np.rint(np.float32(e) * np.float32(65536))) / 65536.0) for e in matrix]
    out = ["ok", str(len(nodes))] + [bits(e) for e in m]
    for x, y, z, ident, group in nodes:
        for c in (x, y, z):
            out.append(bits(f32(int(np.trunc(np.float32(c) * np.float32(256))) / 256.0)))
        out += [str(ident), "%08x" % (group | 0x80000000)]
    return " ".join(out)


def main():
    rng = random.Random(49103)
    graphs = [([0.0] * 9, []), ([1.0, 0, 0, 0, 1, 0, 0, 0, 1], [(10.3, -10.3, 0.0, 7, 0x80000001)])]
    for _ in range(40):
        matrix = [f32(rng.uniform(-3, 3)) for _ in range(9)]
        nodes = [(f32(rng.uniform(-500, 500)), f32(rng.uniform(-500, 500)), f32(rng.uniform(-50, 50)),
                  rng.randrange(-2 ** 31, 2 ** 31), rng.randrange(2 ** 32)) for _ in range(rng.randrange(0, 40))]
        graphs.append((matrix, nodes))
    assert rl_encode(packed(*graphs[0])).hex() == "280000000000278000140000"
    requests, wants = [], []
    for matrix, nodes in graphs:
        coded = rl_encode(packed(matrix, nodes))
        fields = [str(len(nodes))] + [bits(f32(e)) for e in matrix]
        for x, y, z, ident, group in nodes:
            fields += [bits(f32(x)), bits(f32(y)), bits(f32(z)), str(ident), "%08x" % group]
        requests.append("graphenc " + " ".join(fields))
        wants.append("ok " + coded.hex())
        requests.append("graphdec " + coded.hex())
        wants.append(expected_decode(matrix, nodes))
    done = subprocess.run([TOOL], input="\n".join(requests) + "\n", capture_output=True, text=True, check=True)
    replies = done.stdout.splitlines()
    assert len(replies) == len(requests)
    failures = 0
    for request, reply, want in zip(requests, replies, wants):
        if reply != want:
            failures += 1
            print("%s\n  got  %s\n  want %s" % (request[:80], reply[:160], want[:160]))
    # 10.3 comes back on the 1/256 grid, truncated toward zero.
    node = replies[3].split()[11:14]
    assert node[:2] == [bits(10.296875), bits(-10.296875)], node
    print("%d graphs, %d failures" % (len(graphs), failures))
    sys.exit(1 if failures else 0)


main()
