"""Binary summed-area-table detectors built with struct, read and run.

Detectors are packed here in the binary object form (class tag 0x41C00D,
version, the eight scan fields, the reference graph and feature as object
references, ids, hit limit, compact flag, contrast limit; older versions
with their pre-filter, pre-scan and "feature r45" fields). The driver reads
each, writes it back (a 1.06 form must come out byte for byte, older forms
as the equal 1.06 form), prints its fields and scans a noise image with a
constant rectangle feature: every window passes, so every detection must
carry tanh(v / 200) as float32, channel 0, hit 1, ascending scales from the
minimum by the step, and corners on the border-shifted grid of its scale.
A hit limit of 3 without suppression leaves the best window at
tanh(-1 / 200); a stored pre filter is refused. One served tool process.
"""
import math
import struct
import sys

import numpy as np

import toolproc

TOOL = sys.argv[1]
failures = []


def tag(cid):
    return b"\x00\x00" + struct.pack("<I", cid)


def ref(obj=None):
    return tag(23) + (b"\x00" if obj is None else b"\x01" + obj)


def constant_rect(w, h, value):
    # vpf_RectFeature 1.01: sizes, idx (none), cnt (one term of no
    # rectangle), wgt, thr, act (the one table entry), rej, four rates.
    out = tag(0x41C009) + struct.pack("<i", 101) + struct.pack("<3i", w, h, 1)
    out += tag(13) + struct.pack("<i", 0) + tag(13) + struct.pack("<ih", 1, 0)
    out += tag(7) + struct.pack("<i", 0) + tag(7) + struct.pack("<if", 1, 0.0)
    out += tag(7) + struct.pack("<if", 1, value) + tag(7) + struct.pack("<i", 0)
    return out + struct.pack("<4f", 1.0, 0.0, 1.0, 0.0)


def detector(version, feature, hit=1, overlap=1.0, max_scale=2.0, step=1.25, borders=(2, 3), pre_filter=False):
    out = tag(0x41C00D) + struct.pack("<i", version)
    out += struct.pack("<2i4f2i", -1, -1, 1.0, max_scale, step, overlap, *borders)
    out += ref() + struct.pack("<2i", 0, 1)
    if version < 106:
        out += struct.pack("<?", pre_filter)
    if version <= 101:
        out += struct.pack("<if", 1, 0.0)
        if version == 101:
            out += struct.pack("<i", hit)
        out += ref() + ref(feature)
        return out
    out += struct.pack("<i", hit) + ref(feature)
    if version == 103:
        out += ref(feature)
    if version >= 105:
        out += struct.pack("<?f", False, 0.0)
    return out


def run(name, data):
    done = toolproc.run([TOOL, "satdet", 7], input=data)
    lines = done.stdout.decode().splitlines()
    if done.returncode != 0:
        return None, lines
    return lines, None


feature = constant_rect(12, 10, 60.0)
want_act = np.float32(math.tanh(60.0 / 200.0))
current = detector(106, feature)
for version in (106, 105, 104, 103, 102):
    lines, err = run(f"v{version}", detector(version, feature))
    if lines is None:
        failures.append(f"v{version}: {err}")
        continue
    if bytes.fromhex(lines[0]) != current:
        failures.append(f"v{version}: written back differs")
    if lines[1].split() != "-1 -1 1 2 1.25 1 2 3 0 1 1 0 0 1".split():
        failures.append(f"v{version}: fields {lines[1]}")
    dets = [list(map(float, l.split())) for l in lines[2:]]
    if len(dets) < 10:
        failures.append(f"v{version}: only {len(dets)} detections")
    scale, seen = 1.0, []
    for x, y, z, act, gdx, hit in dets:
        if np.float32(act) != want_act or gdx != 0 or hit != 1:
            failures.append(f"v{version}: detection {x} {y} {z} {act} {gdx} {hit}")
            break
        if not seen or z != seen[-1]:
            seen.append(z)
        for v, border in ((x, 2), (y, 3)):
            k = v / z + border
            if abs(k - round(k)) > 1e-4 or round(k) < 0:
                failures.append(f"v{version}: corner {x} {y} off the grid of scale {z}")
    want_scales = [1.0]
    while np.float32(want_scales[-1]) * np.float32(1.25) < 2.0:
        want_scales.append(float(np.float32(want_scales[-1]) * np.float32(1.25)))
    if not np.allclose(seen, want_scales[: len(seen)]) or len(seen) < 2:
        failures.append(f"v{version}: scales {seen} against {want_scales}")

# Versions 1.01 and 1.00 (no hit limit in 1.00) read the same detector.
for version in (101, 100):
    lines, err = run(f"v{version}", detector(version, feature))
    if lines is None or bytes.fromhex(lines[0]) != current:
        failures.append(f"v{version}: {err or 'written back differs'}")

# Isolated finds under a hit limit of 3: the best window, forced to -1.
lines, err = run("hit limit", detector(106, feature, hit=3))
if lines is None or len(lines) != 3 or np.float32(float(lines[2].split()[3])) != np.float32(-0.0049999584):
    failures.append(f"hit limit: {err or lines[2:]}")

lines, err = run("pre filter", detector(104, feature, pre_filter=True))
if lines is not None or not any("pre filter: deprecated functionality" in l for l in err):
    failures.append(f"pre filter not refused: {lines or err}")

if failures:
    print("\n".join(failures[:20]))
    sys.exit(1)
print("binary summed-area-table detectors: all cases agree")
