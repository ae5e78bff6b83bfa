"""Cross-checks of the feature-vector library against numpy.

The Gabor bank bit for bit against a replica of its fixed-point steps
written here in integer arithmetic (float32 where the bank rounds through
float), on random images, positions (borders and outside included), wave
vectors, widths and precisions; for windows of 3 pixels radius and more and
precisions from 10, bank and replica within 3 % of the largest response of
a float64 numpy sum of the windowed, mean-free Gabor formula; the library's
floating-point point response within 1e-4 of that sum in every case. Absolute jets of cue infos under random poses and tilted surface
normals replayed in numpy (surface rotation by scipy's Rotation.from_rotvec,
wave vectors through the transposed inverse of the posed block, clipped at
3.141, responses from the replica) within 1e-4 of the jet's length (an
element whose phase codes round the other way for a wave vector a few
float steps off is replayed with that wave vector). The
fixed Gabor creator's vectors (mirror pairs about the image centre) and the
advanced creator's (canonical image, pose and image points from the tool;
surface frames with the depth limit, unit jets and pair weights in numpy)
the same way. The compact creator's block downscale against numpy block
means rounded half to even, exactly.
All requests go to one served tool process (testing/toolproc.py).
"""
import math
import sys

import numpy as np
from scipy.spatial.transform import Rotation

import toolproc

TOOL = sys.argv[1]
f32 = np.float32
MASK = 0xFFFFFFFF
rng = np.random.default_rng(49120)
failures = []
flips = []


def ask(line):
    return ask_lines([line])[0]


def ask_lines(lines):
    """One answer a line, all lines in one case of the tool (a forked case
    costs more than most requests)."""
    done = toolproc.run([TOOL], input="".join(line + "\n" for line in lines), text=True, check=True)
    answers = [out.strip() for out in done.stdout.removesuffix("\n").split("\n")]
    if len(answers) != len(lines):
        failures.append(f"tool: {len(answers)} answers to {len(lines)} requests")
    for out in answers:
        if out.startswith("error"):
            failures.append(f"tool: {out}")
    return answers


def image_text(img):
    h, w = img.shape
    return f"{w} {h} " + " ".join(str(int(v)) for v in img.ravel())


def rint(x):
    return int(np.rint(np.float64(x)))


SIN = np.array([rint(f32(math.sin(i * 0.02454369260617026) * 1024.0)) for i in range(256)], np.int64)
GAUSS = []
for i in range(1024):
    t = f32(f32(i - 512) * f32(0.0078125))
    GAUSS.append(rint(f32(math.exp(float(f32(-t * t))) * 1024.0)))
GAUSS = np.array(GAUSS, np.int64)


def finite(*values):
    return all(np.isfinite(v) for v in values)


