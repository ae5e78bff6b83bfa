"""The gender features against numpy, through one served tool process.

Gabor patch: from the jets the feature computed on a face, numpy rebuilds
the levels x orientations mosaic of b x b blocks (byte = min(255, float32
255 * amplitude truncated), block (L, O) from jet entry O * levels + L, one
pixel a grid point in row order) and it must equal the patch the pose
feature was shown byte for byte. Squash: within one float step of
numpy.tanh(float32(0.01 * a) / 2) (absolutely within 1e-15 where 0.01 a is
below 1e-8 and the specified 1 - exp(-x) cancels), exactly +-1 far out,
never NaN.
Log-loss: the term sum replayed in numpy float32 in term order from the
feature's own amplitude vector, then the adjust factor, bit for bit.
Rectangle window: corner and scale against a numpy similarity fit of the
reference graph onto the face over the shared node ids: Umeyama's rotation,
scaled by the spread ratio (which equals Umeyama's scale on noise-free
faces), corner = T(h) - s h with h the patch centre, within 1e-4; a scale
below 1 gives no window.
"""
import struct
import sys

import numpy as np

import toolproc

TOOL = sys.argv[1]
rng = np.random.default_rng(35104)
failures = []


def f32(bits):
    return np.frombuffer(struct.pack("<I", bits), dtype=np.float32)[0]


def run(args, data=b""):
    done = toolproc.run([TOOL] + [str(a) for a in args], input=data)
    if done.returncode != 0:
        failures.append((args[:3], done.stderr.decode()))
        return None
    return done.stdout.decode().split("\n")


def graph_args(nodes):
    out = [len(nodes)]
    for node_id, (x, y) in nodes:
        out += [node_id, "%.9g" % np.float32(x), "%.9g" % np.float32(y)]
    return out


def face_image(width, height):
    yy, xx = np.mgrid[0:height, 0:width]
    smooth = 128 + 60 * np.sin(xx / 7.0) * np.cos(yy / 11.0)
    return np.clip(smooth + rng.normal(0, 25, (height, width)), 0, 255).astype(np.uint8)


def similar(ref, scale, angle, shift, noise=0.0):
    c, s = np.cos(angle), np.sin(angle)
    rot = scale * np.array([[c, -s], [s, c]])
    return [(i, rot @ np.array(p) + shift + rng.normal(0, noise, 2)) for i, p in ref]


def jets_of(lines, count):
    return np.array([[f32(int(w, 16)) for w in line.split()] for line in lines[:count]], dtype=np.float32)


