"""Numeric cross-checks of the graph library through fa_graph_tool ask:

- egp_transformMat against numpy.linalg.lstsq of the centred point sets on
  100 random sets; with the second set a rotation's image flattened to a
  plane z = constant, the completed third row recovers the rotation's third
  row (up to the sign rule) for proper rotations.
- egp_similarityXY against a float32 port (common ids, spreads, the sum
  rounded to float after each addition): a copy of spread 1 moved by 1 gives
  0.5; 100 random pairs of graphs.
- egp_StdRigidFit (full 3-D) over ids in shuffled node orders against
  Procrustes by numpy SVD with the spread-ratio scale.
- egp_alt2D/egp_alt3D (rigid: Procrustes with the spread-ratio scale;
  translation: the mean difference) over ids, with nodes only one graph
  holds, and the x-y modes of egp_StdRigidFit (3-D onto x-y; x-y lifted
  with the scale as z factor; x-y onto 3-D refused).
- egp_rigidAlt on planted poses: the x-y image of a scaled rotation and a
  shift gives back its first two rows and the shift.
- the graph's x-y hull (positionArrXY) against scipy.spatial.ConvexHull:
  the same corners as one walk round the outline, either way round.
- warpSimilar (x-y) and warpSimilarXY (3-D) against a numpy port: the
  selected reference pairs fit linearly (a shift for one pair, a similarity
  for two in x-y, least squares beyond), the residuals added back weighted
  by inverse squared distance; the reference nodes land on their warped
  positions.
- createGrid against a numpy float32 grid, row by row, bit for bit, with
  its edges to the left and lower neighbours.
- the depth import from byte images against a numpy port: square rings
  grown about the node's pixel until enough non-zero pixels are met or a
  ring leaves the image; their mean times the scale, 0 for none or outside.
- the chain along a polygon's outline against shapely: floor(perimeter /
  step) nodes at even arc lengths from the first corner.
- the grid inside a polygon against a numpy grid of the bounding box's
  size centred on the corners' mean, kept where shapely finds it inside
  (points within 1e-4 of the outline may go either way).
- rotateX/Y/Z of a graph about a centre, and the principal matrix they
  leave, against scipy.spatial.transform.Rotation.
"""
import subprocess
import sys

import numpy as np
from scipy.spatial import ConvexHull
from shapely.geometry import LinearRing, Point, Polygon
from scipy.spatial.transform import Rotation

TOOL = sys.argv[1]
failures = []
rng = np.random.default_rng(20261217)
f32 = np.float32


def ask(lines):
    done = subprocess.run([TOOL, "ask"], input="\n".join(lines) + "\n", capture_output=True, text=True, check=True)
    answers = done.stdout.splitlines()
    if len(answers) != len(lines):
        failures.append(f"{len(lines)} requests, {len(answers)} answers")
    return answers


def pts(a):
    return " ".join("%.9g" % v for v in a.reshape(-1))


# Transform matrix against lstsq.
requests, cases = [], []
for _ in range(100):
    n = int(rng.integers(4, 12))
    p = rng.normal(size=(n, 3)).astype(f32)
    m = rng.normal(size=(3, 3))
    q = (p @ m.T + rng.normal(scale=0.01, size=(n, 3)) + rng.normal(size=3)).astype(f32)
    requests.append(f"tmat 0 {n} {pts(p)} {pts(q)}")
    cases.append((p.astype(float), q.astype(float)))
for answer, (p, q) in zip(ask(requests), cases):
    got = np.array([float(v) for v in answer.split()]).reshape(3, 3)
    pc, qc = p - p.mean(0), q - q.mean(0)
    want = np.linalg.lstsq(pc, qc, rcond=None)[0].T
    if not np.allclose(got, want, atol=2e-3, rtol=1e-3):
        failures.append(f"tmat {got} != {want}")

# z completion: the image of a rotation flattened to z = 4.
requests, rotations = [], []
for _ in range(50):
    r = Rotation.random(random_state=int(rng.integers(1 << 30))).as_matrix()
    p = rng.normal(size=(8, 3)).astype(f32)
    q = (p @ r.T).astype(f32)
    q[:, 2] = 4
    requests.append(f"tmat 1 8 {pts(p)} {pts(q)}")
    rotations.append(r)