def bank(img, px, py, kx, ky, sigma, logp):
    """The fixed-point response, step by step (float32 where it rounds)."""
    px, py, kx, ky, sigma, logp = (f32(v) for v in (px, py, kx, ky, sigma, logp))
    s2 = f32(sigma * sigma)
    k2 = f32(f32(kx * kx) + f32(ky * ky))
    if k2 == 0 or s2 == 0 or not finite(k2, s2, px, py):
        return f32(0), f32(0)
    q = f32(k2 / s2)
    r2 = f32(2.0 * float(logp) / float(q))
    if not (r2 > 0) or not finite(r2, q):
        return f32(0), f32(0)
    r = f32(np.sqrt(r2))
    h, w = img.shape
    x0, y0 = max(0, rint(f32(px - r))), max(0, rint(f32(py - r)))
    x1, y1 = min(w, rint(f32(px + r))), min(h, rint(f32(py + r)))
    if x1 <= x0 or y1 <= y0:
        return f32(0), f32(0)
    nx, ny = x1 - x0, y1 - y0
    dx0 = f32(f32(f32(x0) - px) + f32(0.5))
    dy0 = f32(f32(f32(y0) - py) + f32(0.5))
    step = rint(f32(math.sqrt(float(q) * 0.5) * 32768.0))
    col = GAUSS[512 + np.clip((rint(f32(dx0 * f32(step))) + 128 + np.arange(nx, dtype=np.int64) * step) >> 8, -512, 511)]
    row = GAUSS[512 + np.clip((rint(f32(dy0 * f32(step))) + 128 + np.arange(ny, dtype=np.int64) * step) >> 8, -512, 511)]
    phi0 = rint(f32(float(f32(f32(dx0 * kx) + f32(dy0 * ky))) * 10430.378)) & MASK
    pdx = rint(f32(float(kx) * 10430.378)) & MASK
    pdy = rint(f32(float(ky) * 10430.378)) & MASK
    bx, by, big_r = rint(f32(dx0 * f32(64))), rint(f32(dy0 * f32(64))), rint(f32(r2 * f32(4096)))
    cols = np.arange(nx, dtype=np.int64)
    n = p_sum = sa = sb = sap = sbp = 0
    for j in range(ny):
        yj = by + 64 * j
        inside = (bx + 64 * cols) ** 2 < big_r - yj * yj
        if not inside.any():
            continue
        c = cols[inside]
        pix = img[y0 + j, x0 + c].astype(np.int64)
        wgt = col[c] * row[j]
        theta = ((phi0 + j * pdy + 128 + c * pdx) & MASK) >> 8
        a = (SIN[theta & 255] * wgt + 524288) >> 20
        b = (SIN[(theta + 64) & 255] * wgt + 524288) >> 20
        n += len(c)
        p_sum += int(pix.sum())
        sa += int(a.sum())
        sb += int(b.sum())
        sap += int((a * pix).sum())
        sbp += int((b * pix).sum())
    if n == 0:
        return f32(0), f32(0)
    m = f32(f32(f32(p_sum) * f32(1 / 1024)) / f32(n))
    re = f32(f32(f32(f32(sbp) * f32(1 / 1024)) - f32(f32(sb) * m)) * q)
    im = f32(f32(f32(f32(sa) * m) + f32(f32(sap) * f32(-1 / 1024))) * q)
    return re, im


def float_sum(img, px, py, kx, ky, sigma, logp):
    """The formula in float64: pixel centres strictly inside the disc, their
    mean removed."""
    if kx * kx + ky * ky == 0 or sigma == 0 or logp <= 0:
        return 0j
    q = (kx * kx + ky * ky) / (sigma * sigma)
    r2 = 2 * logp / q
    h, w = img.shape
    ys, xs = np.mgrid[0:h, 0:w]
    dx, dy = xs + 0.5 - px, ys + 0.5 - py
    d2 = dx * dx + dy * dy
    inside = d2 < r2
    if not inside.any():
        return 0j
    pix = img[inside].astype(np.float64)
    wave = np.exp(-q * d2[inside] / 2) * np.exp(-1j * (kx * dx[inside] + ky * dy[inside]))
    return q * np.sum(wave * (pix - pix.mean()))


def floats(text):
    return [float(v) for v in text.split()]


