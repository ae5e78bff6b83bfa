"""Cross-checks of the binary-face-cue bit operations against numpy.

numpy works on unpacked bits (one array element per bit, least significant
bit first within each 32-bit word): the Hamming-distance family on random
word arrays of 0 to 40 words; bit cues from random floats with zeros, signed
zeros and NaN (a value not <= 0 sets its bit) and their similarity over the
shorter size in whole words; binarisation as p * (2r + 1)^2 > the
zero-padded box sum, for radii 0 to 6 and past the image; 16 x 16 and
32 x 32 patches at random positions (word seams included) and the refusals
just past the last position; the searches' smallest error and its first
position over windows that start inside, at the edge and before the image;
the down-scaler against numpy block means rounded half to even; the bit
image converter's cue against numpy's binarisation of the same work image,
in all four warp settings; the staged decision of the twin relators against
a float32 numpy table (inclusive thresholds, NaN, a missing second
similarity, values outside the bounds); the packed twin cue exports against
words built with struct (the 5-word empty twin, halves present or not),
the binary cue converter's band vectors against numpy's
fftshift(fft2)/n^2 ring after the same background fade and normalisation,
and vfh_bandVec's ring (by radius) likewise;
the displacement-grid score against a union-find reference on random
grids; the rigid relator's block match against numpy's errors at all 65 x 65
shifts (first minimum, shifts ascending); and the packed bit-vector-array
templates (the 24-word example: 96 bytes,
center 0x4000, factor 0x140000, weight 0.5 as 0x20000000) likewise.
All requests go to one served tool process (testing/toolproc.py).
"""
import sys

import numpy as np

import toolproc

TOOL = sys.argv[1]
rng = np.random.default_rng(20261217)
failures = []


def ask(lines):
    done = toolproc.run([TOOL], input="\n".join(lines) + "\n", text=True, check=True)
    answers = [a.strip() for a in done.stdout.splitlines()]
    if len(answers) != len(lines):
        failures.append(f"{len(lines)} requests, {len(answers)} answers")
    return answers


def words_text(words):
    return " ".join(str(int(w)) for w in np.asarray(words, np.uint64).ravel())


def unpack(words):
    """uint32 words -> bits, least significant first."""
    w = np.asarray(words, np.uint32).reshape(-1)
    return ((w[:, None] >> np.arange(32, dtype=np.uint32)) & 1).astype(np.uint8).reshape(-1)


def pack(bits):
    """bits (a multiple of 32) -> uint32 words, least significant first."""
    b = np.asarray(bits, np.uint64).reshape(-1, 32)
    return (b << np.arange(32, dtype=np.uint64)).sum(axis=1).astype(np.uint64)