# Gabor gender feature: defaults (patch 32, 8 levels, 8 orientations).
REF = [(0, (40.0, 50.0)), (1, (80.0, 52.0)), (7, (60.0, 85.0))]
for case in range(8):
    image = face_image(160, 120)
    if case >= 6:
        # Hard stripes: amplitudes far above those of the noisy faces.
        yy, xx = np.mgrid[0:120, 0:160]
        image = np.where(((xx + (case - 6) * yy) // 3) % 2 == 0, 255, 0).astype(np.uint8)
    face = similar(REF, rng.uniform(0.8, 1.4), rng.uniform(-0.3, 0.3), rng.uniform(-10, 20, 2))
    activity = float(rng.normal(0, 300))
    out = run(["gabor", 160, 120, "%.9g" % activity] + graph_args(REF) + graph_args(face), image.tobytes())
    if out is None:
        continue
    value = f32(int(out[0], 16))
    jets = jets_of(out[1:17], 16)
    patch = np.frombuffer(bytes.fromhex(out[17]), dtype=np.uint8).reshape(32, 32)
    if jets.shape != (16, 64):
        failures.append(("jets", jets.shape))
        continue
    levels = orientations = 8
    b = 32 // orientations
    want = np.zeros((32, 32), dtype=np.uint8)
    for level in range(levels):
        for orientation in range(orientations):
            for v in range(b):
                for u in range(b):
                    t = np.float32(255) * jets[u + v * b, orientation * levels + level]
                    want[orientation * b + v, level * b + u] = min(255, int(t))
    if not np.array_equal(want, patch):
        failures.append(("mosaic", case, np.argwhere(want != patch)[:5]))
    if np.count_nonzero(patch) < 100:
        failures.append(("mosaic nearly empty", case))
    squash = np.float32(np.tanh(np.float64(np.float32(0.01) * np.float32(activity)) / 2))
    if value != squash and abs(int(np.float32(value).view(np.int32)) - int(squash.view(np.int32))) > 1:
        failures.append(("gabor value", activity, value, squash))


def ulps(a, b):
    ia, ib = int(np.float32(a).view(np.int32)), int(np.float32(b).view(np.int32))
    ia = ia if ia >= 0 else -(ia & 0x7FFFFFFF)
    ib = ib if ib >= 0 else -(ib & 0x7FFFFFFF)
    return abs(ia - ib)


activities = np.concatenate([
    np.float32([0, -0.0, 1, -1, 200, -200, 1e-30, -1e-30, 5000, -5000, 1e6, -1e6, 3.4e38, -3.4e38, 1e4, -1e4]),
    rng.normal(0, 300, 200).astype(np.float32), rng.uniform(-3000, 3000, 100).astype(np.float32)])
out = run(["squash"] + ["%.9g" % a for a in activities])
if out is not None:
    for a, line in zip(activities, out):
        got = f32(int(line, 16))
        want = np.float32(np.tanh(np.float64(np.float32(0.01) * a) / 2))
        # Below about 1e-8 the specified 1 - exp(-x) cancels: there the
        # value is only within double rounding of tanh, absolutely.
        close = ulps(got, want) <= 1 if abs(np.float32(0.01) * a) > 1e-8 else abs(float(got) - float(want)) < 1e-15
        if np.isnan(got) or not close:
            failures.append(("squash", a, got, want))
    if f32(int(out[10], 16)) != 1.0 or f32(int(out[11], 16)) != -1.0:
        failures.append(("squash +-1e6", out[10], out[11]))

# Log-loss Gabor feature: random locations and terms, pairs and singles.
for case in range(8):
    image = face_image(150, 130)
    locations = rng.uniform(8, 120, (int(rng.integers(1, 5)), 2)).astype(np.float32)
    dim = 64 * len(locations)
    count = int(rng.integers(0, 40))
    terms = [(int(rng.integers(0, dim)), int(rng.integers(-1, dim)) if rng.random() < 0.6 else -1,
              np.float32(rng.normal(0, 3))) for _ in range(count)]
    adjust = np.float32(rng.choice([0.1, 1.0, -0.37]))
    ref = [(0, (40.0, 50.0)), (1, (88.0, 50.0))]
    face = similar(ref, rng.uniform(0.8, 1.3), rng.uniform(-0.2, 0.2), rng.uniform(-10, 10, 2))
    args = ["logloss", 150, 130, len(locations)]
    for x, y in locations:
        args += ["%.9g" % x, "%.9g" % y]
    args.append(count)
    for x, y, w in terms:
        args += [x, y, "%.9g" % w]
    args += ["%.9g" % adjust] + graph_args(ref) + graph_args(face)
    out = run(args, image.tobytes())
    if out is None:
        continue
    got = f32(int(out[0], 16))
    amplitudes = jets_of(out[1:1 + len(locations)], len(locations)).reshape(-1)
    if count == 0:
        want = np.float32(0)
    else:
        total = np.float32(0)
        for x, y, w in terms:
            factor = np.float32(1) if y == -1 else amplitudes[y]
            total = np.float32(total + np.float32(np.float32(amplitudes[x] * w) * factor))
        want = np.float32(total * adjust)
    if got.tobytes() != want.tobytes():
        failures.append(("logloss", case, got, want))


# Rectangle gender feature: the window corner and scale.
def umeyama(src, dst):
    mu_s, mu_d = src.mean(0), dst.mean(0)
    a, b = src - mu_s, dst - mu_d
    cov = b.T @ a / len(src)
    u, d, vt = np.linalg.svd(cov)
    sign = np.eye(2)
    if np.linalg.det(u) * np.linalg.det(vt) < 0:
        sign[1, 1] = -1
    rot = u @ sign @ vt
    scale = np.trace(np.diag(d) @ sign) / (a ** 2).sum(1).mean()
    return scale, rot, mu_d - scale * rot @ mu_s


# The cases drawn first, their windows then asked in one case of the tool.
cases = []
for case in range(200):
    pw, ph = int(rng.integers(16, 40)), int(rng.integers(16, 40))
    n = int(rng.integers(2, 7))
    ids = rng.choice(60, n, replace=False)
    ref = [(int(i), tuple(rng.uniform(0, [pw, ph]))) for i in ids]
    noise = float(rng.choice([0, 0.5, 3]))
    face = similar(ref, rng.uniform(0.6, 6), rng.uniform(-1.2, 1.2), rng.uniform(-50, 300, 2), noise=noise)
    if case % 5 == 0:
        face = face[1:] + [(99, (5.0, 7.0))]  # one node not shared, one foreign
    shared = [i for i, _ in face if i in dict(ref)]
    if len(shared) < 2:
        continue
    refpos = dict(ref)
    facepos = {i: np.float32(p).astype(np.float64) for i, p in face}
    src = np.array([np.float32(refpos[i]).astype(np.float64) for i in shared])
    dst = np.array([facepos[i] for i in shared])
    # The fit takes the least-squares rotation (Umeyama's) but scales by the
    # spread ratio; without noise both scales agree.
    scale_l2, rot, _ = umeyama(src, dst)
    scale = np.sqrt(((dst - dst.mean(0)) ** 2).sum() / ((src - src.mean(0)) ** 2).sum())
    if noise == 0 and abs(scale - scale_l2) > 1e-6 * scale:
        failures.append(("spread ratio differs without noise", case, scale, scale_l2))
    t = dst.mean(0) - scale * rot @ src.mean(0)
    h = np.array([0.5 * pw, 0.5 * ph])
    corner = scale * rot @ h + t - scale * h
    cases.append((case, scale, corner, [pw, ph] + graph_args(ref) + graph_args(face)))
answers = run(["windows"], "".join(" ".join(str(a) for a in args) + "\n" for _, _, _, args in cases).encode()) or []
if len(answers) < len(cases):
    failures.append(("windows answered", len(answers), len(cases)))
checked = 0
for (case, scale, corner, args), answer in zip(cases, answers):
    if answer.startswith("error"):
        failures.append((["window"] + args[:2], answer))
        continue
    if scale < 1.0 - 1e-5:
        if answer != "none":
            failures.append(("window for a small face", case, scale, answer))
        continue
    if scale < 1.0 + 1e-5 or answer == "none":
        if answer == "none":
            failures.append(("no window", case, scale))
        continue
    got = np.array([float(w) for w in answer.split()])
    want = np.array([corner[0], corner[1], scale])
    if np.max(np.abs(got - want) / np.maximum(1.0, np.abs(want))) > 1e-4:
        failures.append(("window", case, got, want))
    checked += 1
if checked < 100:
    failures.append(("too few windows checked", checked))

if failures:
    for f in failures[:10]:
        print("FAIL", f)
    sys.exit(1)
print("ok")
