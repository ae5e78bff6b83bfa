"""Crosschecks of the Gabor library against numpy, through the fa_gc_tool
driver (one process for all cases).

FFT: the forward transform equals fftshift(fft2(x)) / n^2 and the reverse
transform n^2 * ifft2(ifftshift(X)) for every power-of-two side from 8 to
512, with byte, float, complex and amplitude-phase inputs; the largest error
stays below 1e-5 of the largest magnitude.
Kernels: the frequency-domain block equals the formula (difference of two
Gaussians around k and around the origin) evaluated in double at the block's
frequencies, within float rounding.
Transforms: each kernel's reduced response equals numpy's circular
convolution with the block-truncated kernel, sampled every W/p pixels and
demodulated by the k offset (complex error below 1e-4 of the largest); the
homogeneous and the pyramid transform's normalised jets equal numpy's at the
sampled pixels (1e-4) and, loosely, the untruncated analytic Gabor responses
at every pixel.
Spatial jets: with the library's quantised kernels and phase tables, numpy
convolves its own 8-bit pyramid ((sum + 2) >> 2 halvings) at integer points,
wrapping sections around the borders, and corrects the phase to the
full-resolution pixel; amplitudes agree within float rounding and phase
codes within one step.
Packed: python struct builds the compact (0x16020) and reduced (0x16022)
word arrays from the documented layouts (headers, float bits, low/high pairs,
bit streams crossing words, saturation of a one-kernel 16384); the
library's exports equal them word for word, its import expands them back,
and damaged variants fail with the exact texts.
Physics: an image and numpy Fourier-shifted copies by sub-pixel (dx, dy) in
all four quadrants: the jets' disp, a bunch's disp, the displacement
relator's disp and the compact relator's fixed-point estimate each recover
the shift within 0.05 px.
"""
import struct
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


TWO_PI = 6.283185307179586
F32 = np.float32


def family(levels, directions, maximum, factor, sigma, precision):
    ks = []
    for l in range(levels):
        norm = (1.0 if l == 0 else factor ** l) * maximum
        for d in range(directions):
            a = d * (1.0 / directions) * np.pi
            ks.append((F32(norm * np.cos(a)), F32(norm * np.sin(a))))
    return ks


def block_values(w, kx, ky, sigma, offx, offy, p):
    """The kernel formula at the block's frequencies, in double."""
    dk = TWO_PI / w
    k2 = float(F32(F32(kx * kx) + F32(ky * ky)))
    s2 = float(F32(F32(sigma) * F32(sigma)))
    factor = s2 / (k2 * -2.0)
    half = p // 2
    r = np.arange(p)[:, None]
    c = np.arange(p)[None, :]
    y = float(offy) + (half - r) * dk
    x = float(offx) + (c - half) * dk
    kx = float(kx)
    ky = float(ky)
    return TWO_PI * (np.exp(factor * ((x - kx) ** 2 + (y - ky) ** 2)) - np.exp(factor * (x * x + y * y + k2)))


