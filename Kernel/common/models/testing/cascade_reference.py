"""A reference evaluator of a Haar cascade (the XML form the OpenCV cascade
trainer writes), written from the published methods and nothing else:

- integral images of the image and of its squares, and for features turned
  by 45 degrees the rotated integral image: at (x, y) the sum of the pixels
  (x', y') with y' <= y and |x - x'| <= y - y', the cone above the pixel;
  a turned rectangle (x, y, w, h) has its top corner at (x, y), its sides
  w to the lower right and h to the lower left, and sums to
  R(x - h + w, y + w + h - 1) - R(x - h, y + h - 1) - R(x + w, y + w - 1)
  + R(x, y - 1);
- a window's normaliser: (area of the window less a one-pixel border) x the
  standard deviation over that inner area (1 when the variance is not
  positive);
- a weak classifier is a tree of splits (a stump has one): a split sends
  the window left when its feature (the weighted sum of its rectangles) is
  below threshold x normaliser; the leaf reached adds its value;
- a stage accepts when its own sum reaches its threshold; a window is a hit
  when every stage accepts;
- every position of an image pyramid (scale factor 1.1, bilinear
  resampling), hits mapped back to the image, and overlapping hits grouped:
  hits whose corners and sides differ by at most 0.2 x their mean side join
  one group, groups of at least min_hits members give their mean box.

All in float64 numpy, vectorised over the windows still alive and a
stage's splits (the leaves' votes still summed in their order).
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
        self.tilted = False
        for f in c.find("features").findall("_"):
            t = f.find("tilted")
            tilted = t is not None and int(t.text) != 0
            self.tilted |= tilted
            rects = []
            for r in f.find("rects").findall("_"):
                v = r.text.split()
                rects.append((int(v[0]), int(v[1]), int(v[2]), int(v[3]), float(v[4]), tilted))
            feats.append(rects)
        # A stage: its threshold and its trees, each a list of splits
        # (feature, threshold, left, right) and its leaves; left and right
        # name a split of the tree when positive, else leaf -v.
        self.stages = []
        for s in c.find("stages").findall("_"):
            thr = float(s.find("stageThreshold").text)
            trees = []
            for w in s.find("weakClassifiers").findall("_"):
                n = w.find("internalNodes").text.split()
                leaves = [float(v) for v in w.find("leafValues").text.split()]
                splits = [(feats[int(n[k + 2])], float(n[k + 3]), int(n[k]), int(n[k + 1]))
                          for k in range(0, len(n), 4)]
                trees.append((splits, leaves))
            self.stages.append((thr, trees))
        # Each stage's splits as arrays, to evaluate them together: the
        # rectangles (x, y, w, h), weights and tilt flags, padded to three a
        # split by empty ones of weight 0; the thresholds; where each split
        # goes (a split of the stage when >= 0, else leaf -v - 1 of the
        # stage's leaves); each tree's first split.
        self.tables = []
        for thr, trees in self.stages:
            splits = [sp for tree in trees for sp in tree[0]]
            rects = np.zeros((len(splits), 3, 6))
            for k, (feat, _, _, _) in enumerate(splits):
                rects[k, :len(feat)] = feat
            thresholds = np.array([sp[1] for sp in splits])
            go = np.zeros((len(splits), 2), dtype=np.int64)
            roots, leaves = [], []
            first = 0
            for tree_splits, tree_leaves in trees:
                roots.append(first)
                for k, (_, _, left, right) in enumerate(tree_splits):
                    for side, v in enumerate((left, right)):
                        go[first + k, side] = first + v if v > 0 else -(len(leaves) - v) - 1
                first += len(tree_splits)
                leaves.extend(tree_leaves)
            self.tables.append((rects[..., :4].astype(np.int64), rects[..., 4], rects[..., 5] != 0,
                                thresholds, go, np.array(roots), np.array(leaves)))
        self.depth = max(len(tree[0]) for _, trees in self.stages for tree in trees)
        # Turned rectangles reach this far left and right of their window.
        self.pad = max(self.width, self.height) + 1


class Tables:
    """An image's integral tables, padded by `pad` zero columns on either
    side so that turned rectangles near the border stay inside; a window's
    corner (x, y) is at flat index y * row + x + pad of either table, the
    turned one after the upright one in `flat`."""

    def __init__(self, gray, pad):
        g = gray.astype(np.float64)
        h, w = g.shape
        self.pad = pad
        padded = np.zeros((h, w + 2 * pad))
        padded[:, pad:pad + w] = g
        self.s = np.zeros((h + 1, w + 2 * pad + 1))
        self.q = np.zeros_like(self.s)
        self.s[1:, 1:] = padded.cumsum(0).cumsum(1)
        self.q[1:, 1:] = (padded * padded).cumsum(0).cumsum(1)
        self.row = self.s.shape[1]
        self.flat = self.s.ravel()
        self.t = None

    def add_rotated(self, gray):
        # The cone sums need zeros as far out as the image is high (a cone
        # from beyond reaches no pixel); then the band the windows use.
        g = gray.astype(np.float64)
        h, w = g.shape
        edge = max(h, self.pad) + 1
        wide = np.zeros((h, w + 2 * edge))
        wide[:, edge:edge + w] = g
        r = np.zeros((h + 2, wide.shape[1] + 2))  # rows y = -2 .. h - 1, columns one either side
        for y in range(h):
            above = wide[y - 1] if y > 0 else 0.0
            r[y + 2, 1:-1] = r[y + 1, :-2] + r[y + 1, 2:] - r[y, 1:-1] + wide[y] + above
        # t[y + 1, x + pad] = R(x, y): row 0 holds R(x, -1) = 0.
        first = edge + 1 - self.pad
        self.t = np.ascontiguousarray(r[1:, first:first + self.row])
        self.flat = np.concatenate([self.s.ravel(), self.t.ravel()])

    def box(self, xs, ys, x, y, w, h):
        """Upright sums of (x, y, w, h) of the windows at (xs, ys)."""
        s, p = self.s, self.pad
        xs = xs + p
        return s[ys + y + h, xs + x + w] - s[ys + y, xs + x + w] - s[ys + y + h, xs + x] + s[ys + y, xs + x]

    def square_box(self, xs, ys, x, y, w, h):
        q, p = self.q, self.pad
        xs = xs + p
        return q[ys + y + h, xs + x + w] - q[ys + y, xs + x + w] - q[ys + y + h, xs + x] + q[ys + y, xs + x]

    def corners(self, rects, tilted):
        """The four corner offsets (signs +, -, -, +) of every rectangle,
        from a window's corner in flat."""
        x, y, w, h = (rects[..., i] for i in range(4))
        row, n = self.row, self.s.size
        up = [(y + h) * row + x + w, y * row + x + w, (y + h) * row + x, y * row + x]
        turned = [(y + w + h) * row + x - h + w + n, (y + h) * row + x - h + n,
                  (y + w) * row + x + w + n, y * row + x + n]
        return [np.where(tilted, t, u) for u, t in zip(up, turned)]


