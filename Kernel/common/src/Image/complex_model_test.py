"""numpy model of the complex image's arithmetic, checked bit for bit against
fa_complex_tool on seeded random images: complex products as two float32
products and one float32 difference or sum per part, sums and differences per
part, real factors scaling both parts, the conjugate, and the range of the
real parts, imaginary parts and magnitudes (squares, sum and root in double,
rounded to float32)."""
import sys

import numpy as np
import toolproc

TOOL = sys.argv[1]
F32 = np.float32


def product(ar, ai, br, bi):
    return ar * br - ai * bi, ai * br + ar * bi


def model(a, b, c):
    ar, ai, br, bi = a.real, a.imag, b.real, b.imag
    cr, ci = F32(c[0]), F32(c[1])
    images = [product(ar, ai, br, bi), (ar + br, ai + bi), (ar - br, ai - bi), product(ar, ai, cr, ci),
              (ar + cr, ai + ci), (ar, -ai), (ar * br, ai * br)]
    out = b"".join(np.stack([re.astype(F32), im.astype(F32)], axis=-1).tobytes() for re, im in images)
    mag = np.sqrt(ar.astype(np.float64) ** 2 + ai.astype(np.float64) ** 2).astype(F32)
    stats = np.array([v for x in (ar, ai, mag) for v in (x.min(), x.max())], dtype=F32)
    return out + stats.tobytes()


class Parts:
    def __init__(self, re, im):
        self.real, self.imag = re.astype(F32), im.astype(F32)


def random_parts(rng, w, h):
    scale = F32(10.0) ** rng.integers(-6, 7, size=(h, w)).astype(F32)
    re = (rng.standard_normal((h, w)).astype(F32) * scale).astype(F32)
    im = (rng.standard_normal((h, w)).astype(F32) * scale).astype(F32)
    for part in (re, im):  # zeros of both signs
        part[rng.random((h, w)) < 0.05] = F32(0)
        part[rng.random((h, w)) < 0.05] = F32(-0.0)
    return Parts(re, im)


def raw(p):
    return np.stack([p.real, p.imag], axis=-1).tobytes()


def main():
    rng = np.random.default_rng(20261217)
    failures = 0
    cases = [(1, 1, (0.0, 1.0)), (7, 5, (1.5, -2.25)), (64, 48, (-0.3, 0.7)), (640, 480, (3e-4, -7e5))]
    for w, h, c in cases:
        a, b = random_parts(rng, w, h), random_parts(rng, w, h)
        got = toolproc.run([TOOL, str(w), str(h), repr(c[0]), repr(c[1])], input=raw(a) + raw(b),
                           capture_output=True, check=True).stdout
        want = model(a, b, c)
        if got != want:
            failures += 1
            print(f"{w}x{h} constant {c}: differs")
    print(f"{len(cases)} cases, {failures} differ")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
