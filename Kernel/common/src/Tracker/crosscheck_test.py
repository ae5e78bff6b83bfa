"""Crosschecks of the tracking arithmetic through the fa_tr_tool driver.

The Kalman scalar filter against a numpy replay with float32 and float64
exactly where the filter takes them (time difference, 2 dt P01, the sum
forming the predicted P00 and 1/S in double, all else in single), bit for
bit over random runs with repeated and backward times, large noise factors,
zero parameters and non-positive innovation variances. vtr_plainSim against
a numpy evaluation of its float/double sums. One driver process answers
every case.
"""
import subprocess
import sys

import numpy as np
from scipy.spatial.transform import Rotation

TOOL = sys.argv[1]
failures = []
rng = np.random.default_rng(20261217)
f32, f64 = np.float32, np.float64


def ask(lines):
    done = subprocess.run([TOOL], input="\n".join(lines) + "\n", capture_output=True, text=True, check=True)
    answers = done.stdout.splitlines()
    if len(answers) != len(lines):
        failures.append(f"{len(lines)} requests, {len(answers)} answers")
    return answers


class Kalman:
    def __init__(self, params):
        self.pinit = [f32(v) for v in params[0:3]]
        self.q = [f32(v) for v in params[3:6]]
        self.r = f32(params[6])
        self.value = self.rate = self.p00 = self.p11 = self.p01 = f32(0)
        self.last = 0.0

    def reset(self):
        self.last = -3.4028234663852886e+38

    def process(self, t, v, f):
        v, f = f32(v), f32(f)
        if self.last < 0:
            self.value, self.rate = v, f32(0)
            self.p00, self.p11, self.p01 = self.pinit
            self.last = t
            return v
        dt = f32(f64(t) - f64(self.last))
        pred = f32(self.value + f32(dt * self.rate))
        p00q = f32(self.p00 + self.q[0])
        dtdt = f32(f32(dt * dt) * self.p11)
        p00p = f32(f64(p00q) + f64(2.0) * f64(dt) * f64(self.p01) + f64(dtdt))
        p01p = f32(f32(self.p01 + f32(dt * self.p11)) + self.q[2])
        p11p = f32(self.p11 + self.q[1])
        s = f32(f32(f * self.r) + p00p)
        if s > 0:
            inv = f32(1.0 / f64(s))
            k0, k1 = f32(p00p * inv), f32(p01p * inv)
            d = f32(v - pred)
            self.value = f32(pred + f32(k0 * d))
            self.rate = f32(self.rate + f32(k1 * d))
            self.p00 = f32(f32(1 - k0) * p00p)
            self.p01 = f32(f32(1 - k0) * p01p)
            self.p11 = f32(p11p - f32(k1 * p01p))
        else:
            self.value, self.p00, self.p01, self.p11 = pred, p00p, p01p, p11p
        self.last = t
        return self.value

    def predict(self, t):
        return f32(f64(self.value) + (f64(t) - f64(self.last)) * f64(self.rate))


def hexes(values):
    return " ".join(float(v).hex() for v in values)


def fhex(text):
    return [float.fromhex(w) for w in text.split()]


runs = []
for k in range(60):
    kind = k % 6
    if kind == 0:
        params = [0] * 7  # every S zero: the first measurement stays
    elif kind == 1:
        params = [1, 1, 0, 1, 1, 0, 2]
    elif kind == 2:
        params = list(rng.uniform(-2, 2, size=7))  # S may go negative
    else:
        params = list(rng.uniform(0, 3, size=7))
    params = [float(f32(v)) for v in params]
    steps, t = [], float(rng.uniform(0, 5))
    for i in range(int(rng.integers(3, 25))):
        roll = rng.random()
        if i == 0 or roll < 0.08:
            steps.append(("R",))
        if roll < 0.15:
            dt = 0.0
        elif roll < 0.25:
            dt = -float(rng.uniform(0, 1))
        else:
            dt = float(rng.choice([1 / 30, 0.04, 1.0, float(rng.uniform(0, 2))]))
        t += dt
        factor = float(f32(rng.choice([1.0, 4.0, 0.2, 0.0, -1.0, float(rng.uniform(0, 10))])))
        steps.append(("P", t, float(f32(rng.normal(0, 20))), factor))
        if rng.random() < 0.3:
            steps.append(("D", t + float(rng.uniform(-1, 2))))
    runs.append((params, steps))