def check_bank():
    cases = []
    for trial in range(160):
        h, w = rng.integers(12, 44, 2)
        img = rng.integers(0, 256, (h, w)).astype(np.int64)
        px, py = rng.uniform(-4, w + 4), rng.uniform(-4, h + 4)
        angle, kn = rng.uniform(0, 2 * math.pi), rng.uniform(0.2, 3.1)
        kx, ky = kn * math.cos(angle), kn * math.sin(angle)
        sigma = float(rng.choice([2.0, 3.5, 6.283185]))
        logp = math.log(float(rng.choice([2.0, 20.0, 100.0, 1000.0])))
        args = [f32(v) for v in (px, py, kx, ky, sigma, logp)]
        cases.append((img, args))
    img = rng.integers(0, 256, (20, 20)).astype(np.int64)
    for args in ([10, 10, 0, 0, 6.28, 4.6], [10, 10, 1, 0.5, 0, 4.6], [10, 10, 1, 0.5, 6.28, 0]):
        cases.append((img, [f32(v) for v in args]))
    largest = {}
    results = []
    banks = ask_lines([f"bank {image_text(img)} {' '.join('%.9g' % v for v in args)}" for img, args in cases])
    points = ask_lines([f"point {image_text(img)} {' '.join('%.9g' % v for v in args[:5])} "
                        f"{'%.9g' % f32(math.exp(float(args[5])))}" for img, args in cases])
    for (img, args), bank_text, point_text in zip(cases, banks, points):
        got = floats(bank_text)
        want = bank(img, *args)
        if [f32(v) for v in got] != [want[0], want[1]]:
            failures.append(f"bank {args}: {got} != replica {want}")
        point = floats(point_text)
        exact = float_sum(img, *(float(v) for v in args[:5]), float(np.log(f32(math.exp(float(args[5]))))))
        results.append((args, complex(*got), complex(*point), exact))
        key = float(args[4])
        largest[key] = max(largest.get(key, 0.0), abs(exact))
    compared = []
    for args, got, point, exact in results:
        scale = largest[float(args[4])]
        if abs(point - exact) > 1e-4 * max(abs(exact), 1e-3 * scale):
            failures.append(f"point response {args}: {point} vs float sum {exact}")
        # Small windows are left out here (radius below 3 pixels, or the
        # envelope still above 1/10 at the disc's edge): the disc test works
        # in 1/64 pixel, and there one pixel centre decided the other way
        # moves the response by a good part of a pixel's contrast.
        q = (float(args[2]) ** 2 + float(args[3]) ** 2) / float(args[4]) ** 2 if float(args[4]) else 0
        if q == 0 or float(args[5]) < math.log(10) or 2 * float(args[5]) / q < 9:
            continue
        compared.append(args)
        if abs(got - exact) > 0.03 * scale:
            failures.append(f"bank {args}: {got} vs float sum {exact} (largest {scale})")
    if len(compared) < 40:
        failures.append(f"only {len(compared)} bank responses compared with the float sum")


def unit(v):
    v = np.asarray(v, np.float32)
    n = math.sqrt(sum(float(c) * float(c) for c in v))
    return v * f32(1.0 / n) if n > 0 else v


def rotation(vec):
    """The rotation by |vec| about vec (identity when tiny or not a number)."""
    n = float(np.linalg.norm(np.asarray(vec, np.float64)))
    if not (n >= 1e-20):
        return np.eye(3, dtype=np.float32)
    return Rotation.from_rotvec(np.asarray(vec, np.float64)).as_matrix().astype(np.float32)


def surface_rotation(surface, clamp):
    n = unit(surface)
    if not (n[2] > -1):
        return np.eye(3, dtype=np.float32)
    axis = np.array([n[1], -n[0], 0], np.float32)
    c = -float(n[2])
    if clamp:
        theta = 3.1415927410125732 if c < -1 else 0.0 if c > 1 else math.acos(c)
    else:
        theta = math.acos(c)
    an = math.sqrt(float(axis[0]) ** 2 + float(axis[1]) ** 2)
    if an == 0:
        return np.eye(3, dtype=np.float32)
    return rotation(axis * f32(theta / an))


