"""How the face detectors turn candidate windows into faces, against a python
brute force written from the rules: greedy clusters (the strongest
unclustered candidate seeds, the first in the current order on ties; every
other unclustered candidate whose box overlaps the seed's by more than the
threshold times the smaller area joins, in the order met), then per cluster
with enough members the activity-weighted average of its inliers (outliers
of the strongest by roll, wrapped into -180 .. 180, by log scale or by
centre distance left out; the channel with most votes, the lowest on ties),
moved by the section's corner, its activity squashed to tanh(a / 20000).

Seeded random lists, drawn so that ties of activity, rolls near +-180,
outliers of each kind and tied votes are common, and hand-made lists of
those cases. Each candidate's hit count is a distinct power of two, so a
face's hit count names its inliers exactly. Clusters (index and size
arrays), face counts, hit counts and channels must be equal; the averaged
numbers agree to a tolerance (the sums' precision is the implementer's)."""
import math
import struct
import sys

import numpy as np

import toolproc
from lf_stored import check, finish

TOOL = sys.argv[1]
rng = np.random.default_rng(38102)
F = np.float32
LOWEST = F(-3.4028235e38)

class Cand:
    def __init__(self, x, y, s, tilt, pan, roll, act, gdx, hit):
        self.x, self.y, self.s = F(x), F(y), F(s)
        self.tilt, self.pan, self.roll, self.act = F(tilt), F(pan), F(roll), F(act)
        self.gdx, self.hit = int(gdx), int(hit)


def box(c, pw, ph):
    return c.x, c.y, F(c.x + F(F(pw) * c.s)), F(c.y + F(F(ph) * c.s))


def area(b):
    return F(F(b[2] - b[0]) * F(b[3] - b[1]))


def overlaps(a, b, t):
    lo_x, lo_y = max(a[0], b[0]), max(a[1], b[1])
    hi_x, hi_y = max(min(a[2], b[2]), lo_x), max(min(a[3], b[3]), lo_y)
    return area((lo_x, lo_y, hi_x, hi_y)) > F(F(t) * min(area(a), area(b)))


def clusters(cands, pw, ph, t):
    n = len(cands)
    index, sizes = list(range(n)), []
    p = 0
    while p < n:
        best, q = LOWEST, p
        for r in range(p, n):
            if cands[index[r]].act > best:
                best, q = cands[index[r]].act, r
        index[p], index[q] = index[q], index[p]
        seed = box(cands[index[p]], pw, ph)
        p, m = p + 1, 1
        for r in range(p, n):
            if overlaps(box(cands[index[r]], pw, ph), seed, t):
                index[r], index[p] = index[p], index[r]
                p, m = p + 1, m + 1
        sizes.append(m)
    return index, sizes


def wrap(a):
    a = F(a)
    while a > 180:
        a = F(a - F(360))
    while a < -180:
        a = F(a + F(360))
    return a


def centre(c, pw, ph):
    return F(c.x + F(F(F(0.5) * c.s) * F(pw))), F(c.y + F(F(F(0.5) * c.s) * F(ph)))


def merge(members, pw, ph, roll_dev, log_dev, centre_dev):
    best = members[0]
    for m in members:
        if m.act > best.act:
            best = m
    cb, lb = centre(best, pw, ph), np.log(best.s)
    W = 0.0
    hits, votes = 0, [0] * (max(max(m.gdx for m in members), 0) + 1)
    inliers = []
    for m in members:
        delta, lm, cm = wrap(m.roll - best.roll), np.log(m.s), centre(m, pw, ph)
        # The strongest is never its own outlier (limits below 0 would leave
        # out every member).
        if m is not best:
            if abs(delta) > F(roll_dev) or abs(F(lm - lb)) > F(log_dev):
                continue
            if math.hypot(float(cm[0]) - float(cb[0]), float(cm[1]) - float(cb[1])) > float(F(F(m.s * F(centre_dev)) * F(pw))):
                continue
        W += float(m.act)
        inliers.append((m, delta, lm, cm))
        hits += m.hit
        if m.gdx >= 0:
            votes[m.gdx] += 1
    # Weighted by activity; activities summing to 0 or less count alike.
    weight = (lambda m: float(m.act)) if W > 0 else (lambda m: 1.0)
    tilt = pan = droll = lsum = cx = cy = 0.0
    for m, delta, lm, cm in inliers:
        w = weight(m)
        tilt, pan, droll = tilt + w * float(m.tilt), pan + w * float(m.pan), droll + w * float(delta)
        lsum, cx, cy = lsum + w * float(lm), cx + w * float(cm[0]), cy + w * float(cm[1])
    i = 1.0 / (W if W > 0 else len(inliers))
    scale = math.exp(i * lsum)
    face = dict(act=W, tilt=i * tilt, pan=i * pan, roll=float(wrap(float(best.roll) + i * droll)), s=scale,
                x=i * cx - 0.5 * scale * pw, y=i * cy - 0.5 * scale * ph, hit=hits,
                gdx=votes.index(max(votes)))
    return face


