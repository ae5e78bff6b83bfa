"""The Fourier band maps against numpy.fft.fft2.

The float map (vop_Fd2AbsVecMap) on random square images of sides 8, 16 and
32 with random band limits: the windowed image is built in numpy from the
window's rule (mean in float32, the logistic weight in double, the blend
with the float32 product), transformed by numpy.fft.fft2 in double, scaled
by 1/(w*w) and centred; the frequencies of the upper half plane with radius
in [r min, r max) are taken as radius times magnitude in the library's
order and scaled to unit length. Agreement within 1e-4 per element (the
library transforms in float32).

The fixed-point 32x32 map (vop_Fourier32ImgVecMap) on random byte images
against the same numpy model: within one per cent of the unit-length
vector per element, its band chosen by its own rule (the rounded squares of
the limits in quarter pixels), which may differ from the float map's at the
band's edges.
"""
import os
import subprocess
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "testing"))
from fourier_band_model import band_model  # noqa: E402

TOOL = sys.argv[1]
rng = np.random.default_rng(20261217)
f32 = np.float32
failures = []


def text(values):
    return " ".join("%.9g" % v for v in np.asarray(values, np.float32).ravel())


requests, cases = [], []
for _ in range(30):
    w = int(rng.choice([8, 16, 32]))
    img = rng.uniform(0, 255, (w, w)).astype(np.float32)
    f_min, f_max = sorted(rng.uniform(0, 3.3, 2))
    if rng.random() < 0.3:
        f_min, f_max = 0.0, float(f32(np.pi))
    form = "vop_Fd2AbsVecMap 1.00\nf min = %.9g\nf max = %.9g\n" % (f_min, f_max)
    requests.append("vmap %s %d %s" % (form.encode().hex(), w * w, text(img)))
    cases.append(("float", band_model(img, f_min, f_max), 1e-4))
for _ in range(20):
    img = rng.integers(0, 256, (32, 32)).astype(np.uint8)
    f_min, f_max = sorted(rng.uniform(0, 3.1, 2))
    if rng.random() < 0.3:
        f_min, f_max = 0.0, float(f32(np.pi))
    form = "vop_Fourier32ImgVecMap 1.00\nf min = %.9g\nf max = %.9g\n" % (f_min, f_max)
    requests.append("imap %s 32 32 %s" % (form.encode().hex(), " ".join(str(int(b)) for b in img.ravel())))
    cases.append(("fixed", band_model(img.astype(np.float32), f_min, f_max, fixed=True), 0.01))

done = subprocess.run([TOOL], input="\n".join(requests) + "\n", capture_output=True, text=True, check=True)
answers = done.stdout.splitlines()
if len(answers) != len(requests):
    failures.append("%d requests, %d answers" % (len(requests), len(answers)))
for (kind, want, tol), reply in zip(cases, answers):
    if reply.startswith("error"):
        failures.append("%s: %s" % (kind, reply))
        continue
    got = np.array([float(t) for t in reply.split()])
    if got.shape != want.shape:
        failures.append("%s: %d values, expected %d" % (kind, got.size, want.size))
    elif got.size and np.max(np.abs(got - want)) > tol:
        failures.append("%s: largest difference %g" % (kind, np.max(np.abs(got - want))))

for f in failures[:20]:
    print(f)
print("%d requests, %d failures" % (len(requests), len(failures)))
sys.exit(1 if failures else 0)