def wave_vectors(cue, frame):
    """The image wave vectors of the cue's kernels, level by level,
    orientation by orientation: the surface wave vectors carried by the
    transposed inverse of the frame's upper-left block, clipped."""
    b = np.asarray(frame, np.float32)[:2, :2]
    det = f32(f32(b[0, 0] * b[1, 1]) - f32(b[0, 1] * b[1, 0]))
    if det == 0:
        t = np.zeros((2, 2), np.float32)
    else:
        r = f32(f32(1) / det)
        t = np.array([[b[1, 1] * r, -b[1, 0] * r], [-b[0, 1] * r, b[0, 0] * r]], np.float32)
    spin, levels = int(cue["spin"]), max(int(cue["levels"]), 0)
    n, sign = (spin, 1.0) if spin > 0 else (-spin, -1.0)
    ks = []
    if n == 0:
        return ks
    step = f32((math.pi / n) * sign * float(f32(0.5 ** float(cue["axp"]))))
    kl = f32(cue["k"])
    for level in range(levels):
        phi = f32(float(cue["ang"]) * 0.017453292519943295)
        for _ in range(n):
            kv = np.array([f32(float(kl) * math.sin(float(phi))), f32(float(kl) * math.cos(float(phi)))], np.float32)
            k = np.array([f32(f32(t[0, 0] * kv[0]) + f32(t[0, 1] * kv[1])),
                          f32(f32(t[1, 0] * kv[0]) + f32(t[1, 1] * kv[1]))], np.float32)
            ks.append(np.where(np.abs(k.astype(np.float64)) > 3.141, np.sign(k) * f32(3.141), k).astype(np.float32))
            phi = f32(phi + step)
        if level + 1 < levels:
            kl = f32(kl * f32(cue["factor"]))
    return ks


def amplitude(img, point, k, cue, logp):
    re, im = bank(img, point[0], point[1], k[0], k[1], cue["sigma"], logp)
    return f32(math.sqrt(float(re) ** 2 + float(im) ** 2))


def steps(value, count):
    for _ in range(abs(count)):
        value = np.nextafter(value, f32(np.sign(count) * np.inf))
    return value


def nudges(k, most=3):
    """k with each component moved by up to most float steps, nearest first."""
    moves = sorted(((dx, dy) for dx in range(-most, most + 1) for dy in range(-most, most + 1) if dx or dy),
                   key=lambda m: abs(m[0]) + abs(m[1]))
    for dx, dy in moves:
        yield np.array([steps(k[0], dx), steps(k[1], dy)], np.float32)


def sample_jet(cue, frame, img, point, logp, target=None):
    """The jet's amplitudes. With the library's jet (target, at the same
    scale), an element that differs is taken from a wave vector up to three
    float steps away in its components when that one reproduces it: our
    rotation is scipy's in double, the library's in float, and a phase code
    or window bound rounded across its boundary is the only effect of
    that."""
    ks = wave_vectors(cue, frame)
    jet = np.array([amplitude(img, point, k, cue, logp) for k in ks], np.float32)
    if target is None or len(target) != len(jet):
        return jet
    tol = 1e-4 * max(float(np.linalg.norm(np.asarray(target, np.float64))), 1e-6)
    for e, k in enumerate(ks):
        if abs(float(jet[e]) - target[e]) <= tol:
            continue
        for nudged in nudges(k):
            value = amplitude(img, point, nudged, cue, logp)
            if abs(float(value) - target[e]) <= tol:
                jet[e] = value
                flips.append(e)
                break
    return jet


def scaled_target(got, raw):
    """The library's (normalised, weighted) jet at the raw jet's scale."""
    got = np.asarray(got, np.float64)
    g, r = float(np.linalg.norm(got)), float(np.linalg.norm(raw.astype(np.float64)))
    return got * (r / g) if g > 0 else got


def random_cue(x, y, tilt):
    s = rng.normal(size=3) * tilt + np.array([0, 0, -1.0])
    return {"pos": np.array([x, y, rng.uniform(-3, 3)], np.float32), "surface": s.astype(np.float32),
            "k": f32(rng.uniform(0.4, 1.6)), "factor": f32(0.70710677), "sigma": f32(rng.choice([3.0, 6.283185])),
            "ang": f32(rng.uniform(-40, 40)), "axp": f32(rng.choice([0.0, 1.0])), "levels": int(rng.integers(1, 3)),
            "spin": int(rng.choice([-4, -3, 2, 4])), "prec": f32(rng.choice([0.0, 50.0]))}


def cue_text(c):
    vals = list(c["pos"]) + list(c["surface"]) + [c["k"], c["factor"], c["sigma"], c["ang"], c["axp"]]
    return " ".join("%.9g" % v for v in vals) + f" {c['levels']} {c['spin']} " + "%.9g" % c["prec"]


