"""Crosschecks of the pose conventions through the fa_det_tool driver.

vde_poseMat against scipy: convention 0 is Rotation.from_euler('ZYX',
[roll, -pan, -tilt]) and convention 1 from_euler('ZXY', [roll, -tilt, -pan])
(degrees), with the tilt and pan nudges applied to the angles first (a tilt
whose cosine is below 1e-4 times 0.9999, a pan within 1e-4 of a right angle
times 0.9999 or 1.0001). vde_poseVec of scipy's matrix (rounded to float32)
gives the angles back away from the singular band: tilt in (-90, 90), pan and
roll in (-180, 180) for convention 1, pan in (-90, 90) for convention 0.
The downscale against a numpy block mean of random grey images: factor 2
rounds halves up, larger factors to even (numpy's round), the last columns
and rows that do not fill a block left out. One driver process answers every
case.
"""
import subprocess
import sys

import numpy as np
from scipy.spatial.transform import Rotation

TOOL = sys.argv[1]
failures = []
rng = np.random.default_rng(20261217)


def ask(lines):
    done = subprocess.run([TOOL], input="\n".join(lines) + "\n", capture_output=True, text=True, check=True)
    answers = done.stdout.splitlines()
    if len(answers) != len(lines):
        failures.append(f"{len(lines)} requests, {len(answers)} answers")
    return answers


def nudged(tilt, pan):
    a, b = np.float32(tilt) * (np.pi / 180), np.float32(pan) * (np.pi / 180)
    if np.cos(a) < 0.0001:
        a *= 0.9999
    if abs(np.cos(b)) < 0.0001:
        b *= 1.0001 if np.cos(b) < 0 else 0.9999
    return np.degrees(a), np.degrees(b)


def matrix(c, tilt, pan, roll):
    t, p = nudged(tilt, pan)
    r = float(np.float32(roll))
    if c == 0:
        return Rotation.from_euler("ZYX", [r, -p, -t], degrees=True).as_matrix()
    return Rotation.from_euler("ZXY", [r, -t, -p], degrees=True).as_matrix()


angles = [(c, float(np.float32(t)), float(np.float32(p)), float(np.float32(r)))
          for c in (0, 1)
          for t, p, r in rng.uniform([-180, -180, -180], [180, 180, 180], size=(60, 3))]
# The nudged and limiting angles.
angles += [(c, t, p, r) for c in (0, 1) for t, p, r in
           [(0, 90, 0), (0, -90, 30), (90, 0, 0), (150, 20, -40), (-120, 270, 10), (180, 180, 180), (0, 0, 0)]]
answers = ask([f"mat {c} {t!r} {p!r} {r!r}" for c, t, p, r in angles])
for (c, t, p, r), reply in zip(angles, answers):
    got = np.array([float(v) for v in reply.split()]).reshape(3, 3)
    want = matrix(c, t, p, r)
    if not np.allclose(got, want, atol=1e-6, rtol=0):
        failures.append(f"mat {c} {t} {p} {r}: {got.tolist()} != {want.tolist()}")

back = []
for c in (0, 1):
    for _ in range(60):
        t = rng.uniform(-85, 85)
        p = rng.uniform(-85, 85) if c == 0 else rng.uniform(-175, 175)
        back.append((c, float(np.float32(t)), float(np.float32(p)), float(np.float32(rng.uniform(-175, 175)))))
answers = ask([f"vec {c} " + " ".join(repr(float(np.float32(v))) for v in matrix(c, t, p, r).ravel())
               for c, t, p, r in back])
for (c, t, p, r), reply in zip(back, answers):
    got = np.array([float(v) for v in reply.split()])
    if not np.allclose(got, [t, p, r], atol=2e-3, rtol=0):
        failures.append(f"vec {c} {t} {p} {r}: {got.tolist()}")

shapes = [(f, int(rng.integers(0, 3 * f + 4)), int(rng.integers(0, 3 * f + 4))) for f in (1, 2, 3, 4, 5, 7)
          for _ in range(6)]
images = [rng.integers(0, 256, size=(h, w)) for f, w, h in shapes]
# Blocks of all-equal extremes and exact halves.
shapes += [(2, 2, 2), (4, 4, 4), (4, 4, 4)]
images += [np.array([[1, 2], [2, 2]]), np.full((4, 4), 255), np.array([[3] * 4, [3] * 4, [2] * 4, [0] * 4])]
answers = ask([f"down {f} {w} {h} " + " ".join(str(v) for v in img.ravel()) for (f, w, h), img in zip(shapes, images)])
for (f, w, h), img, reply in zip(shapes, images, answers):
    ow, oh = w // f, h // f
    sums = img[:oh * f, :ow * f].reshape(oh, f, ow, f).sum(axis=(1, 3))
    want = (sums + 2) >> 2 if f == 2 else np.round(sums / (f * f)).astype(np.int64)
    got = [int(v) for v in reply.split()]
    if got[:2] != [ow, oh] or got[2:] != want.ravel().tolist():
        failures.append(f"down {f} {w}x{h}: {got[:8]} != {[ow, oh] + want.ravel().tolist()[:6]}")

for line in failures[:20]:
    print(line)
sys.exit(1 if failures else 0)
