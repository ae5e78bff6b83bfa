"""Cross-checks of the patch creators against numpy.

Fixed and mapped patch creators on random textures, frontal cues turned by
0 or 90 degrees (mirror images by -90), positions where the patch pixels
fall on whole pixels: each cue's vector equals numpy's crop of the same
pixels (mirrored for a negative spin), mean removed and scaled to length
1 in float32; the mapped creator's cues are carried by the face's known
translation, mirror images taken about x = 0 of the reference frame, the
fixed creator's about half the image width. The patch creator on a face
moved by a known similarity: the working pixels it reports (warped face,
pose, each entry's centre) give numpy's bilinear patch within one gray
level for frontal normals; each block of the vector is the float32 unit
vector of the reported patch times its pair share, the shares
exp(-d.z w) / sum from the posed unit normals, summing to 1; the layout is
cue, mirror, cue, mirror, ...
All requests go to one served tool process (testing/toolproc.py).
"""
import sys

import numpy as np

import toolproc

TOOL = sys.argv[1]
f32 = np.float32
rng = np.random.default_rng(20261217)
failures = []


def ask(lines):
    done = toolproc.run([TOOL, "patch"], input="\n".join(lines) + "\n", text=True, check=True)
    answers = done.stdout.splitlines()
    if len(answers) != len(lines):
        failures.append(f"{len(lines)} requests, {len(answers)} answers")
    return answers


def image_text(img):
    h, w = img.shape
    return f"{w} {h} " + " ".join(str(int(v)) for v in img.ravel())


def cue_text(cues):
    return f"{len(cues)} " + " ".join(
        f"{x!r} {y!r} {z!r} {sx!r} {sy!r} {sz!r} {r!r} {a!r} {s}" for x, y, z, sx, sy, sz, r, a, s in cues)


def side_of(radius):
    return int(np.rint(f32(2.0) * f32(radius)))  # halves to even


def unit(patch):
    x = patch.astype(f32).ravel()
    mean = f32(x.astype(np.float64).sum() / x.size)
    x = (x - mean).astype(f32)
    d = f32(np.dot(x, x))
    if d > 0:
        x = (x * f32(1.0 / np.sqrt(np.float64(d)))).astype(f32)
    return x


def crop(img, cx, cy, side, ang, spin):
    """Patch pixel (u, v) shows c + Rot(ang) (u - h, v - h); whole pixels."""
    h = (side - 1) * 0.5
    c, s = {0: (1, 0), 90: (0, 1), -90: (0, -1)}[int(ang)]
    out = np.zeros((side, side), np.uint8)
    for v in range(side):
        for u in range(side):
            du, dv = u - h, v - h
            out[v, u] = img[int(round(cy + s * du + c * dv)), int(round(cx + c * du - s * dv))]
    return out[:, ::-1] if spin < 0 else out


def random_cues(count, width, height, offset=(0.0, 0.0)):
    cues = []
    for _ in range(count):
        radius = float(rng.choice([1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0]))
        side = side_of(radius)
        frac = ((side - 1) * 0.5) % 1.0
        x = float(rng.integers(side + 2, width - side - 2)) + frac - offset[0]
        y = float(rng.integers(side + 2, height - side - 2)) + frac - offset[1]
        surface = [(0.0, 0.0, -1.0), (0.0, 0.0, 0.0)][int(rng.integers(2))]
        cues.append((x, y, 0.0) + surface + (radius, float(rng.choice([0.0, 90.0])), int(rng.choice([-2, 1, 3]))))
    return cues


def check_blocks(name, got, blocks):
    want = np.concatenate(blocks) if blocks else np.zeros(0, f32)
    if got.size != want.size:
        failures.append(f"{name}: {got.size} values, numpy {want.size}")
    elif not np.allclose(got, want, rtol=0, atol=2e-6):
        failures.append(f"{name}: largest difference {np.abs(got - want).max()}")


def floats(text):
    return np.array([float(t) for t in text.split()], f32) if text.strip() else np.zeros(0, f32)


# The fixed and the mapped creators.
requests, expected = [], []
for case in range(24):
    w, h = int(rng.integers(40, 64)), int(rng.integers(36, 60))
    img = rng.integers(0, 256, (h, w), dtype=np.uint8)
    sym = case % 2
    mapped = case >= 12
    tx, ty = (float(rng.integers(25, 35)), float(rng.integers(10, 20))) if mapped else (0.0, 0.0)
    cues = random_cues(int(rng.integers(1, 5)), w, h, (tx, ty))
    if sym:
        # Mirror images must stay inside too: cues near the mirror line,
        # moved by whole pixels so that the mirror's pixels are whole too.
        centre = 0.0 if mapped else w * 0.5
        cues = [(c[0] - np.floor(c[0] - centre) + float(rng.integers(-4, 5)),) + c[1:] for c in cues]
    blocks = []
    for x, y, z, sx, sy, sz, r, a, s in cues:
        blocks.append(unit(crop(img, x + tx, y + ty, side_of(r), a, s)))
        if sym:
            mx = (-x if mapped else w - x) + tx
            blocks.append(unit(crop(img, mx, y + ty, side_of(r), -a, -s)))
    head = f"mapped {sym} {tx!r} {ty!r}" if mapped else f"fixed {sym}"
    requests.append(f"{head} {image_text(img)} {cue_text(cues)}")
    expected.append((f"{head.split()[0]} case {case}", blocks))
