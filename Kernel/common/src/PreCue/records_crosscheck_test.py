"""The stored face-crop records against their binary layout, read with struct.

A record is the class tag (00, io type, uint32 class id), the int32 version,
then int32 N, N payload bytes and the uint32 byte sum of the payload. The
scaled pre-cue's payload begins with its int32 id and ends with its int32
binary size (the length of the whole form) and its uint32 hash: the sum of
the form's bytes, each shifted left by its index modulo 4, taken as written
to a stream of io type 3 with both values (and so the frame's sum) as they
were before they were set. The
library must also read the version 1.00 form (the payload's fields straight
after the version) and refuse any changed payload byte. The empty coded
pre-cue and pre-image are built field by field (payloads of 110 and 96
bytes, 128 and 114 in all). All cases
in one batch through fa_pt_tool.
"""
import random
import struct
import subprocess
import sys

TOOL = sys.argv[1]
SCL_ID = 0x42B001
CHECKSUM = "error ert_Error esm_InStream& vpt_SclPreCue::read( esm_InStream& inA ):\\nchecksum test failed"


def frame(form):
    tag, io_type, class_id, version, n = struct.unpack_from("<BBIii", form, 0)
    payload = form[14:14 + n]
    (stored,) = struct.unpack_from("<I", form, 14 + n)
    assert (tag, len(form)) == (0, n + 18), (tag, len(form), n)
    return class_id, version, payload, stored


def shifted_hash(form):
    return sum(b << (i % 4) for i, b in enumerate(form)) & 0xFFFFFFFF


def check_scl(ident, form, failures):
    class_id, version, payload, stored = frame(form)
    assert (class_id, version) == (SCL_ID, 101), (hex(class_id), version)
    assert stored == sum(payload) & 0xFFFFFFFF
    got_id, = struct.unpack_from("<i", payload, 0)
    size, hashed = struct.unpack_from("<iI", payload, len(payload) - 8)
    assert got_id == ident and size == len(form), (got_id, ident, size, len(form))
    # The form as it was measured: written to a stream of io type 3, both
    # values 0, the sum over that payload.
    zeroed = payload[:-8] + bytes(8)
    measured = form[:1] + b"\x03" + form[2:14] + zeroed + struct.pack("<I", sum(zeroed) & 0xFFFFFFFF)
    if shifted_hash(measured) != hashed:
        failures.append("hash %08x, want %08x" % (hashed, shifted_hash(measured)))
    return payload


def tag(class_id):
    return struct.pack("<BBI", 0, 3, class_id)


def record(class_id, version, payload, io_type=0):
    return (struct.pack("<BBIii", 0, io_type, class_id, version, len(payload)) + payload +
            struct.pack("<I", sum(payload) & 0xFFFFFFFF))


def empty_coded(lib, with_id, binary_size):
    """The payload of an empty coded record of library lib (0x42b, 0x42d)."""
    byte_arr = tag(3) + struct.pack("<i", 0)
    param = tag(lib << 12 | 3) + struct.pack("<ifffii", 100, 10.0, 7.0, 40.0, 100, 0)
    head = struct.pack("<i", 0) if with_id else b""
    arrays = byte_arr * (3 if with_id else 2)
    return head + struct.pack("<iii", 0, 0, binary_size) + arrays + struct.pack("<f", 1.0) + param * 2


def check_empty(failures):
    payload = empty_coded(0x42B, True, 0)
    form = record(0x42B005, 100, payload)
    assert (len(payload), len(form)) == (110, 128)
    image_payload = empty_coded(0x42D, False, 0)
    image_form = record(0x42D005, 100, image_payload)
    assert (len(image_payload), len(image_form)) == (96, 114)
    requests = ["empty %d" % 0x42B005, "read " + record(0x42B005, 100, empty_coded(0x42B, True, 128)).hex(),
                "empty %d" % 0x42D005, "read " + record(0x42D005, 100, empty_coded(0x42D, False, 114)).hex()]
    wants = ["ok " + form.hex(), "ok vpt_JpvPreCue 0 128", "ok " + image_form.hex(), "ok vpi_JpvPreImage 0 114"]
    done = subprocess.run([TOOL], input="\n".join(requests) + "\n", capture_output=True, text=True, check=True)
    for reply, want in zip(done.stdout.splitlines(), wants):
        if reply != want:
            failures.append("got %s\n  want %s" % (reply[:300], want[:300]))


def main():
    rng = random.Random(49107)
    crops = [(0, 0, 0, b""), (-3, 1, 1, b"\xff")]
    for _ in range(12):
        w, h = rng.randrange(0, 40), rng.randrange(0, 30)
        crops.append((rng.randrange(-2 ** 31, 2 ** 31), w, h, bytes(rng.randrange(256) for _ in range(w * h))))
    requests = ["sclrecord %d %d %d %s" % (i, w, h, p.hex() or "-") for i, w, h, p in crops]
    done = subprocess.run([TOOL], input="\n".join(requests) + "\n", capture_output=True, text=True, check=True)
    forms = [bytes.fromhex(line.split()[1]) for line in done.stdout.splitlines()]
    assert len(forms) == len(crops)

    failures, reads, wants = [], [], []
    check_empty(failures)
    for (ident, _, _, _), form in zip(crops, forms):
        payload = check_scl(ident, form, failures)
        want = "ok vpt_SclPreCue %d %d" % (ident, len(form))
        reads.append(form)
        wants.append(want)
        # Version 1.00: no length, no sum; the same fields.
        reads.append(form[:6] + struct.pack("<i", 100) + payload)
        wants.append(want)
        # One changed payload byte, or a changed sum.
        at = 14 + rng.randrange(len(payload) + 4)
        changed = bytearray(form)
        changed[at] ^= 1 << rng.randrange(8)
        reads.append(bytes(changed))
        wants.append(CHECKSUM)
    done = subprocess.run([TOOL], input="".join("read %s\n" % r.hex() for r in reads), capture_output=True,
                          text=True, check=True)
    replies = done.stdout.splitlines()
    assert len(replies) == len(reads)
    for reply, want in zip(replies, wants):
        if reply != want:
            failures.append("got %s\n  want %s" % (reply[:160], want))
    for failure in failures:
        print(failure)
    print("%d records, %d failures" % (len(crops), len(failures)))
    sys.exit(1 if failures else 0)


main()