requests = []
for params, steps in runs:
    words = ["kal"] + [repr(v) for v in params]
    for s in steps:
        words += [s[0]] + [repr(v) for v in s[1:]]
    requests.append(" ".join(words))
for (params, steps), reply in zip(runs, ask(requests)):
    kal, want = Kalman(params), []
    for s in steps:
        if s[0] == "R":
            kal.reset()
        elif s[0] == "P":
            want += [kal.process(*s[1:]), kal.rate, kal.p00, kal.p01, kal.p11]
        else:
            want.append(kal.predict(s[1]))
    got = fhex(reply)
    if [f32(v) for v in got] != want or len(got) != len(want):
        failures.append(f"kalman {params} {steps}: {got} != {[float(v) for v in want]}")

# The worked example: rate 0.6, 1.2/0.4/1.8; factor 4: 9/11.
reply = ask(["kal 1 1 0 1 1 0 2 R P 0 0 1 P 1 3 1", "kal 1 1 0 1 1 0 2 R P 0 0 1 P 1 3 4"])
got = [fhex(r) for r in reply]
if len(got) == 2:
    if abs(got[0][5] - 1.8) > 1e-6 or abs(got[0][6] - 0.6) > 1e-6 or \
            max(abs(a - b) for a, b in zip(got[0][7:], [1.2, 0.4, 1.8])) > 1e-6:
        failures.append(f"worked example {got[0]}")
    if abs(got[1][5] - 9 / 11) > 1e-6:
        failures.append(f"factor 4 {got[1]}")


def plain_sim(g1, g2):
    n = len(g1)
    if n == 0:
        return f32(0)

    def centre(g):
        sel = [p for p in g if p[2] != 0]
        if not sel:
            return f32(0), f32(0)
        # The graph library's mean: float sums divided by the count.
        sx = sy = f32(0)
        for p in sel:
            sx, sy = f32(sx + f32(p[0])), f32(sy + f32(p[1]))
        return f32(sx / f32(len(sel))), f32(sy / f32(len(sel)))

    c1, c2 = centre(g1), centre(g2)
    a = b = d = f32(0)
    for p, q in zip(g1, g2):
        p0, p1, q0, q1 = f32(p[0]), f32(p[1]), f32(q[0]), f32(q[1])
        ax, ay, bx, by = f32(p0 - c1[0]), f32(p1 - c1[1]), f32(q0 - c2[0]), f32(q1 - c2[1])
        dx, dy = f32(p0 - q0), f32(p1 - q1)
        a = f32(f64(a) + f64(f32(f32(ax * ax) + f32(ay * ay))))
        b = f32(f64(b) + f64(f32(f32(bx * bx) + f32(by * by))))
        d = f32(f64(d) + f64(f32(f32(dx * dx) + f32(dy * dy))))
    r = f32(f32(1) / f32(n))
    s1, s2 = np.sqrt(f32(a * r)), np.sqrt(f32(b * r))
    m = min(s1, s2)
    e = f32(np.sqrt(f32(d * r)) + m)
    return f32(m / e) if e > 0 else f32(0)


graphs = []
for k in range(40):
    n = int(rng.integers(1, 12))
    g1 = [(float(f32(x)), float(f32(y)), int(rng.random() < 0.8)) for x, y in rng.normal(50, 20, size=(n, 2))]
    shift = rng.normal(0, 5, size=2) if k % 2 else rng.normal(0, 5, size=(n, 2))
    g2 = [(float(f32(x + s[0])), float(f32(y + s[1])), gr) for (x, y, gr), s in
          zip(g1, np.broadcast_to(shift, (n, 2)))]
    graphs.append((g1, g2))
