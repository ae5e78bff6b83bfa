"""Cross-checks of the quantised cues against Python's struct and numpy.

Packed templates: the worked 12-word example and random cues (bits 1 to 16)
against words built with struct (header, inv norm as its float bits, the
complement checksum, levels packed least significant first, 32 // bits to a
word); import restores every field bit for bit, and corrupted variants give
the exact refusal. The quantiser: levels against numpy.searchsorted(t, x,
side='right') per row of random ascending float32 thresholds (NaN gives 0)
for q = 1 to 8, packed by a numpy packer. The relator: a float64 replay of
init (pow, the float32 mean restored, word groups) and of the raw
similarity (the general form for q other than 4; the whole-word form with
grouping and termination stages for q = 4) on random weights and words.
The cue creator: templates made from byte images of many sizes with a fixed
vector are predicted word for word, the image stamp by a replay of its
staggered-grid sums. The Fourier amplitude map against numpy.fft.fft2 of the
windowed image (fftshift, 1/n^2, the upper half of the band around the zero
frequency times the radius, unit length), the band limits with this map's
1/pi. All requests go to one served tool process (testing/toolproc.py).
"""
import math
import os
import struct
import sys

import numpy as np

import toolproc

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Operator", "testing"))
from fourier_band_model import band_model  # noqa: E402

TOOL = sys.argv[1]
rng = np.random.default_rng(20261217)
failures = []
F32 = np.float32


def ask(lines):
    done = toolproc.run([TOOL], input="\n".join(lines) + "\n", text=True, check=True)
    answers = [a.strip() for a in done.stdout.splitlines()]
    if len(answers) != len(lines):
        failures.append(f"{len(lines)} requests, {len(answers)} answers")
    return answers


def bits_of(x):
    return struct.unpack("<I", struct.pack("<f", float(x)))[0]


def pack(levels, q):
    per = 32 // q
    words = []
    for start in range(0, len(levels), per):
        w = 0
        for k, v in enumerate(levels[start:start + per]):
            w |= int(v) << (k * q)
        words.append(w)
    return words