counted = 0
for answer, (name, blocks) in zip(ask(requests), expected):
    counted += len(blocks)
    if answer.startswith("error"):
        failures.append(f"{name}: {answer}")
        continue
    check_blocks(name, floats(answer), blocks)
if counted < 60:
    failures.append(f"only {counted} patches compared")


def bilinear(img, x, y):
    hgt, wid = img.shape
    x = min(max(x, 0.0), wid - 1.0)
    y = min(max(y, 0.0), hgt - 1.0)
    x0, y0 = int(np.floor(x)), int(np.floor(y))
    x1, y1 = min(x0 + 1, wid - 1), min(y0 + 1, hgt - 1)
    fx, fy = x - x0, y - y0
    top = img[y0, x0] * (1 - fx) + img[y0, x1] * fx
    bottom = img[y1, x0] * (1 - fx) + img[y1, x1] * fx
    return top * (1 - fy) + bottom * fy


def read_image(tokens):
    w, h = int(tokens[0]), int(tokens[1])
    return np.array([int(t) for t in tokens[2:2 + w * h]], np.float64).reshape(h, w)


# The patch creator on the normalised face.
requests, expected = [], []
for case in range(8):
    img = rng.integers(0, 256, (150, 150), dtype=np.uint8)
    radius = float(rng.choice([2.0, 2.5, 3.0]))
    cues = []
    for k in range(3):
        tilt = k == 2 and case % 2 == 1
        cues.append((float(rng.uniform(-15, 15)), float(rng.uniform(-6, 30)), float(rng.uniform(-2, 3)),
                     0.35 if tilt else 0.0, 0.0, -1.0, radius, 0.0, int(rng.choice([-1, 0, 2]))))
    wexp = float(rng.choice([0.0, 1.0, 2.5]))
    scale, angle = float(rng.uniform(0.9, 1.4)), float(rng.uniform(-0.3, 0.3))
    requests.append(f"patch {wexp!r} {scale!r} {angle!r} 75 70 {image_text(img)} {cue_text(cues)}")
    expected.append((case, cues, wexp))
for answer, (case, cues, wexp) in zip(ask(requests), expected):
    name = f"patch case {case}"
    if answer.startswith("error"):
        failures.append(f"{name}: {answer}")
        continue
    parts = answer.split(" | ")
    vec = floats(parts[0])
    warped = read_image(parts[1].split())
    q = np.array([float(t) for t in parts[2].split()]).reshape(3, 3)
    side = side_of(cues[0][6])
    hh = (side - 1) * 0.5
    if vec.size != 2 * len(cues) * side * side:
        failures.append(f"{name}: {vec.size} values for {len(cues)} cues of side {side}")
        continue
    worst = 0.0
    for e, part in enumerate(parts[3:]):
        tokens = part.split()
        cx, cy = float(tokens[0]), float(tokens[1])
        patch = read_image(tokens[2:])
        x, y, z, sx, sy, sz, r, a, spin = cues[e // 2]
        if e % 2:
            sx, spin = -sx, -spin
        block = vec[e * side * side:(e + 1) * side * side]
        # The pair's shares from the posed unit normals.
        normals = []
        for sign in (1, -1):
            d = q.astype(f32) @ np.array([sign * cues[e // 2][3], sy, sz], f32)
            n = np.linalg.norm(d.astype(np.float64))
            normals.append(f32(d[2] / n) if n > 0 else f32(0))
        wa, wb = [np.exp(f32(-nz * f32(wexp)), dtype=f32) for nz in normals]
        share = (wa if e % 2 == 0 else wb) / (wa + wb)
        if not np.allclose(block, unit(patch) * share, rtol=0, atol=2e-6):
            failures.append(f"{name} entry {e}: block differs from the share {share} of the patch's unit vector")
        if sx != 0.0:
            continue
        k = q[:2, :2]
        want = np.zeros((side, side))
        for v in range(side):
            for u in range(side):
                p = np.array([cx, cy]) + k @ np.array([u - hh, v - hh])
                want[v, u] = bilinear(warped, p[0], p[1])
        if spin < 0:
            want = want[:, ::-1]
        worst = max(worst, float(np.abs(want - patch).max()))
    if worst > 1.0:
        failures.append(f"{name}: patch pixels differ from numpy's bilinear samples by {worst}")
    shares = [np.linalg.norm(vec[e * side * side:(e + 1) * side * side].astype(np.float64)) for e in range(2 * len(cues))]
    for k in range(len(cues)):
        if shares[2 * k] > 0 and shares[2 * k + 1] > 0 and abs(shares[2 * k] + shares[2 * k + 1] - 1) > 1e-5:
            failures.append(f"{name}: the shares of pair {k} sum to {shares[2 * k] + shares[2 * k + 1]}")

if failures:
    print("\n".join(failures[:40]))
    sys.exit(1)
print("patch creators agree with numpy")
