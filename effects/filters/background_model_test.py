#!/usr/bin/python3
"""The background model, the equalize-alpha kernel and the alpha-map curve
against numpy float32 models of their formulas, exactly.
Usage: background_model_test.py DRIVER"""
import subprocess
import sys

import numpy as np

DRIVER = sys.argv[1]
RNG = np.random.default_rng(20261217)
F = np.float32
failures = []


def check(name, got, want):
    got, want = np.asarray(got), np.asarray(want)
    if got.shape != want.shape or not np.array_equal(got, want):
        bad = np.argwhere(got != want) if got.shape == want.shape else []
        where = tuple(bad[0]) if len(bad) else "shape"
        failures.append("%s: differs at %s (%d values)" % (name, where, len(bad)))


class Model:
    """The model's formulas in numpy float32 (double where the sums are)."""

    def __init__(self, w, h, history, refine):
        self.n = w * h
        self.hist = np.zeros((self.n, 48), np.int64)
        self.count = 0
        self.slots = [None] * history
        self.index = 0
        self.bg = np.zeros(48, np.int64)
        self.fg = np.zeros(48, np.int64)
        self.bg_count = self.fg_count = 0
        self.centres = [F(175.95), F(178.5)]
        self.stats = [[0, 0.0, 0.0], [0, 0.0, 0.0]]
        self.refine = refine
        self.update = True

    @staticmethod
    def bins(px):
        return np.stack([px[:, 0] >> 4, 16 + (px[:, 1] >> 4), 32 + (px[:, 2] >> 4)], 1)

    def learn(self, px):
        if not self.update:
            return
        old = self.slots[self.index]
        self.slots[self.index] = px.copy()
        self.index = (self.index + 1) % len(self.slots)
        rows = np.arange(self.n)[:, None]
        if old is not None:
            np.subtract.at(self.hist, (rows, self.bins(old)), 1)
            self.count -= 1
        np.add.at(self.hist, (rows, self.bins(px)), 1)
        self.count += 1

    def alpha(self, px):
        b = self.bins(px)
        rows = np.arange(self.n)
        h = self.hist & 255
        s = (h[rows, b[:, 1]] + h[rows, b[:, 2]]).astype(F) + h[rows, b[:, 0]].astype(F)
        scale = F(0) if self.count == 0 else (F(1) / F(self.count)) * F(85)
        a = (F(255) - s * scale).astype(np.int32) & 255
        if self.update:
            self.clusters(a)
        if self.refine:
            a = self.refine_alpha(px, a)
        return a

    def clusters(self, a):
        c = self.centres
        lo, hi = min(c), max(c)
        m = (lo + hi) * F(0.5)
        af = a.astype(F)
        low_rec = 0 if lo < hi else 1
        local = [[0, 0.0, 0.0], [0, 0.0, 0.0]]
        for rec, sel in ((low_rec, af < m), (1 - low_rec, af >= m)):
            v = af[sel].astype(np.float64)
            local[rec] = [len(v), float(np.sum(v)), float(np.sum(v * v))]
        l0 = F(local[0][1] / local[0][0]) if local[0][0] else lo
        l1 = F(local[1][1] / local[1][0]) if local[1][0] else hi
        small_local = 1 if l1 <= l0 else 0
        small_centre = 1 if c[0] >= c[1] else 0
        for to, frm in ((small_centre, small_local), (1 - small_centre, 1 - small_local)):
            for j in range(3):
                self.stats[to][j] += local[frm][j]
        for k in range(2):
            if self.stats[k][0]:
                self.centres[k] = F(self.stats[k][1] / self.stats[k][0])

    def refine_alpha(self, px, a):
        if self.count / len(self.slots) <= 0.2:
            return a
        b = self.bins(px)
        sa = F(0) if self.bg_count == 0 else (F(1) / F(self.bg_count)) * F(85)
        sb = F(0) if self.fg_count == 0 else (F(1) / F(self.fg_count)) * F(85)
        suma = self.bg[b].sum(1).astype(F)
        sumb = self.fg[b].sum(1).astype(F)
        t = (F(255) - suma * sa) * F(0.5) + a.astype(F)
        a = ((sumb * F(0.2) * sb + t) * F(0.5882353)).astype(np.int32)
        if self.update:
            self.collect(px, a)
        return a

    def collect(self, px, a):
        k = 0 if self.centres[0] >= self.centres[1] else 1
        c = self.centres[k]
        n, s, sq = self.stats[k]
        low = high = c
        if n:
            mean = s * (1.0 / n)
            sigma = F(np.sqrt(max(sq * (1.0 / n) - mean * mean, 0.0)))
            low, high = c - F(0.22) * sigma, c + F(0.92) * sigma
        low = int(min(max(low, F(2.55)), F(252.45)))
        high = int(min(max(high, F(2.55)), F(252.45)))
        b = self.bins(px)
        for sel, hist, attr in ((a < low, self.bg, "bg_count"), (a >= high, self.fg, "fg_count")):
            np.add.at(hist, b[sel].ravel(), 1)
            setattr(self, attr, getattr(self, attr) + int(np.count_nonzero(sel)))

    def state(self):
        out = [self.count, self.index, self.centres[0], self.centres[1]]
        for s in self.stats:
            out += s
        out += [self.bg_count] + list(self.bg) + [self.fg_count] + list(self.fg)
        return out


