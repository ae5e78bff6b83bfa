"""The learned-feature library's tables and stored forms against numpy and struct.

Integral tables: random gray images of many shapes (empty, one row or column,
odd widths, strided rows whose gaps hold bytes that must never be read, large
flat 255 images whose squared sums wrap) against a numpy uint32 cumsum over
both axes with a zero first row and column. Stored forms: the pose
specification (42 bytes), opinion, window, patch size and nested cascades
built with struct are read and written back byte for byte; texts against
golden lines; a miniature landmarker in the embedded form (layer detector,
topology, node names, layer with fit and reference distance, cascades of
compact features with inline records and specifications) read and written
back byte for byte, and through its text form. One served tool process for
all.
"""
import struct
import sys

import numpy as np

import toolproc
from lf_stored import check, finish, float_arr, int_arr, ref, short_arr, tag

TOOL = sys.argv[1]
rng = np.random.default_rng(37111)


def call(args, data):
    done = toolproc.run([TOOL] + [str(a) for a in args], input=data)
    if done.returncode != 0:
        raise RuntimeError("tool %s failed: %r" % (args, done.stdout[:200]))
    return done.stdout


def oracle(pixels):
    h, w = pixels.shape
    table = np.zeros((h + 1, w + 1), dtype=np.uint32)
    sqr = np.zeros((h + 1, w + 1), dtype=np.uint32)
    p = pixels.astype(np.uint32)
    table[1:, 1:] = np.cumsum(np.cumsum(p, axis=0, dtype=np.uint32), axis=1, dtype=np.uint32)
    sqr[1:, 1:] = np.cumsum(np.cumsum(p * p, axis=0, dtype=np.uint32), axis=1, dtype=np.uint32)
    return table, sqr


def check_tables(pixels, stride, name):
    h, w = pixels.shape
    rows = np.full((h, max(stride, w)), 0xAB, dtype=np.uint8)
    rows[:, :w] = pixels
    data = rows.tobytes()
    if h > 0:
        data = data[: (h - 1) * stride + w] if stride >= w else data
    out = np.frombuffer(call(["tables", w, h, stride], data), dtype="<u4")
    cells = (w + 1) * (h + 1)
    want_sum, want_sqr = oracle(pixels)
    check(out.size == 2 * cells, name + " size")
    if out.size == 2 * cells:
        check(np.array_equal(out[:cells].reshape(h + 1, w + 1), want_sum), name + " sums")
        check(np.array_equal(out[cells:].reshape(h + 1, w + 1), want_sqr), name + " squares")


shapes = [(0, 0), (0, 5), (4, 0), (1, 1), (1, 17), (13, 1), (7, 9), (32, 32), (33, 100), (200, 131)]
for h, w in shapes:
    pixels = rng.integers(0, 256, size=(h, w), dtype=np.uint8)
    check_tables(pixels, w, "random %dx%d" % (w, h))
    if w > 0:
        check_tables(pixels, w + 3, "strided %dx%d" % (w, h))
for h, w in [(200, 200), (300, 250)]:
    check_tables(np.full((h, w), 255, dtype=np.uint8), w, "flat 255 %dx%d" % (w, h))


def echo(obj):
    return call(["echo"], struct.pack("<I", len(obj)) + obj)


def text(obj):
    return call(["text"], struct.pack("<I", len(obj)) + obj).decode()


specs = tag(0x42500C) + struct.pack("<i8f", 100, 10.0, -0.0, 180.0, 12.5, 20.0, 15.0, 1.25, -1.0)
check(len(specs) == 42, "specs size")
check(echo(specs) == specs, "specs echo")
check(text(specs) == "vlf_Specs 1.00\ntilt =      10\npan =       -0\nroll =      180\ntilt dev =  12.5\n"
      "pan dev =   20\nroll dev =  15\ntrans dev = 1.25\nscale dev = -1\n", "specs text")
odd = tag(0x42500C) + struct.pack("<i", 100) + struct.pack("<8I", 0x7FC01234, 1, 0x80000000, 0xFF800000,
                                                           0x7F7FFFFF, 3, 4, 5)
check(echo(odd) == odd, "specs keep every bit")

opinion = tag(0x425003) + struct.pack("<ifIIifi", 100, -2.5, 3, 4000000000, 1, 0.75, 9)
check(echo(opinion) == opinion, "opinion echo")
check(text(opinion) == "vlf_Opinion 1.00\nactivity =   -2.5\nstage =      3\nstages =     4000000000\n"
      "status =     1\nconfidence = 0.75\nhit = 9\n", "opinion text")