for answer, r in zip(ask(requests), rotations):
    got = np.array([float(v) for v in answer.split()]).reshape(3, 3)
    if not np.allclose(got[:2], r[:2], atol=1e-3):
        failures.append(f"tmat rows {got[:2]} != {r[:2]}")
    third = got[2]
    if not (np.allclose(third, r[2], atol=2e-3) or np.allclose(third, -r[2], atol=2e-3)):
        failures.append(f"completed row {third} vs {r[2]}")
    if abs(np.linalg.det(got) - 1) > 5e-3 and np.linalg.det(r[:2, :2]) > 0:
        failures.append(f"completed matrix det {np.linalg.det(got)}")


# Similarity score against a float32 port.
def similarity(g1, g2):
    ids2 = [i for i, _, _ in g2]
    common = [i for i, _, _ in g1 if i in ids2 and i > -1]
    if len(common) < 2:
        return f32(0)
    first = {}
    for i, x, y in g1:
        first.setdefault(i, (x, y))
    second = {}
    for i, x, y in g2:
        second.setdefault(i, (x, y))
    a = np.array([first[i] for i in common], dtype=f32)
    b = np.array([second[i] for i in common], dtype=f32)

    def spread(c):
        centre = c.mean(0, dtype=f32)
        total = f32(0)
        for v in c - centre:
            total = f32(float(total) + float(v[0]) * float(v[0]) + float(v[1]) * float(v[1]))
        return np.sqrt(f32(total / f32(len(c))))
    m = min(spread(a), spread(b))
    if float(m) < 1e-10:
        return f32(0)
    total = f32(0)
    for u, v in zip(a, b):
        d = u - v
        total = f32(float(total) + float(d[0]) * float(d[0]) + float(d[1]) * float(d[1]))
    d = np.sqrt(f32(total / f32(len(common))))
    return f32(m / f32(d + m))


def graph_text(g):
    return f"{len(g)} " + " ".join("%d %.9g %.9g" % (i, x, y) for i, x, y in g)


unit = [(1, 1.0, 0.0), (2, -1.0, 0.0), (3, 0.0, 1.0), (4, 0.0, -1.0)]
moved = [(i, x + 0.6, y + 0.8) for i, x, y in unit]
requests = [f"sim {graph_text(unit)} {graph_text(moved)}"]
graphs = [(unit, moved)]
for _ in range(100):
    n1, n2 = int(rng.integers(0, 9)), int(rng.integers(0, 9))
    g1 = [(int(rng.integers(-2, 8)), float(f32(rng.normal())), float(f32(rng.normal()))) for _ in range(n1)]
    g2 = [(int(rng.integers(-2, 8)), float(f32(rng.normal())), float(f32(rng.normal()))) for _ in range(n2)]
    requests.append(f"sim {graph_text(g1)} {graph_text(g2)}")
    graphs.append((g1, g2))
answers = ask(requests)
if answers and abs(float(answers[0]) - 0.5) > 1e-6:
    failures.append(f"spread 1 moved by 1: {answers[0]}")
for answer, (g1, g2) in zip(answers, graphs):
    want = similarity(g1, g2)
    if abs(float(answer) - float(want)) > 2e-6:
        failures.append(f"sim {answer} != {want} for {g1} {g2}")

# Rotations about a centre and the principal matrix they leave.
requests, cases = [], []
for _ in range(60):
    axis = int(rng.integers(0, 3))
    angle = float(rng.uniform(-3, 3))
    c = rng.normal(size=3).astype(f32)
    p = rng.normal(size=(5, 3)).astype(f32)
    requests.append(f"rot {axis} {angle!r} {pts(c)} 5 {pts(p)}")
    cases.append((axis, angle, c.astype(float), p.astype(float)))
for answer, (axis, angle, c, p) in zip(ask(requests), cases):
    values = np.array([float(v) for v in answer.split()])
    got, mat = values[:15].reshape(5, 3), values[15:].reshape(3, 3)
    r = Rotation.from_euler("xyz"[axis], angle).as_matrix()
    want = (p - c) @ r.T + c
    if not np.allclose(got, want, atol=1e-5):
        failures.append(f"rot{axis} positions {got} != {want}")
    if not np.allclose(mat, r, atol=1e-6):
        failures.append(f"rot{axis} matrix {mat} != {r}")

