"""Cross-checks of the face-recognition helper functions.

The image stamp exactly against a Python model of its two staggered grids;
normalisation to zero mean and unit deviation and the radial background
fade against float32 numpy models (within 1e-5); the ring-band spectrum
vector against numpy's centred amplitudes, fftshift(fft2) / n^2, of the
faded and normalised image, weighted by the radius and scaled to length 1;
the Gabor coefficient against a numpy sum over the same disc in double and
against the phase of a plane wave; rotation: the canvas sizes against the
turned corners and the pixels away from the border against
scipy.ndimage.affine_transform (order 1) through the returned transform.
The sow-and-grow relator's createClusters on random points of a line
against a Python port of links, sow, grow, fuse, dissolve and split over
capped blocks: equal labels (equal partitions where fusing may meet ties of
cluster size, which the library's heap sort orders its own way).
The multi-pose detector's overlap suppression (with and without frontal
take over) on random boxes of distinct activities against a brute-force
Python version of the rule.
The quality filter's band mask exactly against numpy's radii, and its
frequency ratio against numpy's spectrum in its natural order, fft2 / n^2
(the zero frequency at cell (0, 0), no shift), of the returned normalised
face made mean-free inside the enlarged reference outline (its own even-odd
test), band sums over the mask laid on it cell for cell.
All requests go to one served tool process (testing/toolproc.py).
"""
import math
import sys

import numpy as np
from scipy import ndimage

import toolproc

TOOL = sys.argv[1]
f32 = np.float32
rng = np.random.default_rng(20261217)
failures = []


def ask(lines):
    done = toolproc.run([TOOL], input="\n".join(lines) + "\n", text=True, check=True)
    answers = done.stdout.splitlines()
    if len(answers) != len(lines):
        failures.append(f"{len(lines)} requests, {len(answers)} answers")
    return answers


def image_text(img):
    h, w = img.shape
    return f"{w} {h} " + " ".join(str(int(v)) for v in img.ravel())


def float_text(img):
    h, w = img.shape
    return f"{w} {h} " + " ".join("%.9g" % v for v in img.astype(f32).ravel())


