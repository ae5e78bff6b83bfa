"""Builds the finder-shaped stream: a tracker module holding a standard
tracker (stub detector from the test-only library) with a Gabor flow, a
rigid filter (Kalman filters for x, y and scale: p init (1, 1, 0), q (1, 1,
0), r 2, 2 and 20; smoothness 0.1) and a scan revisor, every tracking part
in its stored form 1.00 (flow and rigid filter with their second version
word, the flow's reference distance a single float, the revisor without
reference distance). The parts of other libraries (Gabor parameters, the
six-node reference graph, the point cluster, box parameters, the region,
the detector and the module's own part) come from the fa_tr_tool driver.

Run with the driver and a path to write the stream there.
"""
import struct
import subprocess
import sys


def tag(cid):
    return b"\x00\x00" + struct.pack("<I", cid)


def ref(obj):
    return tag(23) + (b"\x00" if obj is None else b"\x01" + obj)


def floats(*values):
    return struct.pack(f"<{len(values)}f", *values)


def ints(*values):
    return struct.pack(f"<{len(values)}i", *values)


def vrange(lo, hi):
    return tag(0x42900B) + ints(100) + floats(lo, hi)


def kalman(r):
    return tag(0x429005) + ints(100) + floats(1, 1, 0, 1, 1, 0, r)


def pieces(tool):
    names = ["gabor", "refgraph", "cluster", "box", "rect", "detector", "module"]
    done = subprocess.run([tool], input="\n".join(f"piece {n}" for n in names) + "\n", capture_output=True,
                          text=True, check=True)
    return {n: bytes.fromhex(h) for n, h in zip(names, done.stdout.split())}


def build(tool):
    p = pieces(tool)
    flow = (tag(0x429007) + ints(100, 100) + p["gabor"] + ref(p["refgraph"]) + floats(20) + ints(64, 4) +
            p["cluster"] + ints(3) + floats(0.6, -0.5))
    rigid = (tag(0x429006) + ints(100, 100) + ref(p["refgraph"]) + ref(kalman(2)) + ref(kalman(2)) +
             ref(kalman(20)) + ref(None) + ref(None) + ref(None) + floats(0.1))
    revisor = tag(0x42900A) + ints(100) + p["box"] + floats(1.2, 30, 180, -2)
    tracker = (tag(0x429003) + ints(100) + ref(p["detector"]) + ref(revisor) + ref(flow) + ref(rigid) +
               vrange(0.5, 0.8) + vrange(2, 20) + vrange(0.2, 1.0) + p["rect"] + vrange(20, 200) +
               vrange(-45, 45) + vrange(-90, 90) + vrange(-30, 30) + floats(-2, 0, 1, 0.1, 30))
    module = p["module"]
    empty = ref(None)
    at = module.index(empty)
    return module[:at] + ref(tracker) + module[at + len(empty):]


if __name__ == "__main__":
    with open(sys.argv[2], "wb") as out:
        out.write(build(sys.argv[1]))