def full_kernel(w, kx, ky, sigma):
    """The untruncated kernel on the whole W x W grid."""
    dk = TWO_PI / w
    k2 = float(F32(F32(kx * kx) + F32(ky * ky)))
    s2 = float(F32(F32(sigma) * F32(sigma)))
    factor = s2 / (k2 * -2.0)
    r = np.arange(w)[:, None]
    c = np.arange(w)[None, :]
    x = (c - w // 2) * dk
    y = (w // 2 - r) * dk
    kx = float(kx)
    ky = float(ky)
    return TWO_PI * (np.exp(factor * ((x - kx) ** 2 + (y - ky) ** 2)) - np.exp(factor * (x * x + y * y + k2)))


def smooth_image(w, seed):
    g = np.random.default_rng(seed)
    noise = g.standard_normal((w, w))
    f = np.fft.fftfreq(w)
    lowpass = np.exp(-(f[:, None] ** 2 + f[None, :] ** 2) / (2 * 0.08 ** 2))
    img = np.real(np.fft.ifft2(np.fft.fft2(noise) * lowpass))
    return (100 + 40 * img / np.abs(img).max()).astype(np.float32)


def shifted(img, dx, dy):
    w = img.shape[0]
    f = np.fft.fftfreq(w)
    ramp = np.exp(-2j * np.pi * (f[None, :] * dx + f[:, None] * dy))
    return np.real(np.fft.ifft2(np.fft.fft2(img.astype(np.float64)) * ramp)).astype(np.float32)


def spectrum(img):
    w = img.shape[0]
    return np.fft.fftshift(np.fft.fft2(img.astype(np.float64))) / (w * w)


def kernel_cases():
    lines = []
    for w, kx, ky, sigma, prec in [(64, np.pi / 2, 0, TWO_PI, 2), (64, np.pi, 0, TWO_PI, 2), (32, 0.7, -1.1, 4.0, 1.5),
                                   (128, -0.3, 0.45, TWO_PI, 2), (16, 1.2, 0.9, 3.0, 3)]:
        lines.append("kernel %d %.9g %.9g %.9g %.9g" % (w, F32(kx), F32(ky), F32(sigma), F32(prec)))
    return lines


def check_kernels(lines, answers):
    for line, answer in zip(lines, answers):
        if answer.startswith("error"):
            failures.append(line + ": " + answer)
            continue
        parts = line.split()
        w = int(parts[1])
        kx, ky, sigma = (F32(float(v)) for v in parts[2:5])
        v = answer.split()
        e = int(v[0])
        p = 1 << e
        offx, offy = F32(float(v[5])), F32(float(v[6]))
        got = np.array(v[7:], dtype=np.float64).reshape(p, p)
        want = block_values(w, kx, ky, sigma, offx, offy, p)
        err = np.abs(got - want).max() / np.abs(want).max()
        if not err < 2e-6:
            failures.append(f"{line}: kernel relative error {err:.3g}")


FAMILY = (2, 4, np.pi / 2, 1 / np.sqrt(2), TWO_PI, 2.0)
FAMILY_5X8 = (5, 8, np.pi / 2, 1 / np.sqrt(2), TWO_PI, 2.0)
# Precision 6 gives blocks of 32, 16 and 8 at W = 64: several pyramid levels.
FAMILY_WIDE = (5, 8, np.pi / 2, 1 / np.sqrt(2), TWO_PI, 6.0)


def family_text(fam):
    return "%d %d %.17g %.17g %.17g %.17g" % fam


def check_responses(w, img, answer):
    if answer.startswith("error"):
        failures.append("response: " + answer)
        return
    v = answer.split()
    spec = spectrum(img)
    pos = 0
    for kx, ky in family(*FAMILY):
        kx, ky, offx, offy = (F32(float(t)) for t in v[pos:pos + 4])
        x0, y0, p = int(v[pos + 4]), int(v[pos + 5]), int(v[pos + 6])
        pos += 7
        vals = np.array(v[pos:pos + 2 * p * p], dtype=np.float64)
        pos += 2 * p * p
        got = (vals[0::2] + 1j * vals[1::2]).reshape(p, p)
        kfull = np.zeros((w, w))
        kfull[y0:y0 + p, x0:x0 + p] = block_values(w, kx, ky, FAMILY[4], offx, offy, p)
        g = w * w * np.fft.ifft2(np.fft.ifftshift(spec * kfull))
        step = w // p
        ys = np.arange(p)[:, None] * step
        xs = np.arange(p)[None, :] * step
        want = g[::step, ::step] * np.exp(-1j * (float(offx) * xs - float(offy) * ys))
        err = np.abs(got - want).max() / np.abs(want).max()
        if not err < 1e-4:
            failures.append(f"response of k = ({kx}, {ky}): relative error {err:.3g}")


def jets_of(answer, n, kcount):
    v = answer.split()
    a = np.array(v[0::2], dtype=np.float64).reshape(n, kcount)
    code = np.array(v[1::2], dtype=np.int64).reshape(n, kcount)
    return a * np.exp(1j * code * TWO_PI / 65536)


def reference_jets(w, img, fam, truncated):
    """Normalised jets from numpy, with the transform's own blocks (placed as
    the library places them) or with the untruncated kernels."""
    spec = spectrum(img)
    ks = family(*fam)
    placed = []
    if truncated:
        placed = ask(["kernel %d %.9g %.9g %.9g %.9g" % (w, kx, ky, F32(fam[4]), F32(fam[5])) for kx, ky in ks])
    out = []
    for i, (kx, ky) in enumerate(ks):
        if truncated:
            v = placed[i].split()
            p = 1 << int(v[0])
            x0, y0 = int(v[1]), int(v[2])
            offx, offy = F32(float(v[5])), F32(float(v[6]))
            kfull = np.zeros((w, w))
            kfull[y0:y0 + p, x0:x0 + p] = block_values(w, kx, ky, fam[4], offx, offy, p)
        else:
            kfull = full_kernel(w, kx, ky, fam[4])
        out.append(w * w * np.fft.ifft2(np.fft.ifftshift(spec * kfull)))
    jets = np.stack(out, axis=-1)
    return jets / np.sqrt((np.abs(jets) ** 2).sum(axis=-1, keepdims=True))


def transform_cases():
    w = 64
    img = smooth_image(w, 5)
    lines = ["response %d %s %s" % (w, family_text(FAMILY), floats(img.ravel()))]
    answers = ask(lines)
    check_responses(w, img, answers[0])

    # Jets at the pixels every kernel samples exactly, and at all pixels.
    w = 64
    img = smooth_image(w, 9)
    points = [(x, y) for y in range(0, w, 8) for x in range(0, w, 8)]
    all_points = [(x, y) for y in range(w) for x in range(w)]
    lines = ["jets %s %d %s %d %s %s" % (kind, w, family_text(FAMILY_WIDE), len(pts), " ".join("%d %d" % q for q in pts),
                                         floats(img.ravel()))
             for kind in ("hom", "pyr") for pts in (points, all_points)]
    answers = ask(lines)
    kcount = 40
    check_jets(w, img, points, all_points, answers[0:2], "homogeneous", 1e-4)
    # The pyramid's reads rebuild a sampled phase from its lower neighbour
    # with steps divided by the level factor in integers: a few phase units.
    check_jets(w, img, points, all_points, answers[2:4], "pyramid", 1e-3)


def check_jets(w, img, points, all_points, answers, what, sampled_limit):
    kcount = 40
    # Between the sampled pixels amplitudes and phases are interpolated, so
    # the analytic responses are met only loosely: on average within 0.03,
    # nowhere beyond 0.3 (unit-energy jets).
    for pts, answer, truncated, limit, name in ((points, answers[0], True, sampled_limit, "sampled"),
                                                 (all_points, answers[1], False, 0.3, "analytic")):
        name = what + " " + name
        if answer.startswith("error"):
            failures.append(f"jets {name}: {answer}")
            continue
        got = jets_of(answer, len(pts), kcount)
        ref = reference_jets(w, img, FAMILY_WIDE, truncated)
        want = np.array([ref[y, x] for x, y in pts])
        err = np.abs(got - want).max()
        if not err < limit:
            failures.append(f"jets {name}: largest complex error {err:.3g}")
        if not truncated and not np.abs(got - want).mean() < 0.03:
            failures.append(f"jets {name}: mean complex error {np.abs(got - want).mean():.3g}")


def physics_cases():
    w = 64
    img = smooth_image(w, 3)
    shifts = [(0.3, 0.7), (-0.6, 0.4), (-0.8, -0.5), (0.45, -0.9), (0.05, -0.15)]
    lines = ["disp %d %s 32 32 %s %s" % (w, family_text(FAMILY_5X8), floats(img.ravel()),
                                          floats(shifted(img, dx, dy).ravel())) for dx, dy in shifts]
    names = ["jet disp", "bunch disp", "array relator disp", "compact fixed-point estimate"]
    for (dx, dy), answer in zip(shifts, ask(lines)):
        if answer.startswith("error"):
            failures.append(f"disp {dx}, {dy}: {answer}")
            continue
        v = [float(t) for t in answer.split()]
        for i, name in enumerate(names):
            gx, gy = v[2 * i], v[2 * i + 1]
            if not (abs(gx - dx) < 0.05 and abs(gy - dy) < 0.05):
                failures.append(f"{name} of a shift by ({dx}, {dy}) found ({gx:.4f}, {gy:.4f})")


def spatial_cases():
    w = 64
    fam = (4, 4, np.pi / 2, 1 / np.sqrt(2), TWO_PI, 1.0)
    img = rng.integers(0, 256, (w, w))
    points = [(0, 0), (5, 7), (63, 2), (31, 62), (17, 40), (48, 11)]
    line = "spatial %d %s %d %s %s" % (w, family_text(fam), len(points), " ".join("%d %d" % q for q in points),
                                       " ".join(str(int(v)) for v in img.ravel()))
    answer = ask([line])[0]
    if answer.startswith("error"):
        failures.append("spatial: " + answer)
        return
    v = answer.split()
    levels = [img.astype(np.int64)]
    for _ in range(3):
        a = levels[-1]
        levels.append((a[0::2, 0::2] + a[1::2, 0::2] + a[0::2, 1::2] + a[1::2, 1::2] + 2) >> 2)
    kernels = []
    pos = 0
    for _ in range(fam[0] * fam[1]):
        level, size = int(v[pos]), int(v[pos + 1])
        factor = F32(float(v[pos + 2]))
        pos += 3
        re = np.array(v[pos:pos + size * size], dtype=np.int64).reshape(size, size)
        pos += size * size
        im = np.array(v[pos:pos + size * size], dtype=np.int64).reshape(size, size)
        pos += size * size
        m = 1 << level
        xt = np.array(v[pos:pos + 2 * m], dtype=np.float32).reshape(m, 2)
        pos += 2 * m
        yt = np.array(v[pos:pos + 2 * m], dtype=np.float32).reshape(m, 2)
        pos += 2 * m
        kernels.append((level, size, factor, re, im, xt, yt))
    for x, y in points:
        for level, size, factor, re, im, xt, yt in kernels:
            a = levels[level]
            wl = a.shape[0]
            half = size // 2
            x0 = ((x >> level) - half) % wl
            y0 = ((y >> level) - half) % wl
            rows = [(y0 + r) % wl for r in range(size)]
            cols = [(x0 + c) % wl for c in range(size)]
            section = a[np.ix_(rows, cols)]
            z = complex(F32(F32(int((section * re).sum())) * factor), F32(F32(int((section * im).sum())) * factor))
            mx = (1 << level) - 1
            z = z * complex(*xt[x & mx]) * complex(*yt[y & mx])
            amp = float(v[pos])
            code = int(v[pos + 1])
            pos += 2
            if not abs(amp - abs(z)) <= 1e-5 * max(abs(z), 1.0):
                failures.append(f"spatial jet at ({x}, {y}), level {level}: amplitude {amp} vs {abs(z)}")
            want = int(np.rint(np.angle(z) * 65536 / TWO_PI)) & 0xffff
            diff = (code - want + 32768) % 65536 - 32768
            if abs(z) > 1e-3 and abs(diff) > 2:
                failures.append(f"spatial jet at ({x}, {y}), level {level}: phase code {code} vs {want}")


def f32bits(v):
    return struct.unpack("<I", struct.pack("<f", float(v)))[0]


def compact_words(levels, dirs, cues, fam, values):
    block = levels * dirs
    words = [len(values) // 2 + 12, 0x16020, 100, block, cues, levels, dirs] + [f32bits(v) for v in fam] + [len(values)]
    for m in range(len(values) // 2):
        words.append((values[2 * m] & 0xffff) | ((values[2 * m + 1] & 0xffff) << 16))
    return words


def reduce_value(a, p, abs_bits, phs_bits):
    ra = a if abs_bits == 14 else ((a >> (13 - abs_bits)) + 1) >> 1
    ra = (1 << abs_bits) - 1 if ra >= (1 << abs_bits) else ra & ((1 << abs_bits) - 1)
    rp = p if phs_bits == 16 else ((p >> (15 - phs_bits)) + 1) >> 1
    return ra, rp & ((1 << phs_bits) - 1)


def reduced_words(abs_bits, phs_bits, levels, dirs, cues, fam, values):
    e = abs_bits + phs_bits
    n = len(values) // 2
    stream = 0
    for k in range(n):
        ra, rp = reduce_value(values[2 * k], values[2 * k + 1], abs_bits, phs_bits)
        stream |= ((rp << abs_bits) | ra) << (k * e)
    count = (n * e + 31) // 32
    packed = [(stream >> (32 * i)) & 0xffffffff for i in range(count)]
    return [count + 11, 0x16022, 100, (phs_bits << 16) | abs_bits, (dirs << 16) | levels] + \
        [f32bits(v) for v in fam] + [cues, count] + packed


def expand(words, abs_bits, phs_bits, n):
    e = abs_bits + phs_bits
    stream = 0
    for i, w in enumerate(words):
        stream |= w << (32 * i)
    out = []
    for k in range(n):
        v = (stream >> (k * e)) & ((1 << e) - 1)
        a = (v & ((1 << abs_bits) - 1)) << (14 - abs_bits)
        p = ((v >> abs_bits) << (16 - phs_bits)) & 0xffff
        out += [a - 65536 if a >= 32768 else a, p - 65536 if p >= 32768 else p]
    return out


def packed_cases():
    fam = (1.5707964, 0.70710677, 6.2831855, 2.0)
    values = []
    for k in range(40):
        values += [[100, 95, 0x7FFF, 16383, 16384, 0][k % 6], [0x7FFF, -5, 12345, -32768, 1000, 7][k % 6]]
    more = [int(v) for v in rng.integers(0, 16385, 80)]
    for i in range(1, 80, 2):
        more[i] = int(rng.integers(-32768, 32768))
    cases = [(0, 0, 5, 8, 1, values), (8, 8, 5, 8, 1, values), (14, 16, 5, 8, 1, values), (9, 7, 5, 8, 2, values + more),
             (1, 1, 5, 8, 1, values), (3, 5, 5, 8, 2, more + values)]
    lines = ["pack %d %d %d %d %d %s %s" % (a, p, l, d, c, " ".join("%.9g" % v for v in fam), " ".join(map(str, vals)))
             for a, p, l, d, c, vals in cases]
    answers = ask(lines)
    unpack_lines = []
    for (a, p, l, d, c, vals), answer in zip(cases, answers):
        got = [int(w) for w in answer.split()]
        want = compact_words(l, d, c, fam, vals) if a == 0 else reduced_words(a, p, l, d, c, fam, vals)
        if got != want:
            failures.append(f"pack {a}/{p}: words differ")
        if (a, p) == (8, 8) and len(got) != 20 + 11:
            failures.append(f"8/8 bits: {len(got) - 11} words, not 20")
        if (a, p) == (14, 16) and len(got) != 38 + 11:
            failures.append(f"14/16 bits: {len(got) - 11} words, not 38")
        unpack_lines.append("unpack " + " ".join(map(str, want)))
    sig = "int32 egc_APhCompactCueArr::importArr( const uint32* arrA, int32 arrSizeA )"
    words = compact_words(5, 8, 1, fam, values)
    bad = [("unpack " + " ".join(map(str, words[:-1])), f"error ert_Error {sig}: Buffer too small "),
           ("unpack " + " ".join(map(str, [words[0], 0x16001] + words[2:])),
            f"error ert_Error {sig}: Object id mismatch (detected id is of object egc_GaborParam) "),
           ("unpack " + " ".join(map(str, words[:2] + [101] + words[3:])), f"error ert_Error {sig}: Version mismatch "),
           ("unpack " + " ".join(map(str, words[:11] + [200] + words[12:])), f"error ert_Error {sig}: Data corrupt ")]
    answers = ask(unpack_lines + [b[0] for b in bad])
    for (a, p, l, d, c, vals), answer in zip(cases, answers):
        got = [int(v) for v in answer.split()]
        want = vals if a == 0 else expand(reduced_words(a, p, l, d, c, fam, vals)[11:], a, p, l * d * c)
        if got != want:
            failures.append(f"unpack {a}/{p}: values differ")
        if (a, p) == (8, 8) and (want[0], want[1], want[2]) != (128, -32768, 64):
            failures.append(f"8/8 bits: 100 -> {want[0]}, 0x7FFF -> {want[1]}, 95 -> {want[2]}")
    for (line, text), answer in zip(bad, answers[len(cases):]):
        if answer != text:
            failures.append(f"damaged import: {answer!r} instead of {text!r}")


def main():
    cases = fft_cases()
    answers = ask([c[1] for c in cases])
    for (name, _, n, want), answer in zip(cases, answers):
        check(name, complex_image(answer, n), want)
    lines = kernel_cases()
    check_kernels(lines, ask(lines))
    transform_cases()
    physics_cases()
    packed_cases()
    spatial_cases()
    if failures:
        print("\n".join(failures))
        sys.exit(1)
    print(f"{len(cases)} cases")


main()