requests = [f"sim {len(g1)} " + " ".join(f"{x!r} {y!r} {g}" for x, y, g in g1 + g2) for g1, g2 in graphs]
for (g1, g2), reply in zip(graphs, ask(requests)):
    got, want = f32(fhex(reply)[0]), plain_sim(g1, g2)
    # The centre comes from the graph library; allow its rounding.
    if abs(got - want) > 2e-6:
        failures.append(f"plainSim {g1} {g2}: {got} != {want}")


def svd_fit(p, q):
    """Similarity carrying centred p onto q: R, s, t (Umeyama, spread ratio)."""
    pc, qc = p - p.mean(0), q - q.mean(0)
    u, _, vt = np.linalg.svd(qc.T @ pc)
    d = np.diag([1, 1, np.sign(np.linalg.det(u @ vt))])
    r = u @ d @ vt
    s = np.sqrt((qc ** 2).sum() / (pc ** 2).sum())
    return r, s, q.mean(0) - s * r @ p.mean(0)


cases = []
for k in range(30):
    n = int(rng.integers(4, 9))
    ref = rng.normal(0, 30, size=(n, 3)).astype(np.float32).astype(float)
    tilt, pan, roll = rng.uniform(-50, 50), rng.uniform(-50, 50), rng.uniform(-170, 170)
    if k % 3 == 0:
        tilt = pan = 0.0
    scale = float(rng.uniform(0.5, 2.0))
    rot = Rotation.from_euler("ZXY", [roll, -tilt, -pan], degrees=True).as_matrix()
    shift = rng.uniform(-200, 200, size=3)
    measured = (scale * (rot @ (ref - ref.mean(0)).T)).T + shift
    measured = measured.astype(np.float32).astype(float)
    cases.append((ref, measured, tilt, pan, roll, scale, shift))
lines = []
for ref, measured, *_ in cases:
    words = " ".join(repr(float(v)) for v in np.concatenate([ref.ravel(), measured.ravel()]))
    lines.append(f"rigid {len(ref)} {words}")
    lines.append(f"planar {len(ref)} {words}")
answers = ask(lines)
for i, (ref, measured, tilt, pan, roll, scale, shift) in enumerate(cases):
    if len(answers) < 2 * i + 2:
        break
    got = fhex(answers[2 * i])
    fit, pose, out = np.array(got[:12]), got[12:18], np.array(got[18:]).reshape(-1, 3)
    m, v = fit[:9].reshape(3, 3), fit[9:]
    # The graph library's float fit against numpy's SVD fit of the planted
    # similarity (its float rounding allowed for).
    r, s, t = svd_fit(ref - ref.mean(0), measured)
    if np.abs(m - s * r).max() > 5e-3 or np.abs(v - t).max() > 1e-3:
        failures.append(f"fit {m} {v} != {s * r} {t}")
    # The pose of that fit: x, y its shift, log scale ln(det) * 0.333 (the
    # float constant); the angles in convention 1 (scipy's 'ZXY' with the
    # signs of tilt and pan turned) rebuild the fitted matrix up to the
    # fit's own departure from a scaled rotation (its float SVD).
    det = float(f32(np.linalg.det(m.astype(np.float32))))
    want = [v[0], v[1], float(np.log(det) * f64(f32(0.333)))]
    if max(abs(a - b) for a, b in zip(pose[:3], want)) > 1e-6 * max(1.0, abs(v[0]), abs(v[1])):
        failures.append(f"rigid pose {pose[:3]} != {want}")
    unit = m / np.cbrt(det)
    defect = np.abs(unit.T @ unit - np.eye(3)).max()
    rebuilt = Rotation.from_euler("ZXY", [pose[5], -pose[3], -pose[4]], degrees=True).as_matrix()
    if np.abs(rebuilt - unit).max() > 2 * defect + 1e-4:
        failures.append(f"rigid angles {pose[3:]} rebuild {rebuilt} != {unit} (defect {defect})")
    if abs(pose[5] - roll) > 0.1 or abs(pose[3] - tilt) > 0.1 or abs(pose[4] - pan) > 0.1:
        failures.append(f"rigid angles {pose[3:]} far from planted {tilt} {pan} {roll}")
    sp = np.exp(f32(pose[2]))
    rp = Rotation.from_euler("ZXY", [pose[5], -pose[3], -pose[4]], degrees=True).as_matrix()
    expect = (sp * (rp @ (ref - ref.mean(0)).T)).T + [pose[0], pose[1], 0]
    if np.abs(out - expect).max() > 1e-3:
        failures.append(f"rigid output off by {np.abs(out - expect).max()}")
    # The planar pose of its 2-D fit: ln(det) / 2 and atan2(yx, xx).
    got = fhex(answers[2 * i + 1])
    a2, v2, pose = np.array(got[:4]).reshape(2, 2), got[4:6], got[6:10]
    want = [v2[0], v2[1], 0.5 * np.log(f64(f32(a2[0, 0] * a2[1, 1] - a2[0, 1] * a2[1, 0]))),
            np.arctan2(a2[1, 0], a2[0, 0])]
    if max(abs(a - b) for a, b in zip(pose, want)) > 1e-6 * max(1.0, abs(v2[0]), abs(v2[1])):
        failures.append(f"planar pose {pose} != {want}")