patch = tag(0x425002) + struct.pack("<i8i", 100, 24, 20, 640, 480, 641, 17, -3, 1)
check(echo(patch) == patch, "patch echo")
size = tag(0x425005) + struct.pack("<3i", 100, 28, 24)
check(echo(size) == size, "patch size echo")
check(text(size) == "vlf_PatchSize 1.00\nwidth =           28\nheight =          24\n", "patch size text")


def sequence(members, active):
    out = tag(0x425004) + struct.pack("<i", 100) + tag(0x16) + struct.pack("<i", len(members))
    for m in members:
        out += tag(0x17) + (struct.pack("<B", 1) + m if m is not None else struct.pack("<B", 0))
    return out + struct.pack("<i", active)


inner = sequence([], 0)
nested = sequence([inner, sequence([inner, inner], -1), inner], 2)
check(echo(nested) == nested, "nested cascades echo")
text_form = text(nested)
check(text_form.startswith("vlf_Sequence 1.00\narr = "), "cascade text header")
check(text_form.rstrip().endswith("active size = 2"), "cascade text active size")

refused = toolproc.run([TOOL, "echo"], input=struct.pack("<I", len(sequence([None], 1))) + sequence([None], 1))
check(refused.returncode == 1 and b"member 0 is empty" in refused.stdout, "empty member refused")
foreign = sequence([specs], 1)
refused = toolproc.run([TOOL, "echo"], input=struct.pack("<I", len(foreign)) + foreign)
check(refused.returncode == 1 and b"is not a vlf_Feature" in refused.stdout, "foreign member refused")
above = sequence([inner, inner, inner], 5)
refused = toolproc.run([TOOL, "echo"], input=struct.pack("<I", len(above)) + above)
check(refused.returncode == 1 and b"active size 5 is above the member count 3" in refused.stdout,
      "active size above the members refused")



# A miniature landmarker in the embedded binary form: a layer detector with
# its topology, node names and one layer (topology fit, reference distance,
# a feature set of cascades of a rectangle, a quad and a wave feature with
# inline records and specifications). Read, then written back byte for byte.
def float_vec(values):
    return tag(0x1014) + struct.pack("<i%df" % len(values), len(values), *values)


def feature_specs(pan):
    return tag(0x42500C) + struct.pack("<i8f", 100, 0.0, pan, 0.0, 20.0, 15.0, 10.0, 0.5, -1.0)


def rect_feature(pan):
    atoms = b"".join(struct.pack("<5BiH", 2 + i, 3, 2, 1, i % 6, 1000 * i - 500, 4096) +
                     struct.pack("<16b", *range(-8, 8)) + struct.pack("<B", 2) for i in range(3))
    return (tag(0x425007) + struct.pack("<iiiff", 100, 32, 32, 1.0 / 1024, 0.01) + short_arr([2, 1]) +
            float_arr([-0.5, 0.25]) + float_arr([0.5, 0.25]) + feature_specs(pan) + struct.pack("<i", 2) + atoms)


def quad_atom(i):
    return (struct.pack("<4BHff", i, 2 * i, 2, 3, 0x0FF0 + i, 0.75, -1.5) + bytes(range(10, 160, 10)) +
            struct.pack("<16b", *range(-8, 8)) + struct.pack("<B", 1))


def quad_feature(pan):
    return (tag(0x425009) + struct.pack("<iiif", 100, 32, 32, 0.01) + short_arr([1, 2]) + float_arr([-1.0, 0.5]) +
            float_arr([0.5, 0.5]) + feature_specs(pan) + struct.pack("<i", 2) +
            b"".join(quad_atom(i) for i in range(3)))


def wave_atom(i):
    return (struct.pack("<4B2b2Bff", 1 + i, 2, 3, 3, 5 - i, -3, 100, 10, 1.25, 0.5) + bytes(range(5, 80, 5)) +
            struct.pack("<16b", *range(8, -8, -1)) + struct.pack("<B", 3))


def wave_feature(pan):
    return (tag(0x42500B) + struct.pack("<iiifi", 100, 32, 32, 0.01, 3) + short_arr([2]) + float_arr([3.5]) +
            float_arr([-0.25]) + float_arr([0.5]) + feature_specs(pan) + struct.pack("<i", 1) +
            b"".join(wave_atom(i) for i in range(2)))


def cascade3(pan):
    return sequence([rect_feature(pan), quad_feature(pan), wave_feature(pan)], 3)