def expected(cands, pw, ph, t, min_hits, devs, corner):
    index, sizes = clusters(cands, pw, ph, t)
    faces, offset = [], 0
    for size in sizes:
        if size >= min_hits:
            f = merge([cands[k] for k in index[offset:offset + size]], pw, ph, *devs)
            f["x"] += corner[0]
            f["y"] += corner[1]
            f["act"] = math.tanh(0.0001 * f["act"] / 2)
            faces.append(f)
        offset += size
    return index, sizes, faces


def tool_faces(problems):
    """The tool's clusters and faces of every problem, in one call."""
    data = b""
    for cands, pw, ph, t, min_hits, devs, corner in problems:
        data += struct.pack("<iifi3fiii", pw, ph, t, min_hits, *devs, corner[0], corner[1], len(cands))
        for c in cands:
            data += struct.pack("<7f2i", c.x, c.y, c.s, c.tilt, c.pan, c.roll, c.act, c.gdx, c.hit)
    done = toolproc.run([TOOL, "faces"], input=data)
    if done.returncode != 0:
        raise RuntimeError(done.stdout[:200])
    out, at, answers = done.stdout, 0, []
    for cands, *_ in problems:
        (count,) = struct.unpack_from("<i", out, at)
        at += 4
        index = list(struct.unpack_from("<%di" % len(cands), out, at))
        at += 4 * len(cands)
        sizes = list(struct.unpack_from("<%di" % count, out, at))
        at += 4 * count
        (nfaces,) = struct.unpack_from("<i", out, at)
        at += 4
        faces = []
        for _ in range(nfaces):
            v = struct.unpack_from("<7f2i", out, at)
            at += 36
            faces.append(dict(zip(("x", "y", "s", "tilt", "pan", "roll", "act", "gdx", "hit"), v)))
        answers.append((index, sizes, faces))
    check(at == len(out), "answers of %d bytes, read %d" % (len(out), at))
    return answers


def close(a, b, rel, abs_):
    return abs(a - b) <= abs_ + rel * max(abs(a), abs(b))


names, problems = [], []


def problem(name, cands, pw=16, ph=16, t=0.3, min_hits=1, devs=(20.0, 0.1, 0.2), corner=(0, 0)):
    names.append(name)
    problems.append((cands, pw, ph, t, min_hits, devs, corner))


def compare(name, got, cands, pw, ph, t, min_hits, devs, corner):
    want = expected(cands, pw, ph, t, min_hits, devs, corner)
    check(got[0] == want[0], "%s: index array %s, expected %s" % (name, got[0], want[0]))
    check(got[1] == want[1], "%s: cluster sizes %s, expected %s" % (name, got[1], want[1]))
    check(len(got[2]) == len(want[2]), "%s: %d faces, expected %d" % (name, len(got[2]), len(want[2])))
    for k, (g, w) in enumerate(zip(got[2], want[2])):
        what = "%s face %d" % (name, k)
        check(g["hit"] == w["hit"], "%s: inliers %x, expected %x" % (what, g["hit"], w["hit"]))
        check(g["gdx"] == w["gdx"], "%s: channel %d, expected %d" % (what, g["gdx"], w["gdx"]))
        for key in ("x", "y", "s", "tilt", "pan", "act"):
            check(close(g[key], w[key], 2e-5, 2e-4), "%s: %s %r, expected %r" % (what, key, g[key], w[key]))
        turn = abs((g["roll"] - w["roll"] + 180.0) % 360.0 - 180.0)
        check(turn <= 2e-3 and -180 <= g["roll"] <= 180, "%s: roll %r, expected %r" % (what, g["roll"], w["roll"]))


# Hand-made lists.
def c(x, y, s=1.0, act=1000.0, roll=0.0, gdx=0, hit=1, tilt=0.0, pan=0.0):
    return Cand(x, y, s, tilt, pan, roll, act, gdx, hit)


# Rolls 170 (the strongest) and -170 are 20 apart: one face near 176.7.
problem("rolls 170/-170", [c(10, 10, act=2000, roll=170, hit=1), c(11, 10, act=1000, roll=-170, hit=2)])
# Equal highest activities: the earlier seeds, and stays the best of its cluster.
problem("activity tie", [c(50, 50, act=500, hit=1), c(10, 10, act=3000, roll=15, hit=2),
                         c(12, 10, act=3000, roll=-15, hit=4), c(51, 50, act=3000, hit=8)])
