#!/usr/bin/python3
"""The pitch shifter's transform against numpy's FFT: forward is fft, the
inverse n * ifft, within 1e-5 of the largest magnitude, for n = 4 ... 1024.
Usage: audio_model_test.py DRIVER"""
import subprocess
import sys

import numpy as np
import toolproc

DRIVER = sys.argv[1]
RNG = np.random.default_rng(20261217)
failures = []

for n in [4, 8, 16, 32, 64, 128, 256, 512, 1024]:
    x = (RNG.standard_normal(n) + 1j * RNG.standard_normal(n)).astype(np.complex64)
    for sign, want in ((-1, np.fft.fft(x.astype(np.complex128))),
                       (1, n * np.fft.ifft(x.astype(np.complex128)))):
        data = np.empty(2 * n, np.float32)
        data[0::2], data[1::2] = x.real, x.imag
        out = toolproc.run([DRIVER, "fft", str(n), str(sign)], input=data.tobytes(),
                           stdout=subprocess.PIPE, check=True).stdout
        y = np.frombuffer(out, np.float32)
        got = y[0::2].astype(np.float64) + 1j * y[1::2]
        error = np.max(np.abs(got - want)) / np.max(np.abs(want))
        if not error < 1e-5:
            failures.append("n=%d sign=%d: relative error %g" % (n, sign, error))

# A real sine lands in its own bin and the mirrored one.
n = 128
t = np.arange(n)
x = np.zeros(2 * n, np.float32)
x[0::2] = np.cos(2 * np.pi * 5 * t / n)
out = toolproc.run([DRIVER, "fft", str(n), "-1"], input=x.tobytes(),
                   stdout=subprocess.PIPE, check=True).stdout
y = np.frombuffer(out, np.float32)
mag = np.hypot(y[0::2], y[1::2])
if sorted(np.argsort(mag)[-2:]) != [5, n - 5]:
    failures.append("cosine at bin 5 peaks at %s" % np.argsort(mag)[-2:])

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("ok")
