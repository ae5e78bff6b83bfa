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
import subprocess
import sys

import numpy as np

TOOL = sys.argv[1]
rng = np.random.default_rng(20261217)
f32 = np.float32
failures = []


def text(values):
    return " ".join("%.9g" % v for v in np.asarray(values, np.float32).ravel())


def model(img, f_min, f_max, fixed=False):
    h, w = img.shape
    mean = f32(np.sum(img.astype(np.float32), dtype=np.float32) / f32(w * h))
    # float32 sum in the library is sequential; numpy's pairwise sum differs
    # in the last bits, which only moves the constant part (never selected).
    cx, cy = w // 2, h // 2
    r0 = cx - w // 8
    s = f32(8.0) / f32(cx)
    ys, xs = np.mgrid[0:h, 0:w]
    r = np.sqrt(((cx - xs) ** 2 + (cy - ys) ** 2).astype(np.float32))
    t = ((r - f32(r0)) * s).astype(np.float32)
    g = (1.0 / (1.0 + np.exp(t.astype(np.float64)))).astype(np.float32)
    windowed = (float(mean) * (1.0 - g.astype(np.float64)) + (img * g).astype(np.float64)).astype(np.float32)
    spectrum = np.abs(np.fft.fftshift(np.fft.fft2(windowed.astype(np.float64)))) / (w * w)
    r_min = f32(float(f32(f_min)) * 0.3183098861837907 * cx)
    r_max = f32(float(f32(f_max)) * 0.3183098861837907 * cx)
    # The fixed-point map compares 16 (dx^2 + dy^2) with the rounded squares
    # of 64 f / pi: the same band up to the rounding at its edges.
    d_min = round((float(f32(f_min)) * 20.371832715762604) ** 2)
    d_max = round((float(f32(f_max)) * 20.371832715762604) ** 2)
    out = []
    for y in range(cy):
        for x in range(w):
            d2 = (cx - x) ** 2 + (cy - y) ** 2
            rr = f32(np.sqrt(f32(d2)))
            if (d_min <= 16 * d2 < d_max) if fixed else (r_min <= rr < r_max):
                out.append(float(rr) * spectrum[y, x])
    out = np.array(out)
    norm = np.sqrt(np.sum(out * out))
    return out / norm if norm > 0 else out


requests, cases = [], []
for _ in range(30):
    w = int(rng.choice([8, 16, 32]))
    img = rng.uniform(0, 255, (w, w)).astype(np.float32)
    f_min, f_max = sorted(rng.uniform(0, 3.3, 2))
    if rng.random() < 0.3:
        f_min, f_max = 0.0, float(f32(np.pi))
    form = "vop_Fd2AbsVecMap 1.00\nf min = %.9g\nf max = %.9g\n" % (f_min, f_max)
    requests.append("vmap %s %d %s" % (form.encode().hex(), w * w, text(img)))
    cases.append(("float", model(img, f_min, f_max), 1e-4))
for _ in range(20):
    img = rng.integers(0, 256, (32, 32)).astype(np.uint8)
    f_min, f_max = sorted(rng.uniform(0, 3.1, 2))
    if rng.random() < 0.3:
        f_min, f_max = 0.0, float(f32(np.pi))
    form = "vop_Fourier32ImgVecMap 1.00\nf min = %.9g\nf max = %.9g\n" % (f_min, f_max)
    requests.append("imap %s 32 32 %s" % (form.encode().hex(), " ".join(str(int(b)) for b in img.ravel())))
    cases.append(("fixed", model(img.astype(np.float32), f_min, f_max, fixed=True), 0.01))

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
