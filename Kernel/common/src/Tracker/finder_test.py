"""The finder-shaped stream (testing/finder_stream.py builds it from its
1.00 forms) against the committed fixture, read by the library: the
tracking parts' values, "set range" routed to the tracker's scale range, a
frame through the tracker, and the module written again in the current
forms, which reads back to the same bytes. Both streams are kept beside
this file as fixtures of the face finder.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "testing"))
import finder_stream  # noqa: E402

TOOL = sys.argv[1]
HERE = os.path.join(os.path.dirname(__file__), "testing")
failures = []

stream = finder_stream.build(TOOL)
with open(os.path.join(HERE, "finder_tracker_100.bin"), "rb") as f:
    if f.read() != stream:
        failures.append("the built stream differs from finder_tracker_100.bin")


def finder(data):
    done = subprocess.run([TOOL], input=f"finder {data.hex()}\n", capture_output=True, text=True, check=True)
    words = done.stdout.split()
    if not words or words[0] == "error":
        failures.append(f"finder: {done.stdout.strip()}")
        return {}, b""
    values = dict(w.split("=", 1) for w in words[:-1])
    return values, bytes.fromhex(words[-1])


values, current = finder(stream)
want = {
    "flow.refid": "0,1", "flow.ref": "20", "flow.width": "64", "flow.yoffs": "4", "flow.points": "7",
    "flow.iter": "3", "flow.thr": "0.6", "flow.offset": "-0.5", "flow.type": "4", "flow.levels": "3",
    "filter.smooth": "0.1", "filter.nodes": "6", "filter.kx": "1,0,1,2", "filter.ks.r": "20", "filter.roll": "0",
    "revisor.ratio": "1.2", "revisor.roll": "30", "revisor.pan": "180", "revisor.sens": "-2", "revisor.refid": "0,1",
    "revisor.scale": "4", "revisor.detector": "1",
    "tracker.simthr": "0.5,0.8", "tracker.quality": "1", "tracker.smooth": "0.1", "tracker.rate": "30",
    "routed": "30,60", "tracks": "1", "conf": "0.9",
}
for key, value in want.items():
    if values.get(key) != value:
        failures.append(f"{key}: {values.get(key)} != {value}")
with open(os.path.join(HERE, "finder_tracker_101.bin"), "rb") as f:
    kept = f.read()
# Written again: the current forms (one version word each), stable when
# read and written once more; "set range" is part of what was written.
again_values, again = finder(current)
if again != current:
    failures.append("the rewritten module does not write itself again byte for byte")
if kept != current:
    failures.append("the rewritten module differs from finder_tracker_101.bin")
T = finder_stream
for cid, version in ((0x429007, 101), (0x429006, 101), (0x42900A, 101)):
    head = T.tag(cid) + T.ints(version)
    if head not in current or head + T.ints(version) in current:
        failures.append(f"class {cid:#x} not written as {version} with one version word")

if failures:
    for f in failures:
        print(f)
    print(f"0 passed, {len(failures)} failed")
    sys.exit(1)
print("3 passed, 0 failed")
