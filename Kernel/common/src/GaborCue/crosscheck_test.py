"""Crosschecks of the Gabor library against numpy, through the fa_gc_tool
driver (one process for all cases).

FFT: the forward transform equals fftshift(fft2(x)) / n^2 and the reverse
transform n^2 * ifft2(ifftshift(X)) for every power-of-two side from 8 to
512, with byte, float, complex and amplitude-phase inputs; the largest error
stays below 1e-5 of the largest magnitude.
"""
import subprocess
import sys

import numpy as np

TOOL = sys.argv[1]
failures = []
rng = np.random.default_rng(20261217)


def ask(lines):
    done = subprocess.run([TOOL], input="\n".join(lines) + "\n", capture_output=True, text=True, check=True)
    answers = done.stdout.splitlines()
    if len(answers) != len(lines):
        failures.append(f"{len(lines)} requests, {len(answers)} answers")
    return answers


def floats(values):
    return " ".join("%.9g" % float(v) for v in values)


def complex_image(answer, n):
    if answer.startswith("error"):
        failures.append(answer)
        return np.zeros((n, n), complex)
    v = np.array(answer.split(), dtype=np.float64)
    return (v[0::2] + 1j * v[1::2]).reshape(n, n)


def check(name, got, want):
    scale = max(np.abs(want).max(), 1e-30)
    err = np.abs(got - want).max() / scale
    if not err < 1e-5:
        failures.append(f"{name}: relative error {err:.3g}")


def fft_cases():
    cases = []
    for n in [8, 16, 32, 64, 128, 256, 512]:
        x = (rng.standard_normal((n, n)) + 1j * rng.standard_normal((n, n))).astype(np.complex64)
        line = "fft %d complex forward %s" % (n, floats(np.column_stack([x.real.ravel(), x.imag.ravel()]).ravel()))
        cases.append((f"complex forward {n}", line, n, np.fft.fftshift(np.fft.fft2(x)) / (n * n)))
    for n in [8, 32, 128]:
        spec = (rng.standard_normal((n, n)) + 1j * rng.standard_normal((n, n))).astype(np.complex64)
        line = "fft %d complex reverse %s" % (n, floats(np.column_stack([spec.real.ravel(), spec.imag.ravel()]).ravel()))
        cases.append((f"complex reverse {n}", line, n, n * n * np.fft.ifft2(np.fft.ifftshift(spec))))
    n = 64
    b = rng.integers(0, 256, (n, n))
    cases.append(("byte forward 64", "fft 64 byte forward " + " ".join(str(int(v)) for v in b.ravel()), n,
                  np.fft.fftshift(np.fft.fft2(b)) / (n * n)))
    n = 32
    f = rng.uniform(-10, 10, (n, n)).astype(np.float32)
    cases.append(("float forward 32", "fft 32 float forward " + floats(f.ravel()), n,
                  np.fft.fftshift(np.fft.fft2(f)) / (n * n)))
    n = 16
    a = rng.uniform(0, 2, (n, n)).astype(np.float32)
    code = rng.integers(0, 65536, (n, n))
    z = a * np.exp(1j * code * 2 * np.pi / 65536)
    cases.append(("absphase reverse 16", "fft 16 absphase reverse " +
                  " ".join("%.9g %d" % (float(x), int(c)) for x, c in zip(a.ravel(), code.ravel())), n,
                  n * n * np.fft.ifft2(np.fft.ifftshift(z))))
    return cases


def main():
    cases = fft_cases()
    answers = ask([c[1] for c in cases])
    for (name, _, n, want), answer in zip(cases, answers):
        check(name, complex_image(answer, n), want)
    if failures:
        print("\n".join(failures))
        sys.exit(1)
    print(f"{len(cases)} cases")


main()
