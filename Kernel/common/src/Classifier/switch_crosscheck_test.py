"""The binary switch's binary form built with struct: nested switches (the
innermost without a processor), read by the served tool, which must write
the same bytes back, print every decision in "%g" and, asked for a case,
pass the innermost switch's "processor is missing" out. A newer version is
refused. One served tool process for all cases.
"""
import struct
import sys

import numpy as np

import toolproc

TOOL = sys.argv[1]
failures = []


def tag(cid):
    return b"\x00\x00" + struct.pack("<I", cid)


def ref(obj):
    # Basic class 23 (the object reference), a presence byte, the object.
    return tag(23) + (b"\x01" + obj if obj is not None else b"\x00")


def switch(decision, inner):
    return tag(0x42A006) + struct.pack("<i", 100) + ref(inner) + struct.pack("<f", decision)


cases = [[0.5], [1.5, 2.5], [0.1234567, -0.5, 3e9], [float("nan"), 1.0]]
for decisions in cases:
    blob = None
    for d in reversed(decisions):
        blob = switch(d, blob)
    done = toolproc.run([TOOL, "read"], input=blob)
    if done.returncode != 0:
        failures.append((decisions, done.stderr))
        continue
    out = done.stdout.decode()
    text, rest = out.split("BIN ", 1)
    hexline, case_line = rest.split("\n", 1)
    if bytes.fromhex(hexline) != blob:
        failures.append(("bytes", decisions))
    for d in decisions:
        want = "decision =  %g" % float(np.float32(d))
        if want not in text:
            failures.append(("text", d, text))
    if case_line.strip() != "CASE processor is missing":
        failures.append(("case", decisions, case_line))

done = toolproc.run([TOOL, "read"], input=tag(0x42A006) + struct.pack("<i", 101) + ref(None) + struct.pack("<f", 0))
if done.returncode != 3:
    failures.append(("version 101 accepted", done.stdout))

if failures:
    for f in failures[:10]:
        print("FAIL", f)
    sys.exit(1)
print("ok")
