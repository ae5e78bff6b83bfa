"""The carrier attributes against independent python computations.

Eye distance: the norm of the difference of the float32 positions of nodes 0
and 1, taken in double and rounded to float once (numpy), on random
positions from tiny to huge, equal points included. Script maps: the
selected attribute passed through scripts that python evaluates with its
own math module in double, rounded to float (scripts without "*" chains,
whose grouping python's evaluator would not share). One served tool process.
"""
import math
import struct
import sys

import numpy as np

import toolproc

TOOL = sys.argv[1]
rng = np.random.default_rng(35102)
failures = []


def f32bits(v):
    return struct.unpack("<I", struct.pack("<f", v))[0]


def run(args):
    done = toolproc.run([TOOL] + [str(a) for a in args])
    if done.returncode != 0:
        failures.append((args, done.stderr))
        return None
    return [int(w, 16) for w in done.stdout.decode().split()]


for case in range(120):
    magnitude = 10.0 ** rng.integers(-3, 6)
    a = rng.normal(0, magnitude, 3).astype(np.float32)
    b = a.copy() if case % 17 == 0 else rng.normal(0, magnitude, 3).astype(np.float32)
    want = np.float32(np.linalg.norm(a.astype(np.float64) - b.astype(np.float64)))
    got = run(["eyedist"] + ["%.9g" % v for v in np.concatenate([a, b])])
    if got is not None and got != [f32bits(want)]:
        failures.append(("eye-dist", a, b, hex(got[0]), want))

SCRIPTS = {
    "x*2+1": lambda x: x * 2 + 1,
    "sqrt(abs(x))+x": lambda x: math.sqrt(abs(x)) + x,
    "pow(x,2)-3": lambda x: math.pow(x, 2) - 3,
    "max(x,1.5)/4": lambda x: max(x, 1.5) / 4,
    "min(x,0)-x/3": lambda x: min(x, 0) - x / 3,
    "exp(-abs(x))": lambda x: math.exp(-abs(x)),
    "sin(x)+cos(x)": lambda x: math.sin(x) + math.cos(x),
    "atan(x)*PI": lambda x: math.atan(x) * math.pi,
    "log(abs(x)+1)": lambda x: math.log(abs(x) + 1),
    "(x-1)*(x+1)": lambda x: (x - 1) * (x + 1),
    "-x*0.1": lambda x: -(x * 0.1),
    "x": lambda x: x,
}
for value in [0.0, -0.0, 1.0, -2.5, 0.1, 37.25, -1234.5678, 1e-7, 3.0e4]:
    v32 = float(np.float32(value))
    got = run(["attrvec", "%.9g" % v32] + list(SCRIPTS))
    if got is None:
        continue
    want = [f32bits(float(np.float32(f(v32)))) for f in SCRIPTS.values()]
    for script, g, w in zip(SCRIPTS, got, want):
        if g != w:
            failures.append(("map", script, v32, hex(g), hex(w)))

if failures:
    for f in failures[:10]:
        print("FAIL", f)
    sys.exit(1)
print("ok")