def log_prec(c):
    return f32(4.6051702) if c["prec"] == 0 else f32(math.log(float(c["prec"])))


def mirrored(c, x_center):
    m = dict(c)
    m["pos"] = np.array([f32(2.0 * float(x_center) - float(c["pos"][0])), c["pos"][1], c["pos"][2]], np.float32)
    m["surface"] = np.array([-c["surface"][0], c["surface"][1], c["surface"][2]], np.float32)
    m["ang"], m["spin"] = -c["ang"], -c["spin"]
    return m


def close(name, got, want, tol):
    got, want = np.asarray(got, np.float64), np.asarray(want, np.float64)
    if got.shape != want.shape:
        failures.append(f"{name}: {got.size} elements, {want.size} wanted")
        return
    scale = max(float(np.linalg.norm(want)), 1e-6)
    if np.max(np.abs(got - want), initial=0) > tol * scale:
        failures.append(f"{name}: {got} vs {want}")


def check_jets():
    img = rng.integers(0, 256, (48, 48)).astype(np.int64)
    cases = []
    for trial in range(40):
        rot = Rotation.from_euler("xyz", rng.uniform(-0.5, 0.5, 3)).as_matrix() * rng.uniform(0.8, 1.3)
        mat = rot.astype(np.float32)
        vec = np.array([rng.uniform(18, 30), rng.uniform(18, 30), rng.uniform(-2, 2)], np.float32)
        cue = random_cue(rng.uniform(-6, 6), rng.uniform(-6, 6), 0.5)
        if trial % 4 == 3:  # high frequencies on a steep surface: clipped wave vectors
            cue["k"], cue["surface"] = f32(2.9), np.array([0.9, 0.2, -0.35], np.float32)
        cases.append((mat, vec, cue))
    answers = ask_lines([f"jet {image_text(img)} {' '.join('%.9g' % v for v in list(mat.ravel()) + list(vec))} "
                         f"{cue_text(cue)}" for mat, vec, cue in cases])
    for trial, ((mat, vec, cue), answer) in enumerate(zip(cases, answers)):
        got = floats(answer)
        frame = (mat @ surface_rotation(cue["surface"], False)).astype(np.float32)
        p3 = (mat.astype(np.float64) @ cue["pos"].astype(np.float64) + vec).astype(np.float32)
        close(f"jet {trial}", got, sample_jet(cue, frame, img, p3[:2], log_prec(cue), got), 1e-4)


def unit_jet(j):
    n = math.sqrt(float(np.dot(j.astype(np.float64), j.astype(np.float64))))
    return j if n == 0 else (j / n).astype(np.float32)


def check_fixed():
    img = rng.integers(0, 256, (56, 64)).astype(np.int64)
    for sym in (0, 1):
        cues = [random_cue(rng.uniform(14, 50), rng.uniform(14, 42), 0.4) for _ in range(4)]
        got = floats(ask(f"fixed {image_text(img)} {sym} {len(cues)} " + " ".join(cue_text(c) for c in cues)))
        want = []
        for c in cues:
            for e in ([c, mirrored(c, f32(64 * 0.5))] if sym else [c]):
                frame = surface_rotation(e["surface"], True)
                raw = sample_jet(e, frame, img, e["pos"][:2], log_prec(e))
                mine = got[len(want):len(want) + len(raw)]
                want.extend(unit_jet(sample_jet(e, frame, img, e["pos"][:2], log_prec(e), scaled_target(mine, raw))))
        close(f"fixed creator sym {sym}", got, want, 1e-4)


def surface_frame(surface, mat, limit):
    m = (np.asarray(mat, np.float32) @ surface_rotation(surface, True)).astype(np.float32)
    if not limit < 180:
        return m
    w = unit(m[:, 2])
    a = f32(math.acos(min(1.0, max(-1.0, float(w[2])))))
    lim = f32(limit * 0.017453292519943295)
    if a > lim:
        u = np.array([-w[1], w[0], 0], np.float32)
        n = math.sqrt(float(u[0]) ** 2 + float(u[1]) ** 2)
        if n > 0:
            m = (rotation(u * f32(float(f32(lim - a)) / n)) @ m).astype(np.float32)
    return m


