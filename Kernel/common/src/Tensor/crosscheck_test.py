"""Independent checks of the tensor classes.

Rotations against scipy.spatial.transform.Rotation (from_euler('xyz') is
Rz*Ry*Rx, from_rotvec, the axis rotation as a rotation vector about
(-sin d, cos d, 0)), 2x2 singular values against numpy.linalg.svd, and the
stream forms: binary bytes built here with struct, text with '%g', both
compared with what the library writes and read back by the library. The
bit-quantised vector against a numpy replica of its packing, decoding and
dot products, and the stored forms of the quantised matrix and affine map.
"""
import math
import struct
import sys

import numpy as np
from scipy.spatial.transform import Rotation
import toolproc

TOOL = sys.argv[1]
CLASS = {"ets_Float2DMat": 0x100A, "ets_Float3DMat": 0x100D, "ets_FloatVec": 0x1014, "ets_Float2DAlt": 0x101F, "ets_Float3DAlt": 0x1020,
         "ets_CompactVec": 0x1026, "ebs_ShortArr": 13, "ets_CompactMat": 0x1027, "ets_CompactAlt": 0x1028,
         "ebs_ObjectArr": 22, "ebs_ObjectRef": 23, "ebs_IntArr": 10}
failures = []
rng = np.random.default_rng(20261217)


def run(args, data=b""):
    done = toolproc.run([TOOL] + [str(a) for a in args], input=data, capture_output=True, check=False)
    if done.returncode != 0:
        failures.append(f"{args}: exit {done.returncode}: {done.stderr.decode(errors='replace')}")
    return done.stdout


def numbers(args):
    return np.array([float(x) for x in run(args).split()])


def f32(x):
    return float(np.float32(x))


def check(what, ok, detail=""):
    if not ok:
        failures.append(f"{what}: {detail}")


def close(what, got, expected, tol):
    got, expected = np.asarray(got, float), np.asarray(expected, float)
    err = np.max(np.abs(got - expected)) if got.shape == expected.shape else math.inf
    check(what, err <= tol, f"got {got}, expected {expected} (error {err})")


def g(x):
    return "%g" % f32(x)


# ---- rotations -------------------------------------------------------------
for _ in range(12):
    angles = [f32(a) for a in rng.uniform(-3.1, 3.1, 3)]
    angles[1] = f32(angles[1] / 2)
    expected = Rotation.from_euler("xyz", angles).as_matrix().ravel()
    close(f"euler {angles}", numbers(["euler"] + angles), expected, 2e-6)

    w = [f32(a) for a in rng.normal(size=3)]
    close(f"rotvec {w}", numbers(["rotvec"] + w), Rotation.from_rotvec(w).as_matrix().ravel(), 2e-6)

    d, a = f32(rng.uniform(-3.1, 3.1)), f32(rng.uniform(-3.1, 3.1))
    expected = Rotation.from_rotvec([-a * math.sin(d), a * math.cos(d), 0]).as_matrix().ravel()
    close(f"axis {d} {a}", numbers(["axis", d, a]), expected, 2e-6)

    # Decomposition of a float rotation matrix, half turns included. The axis
    # is the antisymmetric part over 2 sin(angle), the angle the float arc
    # cosine: near a half turn the coarse angle scales the axis, so its
    # direction is compared there.
    angle = f32(rng.choice([rng.uniform(0.01, 3.1), rng.uniform(3.1, math.pi)]))
    axis = rng.normal(size=3)
    axis /= np.linalg.norm(axis)
    m = np.float32(Rotation.from_rotvec(axis * angle).as_matrix()).ravel()
    got = numbers(["decompose"] + [repr(float(x)) for x in m])
    close(f"decompose angle {angle}", got[0], angle, 2e-5)
    got_axis = np.array(got[1:])
    if angle > 3.1:
        got_axis /= np.linalg.norm(got_axis)
    close(f"decompose axis {axis}", got_axis, axis, 2e-3)

    # Euler angles of a float matrix against scipy's (away from cos y = 0).
    truth = Rotation.from_euler("xyz", [rng.uniform(-3, 3), rng.uniform(-1.4, 1.4), rng.uniform(-3, 3)])
    m = np.float32(truth.as_matrix()).ravel()
    expected = truth.as_euler("xyz")
    close("eulerangles", numbers(["eulerangles"] + [repr(float(x)) for x in m]), expected, 2e-5)
    close("extract", numbers(["extract"] + [repr(float(x)) for x in m]), expected, 2e-5)

