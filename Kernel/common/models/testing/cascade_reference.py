"""A reference evaluator of an upright Haar-stump cascade (the XML form the
OpenCV cascade trainer writes), written from the published method and
nothing else:

- integral images of the image and of its squares;
- a window's normaliser: (area of the window less a one-pixel border) x the
  standard deviation over that inner area (1 when the variance is not
  positive);
- a stump sends the window left when its feature (the weighted sum of its
  rectangles) is below threshold x normaliser, and adds that leaf's value;
- a stage accepts when its own sum reaches its threshold; a window is a hit
  when every stage accepts;
- every position of an image pyramid (scale factor 1.1, bilinear
  resampling), hits mapped back to the image, and overlapping hits grouped:
  hits whose corners and sides differ by at most 0.2 x their mean side join
  one group, groups of at least min_hits members give their mean box.

All in float64 numpy, vectorised over the windows still alive and a
stage's stumps (the stumps' votes still summed in their order).
"""
import xml.etree.ElementTree as ET

import numpy as np


class Cascade:
    def __init__(self, path):
        root = ET.parse(path).getroot()
        c = root.find("cascade")
        self.width = int(c.find("width").text)
        self.height = int(c.find("height").text)
        feats = []
        for f in c.find("features").findall("_"):
            rects = []
            for r in f.find("rects").findall("_"):
                v = r.text.split()
                rects.append((int(v[0]), int(v[1]), int(v[2]), int(v[3]), float(v[4])))
            feats.append(rects)
        self.stages = []
        for s in c.find("stages").findall("_"):
            thr = float(s.find("stageThreshold").text)
            stumps = []
            for w in s.find("weakClassifiers").findall("_"):
                n = w.find("internalNodes").text.split()
                leaves = [float(v) for v in w.find("leafValues").text.split()]
                stumps.append((feats[int(n[2])], float(n[3]), leaves[0], leaves[1]))
            self.stages.append((thr, stumps))
        # Each stage's stumps as arrays, to evaluate them together: the
        # rectangles (x, y, w, h) and weights, padded to three a stump by
        # empty ones of weight 0; the thresholds and the two leaves.
        self.tables = []
        for thr, stumps in self.stages:
            rects = np.zeros((len(stumps), 3, 5))
            for k, (feat, _, _, _) in enumerate(stumps):
                rects[k, :len(feat)] = feat
            self.tables.append((rects[..., :4].astype(np.int64), rects[..., 4],
                                *(np.array([st[i] for st in stumps]) for i in (1, 2, 3))))


def integrals(gray):
    g = gray.astype(np.float64)
    s = np.zeros((g.shape[0] + 1, g.shape[1] + 1))
    q = np.zeros_like(s)
    s[1:, 1:] = g.cumsum(0).cumsum(1)
    q[1:, 1:] = (g * g).cumsum(0).cumsum(1)
    return s, q


def _box(ii, xs, ys, x, y, w, h):
    return ii[ys + y + h, xs + x + w] - ii[ys + y, xs + x + w] - ii[ys + y + h, xs + x] + ii[ys + y, xs + x]


def _normaliser(cascade, s, q, xs, ys):
    w, h = cascade.width, cascade.height
    area = (w - 2) * (h - 2)
    ws = _box(s, xs, ys, 1, 1, w - 2, h - 2)
    wq = _box(q, xs, ys, 1, 1, w - 2, h - 2)
    nf = area * wq - ws * ws
    return np.where(nf > 0, np.sqrt(np.maximum(nf, 0)), 1.0)