def check_advanced():
    img = rng.integers(0, 256, (180, 180)).astype(np.int64)
    for trial, (weight_exp, max_angle) in enumerate([(0.0, 200.0), (1.5, 200.0), (1.0, 35.0)]):
        cues = [random_cue(rng.uniform(-25, 25), rng.uniform(-10, 35), 0.5) for _ in range(3)]
        face = (rng.uniform(1.0, 1.6), rng.uniform(-0.3, 0.3), rng.uniform(80, 100), rng.uniform(70, 90))
        head = " ".join("%.9g" % v for v in face + (weight_exp, max_angle))
        parts = ask(f"advanced {image_text(img)} {head} {len(cues)} " + " ".join(cue_text(c) for c in cues)).split("|")
        if len(parts) != 4:
            failures.append(f"advanced {trial}: {parts[:1]}")
            continue
        head_vals = [int(v) for v in parts[0].split()]
        warped = np.array(head_vals[2:], np.int64).reshape(head_vals[1], head_vals[0])
        pose = floats(parts[1])
        mat = np.array(pose[:9], np.float32).reshape(3, 3)
        points = np.array(floats(parts[2]), np.float32).reshape(-1, 2)
        want = []
        for j, c in enumerate(cues):
            pair = [c, mirrored(c, f32(0))]
            library = floats(parts[3])
            jets = []
            for i, e in enumerate(pair):
                frame = surface_frame(e["surface"], mat, max_angle)
                raw = sample_jet(e, frame, warped, points[2 * j + i], log_prec(e))
                at = len(want) + sum(len(x) for x in jets)
                target = scaled_target(library[at:at + len(raw)], raw)
                jets.append(unit_jet(sample_jet(e, frame, warped, points[2 * j + i], log_prec(e), target)))
            d = [unit(mat.astype(np.float64) @ e["surface"].astype(np.float64)) for e in pair]
            w = [math.exp(-float(v[2]) * weight_exp) for v in d]
            want.extend(jets[0] * (w[0] / (w[0] + w[1])))
            want.extend(jets[1] * (w[1] / (w[0] + w[1])))
        close(f"advanced creator {trial}", floats(parts[3]), want, 1e-4)


def check_compact():
    img = rng.integers(0, 256, (420, 420)).astype(np.int64)
    for scale, margin in ((2.3, 0.0), (3.8, 0.0), (5.2, 1.0), (1.2, 0.0)):
        cues = [random_cue(rng.uniform(-20, 20), rng.uniform(-5, 30), 0.2) for _ in range(3)]
        head = " ".join("%.9g" % v for v in (scale, 0.15, 205, 190, margin))
        parts = ask(f"compact {image_text(img)} {head} {len(cues)} " + " ".join(cue_text(c) for c in cues)).split("|")
        vals = [int(v) for v in parts[0].split()]
        k, x0, y0, w, h = vals[:5]
        work = np.array(vals[5:], np.int64).reshape(h, w)
        if k != int(np.rint(max(scale - margin, 1.0))):
            failures.append(f"compact factor {k} for scale {scale} margin {margin}")
        if k == 1:
            want = img[y0:y0 + h, x0:x0 + w]
        else:
            block = img[y0:y0 + h * k, x0:x0 + w * k].reshape(h, k, w, k).sum(axis=(1, 3))
            want = np.rint(block.astype(np.float32) * f32(1.0 / (k * k))).astype(np.int64)
        if not np.array_equal(work, want):
            failures.append(f"compact work image (k {k}): {np.count_nonzero(work != want)} pixels differ")


check_bank()
check_jets()
check_fixed()
check_advanced()
check_compact()
for f in failures[:20]:
    print(f)
print(f"{len(failures)} failures; {len(flips)} elements matched a few float steps away")
sys.exit(1 if failures else 0)