def tables(cascade, gray):
    t = Tables(gray, cascade.pad)
    if cascade.tilted:
        t.add_rotated(gray)
    return t


def _normaliser(cascade, tb, xs, ys):
    w, h = cascade.width, cascade.height
    area = (w - 2) * (h - 2)
    ws = tb.box(xs, ys, 1, 1, w - 2, h - 2)
    wq = tb.square_box(xs, ys, 1, 1, w - 2, h - 2)
    nf = area * wq - ws * ws
    return np.where(nf > 0, np.sqrt(np.maximum(nf, 0)), 1.0)


def _votes(cascade, table, f, nf):
    """Each tree's leaf value for feature values f (windows x splits)."""
    _, _, _, t, go, roots, leaves = table
    if cascade.depth == 1:  # stumps: one split a tree, its two leaves
        return np.where(f < t * nf[:, None], leaves[-go[:, 0] - 1], leaves[-go[:, 1] - 1])
    rows = np.arange(f.shape[0])[:, None]
    at = np.broadcast_to(roots, (f.shape[0], len(roots))).copy()
    for _ in range(cascade.depth):
        split = np.maximum(at, 0)
        nxt = np.where(f[rows, split] < t[split] * nf[:, None], go[split, 0], go[split, 1])
        at = np.where(at >= 0, nxt, at)
    return leaves[-at - 1]