def _stages(cascade, s, xs, ys, nf, passed, alive, first=0, cumulative=False):
    """Stages from the first on, for the windows alive at (xs, ys): passed
    counts the stages each window passes."""
    running = np.zeros(len(xs))
    thr_sum = 0.0
    flat, row = s.ravel(), s.shape[1]
    for (thr, _), (rects, weights, t, left, right) in zip(cascade.stages[first:], cascade.tables[first:]):
        if len(alive) == 0:
            break
        # The rectangles' corners as offsets from a window's corner in the
        # flattened integral image.
        x, y, rw, rh = (rects[..., i] for i in range(4))
        corners = [(y + rh) * row + x + rw, y * row + x + rw, (y + rh) * row + x, y * row + x]
        total = np.empty(len(alive))
        # A slice of the windows at a time, to keep the temporaries small.
        chunk = max(1, 65536 // weights.size)
        for start in range(0, len(alive), chunk):
            some = alive[start:start + chunk]
            at = (ys[some] * row + xs[some])[:, None, None]
            box = flat[at + corners[0]] - flat[at + corners[1]] - flat[at + corners[2]] + flat[at + corners[3]]
            # Integer weights and sums: every feature exact, in any order.
            f = (weights * box).sum(axis=2)
            votes = np.where(f < t * nf[some][:, None], left, right)
            # The votes added stump after stump, as one at a time would.
            total[start:start + chunk] = np.cumsum(votes, axis=1)[:, -1]
        if cumulative:
            running[alive] += total
            thr_sum += thr
            ok = running[alive] >= thr_sum
        else:
            ok = total >= thr
        alive = alive[ok]
        passed[alive] += 1
    return passed


def evaluate(cascade, gray, xs, ys, cumulative=False):
    """Stages passed by the windows at (xs, ys) of gray (equal to the stage
    count for a hit). cumulative: test the running sum of all stages against
    the summed thresholds instead of each stage's own sum."""
    s, q = integrals(gray)
    xs = np.asarray(xs, dtype=np.int64)
    ys = np.asarray(ys, dtype=np.int64)
    nf = _normaliser(cascade, s, q, xs, ys)
    passed = np.zeros(len(xs), dtype=np.int64)
    return _stages(cascade, s, xs, ys, nf, passed, np.arange(len(xs)), cumulative=cumulative)


def evaluate_all(cascade, gray):
    """Stages passed by every window of gray (positions row by row): the
    same sums as evaluate, the first stages (where most windows are alive)
    over the whole grid of positions by shifted views of the integral
    image, the rest for the windows still alive."""
    s, q = integrals(gray)
    rows, cols = gray.shape[0] - cascade.height + 1, gray.shape[1] - cascade.width + 1
    ys, xs = np.mgrid[0:rows, 0:cols]
    xs, ys = xs.ravel(), ys.ravel()
    nf = _normaliser(cascade, s, q, xs, ys).reshape(rows, cols)

    def box(x, y, w, h):
        return s[y + h:y + h + rows, x + w:x + w + cols] - s[y:y + rows, x + w:x + w + cols] - \
            s[y + h:y + h + rows, x:x + cols] + s[y:y + rows, x:x + cols]

    passed = np.zeros((rows, cols), dtype=np.int64)
    alive = np.ones((rows, cols), dtype=bool)
    stage = 0
    # While a quarter or more of the windows live, the whole grid costs less
    # than picking them out.
    while stage < len(cascade.stages) and 4 * alive.sum() >= alive.size:
        thr, stumps = cascade.stages[stage]
        total = np.zeros((rows, cols))
        for rects, t, left, right in stumps:
            f = np.zeros((rows, cols))
            for (x, y, rw, rh, wt) in rects:
                f += wt * box(x, y, rw, rh)
            total += np.where(f < t * nf, left, right)
        alive &= total >= thr
        passed += alive
        stage += 1
    passed = passed.ravel()
    return _stages(cascade, s, xs, ys, nf.ravel(), passed, np.flatnonzero(alive), first=stage)


def resize(gray, factor):
    """Bilinear resampling to floor(size / factor), sampling pixel centres."""
    h, w = gray.shape
    nh, nw = int(h / factor), int(w / factor)
    yy = np.clip((np.arange(nh) + 0.5) * factor - 0.5, 0, h - 1)
    xx = np.clip((np.arange(nw) + 0.5) * factor - 0.5, 0, w - 1)
    y0 = np.floor(yy).astype(int)
    x0 = np.floor(xx).astype(int)
    y1 = np.minimum(y0 + 1, h - 1)
    x1 = np.minimum(x0 + 1, w - 1)
    fy = (yy - y0)[:, None]
    fx = (xx - x0)[None, :]
    g = gray.astype(np.float64)
    top = g[y0][:, x0] * (1 - fx) + g[y0][:, x1] * fx
    bottom = g[y1][:, x0] * (1 - fx) + g[y1][:, x1] * fx
    return np.round(top * (1 - fy) + bottom * fy).astype(np.uint8)


def hits(cascade, gray, scale_factor=1.1, min_size=0, max_size=None, step=1):
    """Hits (x, y, side) of every pyramid level, in image pixels."""
    out = []
    factor = 1.0
    h, w = gray.shape
    while True:
        side = cascade.width * factor
        if max_size is not None and side > max_size:
            break
        level = gray if factor == 1.0 else resize(gray, factor)
        lh, lw = level.shape
        if lw < cascade.width or lh < cascade.height:
            break
        if side >= min_size:
            ys, xs = np.mgrid[0:lh - cascade.height + 1:step, 0:lw - cascade.width + 1:step]
            xs, ys = xs.ravel(), ys.ravel()
            p = evaluate_all(cascade, level) if step == 1 else evaluate(cascade, level, xs, ys)
            ok = p == len(cascade.stages)
            for x, y in zip(xs[ok], ys[ok]):
                out.append((x * factor, y * factor, side))
        factor *= scale_factor
    return out


def group(boxes, min_hits=3, eps=0.2):
    """Overlapping hits joined; groups of at least min_hits give their mean."""
    n = len(boxes)
    parent = list(range(n))

    def find(i):
        while parent[i] != i:
            parent[i] = parent[parent[i]]
            i = parent[i]
        return i

    for i in range(n):
        for j in range(i + 1, n):
            a, b = boxes[i], boxes[j]
            d = eps * 0.5 * (a[2] + b[2])
            if abs(a[0] - b[0]) <= d and abs(a[1] - b[1]) <= d and abs(a[2] - b[2]) <= d:
                parent[find(i)] = find(j)
    groups = {}
    for i in range(n):
        groups.setdefault(find(i), []).append(boxes[i])
    faces = [tuple(np.mean(np.array(g), axis=0)) for g in groups.values() if len(g) >= min_hits]
    # A face inside a larger one is the same face found again.
    kept = []
    for f in faces:
        inside = any(o is not f and o[2] > f[2] and o[0] <= f[0] and o[1] <= f[1] and
                     o[0] + o[2] >= f[0] + f[2] and o[1] + o[2] >= f[1] + f[2] for o in faces)
        if not inside:
            kept.append(f)
    return kept


def detect(cascade, gray, **kw):
    min_hits = kw.pop("min_hits", 3)
    return group(hits(cascade, gray, **kw), min_hits=min_hits)


def iou(a, b):
    """Intersection over union of two square boxes (x, y, side)."""
    ix = max(0.0, min(a[0] + a[2], b[0] + b[2]) - max(a[0], b[0]))
    iy = max(0.0, min(a[1] + a[2], b[1] + b[2]) - max(a[1], b[1]))
    inter = ix * iy
    return inter / (a[2] * a[2] + b[2] * b[2] - inter)