def scene(w, h, frames):
    """A textured background with noise and a square that moves across."""
    yy, xx = np.mgrid[0:h, 0:w]
    base = np.stack([(xx * 37 + yy * 11) % 256, (xx * 5 + yy * 23) % 256,
                     (xx * yy * 3) % 256, np.full_like(xx, 255)], -1)
    for f in range(frames):
        img = base + np.concatenate([RNG.integers(-12, 13, (h, w, 3)), np.zeros((h, w, 1), int)], -1)
        x0 = (f * 2) % w
        img[h // 4:h // 4 + h // 2, x0:x0 + w // 4, :3] = RNG.integers(0, 256, 3)
        yield np.clip(img, 0, 255).astype(np.uint8).reshape(-1, 4)


def run_model(name, w, h, history, refine, frames, freeze_at=None):
    model = Model(w, h, history, refine)
    script = [b"model %d %d %d %d\n" % (w, h, history, refine)]
    alphas = []
    for f, px in enumerate(scene(w, h, frames)):
        if f == freeze_at:
            script.append(b"learn 0\n")
            model.update = False
        script += [b"alpha\n", px.tobytes(), b"update\n", px.tobytes()]
        alphas.append(model.alpha(px))
        model.learn(px)
    script.append(b"state\n")
    out = subprocess.run([DRIVER], input=b"".join(script), stdout=subprocess.PIPE,
                         check=True).stdout
    n = w * h
    got = np.frombuffer(out[:n * frames], np.uint8).reshape(frames, n)
    check(name + " alpha", got, np.array(alphas))
    state = out[n * frames:].split()
    want = model.state()
    if len(state) != len(want):
        failures.append("%s state: %d fields, model %d" % (name, len(state), len(want)))
        return
    for i, (g, m) in enumerate(zip(state, want)):
        # The centres are floats (printed to 9 digits); the rest integers and doubles.
        same = F(float(g)) == F(m) if i in (2, 3) else float(g) == float(m)
        if not same:
            failures.append("%s state field %d: %s, model %r" % (name, i, g.decode(), m))
            break


# A short window wraps many times and refines from its fifth frame on.
run_model("window 20", 24, 16, 20, 1, 70)
# The full window: refinement from the 52nd frame; a freeze keeps everything.
run_model("window 255", 20, 12, 255, 1, 60)
run_model("window 255 frozen", 20, 12, 255, 1, 60, freeze_at=30)
run_model("no refine", 16, 9, 30, 0, 40)

# The examples: k equal frames give 0; a blue-only match gives 170.
script = b"model 2 1 10 0\n"
px = np.array([[10, 20, 30, 255], [200, 100, 50, 255]], np.uint8)
script += b"alpha\n" + px.tobytes()
for _ in range(3):
    script += b"update\n" + px.tobytes()
other = px.copy()
other[:, 1:3] ^= 0x80
script += b"alpha\n" + px.tobytes() + b"alpha\n" + other.tobytes()
out = subprocess.run([DRIVER], input=script, stdout=subprocess.PIPE, check=True).stdout
check("examples", list(out), [255, 255, 0, 0, 170, 170])


def equalize_model(frames):
    smoothed = np.zeros(256, np.int64)
    out = []
    for a in frames:
        counts = np.bincount(a, minlength=256)
        smoothed = (F(0.15) * counts.astype(F) + F(0.85) * smoothed.astype(F) + F(0.5)).astype(np.int64)
        total = int(smoothed.sum())
        floor = int(0.02 * total)
        cum = np.cumsum(smoothed)
        above = np.nonzero(cum > floor)[0]
        c = int(cum[above[0]]) if len(above) else total
        if c >= total:
            out.append(a.copy())
            continue
        k = F(255) / F(total - c)
        v = ((cum - c).astype(F) * k + F(0.5)).astype(np.int32)
        x = v.astype(F) * F(0.003921569)
        table = np.where(v < 0, 0, np.where(v > 255, 255, ((x * x) * F(255)).astype(np.int32)))
        out.append(table[a].astype(np.uint8))
    return out


w, h = 40, 30
frames, script = [], []
for f in range(12):
    a = np.clip(RNG.normal(120 + 5 * f, 40 + 3 * f, w * h), 0, 255).astype(np.uint8)
    if f < 2:
        a[:] = 77  # one occupied bin: the floor reaches the whole sum
    frames.append(a)
    px = np.zeros((w * h, 4), np.uint8)
    px[:, 3] = a
    px[:, 0] = np.arange(w * h) % 256
    script += [b"equalize %d %d\n" % (w, h), px.tobytes()]
out = subprocess.run([DRIVER], input=b"".join(script), stdout=subprocess.PIPE, check=True).stdout
check("equalize", np.frombuffer(out, np.uint8).reshape(12, -1), np.array(equalize_model(frames)))


def alphamap(s):
    x = np.arange(256).astype(F) * F(s)
    x3 = (x * x) * x
    x6 = x3 * x3
    x9 = x3 * x6
    v = ((F(0.2) * x6 + F(0.75) * x9) + F(0.05) * x3) * F(256)
    with np.errstate(invalid="ignore"):  # entries past 254.5 overflow the cast unused
        return np.where(v > F(254.5), 255, np.where(v < F(0.5), 0, (v + F(0.5)).astype(np.int32)))


for s in ("0.006666667", "0.01", "0.0041666669", "0.5"):
    out = subprocess.run([DRIVER], input=b"alphamap %s\n" % s.encode(), stdout=subprocess.PIPE,
                         check=True).stdout
    check("alphamap " + s, list(out), list(alphamap(F(s))))
out = subprocess.run([DRIVER], input=b"alphamap 0.006666667\nalphamap inf\n",
                     stdout=subprocess.PIPE, check=True).stdout
if (out[100], out[140]) != (13, 147):
    failures.append("alphamap 1/150: 100 -> %d, 140 -> %d" % (out[100], out[140]))
check("alphamap infinite", list(out[256:]), [0] + [255] * 255)

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("ok")