for _ in range(16):
    m = [f32(x) for x in rng.normal(size=4)]
    s = np.linalg.svd(np.array(m, float).reshape(2, 2), compute_uv=False)
    det = m[0] * m[3] - m[1] * m[2]
    expected = [s[0], math.copysign(s[1], det)]
    # A radicand of rounding size costs the formula about sqrt(eps) near
    # equal singular values.
    close(f"singular values {m}", numbers(["sv"] + m), expected, 1e-5 + 1e-3 * (s[0] - s[1] < 1e-2))

# ---- bit-quantised vector --------------------------------------------------
def quantise(x, bits):
    """Words, factor and stored integers of x at bits, step by step in float32."""
    x = np.asarray(x, np.float32)
    # -min only when it is larger: an all-zero vector keeps the factor +0.
    m = (np.float32(-x.min()) if -x.min() > x.max() else np.float32(x.max())) if len(x) else np.float32(0)
    top = (1 << (bits - 1)) - 1
    forward = np.float32(top) / m if m > 0 else np.float32(1)
    bwd = np.float32(m / np.float32(top * (1 << (16 - bits))))
    q = [int(v) for v in np.rint(x * forward)]  # ties to even
    stream = 0
    for i, v in enumerate(q):
        stream |= (v & ((1 << bits) - 1)) << (i * bits)
    count = len(q) * bits // 16 + 1
    words = [(stream >> (16 * k)) & 0xFFFF for k in range(count)]
    return [w - 0x10000 if w >= 0x8000 else w for w in words], bwd, q


def aligned(q, bits):
    return [v << (16 - bits) for v in q]


def compact_case(bits, bits2, x, y):
    out = run(["compact", bits, bits2] + [repr(v) for v in x] + [repr(v) for v in y]).decode().split("\n")
    words, bwd, q = quantise(x, bits)
    _, bwd2, q2 = quantise(y, bits2)
    what = f"compact {bits}/{bits2} bits, {len(x)} values"
    check(f"{what} words", [int(w) for w in out[0].split()] == words, f"{out[0]} != {words}")
    check(f"{what} factor", f32(float(out[1])) == float(bwd), f"{out[1]} != {bwd}")
    decoded = [f32(np.float32(v) * bwd) for v in aligned(q, bits)]
    check(f"{what} decode", [f32(float(v)) for v in out[2].split()] == decoded, f"{out[2]} != {decoded}")
    got_dot, got_product = (f32(float(v)) for v in out[3].split())
    dot = np.float32(math.fsum(float(np.float32(np.float32(v) * np.float32(w))) for v, w in zip(aligned(q, bits), y))
                     * float(bwd))
    check(f"{what} dot", abs(got_dot - float(dot)) <= float(np.spacing(np.float32(abs(dot)))),
          f"{got_dot} != {dot}")
    product = np.float32(float(bwd) * float(bwd2) * float(sum(a * b for a, b in zip(aligned(q, bits), aligned(q2, bits2)))))
    check(f"{what} product", got_product == float(product), f"{got_product} != {product}")


check("worked example", quantise([0.5, -1.0, 0.25], 8)[0] == [-32448, 32] and
      quantise([0.5, -1.0, 0.25], 6)[0] == [0x8850 - 0x10000, 0] and
      quantise([0.5, -1.0, -0.25], 6)[0] == [0x8850 - 0x10000, 3])