def stamp(img, samples):
    h, w = img.shape
    s = int(math.sqrt(samples))
    xs, ys = max(1, w // s), max(1, h // s)
    a, b = w, h
    y = 0
    while y < h:
        a += int(img[y, 0:w:xs].astype(np.int64).sum())
        if y + ys >= h:
            break
        b += int(img[y + ys, xs // 2:w:xs].astype(np.int64).sum())
        y += 2 * ys
    v = ((a << 16) + (b % 65536)) % (1 << 32)
    return 1 if v == 0 else v


def normalise(img):
    x = img.astype(f32).ravel()
    n = f32(x.size)
    s = f32(0)
    q = f32(0)
    for v in x:
        s = f32(s + v)
        q = f32(q + f32(v * v))
    mean = f32(s / n)
    dev = np.sqrt(f32(f32(q / n) - f32(mean * mean)))
    scale = f32(1.0 / float(dev)) if dev > 0 else f32(0)
    return ((x - mean) * scale).astype(f32).reshape(img.shape)


def fade(img):
    h, w = img.shape
    x = img.astype(f32)
    s = f32(0)
    for v in x.ravel():
        s = f32(s + v)
    mean = float(f32(s / f32(x.size)))
    cx, cy = w // 2, h // 2
    r0 = f32(cx - w // 8)
    k = f32(f32(8.0) / f32(cx))
    out = np.empty_like(x)
    for yy in range(h):
        for xx in range(w):
            r = np.sqrt(f32((cx - xx) ** 2 + (cy - yy) ** 2))
            wgt = float(f32(1.0 / (1.0 + math.exp(float(f32(k * f32(r - r0)))))))
            out[yy, xx] = f32(mean * (1.0 - wgt) + float(f32(wgt * x[yy, xx])))
    return out


def check_close(name, got, want, tol):
    got = np.asarray(got, np.float64)
    want = np.asarray(want, np.float64)
    if got.shape != want.shape:
        failures.append(f"{name}: shape {got.shape} != {want.shape}")
        return
    scale = max(1.0, float(np.max(np.abs(want))) if want.size else 1.0)
    err = float(np.max(np.abs(got - want))) if want.size else 0.0
    if err > tol * scale:
        failures.append(f"{name}: error {err:.3g} above {tol * scale:.3g}")


# Image stamp.
cases = []
for w, h, samples in [(1, 1, 32000), (7, 5, 4), (64, 48, 32000), (300, 2, 90000), (33, 17, 100), (5, 40, 9)]:
    img = rng.integers(0, 256, (h, w), dtype=np.uint8)
    cases.append((img, samples))
answers = ask([f"stamp {s} {image_text(img)}" for img, s in cases])
for (img, s), got in zip(cases, answers):
    if int(got) != stamp(img, s):
        failures.append(f"stamp {img.shape} {s}: {got} != {stamp(img, s)}")

# Normalisation and fade.
imgs = [rng.normal(100, 30, (h, w)).astype(f32) for w, h in [(8, 8), (16, 12), (5, 9), (2, 3)]]
imgs.append(np.full((6, 6), 3.5, f32))
answers = ask([f"norm {float_text(i)}" for i in imgs] + [f"sup {float_text(i)}" for i in imgs])
for k, img in enumerate(imgs):
    check_close(f"norm {img.shape}", np.array(answers[k].split(), float).reshape(img.shape), normalise(img), 1e-5)
    got = np.array(answers[len(imgs) + k].split(), float).reshape(img.shape)
    check_close(f"sup {img.shape}", got, fade(img), 1e-5)

# Ring-band spectra.
requests, wants = [], []
for n, kmin, kmax in [(16, 0.5, 2.0), (32, 0.3, 1.5), (8, 0.0, 3.2), (32, 1.0, 1.1)]:
    img = rng.integers(0, 256, (n, n), dtype=np.uint8)
    work = normalise(fade(img.astype(f32)))
    amp = np.abs(np.fft.fftshift(np.fft.fft2(work.astype(np.float64)))) / (n * n)
    scale = (n // 2) * (1.0 / math.pi)
    rmin, rmax = f32(kmin * scale), f32(kmax * scale)
    vec = []
    for y in range(n // 2):
        for x in range(n):
            r = np.sqrt(f32((n // 2 - x) ** 2 + (n // 2 - y) ** 2))
            if rmin <= r < rmax:
                vec.append(float(r) * amp[y, x])
    vec = np.array(vec)
    if vec.size and np.linalg.norm(vec) > 0:
        vec = vec / np.linalg.norm(vec)
    requests.append(f"ring {kmin} {kmax} {image_text(img)}")
    wants.append(vec)
for want, got in zip(wants, ask(requests)):
    check_close("ring", np.array(got.split(), float), want, 1e-4)

# Gabor coefficients: the disc sum, and a plane wave's phase.
def gabor(img, px, py, kx, ky, sigma, cut):
    g = (kx * kx + ky * ky) / (sigma * sigma)
    r2 = 2 * math.log(cut) / g
    r = math.sqrt(r2)
    h, w = img.shape
    y0, y1 = max(0, round(py - r)), min(h, round(py + r))
    z, zw, total, count = 0j, 0j, 0.0, 0
    for y in range(y0, y1):
        dy = py - y - 0.5
        half = math.sqrt(max(r2 - dy * dy, 0.0))
        for x in range(max(round(px - half), max(0, round(px - r))), min(round(px + half), min(w, round(px + r)))):
            dx = px - x - 0.5
            wgt = g * math.exp(-g * (dx * dx + dy * dy) / 2) * complex(math.cos(kx * dx + ky * dy),
                                                                     math.sin(kx * dx + ky * dy))
            z += wgt * float(img[y, x])
            zw += wgt
            total += float(img[y, x])
            count += 1
    return z - zw * (total / count)


noise = rng.integers(0, 256, (48, 64), dtype=np.uint8)
gcases = [(32.3, 20.7, 0.8, -0.4, 2 * math.pi, 20.0), (3.0, 45.5, 0.2, 0.1, 4.0, 5.0), (40.0, 10.0, 1.5, 0.0, 6.0, 100.0),
          (12.25, 30.5, -0.6, 0.9, 5.0, 50.0)]
answers = ask([f"gabor {px} {py} {kx} {ky} {s} {c} {image_text(noise)}" for px, py, kx, ky, s, c in gcases])
for case, got in zip(gcases, answers):
    re, im = map(float, got.split())
    want = gabor(noise, *[float(f32(v)) for v in case])
    if abs(complex(re, im) - want) > 1e-5 * max(1.0, abs(want)):
        failures.append(f"gabor {case}: {re} {im} != {want}")
kx, ky, theta = 0.6, 0.35, 0.7
yy, xx = np.mgrid[0:80, 0:80]
wave = np.rint(128 + 100 * np.cos(kx * (xx + 0.5) + ky * (yy + 0.5) + theta)).astype(np.uint8)
re, im = map(float, ask([f"gabor 41.25 38.5 {kx} {ky} {2 * math.pi} 50 {image_text(wave)}"])[0].split())
phase = math.remainder(math.atan2(im, re) - (kx * 41.25 + ky * 38.5 + theta), 2 * math.pi)
if abs(phase) > 0.01:
    failures.append(f"plane wave phase off by {phase}")

# Rotation: canvas sizes and pixels away from the border.
src = rng.integers(0, 256, (30, 40), dtype=np.uint8)
for angle in [0.0, math.pi / 2, 0.3, -1.1, 2.5]:
    fa = float(f32(angle))
    got = ask([f"rot {fa!r} {image_text(src)}"])[0].split()
    W, H = int(got[0]), int(got[1])
    xx_, xy_, yx_, yy_, vx, vy = map(float, got[2:8])
    pixels = np.array(got[8:], int).reshape(H, W)
    c, s = math.cos(fa), math.sin(fa)
    corners = [(0, 0), (40, 0), (40, 30), (0, 30)]
    mapped = [(xx_ * x + xy_ * y + vx, yx_ * x + yy_ * y + vy) for x, y in corners]
    want_w = round(max(p[0] for p in mapped) - min(p[0] for p in mapped))
    want_h = round(max(p[1] for p in mapped) - min(p[1] for p in mapped))
    if (W, H) != (want_w, want_h) or min(min(p) for p in mapped) < -1e-3:
        failures.append(f"rot {angle}: size {W}x{H}, corners {mapped}")
    if abs(xx_ - c) > 1e-6 or abs(yx_ - s) > 1e-6 and abs(yx_ + s) > 1e-6:
        failures.append(f"rot {angle}: matrix {xx_} {xy_} {yx_} {yy_}")
    inv = np.linalg.inv(np.array([[xx_, xy_], [yx_, yy_]]))
    off = -inv @ np.array([vx, vy])
    # scipy works in (row, column) order.
    matrix = np.array([[inv[1, 1], inv[1, 0]], [inv[0, 1], inv[0, 0]]])
    want = ndimage.affine_transform(src.astype(np.float64), matrix, offset=[off[1], off[0]], output_shape=(H, W),
                                    order=1, mode="nearest")
    for y in range(H):
        for x in range(W):
            sx, sy = inv @ np.array([x - vx, y - vy])
            if 1 <= sx <= 38 and 1 <= sy <= 28 and abs(pixels[y, x] - round(want[y, x])) > 1:
                failures.append(f"rot {angle}: pixel ({x}, {y}) {pixels[y, x]} != {want[y, x]:.2f}")
                break

# Sow and grow.
def sow_grow_block(xs, t, max_sim, fuse, max_size):
    n = len(xs)
    t = f32(t)
    sim = lambda i, j: f32(f32(1) - f32(abs(f32(xs[i]) - f32(xs[j]))))
    links = [[] for _ in range(n)]
    for i in range(n):
        for j in range(i + 1, n):
            s = sim(i, j)
            if s > t:
                links[i].append((j, s))
                links[j].append((i, s))

    def weight(s):
        f = max(1.0 - float(s), 0.01) if s > f32(max_sim) else 1.0
        return max(float(s) - float(t), 0.0) * f

    lab = [-1] * n
    d = []
    for i in range(n):
        if not links[i]:
            d.append(f32(-1))
            continue
        acc = f32(0)
        for _, s in links[i]:
            acc = f32(acc + f32(weight(s)))
        d.append(acc)
    k = 0
    while True:
        p = max(range(n), key=lambda i: (d[i], -i)) if n else -1
        if p < 0 or d[p] <= f32(0.0001):
            break
        lab[p] = k
        k += 1
        for q, _ in links[p]:
            if d[q] < 0:
                continue
            for m, s in links[q]:
                d[m] = f32(d[m] - f32(weight(s)))
        for q, _ in links[p]:
            d[q] = f32(-1)
        d[p] = f32(-1)
    if k == 0:
        return lab
    # grow
    order = list(range(n))
    front = 0
    for i in range(n):
        if lab[order[i]] != -1:
            order[front], order[i] = order[i], order[front]
            front += 1
    best = [-1] * n
    bsim = [f32(-3.4028235e38)] * n
    for e in range(n):
        if lab[e] != -1:
            continue
        for m, s in links[e]:
            if lab[m] != -1 and s > bsim[e]:
                best[e], bsim[e] = m, s
    while front < n:
        pick = front
        for kk in range(front + 1, n):
            if bsim[order[kk]] > bsim[order[pick]]:
                pick = kk
        e = order[pick]
        if not bsim[e] > t:
            break
        lab[e] = lab[best[e]]
        order[front], order[pick] = order[pick], order[front]
        front += 1
        for m, s in links[e]:
            if s > bsim[m]:
                best[m], bsim[m] = e, s
    # fuse
    if fuse < 1.0:
        c = max(lab) + 1
        between = [[0] * c for _ in range(c)]
        size = [0] * c
        for i in range(n):
            if lab[i] < 0:
                continue
            size[lab[i]] += 1
            for m, _ in links[i]:
                if lab[m] >= 0:
                    between[lab[i]][lab[m]] += 1
        order_l = sorted(range(c), key=lambda x: -size[x])
        for a in range(c):
            for b in range(a + 1, c):
                ca, cb = order_l[a], order_l[b]
                if f32(between[ca][cb]) > f32(f32(size[cb]) * f32(fuse)):
                    lab = [ca if l == cb else l for l in lab]
    # dissolve
    for x in range(max(lab), -1, -1):
        holders = [i for i in range(n) if lab[i] == x]
        if len(holders) > 1:
            continue
        lab = [l - 1 if l > x else l for l in lab]
        if not holders:
            continue
        h = holders[0]
        partner, ps = -1, None
        for m, s in links[h]:
            if lab[m] != -1 and s > t and (partner < 0 or s > ps):
                partner, ps = m, s
        lab[h] = -1 if partner < 0 else lab[partner]
    # split
    if max_size > 0:
        for x in range(max(lab), -1, -1):
            cnt = lab.count(x)
            if cnt <= max_size:
                continue
            parts = -(-cnt // max_size)
            lab = [l + parts - 1 if l > x else l for l in lab]
            kk = 0
            for i in range(n):
                if lab[i] == x:
                    lab[i] = x + kk % parts
                    kk += 1
    return lab


def create_clusters(xs, t, fuse, max_size, cap):
    n = len(xs)
    ids = [-1] * n
    u = list(range(n))
    base, made = 0, 0
    blocks = 1 if cap == -1 else -(-len(u) // int(math.sqrt(cap)))
    size = len(u) // blocks
    ranges = [(j * size, len(u) if j == blocks - 1 else (j + 1) * size) for j in range(blocks)]
    for lo, hi in reversed(ranges):
        idx = u[lo:hi]
        lab = sow_grow_block([xs[i] for i in idx], t, 0.98, fuse, max_size)
        top = max(lab) if lab else -1
        for k, i in enumerate(idx):
            if lab[k] >= 0:
                ids[i] = base + lab[k]
        base += top + 1
        made += top + 1
    return ids, made


def partition(ids):
    groups = {}
    for i, l in enumerate(ids):
        if l >= 0:
            groups.setdefault(l, []).append(i)
    return sorted(groups.values())


sow_cases = []
for trial in range(40):
    n = int(rng.integers(0, 30))
    xs = [float(f32(v)) for v in np.round(rng.uniform(0, 3, n), 3)]
    t = float(f32(rng.choice([0.7, 0.8, 0.9])))
    fuse = float(rng.choice([1.0, 1.0, 0.5, 0.2]))
    max_size = int(rng.choice([0, 0, 3, 5]))
    cap = int(rng.choice([-1, -1, 25, 100]))
    sow_cases.append((xs, t, fuse, max_size, cap))
answers = ask([f"sow {t!r} {fuse!r} {m} {cap} {len(xs)} " + " ".join(repr(x) for x in xs)
               for xs, t, fuse, m, cap in sow_cases])
for (xs, t, fuse, m, cap), got in zip(sow_cases, answers):
    values = [int(v) for v in got.split()]
    ids, made = values[:-1], values[-1]
    want_ids, want_made = create_clusters(xs, t, fuse, m, cap)
    same = ids == want_ids if fuse >= 1.0 else partition(ids) == partition(want_ids)
    if not same or made != want_made:
        failures.append(f"sow {len(xs)} t={t} fuse={fuse} max={m} cap={cap}: {ids} {made} != {want_ids} {want_made}")

# Multi-pose overlap suppression.
def suppress(dets, thr, take_over):
    order = sorted(range(len(dets)), key=lambda i: -dets[i][3])
    kept = []
    for i in order:
        x, y, s, act, pan = dets[i]
        hit = None
        for k, (kx, ky, ks, kact, kpan) in enumerate(kept):
            w = min(x + 28 * s, kx + 28 * ks) - max(x, kx)
            h = min(y + 28 * s, ky + 28 * ks) - max(y, ky)
            shared = w * h if w > 0 and h > 0 else 0.0
            if shared > thr * min((28 * s) ** 2, (28 * ks) ** 2):
                hit = k
                break
        if hit is None:
            kept.append(dets[i])
        elif take_over and kept[hit][4] != 0 and pan == 0 and act > 0:
            kept[hit] = dets[i]
    return kept


supp_cases = []
for trial in range(30):
    n = int(rng.integers(1, 25))
    acts = rng.permutation(np.arange(1, n + 1)) / (n + 1) * 2 - 1
    dets = [(float(rng.integers(0, 200)), float(rng.integers(0, 150)), float(rng.choice([1.0, 1.5, 2.0, 0.5])),
             float(f32(acts[k])), float(rng.choice([0.0, 0.0, 30.0, -45.0]))) for k in range(n)]
    supp_cases.append((dets, float(rng.choice([0.25, 0.1, 0.5])), int(rng.integers(0, 2))))
answers = ask([f"supp {thr!r} {take} {len(d)} " + " ".join(" ".join(repr(v) for v in det) for det in d)
               for d, thr, take in supp_cases])
for (dets, thr, take), got in zip(supp_cases, answers):
    values = [float(v) for v in got.split()]
    kept = [tuple(values[k:k + 5]) for k in range(0, len(values), 5)]
    want = suppress(dets, thr, take)
    if len(kept) != len(want) or any(abs(a - b) > 1e-6 for ka, kb in zip(kept, want) for a, b in zip(ka, kb)):
        failures.append(f"supp thr={thr} take={take}: {kept} != {want}")


def band_mask(w, low, mid, high):
    c = w // 2
    dy, dx = np.mgrid[0:w, 0:w] - c
    r = np.sqrt(dx.astype(np.float64) ** 2 + dy ** 2).astype(f32)
    mask = np.full((w, w), 2, np.int64)
    mask[(f32(low) < r) & (r < f32(mid))] = 0
    mask[(f32(mid) < r) & (r < f32(high))] = 1
    return mask


def inside_outline(points, w):
    ys, xs = np.mgrid[0:w, 0:w].astype(np.float64)
    inside = np.zeros((w, w), bool)
    n = len(points)
    for i in range(n):
        (px, py), (qx, qy) = points[i], points[(i + 1) % n]
        if py == qy:
            continue
        crosses = (py > ys) != (qy > ys)
        x_at = px + (ys - py) * (qx - px) / (qy - py)
        inside ^= crosses & (xs < x_at)
    return inside


qual_cases = []
for trial in range(12):
    w = [16, 32, 64][trial % 3]
    low = int(rng.integers(0, 3))
    mid = int(rng.integers(low + 1, w // 4 + 2))
    high = int(rng.integers(mid + 1, w * 3 // 4))
    scale = float(rng.uniform(1.0, 1.4))
    n = 7
    ang = np.sort(rng.uniform(0, 2 * math.pi, n))
    rad = w * rng.uniform(0.18, 0.3, n)
    ref = np.stack([w / 2 + rad * np.cos(ang), w / 2 + rad * np.sin(ang)], 1).astype(f32)
    turn, size = rng.uniform(-0.5, 0.5), rng.uniform(0.9, 1.6)
    rot = size * np.array([[math.cos(turn), -math.sin(turn)], [math.sin(turn), math.cos(turn)]])
    fw = int(2 * w)
    face = (ref @ rot.T + rng.uniform(2, w * 0.3, 2)).astype(f32)
    yy, xx = np.mgrid[0:fw, 0:fw]
    frame = np.clip(90 + 40 * np.sin(xx * rng.uniform(0.2, 1.5)) * np.cos(yy * rng.uniform(0.2, 1.5))
                    + rng.integers(0, 60, (fw, fw)), 0, 255).astype(np.uint8)
    qual_cases.append((w, low, mid, high, scale, ref, face, frame))
requests = []
for w, low, mid, high, scale, ref, face, frame in qual_cases:
    pts = " ".join("%.9g %.9g" % (x, y) for x, y in np.concatenate([ref, face]))
    requests.append(f"qual {w} {low} {mid} {high} {scale:.9g} {len(ref)} {pts} {image_text(frame)}")
for (w, low, mid, high, scale, ref, face, frame), got in zip(qual_cases, ask(requests)):
    values = got.split()
    name = f"qual w={w} bands {low}/{mid}/{high}"
    if len(values) != 1 + 2 * w * w:
        failures.append(f"{name}: {got[:200]}")
        continue
    ratio = float(values[0])
    mask = np.array(values[1:1 + w * w], np.int64).reshape(w, w)
    norm = np.array(values[1 + w * w:], np.float64).reshape(w, w)
    want_mask = band_mask(w, low, mid, high)
    if not np.array_equal(mask, want_mask):
        failures.append(f"{name}: band mask differs in {(mask != want_mask).sum()} cells")
    g = ref.astype(f32).sum(0, dtype=f32) / f32(len(ref))
    big = (g + f32(scale) * (ref - g)).astype(f32)
    inside = inside_outline(big.astype(np.float64), w)
    mean_in = f32(norm[inside].sum()) / f32(inside.sum())
    f = np.where(inside, norm - mean_in, 0.0)
    mag = np.abs(np.fft.fft2(f) / (w * w))
    sums = [mag[want_mask == b].sum() for b in range(3)]
    want = sums[1] / (sums[0] + sums[2])
    if not abs(ratio - want) <= 2e-5 * abs(want):
        failures.append(f"{name}: frequency ratio {ratio} != {want}")

if failures:
    for f in failures[:20]:
        print("FAIL", f)
    sys.exit(1)
print("all cross-checks passed")