# The full 3-D rigid fit over nodes paired by id (node orders shuffled)
# against Procrustes by SVD with the spread-ratio scale.
requests, cases = [], []
for _ in range(50):
    n = int(rng.integers(4, 10))
    p = rng.normal(size=(n, 3)).astype(f32)
    r = Rotation.random(random_state=int(rng.integers(1 << 30))).as_matrix()
    s = float(rng.uniform(0.5, 2))
    q = (s * p @ r.T + rng.normal(size=3) + rng.normal(scale=0.01, size=(n, 3))).astype(f32)
    ids = rng.permutation(n)
    order = rng.permutation(n)
    src = " ".join("%d %s" % (ids[i], pts(p[i])) for i in range(n))
    dst = " ".join("%d %s" % (ids[i], pts(q[i])) for i in order)
    requests.append(f"fit 0 0 {n} {src} {n} {dst}")
    cases.append((p.astype(float), q.astype(float)))
for answer, (p, q) in zip(ask(requests), cases):
    values = np.array([float(v) for v in answer.split()])
    mat, vec = values[:9].reshape(3, 3), values[9:]
    pc, qc = p - p.mean(0), q - q.mean(0)
    u, _, vt = np.linalg.svd(qc.T @ pc)
    rot = u @ vt
    scale = np.sqrt((qc ** 2).sum() / (pc ** 2).sum())
    want = scale * rot
    if not np.allclose(mat, want, atol=5e-3):
        failures.append(f"rigid fit {mat} != {want}")
    if not np.allclose(p @ mat.T + vec, q, atol=0.1):
        failures.append("rigid fit does not carry the source onto the destination")



def procrustes(p, q):
    """Scaled rotation taking the centred p onto the centred q (SVD), and the shift."""
    pc, qc = p - p.mean(0), q - q.mean(0)
    u, _, vt = np.linalg.svd(qc.T @ pc)
    u[:, -1] *= np.sign(np.linalg.det(u @ vt))
    mat = np.sqrt((qc ** 2).sum() / (pc ** 2).sum()) * (u @ vt)
    return mat, q.mean(0) - p.mean(0) @ mat.T


def planted(dims, n, noise):
    p = rng.normal(size=(n, dims)).astype(f32)
    r = Rotation.random(random_state=int(rng.integers(1 << 30))).as_matrix()
    if dims == 2:
        a = rng.uniform(-3, 3)
        r = np.array([[np.cos(a), -np.sin(a)], [np.sin(a), np.cos(a)]])
    s, t = float(rng.uniform(0.5, 2)), rng.normal(size=dims)
    q = (s * p @ r.T + t + rng.normal(scale=noise, size=(n, dims))).astype(f32)
    return p, q, s * r, t


def id_graphs(p, q, extra):
    """Both graphs paired by ids in shuffled orders, each with extra unpaired nodes."""
    n = len(p)
    ids = rng.permutation(n)
    order = rng.permutation(n)
    a = ["%d %s" % (ids[i], pts(p[i])) for i in range(n)] + ["%d %s" % (100 + k, pts(p[0] + 5)) for k in range(extra)]
    b = ["%d %s" % (ids[i], pts(q[i])) for i in order] + ["%d %s" % (200 + k, pts(q[0] - 5)) for k in range(extra)]
    return f"{len(a)} {' '.join(a)} {len(b)} {' '.join(b)}"


def values(answer):
    return np.array([float(v) for v in answer.split()])


# alt2D/alt3D, rigid (4) and translation (2), over ids.
requests, cases = [], []
for _ in range(40):
    dims, kind = int(rng.integers(2, 4)), [4, 2][int(rng.integers(0, 2))]
    p, q, _, _ = planted(dims, int(rng.integers(3, 9)), 0.01)
    requests.append(f"alt {dims} {kind} {id_graphs(p, q, int(rng.integers(0, 3)))}")
    cases.append((dims, kind, p.astype(float), q.astype(float)))
