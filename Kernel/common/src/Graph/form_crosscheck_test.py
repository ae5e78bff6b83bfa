"""Stored forms of the graphs against independent builds of their bytes.

- The spatial graph example (two nodes, one edge) in binary equals its 124
  bytes packed with struct field by field, and its text equals the lines
  written out here; the raw graph example likewise in both forms.
- The facial master graph, written from its table by testing/master_graph.py,
  reads to 68 nodes in table order, no edges, every group bit field
  0X80000000, nodes 0 and 1 at distance 2.0 within 1e-5; a copy whose
  exponents have three digits ("9.58287e-005") reads to the same float32
  values; writing it back in text and in binary and reading again keeps them.
"""
import os
import struct
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "testing"))
import master_graph  # noqa: E402
import toolproc

TOOL = sys.argv[1]
failures = []


def tool(*args):
    done = toolproc.run([TOOL, *args], capture_output=True, text=True)
    if done.returncode != 0:
        failures.append(f"{args}: {done.stdout}{done.stderr}")
    return done.stdout


def tag(class_id):
    # Binary class tag: a zero byte, the stream kind (binary 0), the id.
    return struct.pack("<BBI", 0, 0, class_id)


def spatial_node(node_id, bits, x, y, z):
    return tag(0x700F) + struct.pack("<iIfffB", node_id, bits, x, y, z, 0)


with tempfile.TemporaryDirectory() as scratch:
    path = lambda name: os.path.join(scratch, name)  # noqa: E731

    tool("example", "binary", path("ex.bin"))
    matrix = tag(0x100D) + struct.pack("<9f", 1, 0, 0, 0, 1, 0, 0, 0, 1)
    expected = (tag(0x700E) + struct.pack("<i", 101) + b"\0\0" + matrix
                + struct.pack("<i", 2) + spatial_node(0, 0x80000000, -1, 0.5, 0)
                + spatial_node(12, 0x80000003, 1, 0.5, 0) + struct.pack("<i", 1) + struct.pack("<ii", 0, 1))
    got = open(path("ex.bin"), "rb").read()
    if len(expected) != 124 or got != expected:
        failures.append(f"binary example: {len(got)} bytes {got.hex()} != {expected.hex()}")

    tool("example", "text", path("ex.txt"))
    text = ("egp_SpatialGraph 1.01\n"
            'raw tag = "" spatial tag = ""\n'
            "principal mat = ets_Float3DMat ( ( 1, 0, 0 ), ( 0, 1, 0 ), ( 0, 0, 1 ) )\n"
            "nodes: \n"
            "  id =    0 bf = 0X80000000 pos = ( -1, 0.5, 0 )\n"
            "  id =   12 bf = 0X80000003 pos = ( 1, 0.5, 0 )\n"
            "end_of_nodes\n"
            "edges: \n"
            "  connection 0, 1\n"
            "end_of_edges\n")
    if open(path("ex.txt")).read() != text:
        failures.append("text example: " + repr(open(path("ex.txt")).read()))

    tool("rawexample", "binary", path("raw.bin"))
    raw = (tag(0x700C) + struct.pack("<i", 100) + b"face\n" + struct.pack("<i", 2)
           + tag(0x700D) + struct.pack("<iI", 5, 0x80000000) + tag(0x700D) + struct.pack("<iI", 7, 0x80000000)
           + struct.pack("<i", 1) + struct.pack("<ii", 0, 1))
    if open(path("raw.bin"), "rb").read() != raw:
        failures.append("raw binary example: " + open(path("raw.bin"), "rb").read().hex())
    tool("rawexample", "text", path("raw.txt"))
    raw_text = ("egp_RawGraph 1.00 raw tag = face\nnumber of nodes = 2\n"
                "node index 0: egp_RawNode id = 5\ngroup bit field = 0X80000000\n\n"
                "node index 1: egp_RawNode id = 7\ngroup bit field = 0X80000000\n\n"
                "number of edges = 1\nedge index 0: connection 0, 1\n")
    if open(path("raw.txt")).read() != raw_text:
        failures.append("raw text example: " + repr(open(path("raw.txt")).read()))

    def read_nodes(name):
        lines = tool("read", path(name)).splitlines()
        if not lines or not lines[0].startswith("nodes"):
            failures.append(f"{name}: {lines[:2]}")
            return None
        head = lines[0].split()
        nodes = [line.split() for line in lines[1:] if not line.startswith("edge")]
        return int(head[1]), int(head[3]), nodes

    with open(path("master.txt"), "w") as out:
        out.write(master_graph.master_text())
    read = read_nodes("master.txt")
    if read:
        count, edges, nodes = read
        if count != 68 or edges != 0:
            failures.append(f"master graph: {count} nodes, {edges} edges")
        ids = [int(n[0]) for n in nodes]
        if ids != [row[0] for row in master_graph.NODES]:
            failures.append(f"master graph ids {ids}")
        for n, row in zip(nodes, master_graph.NODES):
            want = [np.float32(float(v)) for v in row[1:]]
            if [np.float32(float(v)) for v in n[1:4]] != want or n[4] != "0X80000000":
                failures.append(f"master node {n} != {row}")
        p0 = np.array([float(v) for v in nodes[0][1:4]])
        p1 = np.array([float(v) for v in nodes[1][1:4]])
        if abs(np.linalg.norm(p0 - p1) - 2.0) > 1e-5:
            failures.append(f"eye distance {np.linalg.norm(p0 - p1)}")

        # Exponents of three digits, as an older C library writes them: the
        # small coordinates in exponent form ("9.58287e-005").
        def old_style(text):
            value = float(text)
            if value == 0 or abs(value) >= 1e-3:
                return text
            mantissa, exponent = ("%.5e" % value).split("e")
            return "%se%s%03d" % (mantissa.rstrip("0").rstrip("."), exponent[0], int(exponent[1:]))
        old = master_graph.master_text(old_style)
        if "e-005" not in old:
            failures.append("no three-digit exponent in the old-style copy")
        with open(path("master_old.txt"), "w") as out:
            out.write(old)
        old_read = read_nodes("master_old.txt")
        if old_read and old_read[2] != nodes:
            failures.append("three-digit exponents read differently")
        for form in ("text", "binary"):
            tool("rewrite", path("master.txt"), path("master." + form), form)
            again = read_nodes("master." + form)
            if again and again[2] != nodes:
                failures.append(f"master graph rewritten in {form} reads differently")

if failures:
    print("\n".join(failures[:20]))
    sys.exit(1)
print("graph forms: ok")