def template(q, fmt, inv_bits, stamp, levels):
    data = pack(levels, q)
    n = 11 + len(data)
    words = [4 * n, 0x00423002, 0, fmt & 0xFFFFFFFF, len(levels), q, 32 // q, inv_bits, stamp, len(data), 0] + data
    words[10] = ~sum(words) & 0xFFFFFFFF
    # The layout as bytes, read back with struct: host order, little-endian.
    raw = struct.pack(f"<{n}I", *words)
    return list(struct.unpack(f"<{n}I", raw))


def text(words):
    return " ".join(str(int(w)) for w in words)


# Packed templates.
example = [48, 0x00423002, 0, 7, 3, 4, 8, 0x3F800000, 0, 1, 0xC03DC095, 0x00000F21]
if template(4, 7, bits_of(1.0), 0, [1, 2, 15]) != example:
    failures.append("struct model of the worked example")
requests, wants = [f"export 4 7 {0x3F800000} 0 3 1 2 15"], [example]
for case in range(40):
    q = int(rng.integers(1, 17))
    n = int(rng.integers(0, 70))
    levels = rng.integers(0, 1 << q, n)
    fmt = int(rng.integers(-5, 1000))
    inv_bits = bits_of(F32(rng.uniform(1e-6, 3.0)))
    stamp = int(rng.integers(0, 1 << 32))
    requests.append(f"export {q} {fmt} {inv_bits} {stamp} {n} {text(levels)}")
    wants.append(template(q, fmt, inv_bits, stamp, list(levels)))
for req, got, want in zip(requests, ask(requests), wants):
    if got != text(want):
        failures.append(f"{req[:40]}: {got[:60]} vs {text(want)[:60]}")
# Import: the fields come back; corrupted variants are refused.
requests, wants = [], []
good = template(3, -2, bits_of(0.2), 99, list(rng.integers(0, 8, 23)))
requests.append(f"import {len(good)} {text(good)}")
wants.append(f"-2 23 3 10 {bits_of(0.2)} 99 3 {text(good[11:])}")


def fixed(words):
    words = list(words)
    words[10] = 0
    words[10] = ~sum(words) & 0xFFFFFFFF
    return words


sig = "error ert_Error int32 vqc_Cue::importArr( const uint32* arrA, int32 arrSizeA ): "
bad = list(good)
bad[12] ^= 4
for words, size, reason in (
        (bad, len(good), "Checksum error"),
        (fixed(good[:1] + [0x00423003] + good[2:]), len(good), "Format Error (Different object associated)"),
        (fixed(good[:2] + [1] + good[3:]), len(good), "Format Error (Unsupported export format number)"),
        (fixed([4 * len(good) + 4] + good[1:]), len(good), "Corrupt data"),
        (fixed([45] + good[1:11]), 11, "Corrupt data"),
        (fixed(good[:9] + [2] + good[10:]), len(good), "Corrupt data")):
    requests.append(f"import {size} {text(words[:size])}")
    wants.append(sig + reason)
# A size that needs more words than the template holds is taken as written,
# as the stored forms take it, so that such a cue's export reads back.
requests.append(f"import {len(good)} {text(fixed(good[:4] + [31] + good[5:]))}")
wants.append(f"-2 31 3 10 {bits_of(0.2)} 99 3 {text(good[11:])}")
for req, got, want in zip(requests, ask(requests), wants):
    if got != want:
        failures.append(f"{req[:40]}: {got[:80]} vs {want[:80]}")

# The quantiser against searchsorted.
requests, wants = [], []
for q in range(1, 9):
    levels = (1 << q) - 1
    n = int(rng.integers(1, 30))
    s = int(rng.integers(0, 40))
    x = rng.normal(0, 2, n).astype(F32)
    x[rng.random(n) < 0.1] = np.nan
    idx = rng.integers(0, n, s)
    thr = np.sort(rng.normal(0, 2, (s, levels)).astype(F32), axis=1)
    # Values on thresholds take the level above.
    for i in range(s):
        if rng.random() < 0.3 and not np.isnan(x[idx[i]]):
            thr[i, int(rng.integers(0, levels))] = x[idx[i]]
            thr[i] = np.sort(thr[i])
    got_levels = []
    for i in range(s):
        v = x[idx[i]]
        got_levels.append(0 if np.isnan(v) else int(np.searchsorted(thr[i], v, side="right")))
    requests.append(f"quant {q} {s} {n} {text(bits_of(v) for v in x)} {text(idx)} "
                    f"{text(bits_of(t) for t in thr.ravel())}")
    wants.append(text(pack(got_levels, q)) if s > 0 else "")
for req, got, want in zip(requests, ask(requests), wants):
    if got != want:
        failures.append(f"{req[:30]}: {got[:60]} vs {want[:60]}")


# The relator's init and raw similarity in float64.
def f32_mean(values):
    s = 0.0
    for v in values:
        s += float(v)
    return F32(F32(s) / F32(len(values)))


def init(weights, q, unbias, fraction):
    w = np.array(weights, F32)
    m0 = f32_mean(w)
    w = np.array([F32(math.pow(float(v), float(unbias))) for v in w], F32)
    m1 = f32_mean(w)
    scale = F32(m0 / m1)
    w = (w * scale).astype(F32)
    per = 1 if 2 * q > 32 else 32 // q
    words = len(w) // per
    kept = int(words * (1.0 - float(F32(fraction))))
    if kept < words:
        for i in range(words - kept):
            s = 0.0
            for k in range(per):
                s += float(w[(kept + i) * per + k])
            w[kept * per + i] = F32(s / per)
        w = w[:kept * per + (words - kept)]
    return w, per, words, kept


def raw_sim(w, q, per, words, kept, thresholds, a, b):
    if q != 4:
        c = F32(F32(2.0 ** (q - 1)) - F32(0.5))
        mask = (1 << q) - 1
        s = 0.0
        for i in range(words):
            for k in range(per):
                x = F32((a[i] >> (k * q)) & mask)
                y = F32((b[i] >> (k * q)) & mask)
                s += float(F32(F32(F32(x - c) * F32(y - c)) * w[i * per + k]))
        return F32(s)

    def p(i, k):
        return (2 * ((a[i] >> (4 * k)) & 15) - 15) * (2 * ((b[i] >> (4 * k)) & 15) - 15)

    s4 = 0.0
    for i in range(kept):
        word = 0.0
        for k in range(8):
            word += float(F32(F32(p(i, k)) * w[8 * i + k]))
        s4 += word
    pos = kept
    stages = len(thresholds)
    for st in range(stages):
        end = words >> (stages - st)
        for i in range(pos, end):
            s4 += float(F32(F32(sum(p(i, k) for k in range(8))) * w[8 * kept + i - kept]))
        pos = max(pos, end)
        if thresholds[st] > s4:
            return F32(s4 * 0.25)
    for i in range(pos, words):
        s4 += float(F32(F32(sum(p(i, k) for k in range(8))) * w[8 * kept + i - kept]))
    return F32(s4 * 0.25)


requests, wants = [], []
for case in range(24):
    q = 4 if case % 2 == 0 else int(rng.choice([1, 2, 3, 5, 8, 16]))
    per = 1 if 2 * q > 32 else 32 // q
    words = int(rng.integers(1, 40))
    nw = words * per + int(rng.integers(0, per))
    weights = rng.uniform(0.05, 3.0, nw).astype(F32)
    unbias = F32(rng.choice([0.0, 0.5, 1.0, 1.7]))
    fraction = F32(rng.choice([0.0, 0.25, 0.5, 1.0])) if q == 4 else F32(0.0)
    stages = int(rng.integers(0, 4)) if q == 4 else 0
    a = rng.integers(0, 1 << 32, words, dtype=np.uint64)
    b = a.copy() if case % 3 == 0 else rng.integers(0, 1 << 32, words, dtype=np.uint64)
    w, per, nwords, kept = init(weights, q, unbias, fraction)
    thresholds = [float(F32(t)) for t in rng.normal(0, 2000, stages)]
    want_raw = raw_sim(w, q, per, nwords, kept, thresholds, [int(v) for v in a], [int(v) for v in b])
    requests.append(f"raw {q} {bits_of(unbias)} {bits_of(fraction)} {stages} "
                    f"{text(bits_of(t) for t in thresholds)} {nw} {text(bits_of(v) for v in weights)} "
                    f"{words} {text(a)} {text(b)}")
    wants.append((w, want_raw))
for req, got, (w, want_raw) in zip(requests, ask(requests), wants):
    if "|" not in got:
        failures.append(f"{req[:40]}: {got[:80]}")
        continue
    left, right = got.split("|")
    have_w = np.array([float(v) for v in left.split()], F32)
    if have_w.shape != w.shape or not np.array_equal(have_w, w):
        failures.append(f"{req[:40]}: weights {have_w[:4]} vs {w[:4]}")
    if F32(float(right)) != want_raw:
        failures.append(f"{req[:40]}: raw {right} vs {want_raw!r}")



# The cue creator's templates: the image stamp replayed.
def image_stamp(img, samples=32000):
    h, w = img.shape
    s = int(math.sqrt(samples))
    x_step, y_step = max(w // s, 1), max(h // s, 1)
    a, b = w, h
    y = 0
    while y < h:
        a += int(np.sum(img[y, 0:w:x_step], dtype=np.int64))
        if y + y_step >= h:
            break
        b += int(np.sum(img[y + y_step, x_step // 2:w:x_step], dtype=np.int64))
        y += 2 * y_step
    stamp = ((a << 16) + (b % 65536)) & 0xFFFFFFFF
    return stamp if stamp != 0 else 1


inv_norm = bits_of(F32(1.0 / math.sqrt(340.0)))
images = [rng.integers(0, 256, (int(rng.integers(1, 40)), int(rng.integers(1, 40)))) for _ in range(12)]
images += [rng.integers(0, 256, shape) for shape in ((1, 1), (480, 640), (3, 1000), (357, 179), (200, 201))]
# Both sums multiples of 65536: the stamp 0 becomes 1.
zero = np.zeros((256, 256), np.int64)
zero[4, :] = 255
zero[7, :] = 255
images.append(zero)
requests, wants = [], []
for k, img in enumerate(images):
    fmt = int(rng.integers(-3, 100))
    h, w = img.shape
    requests.append(f"creator {fmt} {w} {h} {text(img.ravel())}")
    wants.append(template(4, fmt, inv_norm, image_stamp(img), list(range(16))))
if image_stamp(zero) != 1:
    failures.append("stamp replay of the zero case")
for req, got, want in zip(requests, ask(requests), wants):
    if got != text(want):
        failures.append(f"{req[:30]}: {got[:80]} vs {text(want)[:80]}")

# The Fourier amplitude map against numpy.
requests, wants = [], []
for case in range(24):
    w = int(rng.choice([8, 16, 32, 64]))
    img = rng.uniform(0, 255, (w, w)).astype(F32)
    f_min, f_max = sorted(float(F32(v)) for v in rng.uniform(0, 4.5, 2))
    if case % 4 == 0:
        f_min, f_max = 0.0, float(F32(np.pi))
    width = w if case % 3 == 0 else -1
    requests.append(f"fd2abs {width} {f_min:.9g} {f_max:.9g} {w * w} " + " ".join("%.9g" % v for v in img.ravel()))
    wants.append(band_model(img, f_min, f_max, inv_pi=0.318309886184))
for req, got, want in zip(requests, ask(requests), wants):
    if got.startswith("error"):
        failures.append(f"{req[:30]}: {got[:80]}")
        continue
    have = np.array([float(v) for v in got.split()])
    if have.shape != want.shape:
        failures.append(f"{req[:30]}: {have.size} values, expected {want.size}")
    elif have.size and np.max(np.abs(have - want)) > 1e-4:
        failures.append(f"{req[:30]}: largest difference {np.max(np.abs(have - want)):g}")

if failures:
    print("\n".join(failures[:30]))
    sys.exit(1)
print("quantised-cue cross-checks passed")