for bits in range(2, 17):
    for size in (0, 7, 33, 150):
        x = [f32(v) for v in rng.normal(scale=rng.choice([1e-3, 1.0, 300.0]), size=size)]
        y = [f32(v) for v in rng.normal(size=size)]
        compact_case(bits, int(rng.choice([bits, 4, 8, 13])), x, y)
compact_case(8, 8, [63.5, 62.5, -2.5, 127.0], [1.0, 2.0, 3.0, 4.0])

# ---- stream forms ----------------------------------------------------------
def tag(name):
    return struct.pack("<BBI", 0, 0, CLASS[name])


FORMS = [
    ("ets_Float2DMat", [1.5, -0.25, 1e-7, 3e8],
     lambda n: tag("ets_Float2DMat") + struct.pack("<4f", *n),
     lambda n: "ets_Float2DMat ( ( %s, %s ), ( %s, %s ) )" % tuple(g(x) for x in n)),
    ("ets_Float3DMat", [1, -2, 0.5, 0, 7, 1e-3, -4, 8, 1e6],
     lambda n: tag("ets_Float3DMat") + struct.pack("<9f", *n),
     lambda n: "ets_Float3DMat ( ( %s, %s, %s ), ( %s, %s, %s ), ( %s, %s, %s ) )" % tuple(g(x) for x in n)),
    ("ets_Float2DAlt", [2, 1, -1, 0.5, -3, 0.1],
     lambda n: tag("ets_Float2DAlt") + tag("ets_Float2DMat") + struct.pack("<6f", *n),
     lambda n: "ets_Float2DAlt mat = ets_Float2DMat ( ( %s, %s ), ( %s, %s ) )\nvec = ( %s, %s )\n" % tuple(g(x) for x in n)),
    ("ets_Float3DAlt", [2, 1, -1, 0.5, 0, 1e-9, 3, 4, -5, -3, 0.1, 6e9],
     lambda n: tag("ets_Float3DAlt") + tag("ets_Float3DMat") + struct.pack("<12f", *n),
     lambda n: ("ets_Float3DAlt mat = ets_Float3DMat ( ( %s, %s, %s ), ( %s, %s, %s ), ( %s, %s, %s ) )\n"
                "vec = ( %s, %s, %s )\n") % tuple(g(x) for x in n)),
    ("ets_FloatVec", [1, 2.5, -3, 1.0 / 3],
     lambda n: tag("ets_FloatVec") + struct.pack("<i4f", 4, *n),
     lambda n: "ets_FloatVec size = 4 ( %s )" % ", ".join(g(x) for x in n)),
]
for name, values, binary, text in FORMS:
    args = [repr(f32(x)) for x in values]
    bytes_ = binary(values)
    check(f"{name} binary", run(["write", name, "binary"] + args) == bytes_,
          f"{run(['write', name, 'binary'] + args)!r} != {bytes_!r}")
    check(f"{name} text", run(["write", name, "ascii"] + args).decode() == text(values),
          f"{run(['write', name, 'ascii'] + args)!r} != {text(values)!r}")
    got = run(["read"], bytes_).split()
    check(f"{name} read binary", got[0].decode() == name and [f32(x) for x in got[1:]] == [f32(x) for x in values],
          f"{got}")
    got = run(["read"], text(values).encode()).split()
    check(f"{name} read text", [f32(x) for x in got[1:]] == [f32(float(g(x))) for x in values], f"{got}")

check("sizes", [len(b(v)) for _, v, b, _ in FORMS[:4]] == [22, 42, 36, 60])