for answer, (dims, kind, p, q) in zip(ask(requests), cases):
    got = values(answer)
    mat, vec = got[:dims * dims].reshape(dims, dims), got[dims * dims:]
    if kind == 4:
        want, shift = procrustes(p, q)
    else:
        want, shift = np.eye(dims), q.mean(0) - p.mean(0)
    if not (np.allclose(mat, want, atol=5e-3) and np.allclose(vec, shift, atol=5e-3)):
        failures.append(f"alt{dims}D type {kind}: {mat} {vec} != {want} {shift}")

# egp_rigidAlt and StdRigidFit's 3-D onto x-y mode on planted poses.
requests, cases = [], []
for _ in range(30):
    p, q, m, t = planted(3, int(rng.integers(4, 9)), 0)
    shuffle = rng.bit_generator.state
    requests.append(f"ralt {id_graphs(p, q[:, :2], 1)}")
    rng.bit_generator.state = shuffle
    requests.append(f"fit 0 1 {id_graphs(p, q, 1)}")
    cases += [(m, t), (m, t)]
for answer, (m, t) in zip(ask(requests), cases):
    got = values(answer)
    if len(got) != 12 or not (np.allclose(got[:6].reshape(2, 3), m[:2], atol=2e-3) and
                              np.allclose(got[9:11], t[:2], atol=2e-3)):
        failures.append(f"rigid alt onto x-y: {answer} != {m[:2]} {t[:2]}")

# StdRigidFit in x-y: the planar Procrustes lifted, z scaled by the scale.
requests, cases = [], []
for _ in range(20):
    p, q, _, _ = planted(2, int(rng.integers(3, 8)), 0.01)
    p, q = (np.column_stack([a, rng.normal(size=len(a))]).astype(f32) for a in (p, q))
    requests.append(f"fit 1 1 {id_graphs(p, q, 1)}")
    cases.append((p.astype(float), q.astype(float)))
requests.append(f"fit 1 0 {id_graphs(p, q, 0)}")
answers = ask(requests)
for answer, (p, q) in zip(answers, cases):
    got = values(answer)
    mat, vec = got[:9].reshape(3, 3), got[9:]
    want, shift = procrustes(p[:, :2], q[:, :2])
    lifted = np.eye(3)
    lifted[:2, :2] = want
    lifted[2, 2] = np.sqrt(np.linalg.det(want))
    if not (np.allclose(mat, lifted, atol=5e-3) and np.allclose(vec, [*shift, 0], atol=5e-3)):
        failures.append(f"x-y fit {mat} {vec} != {lifted} {shift}")
if not answers[-1].startswith("error"):
    failures.append(f"x-y onto 3-D fit not refused: {answers[-1]}")

# The x-y hull of random graphs (z ignored) against Qhull's.
requests, cases = [], []
for _ in range(40):
    n = int(rng.integers(3, 30))
    p = rng.normal(size=(n, 3)).astype(f32)
    requests.append(f"hull {n} {pts(p)}")
    cases.append(p[:, :2].astype(float))
for answer, p in zip(ask(requests), cases):
    got = values(answer).reshape(-1, 2)
    want = p[ConvexHull(p).vertices]
    start = np.flatnonzero(np.all(np.isclose(got, want[0]), axis=1))
    if len(got) != len(want) or len(start) != 1:
        failures.append(f"hull {got} != {want}")
        continue
    walk = np.roll(got, -int(start[0]), axis=0)
    if not (np.allclose(walk, want) or np.allclose(np.roll(walk[::-1], 1, axis=0), want)):
        failures.append(f"hull order {walk} != {want}")