def _stages(cascade, tb, xs, ys, nf, passed, alive, first=0, cumulative=False):
    """Stages from the first on, for the windows alive at (xs, ys): passed
    counts the stages each window passes."""
    running = np.zeros(len(xs))
    thr_sum = 0.0
    flat = tb.flat
    for (thr, _), table in zip(cascade.stages[first:], cascade.tables[first:]):
        if len(alive) == 0:
            break
        rects, weights, tilted = table[:3]
        offsets = tb.corners(rects, tilted)
        total = np.empty(len(alive))
        # A slice of the windows at a time, to keep the temporaries small.
        chunk = max(1, 65536 // weights.size)
        for start in range(0, len(alive), chunk):
            some = alive[start:start + chunk]
            at = (ys[some] * tb.row + xs[some] + tb.pad)[:, None, None]
            box = flat[at + offsets[0]] - flat[at + offsets[1]] - flat[at + offsets[2]] + flat[at + offsets[3]]
            # Integer weights and sums: every feature exact, in any order.
            f = (weights * box).sum(axis=2)
            votes = _votes(cascade, table, f, nf[some])
            # The votes added tree after tree, as one at a time would.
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
    tb = tables(cascade, gray)
    xs = np.asarray(xs, dtype=np.int64)
    ys = np.asarray(ys, dtype=np.int64)
    nf = _normaliser(cascade, tb, xs, ys)
    passed = np.zeros(len(xs), dtype=np.int64)
    return _stages(cascade, tb, xs, ys, nf, passed, np.arange(len(xs)), cumulative=cumulative)


def evaluate_all(cascade, gray):
    """Stages passed by every window of gray (positions row by row): the
    same sums as evaluate, the first stages (where most windows are alive)
    over the whole grid of positions by shifted views of the integral
    tables, the rest for the windows still alive."""
    tb = tables(cascade, gray)
    rows, cols = gray.shape[0] - cascade.height + 1, gray.shape[1] - cascade.width + 1
    ys, xs = np.mgrid[0:rows, 0:cols]
    xs, ys = xs.ravel(), ys.ravel()
    nf = _normaliser(cascade, tb, xs, ys)
    p = tb.pad

    def rect_sum(x, y, w, h, tilted):
        if not tilted:
            s = tb.s
            return s[y + h:y + h + rows, p + x + w:p + x + w + cols] - s[y:y + rows, p + x + w:p + x + w + cols] - \
                s[y + h:y + h + rows, p + x:p + x + cols] + s[y:y + rows, p + x:p + x + cols]
        t = tb.t

        def r(cx, cy):  # R(cx, cy) of every window, the table's row cy + 1
            return t[cy + 1:cy + 1 + rows, p + cx:p + cx + cols]
        return r(x - h + w, y + w + h - 1) - r(x - h, y + h - 1) - r(x + w, y + w - 1) + r(x, y - 1)

    passed = np.zeros((rows, cols), dtype=np.int64)
    alive = np.ones((rows, cols), dtype=bool)
    stage = 0
    nf_grid = nf.reshape(rows, cols)
    # While a quarter or more of the windows live, the whole grid costs less
    # than picking them out.
    while stage < len(cascade.stages) and 4 * alive.sum() >= alive.size:
        thr, trees = cascade.stages[stage]
        total = np.zeros((rows, cols))
        for splits, leaves in trees:
            values = []
            for rects, _, _, _ in splits:
                f = np.zeros((rows, cols))
                for (x, y, rw, rh, wt, tilted) in rects:
                    f += wt * rect_sum(x, y, rw, rh, tilted)
                values.append(f)
            if len(splits) == 1:  # a stump
                _, t, left, right = splits[0]
                total += np.where(values[0] < t * nf_grid, leaves[-left], leaves[-right])
                continue
            # Walk the tree: at < 0 once a leaf is reached.
            at = np.zeros((rows, cols), dtype=np.int64)
            for _ in range(len(splits)):
                nxt = np.zeros_like(at)
                for k, (_, t, left, right) in enumerate(splits):
                    here = at == k
                    if here.any():
                        go = np.where(values[k] < t * nf_grid, left, right)
                        nxt = np.where(here, np.where(go > 0, go, go - 1), nxt)
                at = np.where(at >= 0, nxt, at)
            total += np.array(leaves)[np.where(at < 0, -at - 1, 0)]
        alive &= total >= thr
        passed += alive
        stage += 1
    passed = passed.ravel()
    return _stages(cascade, tb, xs, ys, nf, passed, np.flatnonzero(alive), first=stage)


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