# The quantised matrix and affine map: rows quantised by the replica above,
# stored with padded labels, the rows in an object array of references, the
# offsets in an int array; built here with struct and '%g' and read back.
def compact_vec_forms(x, bits):
    words, bwd, _ = quantise(x, bits)
    binary = (tag("ets_CompactVec") + struct.pack("<iiif", 100, len(x), bits, bwd) + tag("ebs_ShortArr") +
              struct.pack("<i%dh" % len(words), len(words), *words))
    text = ("ets_CompactVec 1.00\nsize =       %d\nbits =       %d\nbwd factor = %s\n"
            "data arr =   ebs_ShortArr size = %d ( %s )\n") % (len(x), bits, g(bwd), len(words),
                                                             ", ".join(str(w) for w in words))
    return binary, text


def compact_mat_forms(rows, bits):
    h, w = len(rows), len(rows[0])
    vecs = [compact_vec_forms(r, bits) for r in rows]
    binary = (tag("ets_CompactMat") + struct.pack("<iii", 100, w, h) + tag("ebs_ObjectArr") + struct.pack("<i", h) +
              b"".join(tag("ebs_ObjectRef") + b"\x01" + b for b, _ in vecs) + tag("ebs_IntArr") +
              struct.pack("<i%di" % h, h, *([0] * h)))
    text = ("ets_CompactMat 1.00\nwidth =    %d\nheight =   %d\nvec arr =  ebs_ObjectArr size = %d\n" % (w, h, h) +
            "".join("ebs_ObjectRef to " + t + "\n" for _, t in vecs) +
            "\noffs arr = ebs_IntArr size = %d ( %s )\n" % (h, ", ".join(["0"] * h)))
    return binary, text


def decoded_rows(rows, bits):
    out = []
    for r in rows:
        _, bwd, q = quantise(r, bits)
        out += [f32(np.float32(v) * bwd) for v in aligned(q, bits)]
    return out


for bits, rows, vec in [(8, [[0.5, -1.0, 0.25], [0.0, 2.0, -2.0]], [7.0, -0.125]),
                        (5, [[3.0, 1e-3, -0.75, 2.5]], [1e-7]),
                        (16, [[-1.5], [0.0], [250.0]], [1.0, 2.0, 3.0])]:
    rows = [[f32(v) for v in r] for r in rows]
    h, w = len(rows), len(rows[0])
    args = [bits, h, w] + [repr(v) for r in rows for v in r] + [repr(f32(v)) for v in vec]
    mat_binary, mat_text = compact_mat_forms(rows, bits)
    alt_binary = tag("ets_CompactAlt") + struct.pack("<i", 100) + mat_binary + tag("ets_FloatVec") + \
        struct.pack("<i%df" % h, h, *vec)
    alt_text = "ets_CompactAlt 1.00\nmat = " + mat_text + "\nvec = ets_FloatVec size = %d ( %s )\n" % (
        h, ", ".join(g(v) for v in vec))
    dense = decoded_rows(rows, bits)
    for name, binary, text_, values in [("ets_CompactMat", mat_binary, mat_text, dense),
                                          ("ets_CompactAlt", alt_binary, alt_text, dense + [f32(v) for v in vec])]:
        what = f"{name} {h}x{w} at {bits} bits"
        got = run(["write", name, "binary"] + args)
        check(f"{what} binary", got == binary, f"{got!r} != {binary!r}")
        got = run(["write", name, "ascii"] + args).decode()
        check(f"{what} text", got == text_, f"{got!r} != {text_!r}")
        got = run(["read"], binary).split()
        check(f"{what} read binary", got[0].decode() == name and [f32(x) for x in got[1:]] == values, f"{got}")
        # Text keeps six digits of the factor: the decoded values within that.
        got = run(["read"], text_.encode()).split()
        close(f"{what} read text", [float(x) for x in got[1:]], values, 1e-5 * max(1.0, max(abs(v) for v in values)))

# Readers take the bare 3x3 body and compact forms, refuse a blank before ','.
got = run(["read"], b"ets_Float3DMat ((1,0,0),(0,1,0),(0,0,1))").split()
check("compact 3x3", [float(x) for x in got[1:]] == [1, 0, 0, 0, 1, 0, 0, 0, 1], f"{got}")
done = toolproc.run([TOOL, "read"], input=b"ets_Float2DMat ( ( 1, 0 ) , ( 0, 1 ) )", capture_output=True)
check("blank before comma refused", done.returncode == 1, done.stdout)