def warp_port(src, ref, warped, dims):
    """Source points moved as the reference points are: linear fit plus residuals."""
    if len(ref) == 1:  # a shift, in x-y keeping z
        return src + np.append((warped - ref)[0, :dims], [0] * (3 - dims))
    src, p, q = src[:, :dims], ref[:, :dims], warped[:, :dims]
    cp, cq = p.mean(0), q.mean(0)
    a, b = p - cp, q - cq
    if len(p) == 2 and dims == 2:
        s = (a ** 2).sum()
        c, d = (b[:, 0] @ a[:, 0] + b[:, 1] @ a[:, 1]) / s, (b[:, 1] @ a[:, 0] - b[:, 0] @ a[:, 1]) / s
        lin = np.array([[c, -d], [d, c]])
    else:
        lin = np.linalg.lstsq(a, b, rcond=None)[0].T
    resid = b - a @ lin.T
    out = (src - cp) @ lin.T + cq
    d2 = ((src[:, None, :] - p[None, :, :]) ** 2).sum(2)
    w = np.where(d2 < 1e-10, 1e10, 1 / np.maximum(d2, 1e-30))
    out += (w @ resid) / w.sum(1)[:, None]
    return np.column_stack([out, np.zeros((len(src), 3 - dims))]) if dims == 2 else out


requests, cases = [], []
for _ in range(60):
    dims = int(rng.integers(2, 4))
    k = int(rng.integers(1, 9)) if dims == 2 else [1, *range(5, 9)][int(rng.integers(0, 5))]
    ref = rng.normal(size=(k, 3)).astype(f32)
    m = np.eye(3) + rng.normal(scale=0.3, size=(3, 3))
    warped = (ref @ m.T + rng.normal(size=3) + rng.normal(scale=0.05, size=(k, 3))).astype(f32)
    groups = rng.integers(0, 4, size=k)
    mask = 1 if k < 3 else 3
    groups[:min(k, 5 if dims == 3 else 2)] |= 1  # enough selected pairs for a sound fit
    src = np.vstack([rng.normal(size=(int(rng.integers(1, 6)), 3)), ref[:2]]).astype(f32)
    body = " ".join("%s %d" % (pts(r), g) for r, g in zip(ref, groups))
    requests.append(f"warp {dims} {mask} {len(src)} {pts(src)} {k} {body} {pts(warped)}")
    chosen = (groups & mask) != 0
    cases.append((dims, src.astype(float), ref[chosen].astype(float), warped[chosen].astype(float)))
for answer, (dims, src, p, q) in zip(ask(requests), cases):
    got = values(answer).reshape(-1, 3)
    want = warp_port(src, p, q, dims)
    if not np.allclose(got, want, atol=2e-3, rtol=1e-3):
        failures.append(f"warp{dims} {got} != {want}")
    if len(p) > 1 and not np.allclose(got[-2:, :dims], q[:2, :dims], atol=1e-4):
        failures.append(f"warp{dims} reference nodes {got[-2:]} not on {q[:2]}")

# Grids: float32 positions row after row, edges between 4-neighbours.
requests, cases = [], []
for _ in range(20):
    x0, y0, dx, dy = (f32(v) for v in rng.normal(size=4))
    nx, ny = int(rng.integers(0, 6)), int(rng.integers(0, 6))
    requests.append(f"grid {pts(np.array([x0, y0, dx, dy]))} {nx} {ny}")
    cases.append((x0, y0, dx, dy, nx, ny))
for answer, (x0, y0, dx, dy, nx, ny) in zip(ask(requests), cases):
    nodes, _, edges = answer.partition("edges")
    got = np.array([float(v) for v in nodes.split()], dtype=f32).reshape(-1, 2)
    jj, ii = np.mgrid[0:ny, 0:nx]
    want = np.column_stack([(ii.astype(f32) * dx + x0).ravel(), (jj.astype(f32) * dy + y0).ravel()]).astype(f32)
    pairs = np.array([int(v) for v in edges.split()]).reshape(-1, 2)
    grid = {(k, k - 1) for k in range(nx * ny) if k % nx} | {(k, k - nx) for k in range(nx, nx * ny)}
    if got.shape != want.shape or not np.array_equal(got, want):
        failures.append(f"grid {x0} {y0} {dx} {dy} {nx}x{ny}: {got} != {want}")
    if {tuple(sorted(e, reverse=True)) for e in pairs} != grid or len(pairs) != len(grid):
        failures.append(f"grid {nx}x{ny} edges {pairs.tolist()} != {sorted(grid)}")