# The flow's per-frame refit: A = new current transform after the old one's
# inverse carries the points found on the frame (A^-1 of the points after
# the step) onto the init cluster; it must be the least-squares similarity
# with the spread-ratio scale (the graph library's rigid 2-D fit).
cluster = np.array([(24, 24), (32, 24), (40, 24), (26, 32), (32, 32), (38, 32), (32, 40)], float)
flow_cases = [(3, 2.0, 1.0, 0.0, 1.0), (4, -1.5, 2.5, 2.0, 1.0), (5, 1.0, -1.0, -2.0, 1.015),
              (6, 0.0, 0.0, 0.0, 1.0)]
answers = ask([f"flow {s} {dx!r} {dy!r} {deg!r} {sc!r}" for s, dx, dy, deg, sc in flow_cases])
for case, reply in zip(flow_cases, answers):
    v = fhex(reply)
    if len(v) != 12 + 14:
        failures.append(f"flow {case}: {reply[:80]}")
        continue

    def affine(w):
        return np.array([[w[0], w[1], w[4]], [w[2], w[3], w[5]], [0, 0, 1]])

    old, new, pts = affine(v[:6]), affine(v[6:12]), np.array(v[12:]).reshape(-1, 2)
    a = new @ np.linalg.inv(old)
    found = (np.linalg.inv(a) @ np.c_[pts, np.ones(len(pts))].T).T[:, :2]
    pc, qc = found - found.mean(0), cluster - cluster.mean(0)
    rot = np.arctan2((pc[:, 0] * qc[:, 1] - pc[:, 1] * qc[:, 0]).sum(), (pc * qc).sum())
    s2 = np.sqrt((qc ** 2).sum() / (pc ** 2).sum())
    m = s2 * np.array([[np.cos(rot), -np.sin(rot)], [np.sin(rot), np.cos(rot)]])
    t = cluster.mean(0) - m @ found.mean(0)
    if np.abs(a[:2, :2] - m).max() > 1e-4 or np.abs(a[:2, 2] - t).max() > 1e-3:
        failures.append(f"flow refit {case}: {a[:2]} != {m} {t}")

if failures:
    for f in failures[:20]:
        print(f)
    print(f"0 passed, {len(failures)} failed")
    sys.exit(1)
print(f"{len(runs) + 2 + len(graphs) + 2 * len(cases) + len(flow_cases)} passed, 0 failed")