# ---- sparse matrix and affine map: trimming exactly as float32 steps, products,
# maps and inverses vs numpy ----
def sparse_spans(a):
    offsets, lengths = [], []
    for row in a:
        n = len(row)
        norm = np.sqrt(np.float32(np.dot(row.astype(np.float64), row.astype(np.float64))), dtype=np.float32)
        scale = np.float32(0) if norm == 0 else np.float32(math.sqrt(n) / float(norm))
        keep = [abs(float(np.float32(v * scale))) >= 1e-5 for v in row]
        idx = [i for i, k in enumerate(keep) if k]
        offsets.append(idx[0] if idx else n)
        lengths.append(idx[-1] - idx[0] + 1 if idx else 0)
    return offsets, lengths


for h, w in [(3, 5), (4, 4), (1, 7), (6, 6), (5, 2)]:
    a = rng.normal(size=(h, w)).astype(np.float32)
    for r in range(h):
        # Rows with zero runs and values near the 1e-5-of-RMS threshold at
        # both ends, so the trimming decides on them.
        lo, hi = rng.integers(0, w), rng.integers(0, w)
        a[r, :lo // 2] = 0
        if hi % 2:
            a[r, 0] = np.float32(rng.choice([0.9e-5, 1.1e-5, 3e-6]))
        a[r, -1] = np.float32(rng.choice([a[r, -1], 2e-6, 1.2e-5, 0]))
    if h == w:
        a += np.eye(h, dtype=np.float32) * 4
    x = rng.normal(size=w).astype(np.float32)
    out = run(["sparse", h, w] + [repr(float(v)) for v in a.ravel()] + [repr(float(v)) for v in x]).decode().splitlines()
    want_offsets, want_lengths = sparse_spans(a)
    check(f"sparse {h}x{w} offsets", [int(float(v)) for v in out[0].split()] == want_offsets, f"{out[0]} vs {want_offsets}")
    check(f"sparse {h}x{w} lengths", [int(float(v)) for v in out[1].split()] == want_lengths, f"{out[1]} vs {want_lengths}")
    kept = np.zeros_like(a)
    for r in range(h):
        kept[r, want_offsets[r]:want_offsets[r] + want_lengths[r]] = a[r, want_offsets[r]:want_offsets[r] + want_lengths[r]]
    close(f"sparse {h}x{w} map", [float(v) for v in out[2].split()], kept.astype(float) @ x.astype(float), 1e-5)
    close(f"sparse {h}x{w} product", [float(v) for v in out[3].split()],
          (kept.astype(float) @ kept.T.astype(float)).ravel(), 1e-4)
    close(f"sparse {h}x{w} transpose", [float(v) for v in out[4].split()], kept.T.ravel(), 1e-5)
    if h == w:
        check(f"sparse {h}x{w} inverse flag", out[5].strip() == "1", out[5])
        close(f"sparse {h}x{w} inverse", [float(v) for v in out[6].split()],
              np.linalg.inv(kept.astype(float)).ravel(), 1e-4)
        # The sparse affine map v -> kept v + x and its inverse.
        inverse = np.linalg.inv(kept.astype(float))
        close(f"sparse alt {h}x{w} map", [float(v) for v in out[7].split()], kept.astype(float) @ x + x, 1e-5)
        close(f"sparse alt {h}x{w} inverse translation", [float(v) for v in out[8].split()], -(inverse @ x), 1e-4)
        close(f"sparse alt {h}x{w} inverse of the map", [float(v) for v in out[9].split()], x, 1e-4)

if failures:
    print("\n".join(failures[:40]))
    print(f"{len(failures)} failures")
    sys.exit(1)
print("cross-check passed")