# A chain A - B - C: B joins A's cluster, C (not overlapping A) seeds its own.
problem("chain", [c(0, 0, act=3, hit=1), c(8, 0, act=2, hit=2), c(16, 0, act=1, hit=4)], min_hits=1)
# Outliers of the strongest: by roll, by log scale, by centre; the rest merge.
problem("outliers", [c(20, 20, act=4000, hit=1), c(21, 20, act=1000, roll=25, hit=2),
                     c(20, 20, s=1.12, act=1000, hit=4), c(24, 20, act=1000, hit=8), c(20, 21, act=1000, hit=16)])
# Tied votes: channels 2 and 1 once each, the lowest wins.
problem("vote tie", [c(30, 30, act=2000, gdx=2, hit=1), c(31, 30, act=1000, gdx=1, hit=2)])
# Too few members: no face; the rest of the list still clusters.
problem("min hits", [c(0, 0, hit=1), c(1, 0, hit=2), c(100, 100, hit=4)], min_hits=2)
# Negative deviations leave out every member but the strongest (left out
# too, the face had scale 1 at the window origin).
problem("negative deviation", [c(0, 0, hit=1), c(1, 0, hit=2)], devs=(-1.0, 0.1, 0.2))
# Activities summing to 0 (the factor was 0: a face of scale 1 at the
# window origin): the members count alike.
problem("activities of 0", [c(40, 30, s=2.0, act=0, roll=4, hit=1, tilt=2, pan=6),
                            c(42, 30, s=2.0, act=0, roll=-2, hit=2, tilt=4, pan=-2)])
# One window of raw activity 20000: tanh(1), moved by the corner.
problem("tanh(1)", [c(5, 6, act=20000)], corner=(10, 20))
problem("empty", [])


# Seeded random lists around a few faces.
ROLLS = [0.0, 10.0, -10.0, 170.0, -170.0, 180.0, -180.0, 175.0, -175.0, 30.0, 90.0]
for trial in range(300):
    pw, ph = [(16, 16), (24, 20), (20, 28)][trial % 3]
    t = [0.3, 0.0, 0.5, 0.8, -0.1][trial % 5]
    min_hits = 1 + trial % 3
    devs = [(20.0, 0.1, 0.2), (30.0, 0.2, 0.3), (5.0, 0.05, 0.1), (200.0, 10.0, 10.0)][trial % 4]
    centres = rng.uniform(0, 200, size=(int(rng.integers(1, 5)), 2))
    acts = rng.choice([500.0, 1000.0, 2000.0, 4000.0], size=4)
    cands = []
    for k in range(int(rng.integers(1, 31))):
        cx, cy = centres[rng.integers(len(centres))]
        s = float(rng.choice([1.0, 1.05, 1.25, 2.0])) * float(rng.uniform(0.97, 1.03))
        jitter = 1.0 if rng.random() < 0.8 else 6.0
        x, y = cx + rng.normal(0, jitter) - 0.5 * s * pw, cy + rng.normal(0, jitter) - 0.5 * s * ph
        roll = float(rng.choice(ROLLS)) + (float(rng.normal(0, 3)) if rng.random() < 0.5 else 0.0)
        act = float(rng.choice(acts)) if rng.random() < 0.6 else float(rng.uniform(100, 6000))
        cands.append(Cand(x, y, s, rng.uniform(-20, 20), rng.uniform(-40, 40), roll, act,
                          int(rng.integers(0, 4)), 1 << k))
    corner = (int(rng.integers(0, 50)), int(rng.integers(0, 50)))
    problem("list %d" % trial, cands, pw, ph, t, min_hits, devs, corner)

answers = tool_faces(problems)
for name, got, prob in zip(names, answers, problems):
    compare(name, got, *prob)
# The worked results, beside the brute force's.
faces = dict(zip(names, (a[2] for a in answers)))
check(len(faces["rolls 170/-170"]) == 1 and faces["rolls 170/-170"][0]["hit"] == 3 and
      abs(faces["rolls 170/-170"][0]["roll"] - (170 + 20 / 3)) < 1e-3, "rolls 170 and -170 merge 20 apart")
check(len(faces["vote tie"]) == 1 and faces["vote tie"][0]["gdx"] == 1, "tied votes go to the lowest channel")
zero = faces["activities of 0"]
check(len(zero) == 1 and all(abs(zero[0][k] - v) < 1e-4 for k, v in
                             (("s", 2.0), ("x", 41.0), ("y", 30.0), ("roll", 1.0), ("tilt", 3.0), ("pan", 2.0))) and
      zero[0]["hit"] == 3, "activities of 0 average their members alike: %r" % zero)
lone = faces["negative deviation"]
check(len(lone) == 1 and lone[0]["hit"] == 1 and lone[0]["s"] == 1.0 and lone[0]["x"] == 0.0,
      "negative deviations keep the strongest: %r" % lone)
check(len(faces["tanh(1)"]) == 1 and faces["tanh(1)"][0]["act"] == float(F(0.7615942)) and
      faces["tanh(1)"][0]["x"] == 15.0, "raw activity 20000 gives 0.7615942, moved by the corner")

finish()