def pack_rows(bits):
    h, w = bits.shape
    width = -(-w // 32) * 32
    padded = np.zeros((h, width), np.uint8)
    padded[:, :w] = bits
    return np.array([pack(row) for row in padded]).reshape(h, -1) if h else np.zeros((0, width // 32))


def check(name, got, want):
    if got != want:
        failures.append(f"{name}: got {got!r}, want {want!r}")


# --- Hamming distances -----------------------------------------------------
requests, wants = [], []
for n in list(range(0, 10)) + [31, 32, 33, 40, 32, 8]:
    a = rng.integers(0, 2**32, n, dtype=np.uint64)
    b = rng.integers(0, 2**32, n, dtype=np.uint64)
    if n == 8 and rng.random() < 0.5:
        b = (~a.astype(np.uint32)).astype(np.uint64)
    d = int(np.count_nonzero(unpack(a) != unpack(b)))
    want = [d, d] + ([d] if n == 8 else []) + ([d, d] if n == 32 else [])
    requests.append(f"dist {n} {words_text(a)} {words_text(b)}".rstrip())
    wants.append(" ".join(map(str, want)))
for req, got, want in zip(requests, ask(requests), wants):
    check(req[:30], got, want)

# --- bit cues ----------------------------------------------------------------
def cue_floats(n):
    f = rng.normal(size=n).astype(np.float32)
    for special in (0.0, -0.0, np.nan):
        if n and rng.random() < 0.5:
            f[rng.integers(0, n)] = special
    return f


def floats_text(f):
    return f"{len(f)} " + " ".join("nan" if np.isnan(v) else "%.9g" % v for v in f)


def cue_words(f):
    n = len(f)
    bits = np.zeros(-(-n // 32) * 32, np.uint8)
    bits[:n] = ~(f <= 0)
    return pack(bits)


requests, wants = [], []
for n in (0, 1, 31, 32, 33, 64, 70, 100):
    f = cue_floats(n)
    requests.append(f"cue {floats_text(f)}")
    wants.append(f"{n} {words_text(cue_words(f))}".rstrip())
for n, m in ((40, 40), (40, 64), (64, 40), (33, 100), (5, 5)):
    f, g = cue_floats(n), cue_floats(m)
    if n == m and rng.random() < 0.5:
        g = f.copy()
    k = min(n, m)
    words = -(-k // 32)
    d = np.count_nonzero(unpack(cue_words(f)[:words]) != unpack(cue_words(g)[:words]))
    want = np.float32(k - d) / np.float32(k)
    requests.append(f"sim {floats_text(f)} {floats_text(g)}")
    wants.append("%.9g" % want)
for req, got, want in zip(requests, ask(requests), wants):
    check(req[:40], got, want)


# --- binarisation, patches and searches --------------------------------------
def binarize(image, r):
    h, w = image.shape
    side = 2 * r + 1
    pad = min(r, max(h, w))
    padded = np.zeros((h + 2 * pad, w + 2 * pad), np.int64)
    padded[pad:pad + h, pad:pad + w] = image
    c = np.zeros((padded.shape[0] + 1, padded.shape[1] + 1), np.int64)
    c[1:, 1:] = padded.cumsum(0).cumsum(1)
    k = 2 * pad + 1
    s = c[k:k + h, k:k + w] - c[:h, k:k + w] - c[k:k + h, :w] + c[:h, :w]
    return (image.astype(np.int64) * side * side > s).astype(np.uint8)


def image_text(image):
    return " ".join(map(str, image.ravel()))


def bits_of(image, r):
    h, w = image.shape
    b = binarize(image, r)
    out = np.zeros((h, -(-w // 32) * 32), np.uint8)
    out[:, :w] = b
    return out


requests, wants = [], []
for w, h, r in ((40, 5, 1), (1, 1, 0), (33, 7, 3), (64, 20, 6), (70, 9, 0), (5, 4, 50), (32, 3, 2)):
    image = rng.integers(0, 256, (h, w))
    if w == 40:
        image[:] = 100
    requests.append(f"bin {w} {h} {r} {image_text(image)}")
    words = pack_rows(binarize(image, r))
    wants.append(f"{words.shape[1]} {h} {words_text(words)}")
for req, got, want in zip(requests, ask(requests), wants):
    check(req[:20], got, want)


def patch16(bits, x, y):
    return [int(pack(np.concatenate([bits[y + 2 * j, x:x + 16], bits[y + 2 * j + 1, x:x + 16]]))[0]) for j in range(8)]


def patch32(bits, x, y):
    return [int(pack(bits[y + r, x:x + 32])[0]) for r in range(32)]


requests, wants = [], []
w, h, r = 100, 45, 2
image = rng.integers(0, 256, (h, w))
bits = bits_of(image, r)
big_w = bits.shape[1]
for kind, size, patch in (("p16", 16, patch16), ("p32", 32, patch32)):
    last_x = big_w - 16 if size == 16 else big_w - 32
    last_y = h - size
    spots = [(0, 0), (last_x, last_y), (15, 1), (16, 2), (17, 3), (31, 4), (33, 5), (48, 6)]
    spots += [(int(rng.integers(0, last_x + 1)), int(rng.integers(0, last_y + 1))) for _ in range(6)]
    for x, y in spots:
        requests.append(f"{kind} {w} {h} {r} {x} {y} {image_text(image)}")
        wants.append(f"{words_text(patch(bits, x, y))} 0")
    for x, y, axis, value in ((last_x + 1, 0, "xA", last_x + 1), (0, last_y + 1, "yA", last_y + 1),
                              (-1, 0, "xA", -1), (0, -1, "yA", -1)):
        requests.append(f"{kind} {w} {h} {r} {x} {y} {image_text(image)}")
        wants.append(f"{axis} ({value}) is out of range")
answers = ask(requests)
for req, got, want in zip(requests, answers, wants):
    if "out of range" in want:
        check(req[:24], got.startswith("error ") and got.endswith(want), True)
    else:
        check(req[:24], got, want)


def search(bits, size, patch_bits, x, y, sw, sh):
    h, big = bits.shape
    y0, x0 = max(y, 0), max(x, 0)
    y1 = y0 + min(sh, h - size - y)
    x1 = x0 + min(sw, big - size - x)
    best, where = 0xFFFFFFFF, (-1, -1)
    for yy in range(y0, y1):
        for xx in range(x0, x1):
            e = int(np.count_nonzero(bits[yy:yy + size, xx:xx + size] != patch_bits))
            if e < best:
                best, where = e, (xx, yy)
    return best, where


requests, wants = [], []
for kind, size in (("s16", 16), ("s32", 32)):
    big = bits.shape[1]
    for x, y, sw, sh in ((0, 0, 8, 6), (big - size - 5, h - size - 4, 9, 9), (50, 10, 0, 5), (60, 8, 7, 3),
                         (-2, 0, 4, 3), (big, 0, 3, 3)):
        px, py = int(rng.integers(0, big - size + 1)), int(rng.integers(0, h - size + 1))
        patch_bits = bits[py:py + size, px:px + size].copy()
        flip = rng.random(patch_bits.shape) < 0.2
        patch_bits ^= flip.astype(np.uint8)
        if size == 16:
            words = [int(pack(np.concatenate([patch_bits[2 * j], patch_bits[2 * j + 1]]))[0]) for j in range(8)]
        else:
            words = [int(pack(patch_bits[j])[0]) for j in range(32)]
        requests.append(f"{kind} {w} {h} {r} {x} {y} {sw} {sh} {len(words)} {words_text(words)} {image_text(image)}")
        best, (bx, by) = search(bits, size, patch_bits, x, y, sw, sh)
        wants.append(f"{best} {bx} {by}")
for req, got, want in zip(requests, ask(requests), wants):
    check(req[:30], got, want)

# --- down-scaling --------------------------------------------------------------
requests, wants = [], []
for w, h, factor in ((7, 5, 2), (16, 16, 3), (33, 17, 4), (9, 9, 1), (8, 8, 5), (6, 6, 32)):
    image = rng.integers(0, 256, (h, w))
    if factor == 2:
        image[0, :4] = [0, 0, 0, 0]
        image[1, :4] = [0, 2, 2, 4]
    requests.append(f"down {w} {h} {factor} {image_text(image)}")
    if factor > 31:
        out = np.zeros((0, 0), np.int64)
    else:
        b = 2 ** (factor - 1)
        ow, oh = w // b, h // b
        blocks = image[:oh * b, :ow * b].reshape(oh, b, ow, b).sum(axis=(1, 3))
        out = np.rint(blocks / (b * b)).astype(np.int64)
    wants.append(f"{out.shape[1]} {out.shape[0]} {image_text(out)}".rstrip())
for req, got, want in zip(requests, ask(requests), wants):
    check(req[:20], got, want)

# --- bit image converter -------------------------------------------------------
requests = [f"bic {wi} {wg} {r}" for wi in (0, 1) for wg in (0, 1) for r in (0, 1, 3)]
for req, got in zip(requests, ask(requests)):
    values = [int(v) for v in got.split()]
    w, h = values[0], values[1]
    work = np.array(values[2:2 + w * h]).reshape(h, w)
    width, big_w, rows = values[2 + w * h:5 + w * h]
    words = values[5 + w * h:]
    r = int(req.split()[3])
    want = pack_rows(binarize(work, r))
    check(req, (width, big_w, rows, words), (w, want.shape[1], h, [int(x) for x in want.ravel()]))

# --- staged decision -------------------------------------------------------------
f32 = np.float32


def along(x, a, b, fa, fb, same, t=f32):
    # A zone whose limits coincide gives its lower value (same 0), its upper
    # value (1) or the value half way; a float difference that overflows
    # takes the formula in double.
    x, a, b, fa, fb = (t(v) for v in (x, a, b, fa, fb))
    if b == a:
        return fa if same == 0 else fb if same == 1 else fa + (fb - fa) / t(2)
    r = fa + (x - a) / (b - a) * (fb - fa)
    if t is f32 and (not np.isfinite(r) or np.isinf(x - a) or np.isinf(b - a) or np.isinf(fb - fa)):
        return f32(along(x, a, b, fa, fb, same, np.float64))
    return r


def staged(p, s1, has2, s2):
    lb1, ub1, lb2, ub2, lt, ut, mn, lth, uth, mx, w1, w2 = (f32(v) for v in p)
    s1, s2 = f32(s1), f32(s2)
    with np.errstate(all="ignore"):
        if not s1 >= lt:
            m = s1 if s1 > lb1 else lb1
            return along(m, lb1, lt, mn, lth, 0)
        if s1 > ut:
            m = s1 if s1 < ub1 else ub1
            return along(m, ut, ub1, uth, mx, 1)
        if not has2:
            return along(s1, lt, ut, lth, uth, 0.5)
        c = w1 * s1 + w2 * s2
        lo = w1 * lt + w2 * lb2
        hi = w1 * ut + w2 * ub2
        if not (np.isfinite(lo) and np.isfinite(hi)):
            d = np.float64
            c, lo, hi = d(w1) * s1 + d(w2) * s2, d(w1) * lt + d(w2) * lb2, d(w1) * ut + d(w2) * ub2
            c = c if c < hi else hi
            c = c if c > lo else lo
            return f32(along(c, lo, hi, lth, uth, 0.5, d))
        c = c if c < hi else hi
        c = c if c > lo else lo
        return along(c, lo, hi, lth, uth, 0.5)


def ftext(v):
    return "nan" if np.isnan(v) else "%.9g" % f32(v)


requests, wants = [], []
base = [0.1, 0.95, 0.05, 0.9, 0.35, 0.65, 0.0, 0.3, 0.7, 1.0, 0.6, 0.4]
odd = [0.2, 0.8, 0.0, 1.0, 0.2, 0.8, 0.1, 0.1, 0.9, 0.9, 1.0, 0.0]  # coinciding limits
flat = [0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.0, 0.25, 0.75, 1.0, 1.0, 1.0]  # one point for every zone
wide = [-3e38, 3e38, -3e38, 3e38, 1e38, 2e38, -3e38, 3e38, -3e38, 3e38, 3e38, 3e38]  # overflowing spans
for p in (base, odd, flat, wide, list(rng.random(12))):
    s1s = [p[4], p[5], p[0], p[1], -1.0, 2.0, float("nan")] + list(rng.random(8))
    for s1 in s1s:
        for has2, s2 in ((0, 0.0), (1, float(rng.random())), (1, -5.0), (1, 5.0), (1, float("nan"))):
            requests.append("stage " + " ".join(ftext(v) for v in p) + f" {ftext(s1)} {has2} {ftext(s2)}")
            wants.append(ftext(staged(p, s1, has2, s2)))
for req, got, want in zip(requests, ask(requests), wants):
    check(req, got, want)

# --- packed twin cues --------------------------------------------------------------
import struct


def twin_bytes(first, second):
    empty = struct.pack("<5I", 20, 0x415014, 0, 0, (~(20 + 0x415014)) & 0xFFFFFFFF)
    halves = (empty if first else struct.pack("<I", 0)) + (empty if second else struct.pack("<I", 0))
    n = 3 + len(halves) // 4
    head = struct.pack("<2I", 4 * n, 0x415014)
    check_word = (~(4 * n + 0x415014 - int(first) - int(second))) & 0xFFFFFFFF
    out = head + halves + struct.pack("<I", check_word)
    words = struct.unpack(f"<{n}I", out)
    check(f"twin sum {first}{second}", sum(words) & 0xFFFFFFFF, 0xFFFFFFFF)
    return out


requests = [f"twin {k}" for k in range(4)]
for k, got in zip(range(4), ask(requests)):
    words = [int(v) for v in got.split()]
    check(f"twin {k}", struct.pack(f"<{len(words)}I", *words), twin_bytes(bool(k & 1), bool(k & 2)))

# --- packed bit-vector-array templates ------------------------------------------
def template_bytes(v, sub, block, weights, data, center, factor):
    n = 9 + v + len(data)
    head = struct.pack("<8I", 4 * n, 0x41501D, 0, v, sub, block, int(center * 65536), int(factor * 65536))
    wgt = struct.pack(f"<{v}i", *[int(np.float32(w) * np.float32(2 ** 30)) for w in weights])
    body = head + wgt + struct.pack(f"<{len(data)}I", *data)
    total = sum(struct.unpack(f"<{n - 1}I", body)) & 0xFFFFFFFF
    return body + struct.pack("<I", (~total) & 0xFFFFFFFF)


shapes = [(3, 100, 4, 1), (1, 32, 1, 2), (5, 40, 3, 3), (0, 8, 1, 4)]
requests = [f"bva {v} {s} {b} {seed}" for v, s, b, seed in shapes]
for (v, sub, block, seed), got in zip(shapes, ask(requests)):
    fields, export = got.split("|")
    values = fields.split()
    weights = [float(x) for x in values[:v]]
    data = [int(x) for x in values[v:]]
    words = [int(x) for x in export.split()]
    want = template_bytes(v, sub, block, weights, data, 0.25, 20.0)
    check(f"bva {v} {sub} {block}", struct.pack(f"<{len(words)}I", *words), want)
    if v == 3:
        check("bva example", (len(words), words[0], words[6], words[7], words[8]), (24, 96, 0x4000, 0x140000, 0x20000000))

# --- displacement-grid score (union-find reference) -------------------------------
def grid_score(disp, rows, cols, max_dev):
    n = rows * cols
    parent = list(range(n))
    joined = [False] * n

    def root(i):
        while parent[i] != i:
            i = parent[i]
        return i

    def join(a, b):
        dx, dy = disp[a][0] - disp[b][0], disp[a][1] - disp[b][1]
        if dx * dx + dy * dy < max_dev * max_dev:
            joined[a] = joined[b] = True
            ra, rb = root(a), root(b)
            if ra != rb:
                parent[rb] = ra

    for r in range(rows):
        for c in range(cols - 1):
            join(r * cols + c, r * cols + c + 1)
    for r in range(rows - 1):
        for c in range(cols):
            join(r * cols + c, (r + 1) * cols + c)
    sizes = {}
    for i in range(n):
        if joined[i]:
            sizes[root(i)] = sizes.get(root(i), 0) + 1
    s = sum(k - 2 for k in sizes.values() if k > 2)
    return min(np.float32(s) / np.float32(n), np.float32(1.0))


requests, wants = [], []
for rows, cols, max_dev, spread in ((1, 1, 1, 0), (3, 4, 1, 0), (5, 7, 2, 2), (6, 6, 3, 4), (10, 10, 1, 1),
                                   (4, 9, 0, 0), (8, 5, 5, 6), (2, 2, 100000, 3), (7, 3, 2, 1)):
    for _ in range(3):
        disp = [(int(rng.integers(-spread, spread + 1)), int(rng.integers(-spread, spread + 1)))
                for _ in range(rows * cols)]
        requests.append(f"grid {rows} {cols} {max_dev} {rows * cols} " + " ".join(f"{x} {y}" for x, y in disp))
        wants.append("%.9g" % grid_score(disp, rows, cols, max_dev))
for req, got, want in zip(requests, ask(requests), wants):
    check(req[:30], got, want)

# --- block match: every shift of 65 x 65 ------------------------------------------
def match_block(bits1, bits2, bx, by):
    block = bits1[32 * by:32 * by + 32, 32 * bx:32 * bx + 32]
    best, where = 0xFFFFFFFF, None
    for s in range(-32, 33):
        for j in range(65):
            y0, x0 = 32 * (by - 1) + j, 32 * bx + s
            e = int(np.count_nonzero(bits2[y0:y0 + 32, x0:x0 + 32] != block))
            if e < best:
                best, where = e, (s, j - 32)
    return best, where


requests, wants = [], []
w_words, h_rows = 4, 128
for case in range(4):
    img1 = rng.integers(0, 2 ** 32, (h_rows, w_words), dtype=np.uint64)
    if case == 0:
        img2 = np.zeros_like(img1)
        img1 = np.zeros_like(img1)
    else:
        bits = np.array([unpack(row) for row in img1]).reshape(h_rows, 32 * w_words)
        sx, sy = int(rng.integers(-20, 21)), int(rng.integers(-20, 21))
        moved = np.roll(np.roll(bits, sy, axis=0), sx, axis=1)
        moved ^= (rng.random(moved.shape) < 0.1).astype(np.uint8)
        img2 = np.array([pack(row) for row in moved]).reshape(h_rows, w_words)
    bits1 = np.array([unpack(row) for row in img1]).reshape(h_rows, 32 * w_words)
    bits2 = np.array([unpack(row) for row in img2]).reshape(h_rows, 32 * w_words)
    for bx, by in ((1, 1), (2, 2)):
        requests.append(f"mb {w_words} {h_rows} {bx} {by} {words_text(img1)} {words_text(img2)}")
        best, (dx, dy) = match_block(bits1, bits2, bx, by)
        wants.append(f"{best} {dx} {dy}")
for req, got, want in zip(requests, ask(requests), wants):
    check(req[:20], got, want)

# --- band vectors of the binary cue converter -----------------------------------
def suppress_background(p):
    h, w = p.shape
    mean = np.float32(p.sum(dtype=np.float32) / np.float32(p.size))
    cx, cy = w // 2, h // 2
    r0 = np.float32(cx - w // 8)
    k = np.float32(8.0) / np.float32(cx)
    yy, xx = np.mgrid[0:h, 0:w]
    r = np.sqrt(((cx - xx) ** 2 + (cy - yy) ** 2).astype(np.float32))
    s = 1.0 / (1.0 + np.exp((k * (r - r0)).astype(np.float64)))
    return (mean * (1.0 - s) + s * p).astype(np.float64)


def band_vector(work, cx, cy, size=16, f_min=0.5, f_max=2.5, by_radius=False):
    h = size // 2
    patch = work[cy - h:cy + h, cx - h:cx + h].astype(np.float64)
    patch = suppress_background(patch)
    patch = (patch - patch.mean()) / patch.std()
    spectrum = np.abs(np.fft.fftshift(np.fft.fft2(patch))) / (size * size)
    values = []
    for v in range(h):
        for u in range(size):
            rho = np.sqrt((h - u) ** 2 + (h - v) ** 2)
            inside = (f_min * h / np.pi <= rho < f_max * h / np.pi) if by_radius else (f_min <= rho / h * np.pi < f_max)
            if inside:
                values.append(rho * spectrum[v, u])
    values = np.array(values)
    norm = np.linalg.norm(values)
    return values / norm if norm > 0 else values


for warp in (1, 0):
    (got,) = ask([f"cnv {warp}"])
    parts = got.split("|")
    head = [int(v) for v in parts[0].split()]
    w, h = head[0], head[1]
    work = np.array(head[2:]).reshape(h, w)
    check(f"cnv {warp} patches", len(parts) - 1, 5)
    for k, part in enumerate(parts[1:]):
        values = [float(v) for v in part.split()]
        cx, cy = int(np.rint(values[0])), int(np.rint(values[1]))
        want = band_vector(work, cx, cy)
        have = np.array(values[2:])
        if have.shape != want.shape or not np.allclose(have, want, atol=2e-4):
            failures.append(f"cnv {warp} patch {k}: {have[:4]} vs {want[:4]}")

# vfh_bandVec: the same ring, selected by radius, on random images.
requests, wants = [], []
for size, f_min, f_max in ((16, 0.5, 2.5), (32, 0.0, 1.0), (8, 1.0, 3.0), (16, 2.0, 2.0)):
    image = rng.integers(0, 256, (80, 90))
    x, y = int(rng.integers(size, 90 - size)), int(rng.integers(size, 80 - size))
    requests.append(f"band 90 80 {x} {y} {size} {f_min} {f_max} {image_text(image)}")
    wants.append(band_vector(image, x, y, size, f_min, f_max, by_radius=True))
for req, got, want in zip(requests, ask(requests), wants):
    have = np.array([float(v) for v in got.split()])
    if have.shape != want.shape or not np.allclose(have, want, atol=2e-4):
        failures.append(f"{req[:30]}: {have[:4]} vs {want[:4]}")

if failures:
    print("\n".join(failures[:30]))
    sys.exit(1)
print("binary-face-cue cross-checks passed")