def import_port(image, scale, least, x, y):
    """z of a node at (x, y): the mean of the non-zero pixels of the rings met, times the scale."""
    h, w = image.shape
    if not (-1 < x < w and -1 < y < h):
        return f32(0)
    cx, cy = int(x), int(y)
    yy, xx = np.mgrid[0:h, 0:w]
    ring = np.maximum(abs(xx - cx), abs(yy - cy))
    total, count = 0, 0
    for r in range(max(h, w) + 1):
        values = image[ring == r]
        total, count = total + int(values.sum()), count + int((values != 0).sum())
        if count >= least or not values.size:
            break
    return f32(f32(total) / f32(count)) * f32(scale) if count else f32(0)


requests, cases = [], []
for _ in range(30):
    w, h = int(rng.integers(1, 9)), int(rng.integers(1, 9))
    image = rng.integers(0, 256, size=(h, w)) * (rng.random(size=(h, w)) < 0.3)
    scale, least = float(f32(rng.uniform(-2, 2))), int(rng.integers(1, 5))
    nodes = f32(rng.uniform(-2, max(w, h) + 1, size=(6, 2)))
    body = " ".join(str(v) for v in image.ravel())
    requests.append(f"import {scale!r} {least} {w} {h} {body} 6 {pts(nodes)}")
    cases.append((image, scale, least, nodes))
for answer, (image, scale, least, nodes) in zip(ask(requests), cases):
    got = np.array([float(v) for v in answer.split()], dtype=f32)
    want = np.array([import_port(image, scale, least, float(x), float(y)) for x, y in nodes], dtype=f32)
    if not np.array_equal(got, want):
        failures.append(f"import {got} != {want} at {nodes.tolist()} scale {scale} least {least}\n{image}")

def star_polygon():
    """3 to 7 corners at sorted random angles and radii from 1 to 3."""
    corners = int(rng.integers(3, 8))
    angles = np.sort(rng.uniform(0, 2 * np.pi, size=corners))
    radii = rng.uniform(1, 3, size=corners)
    return np.column_stack([radii * np.cos(angles), radii * np.sin(angles)]).astype(f32)


# Chains along random star-shaped outlines.
requests, cases = [], []
for _ in range(20):
    poly = star_polygon()
    corners = len(poly)
    ring = LinearRing(poly.astype(float))
    step = ring.length / (rng.integers(3, 30) + 0.5)
    requests.append(f"select 2 {step!r} {corners} {pts(poly)}")
    cases.append((ring, step))
for answer, (ring, step) in zip(ask(requests), cases):
    got = values(answer).reshape(-1, 2)
    n = int(ring.length // step)
    want = np.array([ring.interpolate(i * ring.length / n).coords[0] for i in range(n)])
    if got.shape != want.shape or not np.allclose(got, want, atol=1e-4):
        failures.append(f"outline chain {got} != {want}")

# Grids inside random star-shaped polygons.
requests, cases = [], []
for _ in range(20):
    poly = star_polygon()
    corners = len(poly)
    step = float(f32(rng.uniform(0.2, 1)))
    requests.append(f"select 1 {step!r} {corners} {pts(poly)}")
    cases.append((poly.astype(float), step))
for answer, (poly, step) in zip(ask(requests), cases):
    got = values(answer).reshape(-1, 2)
    size = poly.max(0) - poly.min(0)
    nx, ny = (int(v) for v in np.floor(size / step + 1))
    jj, ii = np.mgrid[0:ny, 0:nx]
    grid = np.column_stack([ii.ravel(), jj.ravel()]) * step
    grid += poly.mean(0) - grid.mean(0)
    shape = Polygon(poly)
    sure = [g for g in grid if shape.exterior.distance(Point(g)) > 1e-4]
    want = np.array([g for g in sure if shape.contains(Point(g))]).reshape(-1, 2)
    near = np.array([g for g in grid if shape.exterior.distance(Point(g)) <= 1e-4]).reshape(-1, 2)

    def held(points, among):
        return all(len(among) and np.abs(among - p).max(1).min() < 1e-3 for p in points)
    if not (held(want, got) and held(got, np.vstack([want, near]))):
        failures.append(f"grid in polygon {got} != {want} (near the outline {near})")

if failures:
    print("\n".join(failures[:20]))
    print(f"{len(failures)} failures")
    sys.exit(1)
print("graph numerics: ok")
