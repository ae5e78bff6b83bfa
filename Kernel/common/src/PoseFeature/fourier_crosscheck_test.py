"""The Fourier feature's mask, normalisation and spectrum against numpy.

A float32 numpy version of the background mask (the mean by a sequential
float32 sum, the logistic ramp with its argument in float32 and the rest in
double, columns outer and rows inner) and of the normalisation (sequential
float32 sums) must give the feature's working patch within a few float32
steps; the upper half of the centred numpy.fft.fft2 amplitudes divided by
N^2 must give its spectrum within a small tolerance. Random, smooth and
flat patches of 8, 16 and 32 pixels. One served tool process for all.
"""
import sys

import numpy as np

import toolproc

TOOL = sys.argv[1]
f32 = np.float32
rng = np.random.default_rng(32107)
failures = []


def seq_sum(values):
    return np.cumsum(values.astype(np.float32), dtype=np.float32)[-1] if values.size else f32(0)


def suppress(img):
    h, w = img.shape
    flat = img.reshape(-1)
    mean = f32(seq_sum(flat) / f32(flat.size))
    cx, cy = w // 2, h // 2
    r0 = f32(cx - w // 8)
    k = f32(f32(8.0) / f32(cx))
    out = img.copy()
    for x in range(w):
        for y in range(h):
            dx, dy = f32(cx - x), f32(cy - y)
            r = np.sqrt(f32(dx * dx + dy * dy), dtype=np.float32)
            s = f32(1.0 / (1.0 + np.exp(float(f32(k * f32(r - r0))))))
            out[y, x] = f32(float(mean) * (1.0 - float(s)) + float(f32(s * img[y, x])))
    return out


def normalize(img):
    flat = img.reshape(-1)
    n = f32(flat.size)
    mean = f32(seq_sum(flat) / n)
    e2 = f32(seq_sum(flat * flat) / n)
    sigma = np.sqrt(f32(e2 - f32(mean * mean)), dtype=np.float32)
    scale = f32(1.0 / float(sigma)) if sigma > 0 else f32(0)
    return ((img - mean) * scale).astype(np.float32)


def check(name, patch):
    h, w = patch.shape
    done = toolproc.run([TOOL, "fourier", w, h], input=patch.astype(np.uint8).tobytes())
    if done.returncode != 0:
        failures.append(f"{name}: tool failed {done.returncode} {done.stdout[:100]!r} {done.stderr[:200]!r}")
        return
    got = np.frombuffer(done.stdout, "<f4")
    work, spectrum = got[: w * h].reshape(h, w), got[w * h :].reshape(h // 2, w)
    want = normalize(suppress(patch.astype(np.float32)))
    if not np.allclose(work, want, rtol=0, atol=4e-6 * max(1.0, float(np.abs(want).max()))):
        failures.append(f"{name}: patch differs by {np.abs(work - want).max()}")
    amp = np.abs(np.fft.fftshift(np.fft.fft2(want.astype(np.float64)))) / (w * w)
    if not np.allclose(spectrum, amp[: h // 2], rtol=1e-4, atol=1e-6):
        failures.append(f"{name}: spectrum differs by {np.abs(spectrum - amp[: h // 2]).max()}")


for n in (8, 16, 32):
    check(f"random {n}", rng.integers(0, 256, size=(n, n)))
    yy, xx = np.mgrid[0:n, 0:n]
    check(f"smooth {n}", (128 + 100 * np.sin(xx * 0.7) * np.cos(yy * 0.4)).astype(np.uint8))
check("flat", np.full((16, 16), 77))
check("one bright pixel", np.pad(np.full((1, 1), 255), ((7, 8), (5, 10))))

if failures:
    print("\n".join(failures[:20]))
    sys.exit(1)
print("fourier feature agrees")