ids = [0, 1, 2]
topology = (tag(0x42F001) + struct.pack("<i", 100) + int_arr(ids) + float_vec([-20, 0, 0, 20, 0, 0, 0, 30, 5]) +
            float_vec([0.05, 0, 0, 0.05, 0, 0.05] * 3))
fit = tag(0x42F003) + struct.pack("<i", 100) + ref(topology) + struct.pack("<fi?", 1.0, 10, False)
ref_distance = tag(0x41F012) + struct.pack("<iiif", 100, 0, 1, 40.0)
feature_set = (tag(41) + struct.pack("<iiii", 100, 1024, 3, 3) +
               b"".join(struct.pack("<q", k) + ref(cascade3(pan)) for k, pan in ((0, 25.0), (1, -25.0), (2, 0.0))))
layer = (tag(0x42501C) + struct.pack("<i", 100) + ref(fit) + ref_distance + struct.pack("<ii", 12, 12) + feature_set +
         struct.pack("<6f2?", 0.3, 360.0, 360.0, 100.0, 1.0, 200.0, False, False))
assoc = tag(16) + struct.pack("<i", 2) + b"Eye/Left\n" + struct.pack("<i", 0) + b"Eye/Right\n" + struct.pack("<i", 1)
landmarker = (tag(0x42501D) + struct.pack("<i", 100) + ref(topology) + ref(assoc) + struct.pack("<?", True) +
              tag(0x16) + struct.pack("<i", 1) + ref(layer))
done = toolproc.run([TOOL, "echo"], input=struct.pack("<I", len(landmarker)) + landmarker)
check(done.returncode == 0 and done.stdout == landmarker,
      "miniature landmarker echo (%d, %r)" % (done.returncode, done.stdout[:120] if done.returncode else b""))
if done.returncode == 0 and done.stdout != landmarker:
    first = next(i for i in range(min(len(done.stdout), len(landmarker))) if done.stdout[i] != landmarker[i])
    print("first difference at byte", first, "of", len(landmarker), len(done.stdout))
text_form = call(["text"], struct.pack("<I", len(landmarker)) + landmarker).decode()
# Text keeps six digits ("%g"): read back, it writes the same text.
again = call(["text"], struct.pack("<I", len(text_form)) + text_form.encode()).decode()
check(again == text_form, "miniature landmarker through its text form")


# The face finder's detector in its stored version 1.00 (one sensitivity, no
# local detector) over channel arrays of cascades with inline records and a
# pan map: read, then written as version 1.02 (the internal sensitivity, 0
# from construction, before the external one; an empty local-detector
# reference last; a flag byte of 2 written as 1).
def channel_arr(features):
    return (tag(0x425010) + struct.pack("<i", 100) + tag(0x15) + struct.pack("<i", len(features)) +
            b"".join(ref(f) for f in features))


def finder(version, flag):
    sens = struct.pack("<i", -2) if version == 100 else struct.pack("<ii", 0, -2)
    pan_map = tag(0x42500E) + struct.pack("<i", 100) + float_arr([20.0, 45.0]) + float_arr([30.0, 50.0])
    out = (tag(0x425011) + struct.pack("<i", version) + tag(0x425005) + struct.pack("<3i", 100, 32, 32) +
           struct.pack("<4f", 30.0, 1e20, -45.0, 45.0) + sens + struct.pack("<2f2if", 12.5, 1.1892, 2, 3, 0.5) +
           struct.pack("<Bi4fB", flag, 60, 0.3, 20.0, 0.3, 0.25, 1) + ref(None) + struct.pack("<2i", 10, 11) +
           channel_arr([sequence([quad_feature(10.0)], 1)]) + channel_arr([cascade3(10.0), cascade3(-10.0)]) +
           ref(pan_map) + ref(None))
    return out + ref(None) if version >= 101 else out


done = toolproc.run([TOOL, "echo"], input=struct.pack("<I", len(finder(100, 2))) + finder(100, 2))
check(done.returncode == 0 and done.stdout == finder(102, 1),
      "finder 1.00 read, written as 1.02 (%d, %r)" % (done.returncode, done.stdout[:120] if done.returncode else b""))
check(echo(finder(102, 1)) == finder(102, 1), "finder 1.02 echo")
finder_text = text(finder(102, 1))
check(finder_text.startswith("vlf_AdvancedDetector 1.02\npatch size =                  vlf_PatchSize 1.00"),
      "finder text header")
check("\nuse border in eff max scale = true\n" in finder_text, "finder text flag key")
again = call(["text"], struct.pack("<I", len(finder_text)) + finder_text.encode()).decode()
check(again == finder_text, "finder through its text form")

finish()
