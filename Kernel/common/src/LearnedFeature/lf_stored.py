"""What the learned-feature cross-checks share: the list of failures with
its check and the closing verdict, and the pieces of stored forms built with
struct (class tags, arrays, references)."""
import struct
import sys

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL", what)


def finish():
    """Exit 1 after any failure, else say ok."""
    if failures:
        print("%d failures" % len(failures))
        sys.exit(1)
    print("ok")


def tag(class_id):
    return struct.pack("<BBI", 0, 0, class_id)


def ref(obj):
    return tag(0x17) + (struct.pack("<B", 1) + obj if obj is not None else struct.pack("<B", 0))


def int_arr(values):
    return tag(0x0A) + struct.pack("<i%di" % len(values), len(values), *values)


def short_arr(values):
    return tag(0x0D) + struct.pack("<i%dh" % len(values), len(values), *values)


def float_arr(values):
    return tag(0x07) + struct.pack("<i%df" % len(values), len(values), *values)
