"""Independent check of the data carrier's memory block.

The block (12-byte header: total size, 0xcdc0cdc1, byte sum of the payload)
and the carrier's binary form (class tag, status, object set with its id
index and references) are built here with struct; the library's empty block
must equal the one made here byte for byte, and blocks made here must be read
with the library's checks in the stated order and its old-layout conversion.
"""
import struct
import sys
import toolproc

TOOL = sys.argv[1]
failures = []
SIG = "int32 epi_CommonDCR::readFromMem( const void* memPtrA, int32 memSizeInBytesA ):\n"


def run(args, data=b""):
    done = toolproc.run([TOOL] + args, input=data, capture_output=True, check=False)
    return done.returncode, done.stdout


def check(what, got, expected):
    if got != expected:
        failures.append(f"{what}: got {got!r}, expected {expected!r}")


def tag(number):
    return struct.pack("<BBI", 0, 4, number)


def carrier(status, entries):
    """entries: (id, object bytes or None) in the order to store them."""
    ids = [e[0] for e in entries]
    body = tag(0xb002) + struct.pack("<I", status) + tag(0x20) + tag(0x0a) + struct.pack("<i", len(ids))
    body += b"".join(struct.pack("<i", i) for i in ids)
    for _, obj in entries:
        body += tag(0x17) + (b"\x01" + obj if obj is not None else b"\x00")
    return body


def block(payload, total=None, ident=0xcdc0cdc1, checksum=None):
    total = len(payload) + 12 if total is None else total
    checksum = sum(payload) & 0xffffffff if checksum is None else checksum
    return struct.pack("<iII", total, ident, checksum) + payload


empty = block(carrier(0x01000000, []))
check("empty block length", len(empty), 38)
check("empty block", run(["empty"])[1], empty)
check("empty read", run(["read"], empty), (0, b"total 38 status 01000000\n"))

image_info = run(["object", "eim_ImageInfo"])[1]
# Any object stands in for the image: the conversion does not look at it.
byte_image = run(["object", "ebs_IntObj"])[1]
graph = run(["object", "egp_SpatialGraph"])[1]
filled = block(carrier(0x81000000, [(0xb001, byte_image), (0xb003, image_info), (0xb009, None)]))
total = len(filled)
changed = bytearray(filled)
changed[-1] ^= 0x01

CASES = [
    ("filled", filled, None, 0,
     f"total {total} status 81000000\nb001 ebs_IntObj\nb003 eim_ImageInfo\nb009 NULL\n"),
    ("longer buffer", filled + b"tail", None, 0,
     f"total {total} status 81000000\nb001 ebs_IntObj\nb003 eim_ImageInfo\nb009 NULL\n"),
    ("size one short", filled, total - 1, 1,
     f"error ert_Error {SIG}Memory size mismatch (size of data block = {total}) data might be corrupt\n\n"),
    ("wrong identifier", block(carrier(0x01000000, []), ident=0xcdc0cdc2), None, 1,
     f"error ert_Error {SIG}Identifier mismatch. Input data is corrupt.\n\n"),
    ("wrong identifier, too large", block(carrier(0x01000000, []), total=39, ident=0), None, 1,
     f"error ert_Error {SIG}Memory size mismatch (size of data block = 39) data might be corrupt\n\n"),
    ("changed payload byte", bytes(changed), None, 1,
     f"error ert_Error {SIG}Checksum incorrect. Input data is corrupt.\n\n"),
    # A stated total below the header sums no bytes, and the carrier is read
    # within the stated total, not from the bytes that follow: the class tag
    # cannot be read.
    ("total below the header", block(carrier(0x01000000, []), total=11, checksum=0), None, 1,
     "error ert_Error esm_InStream parse error:\nesm_InStream& ebs_Object(epi_CommonDCR)::read( esm_InStream& inA ): "
     "Error reading class id from file. Original error message:\nert_Error esm_InStream parse error:\n"
     "void esm_InStream::read( uint32& uint32A ): could not read binary value\n\n\n"),
    ("old layout", block(carrier(0x80000000, [(0x101, byte_image), (0x400, graph), (0xb00, image_info)])), None, 0,
     None),
    ("old layout, two main images", block(carrier(0x0, [(0x100, byte_image), (0x101, byte_image)])), None, 1,
     "error ert_Error int32 ebs_ObjectSet::addId( int32 idA ): id = 45057 is already in use\n"),
    # With nothing after the header the carrier's own reader fails.
    ("total below the header, no carrier", block(b"", total=11), None, 1, None),
]
for name, data, size, code, expected in CASES:
    args = ["read"] + ([str(size)] if size is not None else [])
    got_code, out = run(args, data)
    check(f"{name} exit", got_code, code)
    if expected is not None:
        check(name, out.decode(errors="replace"), expected)

# Old ids convert; the image description and the toolkit graph and box are
# brought into the current form.
_, out = run(["read"], CASES[7][1])
lines = out.decode().splitlines()
check("old layout status", lines[0].split()[-1], "81000000")
check("old layout ids", [l.split()[0] for l in lines[1:]],
      ["b001", "b003", "b005", "b00e", "b011", "b21f", "b220"])

# A buffer shorter than the header fails in the stream's reader.
code, out = run(["read"], empty[:8])
check("short buffer exit", code, 1)
check("short buffer is refused", out.startswith(b"error "), True)

if failures:
    print("\n".join(failures))
    sys.exit(1)
print(f"{len(CASES) + 6} checks passed")
