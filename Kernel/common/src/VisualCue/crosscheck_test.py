"""Crosschecks of the cue templates against Python struct/numpy models.

Layouts: compact cues and (nested) cue arrays are built word by word with
struct from the template tables (length word, class id, header fields in
their fixed-point scalings, values packed least significant bit first,
checksum words); the library's quantisation and export give the same bytes,
its import followed by export gives them back, and the imported fields are
the tables' read-back values. A table of damaged templates gives the exact
error texts. Correlation: rawCorrl of random code streams of every width
(extreme codes included; 4, 6, 8 and 16 bits take the whole-unit loops)
equals the per-value rule in Python; rawSim equals its float32 formula and
stays within the rounding bound of numpy's dot product of the dequantised
values. All requests go to one fa_vc_tool process.
"""
import struct
import subprocess
import sys

import numpy as np

TOOL = sys.argv[1]
f32 = np.float32
M32 = 0xFFFFFFFF
COMPACT, CUE_ARR = 0x15010, 0x15007
IMPORT_C = "int32 evc_CompactCue::importArr( const uint32* arrA, int32 arrSizeA )"
IMPORT_A = "int32 evc_CueArr::importArr( const uint32* arrA, int32 arrSizeA )"
failures = []
requests = []
checks = []


def ask(line, check):
    requests.append(line)
    checks.append(check)


def words_of(data):
    return list(struct.unpack("<%dI" % (len(data) // 4), data))


def hex_words(words):
    return " ".join("%x" % w for w in words)


def as_request(words):
    return "%d %s" % (len(words), hex_words(words))


def codes_of(values, bits):
    """numpy float32 quantisation: the codes and the inv norm."""
    v = np.asarray(values, dtype=f32)
    m = f32(np.max(np.abs(v))) if len(v) else f32(0)
    q = (1 << (bits - 1)) - 1
    if m > 0:
        scale = f32(f32(q) / m)
        inv = f32(m / f32(q << (16 - bits)))
    else:
        scale, inv = f32(0), f32(0)
    codes = [int(c) for c in np.rint((v * scale).astype(f32))]
    return codes, inv


def stream_words(codes, bits, count):
    stream = 0
    for k, c in enumerate(codes):
        stream |= (c & ((1 << bits) - 1)) << (k * bits)
    return [(stream >> (32 * j)) & M32 for j in range(count)]


def fixed16(x):
    return int(f32(f32(x) * f32(65536)))


def compact_bytes(codes, bits, inv, fmt=0, center=0.0, factor=20.0, header_changes=None):
    """The compact cue form, the checksum word filled last."""
    size = len(codes)
    n = ((bits * size) >> 5) + 11
    norm = int(f32(inv * f32(4294967296.0))) & M32
    fields = {"w0": 4 * n, "cls": COMPACT, "export": 0, "fmt": fmt, "center": fixed16(center),
              "factor": fixed16(factor), "norm": norm, "size": size, "bits": bits}
    fields.update(header_changes or {})
    data = stream_words(codes, bits, n - 10)
    head = struct.pack("<IIIiiiIii", fields["w0"], fields["cls"], fields["export"], fields["fmt"], fields["center"],
                       fields["factor"], fields["norm"], fields["size"], fields["bits"])
    body = struct.pack("<%dI" % len(data), *data)
    total = sum(words_of(head)) + sum(data)
    return head + struct.pack("<I", ~total & M32) + body


def compact_from(values, bits, **fields):
    codes, inv = codes_of(values, bits)
    return compact_bytes(codes, bits, inv, **fields)


def array_bytes(members, count=None):
    """The cue array form: members concatenated, word 3 by the member rule."""
    body = b"".join(members)
    k = len(members) if count is None else count
    w0 = 16 + len(body)
    # Each member sums to -1: word 3 complements word 0 + word 1 + count - count.
    return struct.pack("<IIiI", w0, CUE_ARR, k, ~(w0 + CUE_ARR) & M32) + body


def read_back(data):
    """Fields as a reader restores them from a compact cue's header."""
    w = words_of(data)
    signed = lambda x: x - (1 << 32) if x & 0x80000000 else x
    center = f32(f32(signed(w[4])) * f32(1.52587890625e-05))
    factor = f32(f32(signed(w[5])) * f32(1.52587890625e-05))
    inv = f32(f32(w[6]) * f32(2.3283064365386963e-10))
    return "%d %.9g %.9g %.9g %d %d" % (signed(w[3]), center, factor, inv, signed(w[7]), signed(w[8]))


def expect_words(name, data):
    def check(answer):
        if answer != hex_words(words_of(data)):
            failures.append("%s: got %s, expected %s" % (name, answer, hex_words(words_of(data))))
    return check


def expect_import(name, data, compacts):
    def check(answer):
        expected = hex_words(words_of(data)) + " |" + "".join(" " + read_back(c) for c in compacts)
        if answer != expected:
            failures.append("%s: import gave %s, expected %s" % (name, answer, expected))
    return check


def expect_text(name, text):
    def check(answer):
        if answer != text:
            failures.append("%s: got %r, expected %r" % (name, answer, text))
    return check


def pack_request(values, bits, fmt=0, center=0.0, factor=20.0):
    return "pack %d %d %.9g %.9g %d %s" % (bits, fmt, center, factor, len(values),
                                         " ".join("%.9g" % float(f32(v)) for v in values))


rng = np.random.default_rng(28)

# --- The tables' examples: exports byte for byte. ---------------------------
codes, inv = codes_of([0.5, -0.25], 4)
if codes != [7, -4] or inv != f32(0.5) / f32(28672):
    failures.append("model: (0.5, -0.25) at 4 bits gives %s, %r" % (codes, inv))
c4 = compact_bytes(codes, 4, inv)
if len(c4) != 44 or words_of(c4)[10] != 0x00C7:
    failures.append("model: the 4-bit example is not 11 words with data 0x00C7")
ask(pack_request([0.5, -0.25], 4), expect_words("4-bit 0x00C7 example", c4))

empty = compact_bytes([], 16, f32(0))
if words_of(empty)[0] != 44:
    failures.append("model: the empty compact cue is not 44 bytes")
ask(pack_request([], 16), expect_words("size 0: 11 words", empty))

examples = []
for bits, size in [(16, 100), (5, 7), (4, 8), (2, 16), (3, 11), (7, 9), (13, 5)]:
    values = rng.uniform(-3, 3, size).astype(f32)
    values[rng.integers(size)] = f32(3.5)  # the largest magnitude gets code q
    codes, inv = codes_of(values, bits)
    fmt, center, factor = int(rng.integers(-5, 5)), float(f32(rng.uniform(-1, 1))), float(f32(rng.uniform(1, 40)))
    data = compact_bytes(codes, bits, inv, fmt, center, factor)
    examples.append(data)
    ask(pack_request(values, bits, fmt, center, factor), expect_words("pack %d bits x %d" % (bits, size), data))
if len(examples[0]) != 61 * 4 or len(examples[1]) != 12 * 4:
    failures.append("model: 16x100 and 5x7 are not 61 and 12 words")
if words_of(examples[1])[11] >> 3:
    failures.append("model: the 5x7 cue's second data word holds more than stream bits 32 to 34")

# --- Imports restore the fields; arrays and nesting round-trip. --------------
for i, data in enumerate(examples):
    ask("import " + as_request(words_of(data)), expect_import("import compact %d" % i, data, [data]))
empty_arr = array_bytes([])
if words_of(empty_arr) != [16, CUE_ARR, 0, 0xFFFEAFE8]:
    failures.append("model: the empty cue array is %s" % hex_words(words_of(empty_arr)))
ask("import " + as_request(words_of(empty_arr)), expect_import("empty cue array", empty_arr, []))
codes, inv = codes_of([1, -2, 3, 4], 16)
thirteen = compact_bytes(codes, 16, inv)
pair = array_bytes([c4, thirteen])
if len(pair) != 28 * 4 or sum(words_of(pair)) & M32 != M32:
    failures.append("model: the two-member cue array is not 28 words summing to 0xFFFFFFFF")
inner = array_bytes(examples[1:4])
nested = array_bytes([examples[0], inner, c4])
ask("import " + as_request(words_of(pair)), expect_import("two members", pair, [c4, thirteen]))
ask("import " + as_request(words_of(nested)),
    expect_import("nested", nested, [examples[0], examples[1], examples[2], examples[3], c4]))
ask("count " + as_request(words_of(array_bytes([c4, array_bytes(examples[1:4])]))), expect_text("count", "4"))
deep = c4
for level in range(16):
    deep = array_bytes([deep])
ask("import " + as_request(words_of(deep)), expect_import("16 nested arrays", deep, [c4]))

# A compact cue against an array answers its best member.
trio = [compact_from(rng.uniform(-1, 1, 9), 8) for _ in range(3)]
probe = compact_from(rng.uniform(-1, 1, 9), 8)
member_sims = []
for member in trio:
    ask("sim %s %s" % (as_request(words_of(probe)), as_request(words_of(member))),
        lambda answer: member_sims.append(answer))


def best_member(answer):
    best = max([0.0] + [float(s) for s in member_sims])
    if float(answer) != best:
        failures.append("sim against an array: %s, best member %r" % (answer, best))


ask("sim %s %s" % (as_request(words_of(probe)), as_request(words_of(array_bytes(trio)))), best_member)

# --- Damaged templates: the exact texts. ------------------------------------
def damaged_compact(changes):
    return compact_from([0.5, -0.25, 1.0], 8, header_changes=changes)


relator_member = damaged_compact({"cls": 0x15004})
bad = [
    ("short buffer", words_of(c4)[:-1], IMPORT_C + ":\\nCorrupt data"),
    ("flipped data bit", words_of(c4)[:10] + [words_of(c4)[10] ^ 0x10], IMPORT_C + ":\\nChecksum error"),
    ("length 0", [0] + words_of(c4)[1:], IMPORT_C + ":\\nChecksum error"),
    ("other class", words_of(damaged_compact({"cls": 0x1500F})),
     IMPORT_C + ":\\nFormat Error (Different object associated)"),
    ("export format 1", words_of(damaged_compact({"export": 1})),
     IMPORT_C + ":\\nFormat Error (Unsupported export format number)"),
    ("17 bits", words_of(damaged_compact({"bits": 17})), IMPORT_C + ":\\nCorrupt data"),
    ("size beyond the data", words_of(damaged_compact({"size": 300})), IMPORT_C + ":\\nCorrupt data"),
    ("negative size", words_of(damaged_compact({"size": -3})), IMPORT_C + ":\\nCorrupt data"),
    ("array cut short", words_of(pair)[:-2], IMPORT_A + ":\\nBuffer too small\\n"),
    ("relator member", words_of(array_bytes([relator_member])), IMPORT_A + ":\\nData Corrupt\\n"),
    ("count beyond the words", words_of(array_bytes([c4], count=1000)), IMPORT_A + ":\\nData Corrupt\\n"),
    ("member overruns", words_of(array_bytes([struct.pack("<I", 4000) + c4[4:]])), IMPORT_A + ":\\nData Corrupt\\n"),
    ("17 nested arrays", words_of(array_bytes([deep])), IMPORT_A + ":\\nData Corrupt\\n"),
]
for name, words, text in bad:
    ask("import " + as_request(words), expect_text(name, "error ert_Error " + text))

# --- Correlation: the per-value rule and the dequantised dot product. ------
def units_of(codes, bits):
    count = ((bits * len(codes)) >> 4) + 1
    stream = 0
    for k, c in enumerate(codes):
        stream |= (c & ((1 << bits) - 1)) << (k * bits)
    return [(stream >> (16 * u)) & 0xFFFF for u in range(count)]


def raw_rule(codes1, codes2, bits):
    total = 0
    for a, b in zip(codes1, codes2):
        total += (a << (16 - bits)) * (b << (16 - bits)) + 2048 >> 12
    total &= M32
    return total - (1 << 32) if total & 0x80000000 else total


for bits in range(2, 17):
    low, high = -(1 << (bits - 1)), (1 << (bits - 1)) - 1
    for size in (1, 7, int(rng.integers(20, 60))):
        a = [int(x) for x in rng.integers(low, high + 1, size)]
        b = [int(x) for x in rng.integers(low, high + 1, size)]
        a[0], b[-1] = low, low  # the extreme codes
        if size > 1:
            a[-1], b[0] = high, low
        ua, ub = units_of(a, bits), units_of(b, bits)
        ask("corrl %d %d %d %s %s" % (bits, size, len(ua), " ".join("%x" % u for u in ua),
                                      " ".join("%x" % u for u in ub)),
            expect_text("rawCorrl %d bits x %d" % (bits, size), str(raw_rule(a, b, bits))))

for bits in (4, 6, 8, 11, 16):
    x = rng.normal(0, 1, 40).astype(f32)
    y = rng.normal(0, 1, 40).astype(f32)
    cx, ix = codes_of(x, bits)
    cy, iy = codes_of(y, bits)
    wx, wy = compact_bytes(cx, bits, ix), compact_bytes(cy, bits, iy)
    inv_x = f32(f32(words_of(wx)[6]) * f32(2.3283064365386963e-10))
    inv_y = f32(f32(words_of(wy)[6]) * f32(2.3283064365386963e-10))
    raw = raw_rule(cx, cy, bits)
    formula = f32(f32(f32(inv_x * inv_y) * f32(4096)) * f32(raw))
    scale = 1 << (16 - bits)
    dot = float(np.dot(np.array(cx, dtype=np.float64) * scale * float(inv_x),
                       np.array(cy, dtype=np.float64) * scale * float(inv_y)))
    bound = 40 * 2048 * float(inv_x) * float(inv_y) + 1e-5 * abs(dot) + 1e-6

    def check(answer, formula=formula, dot=dot, bound=bound, bits=bits):
        if f32(float(answer)) != formula:
            failures.append("rawSim %d bits: %s, formula %r" % (bits, answer, formula))
        if abs(float(answer) - dot) > bound:
            failures.append("rawSim %d bits: %s, numpy dot %r beyond %r" % (bits, answer, dot, bound))

    ask("rawsim %s %s" % (as_request(words_of(wx)), as_request(words_of(wy))), check)

# --- One tool process for every request. ------------------------------------
done = subprocess.run([TOOL], input="\n".join(requests) + "\n", capture_output=True, text=True, check=True)
answers = done.stdout.splitlines()
if len(answers) != len(requests):
    failures.append("%d requests, %d answers" % (len(requests), len(answers)))
for request, check, answer in zip(requests, checks, answers):
    try:
        check(answer)
    except ValueError as error:
        failures.append("%s: unreadable answer %r (%s)" % (request.split()[0], answer, error))

for f in failures:
    print(f)
print("%d requests, %d failures" % (len(requests), len(failures)))
sys.exit(1 if failures else 0)
