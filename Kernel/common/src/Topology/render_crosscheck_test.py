"""The renderer's surface drawing against a numpy float32 rasteriser, and the
mesh's normals centre of a sphere.

The rasteriser follows the drawing rules independently: corner ordering by
three swaps, the approximate-equality skip, the split point on the long
edge, unit normals and edge directions times the reciprocal of their length,
double reciprocals of the slopes, rows and spans by numpy.rint at pixel
centres, the depth plane stepped along each span, the
strict depth test, the Lambert factor with its ambient floor, the fallback
colour behind. Cases of one to four triangles (a known depth winner, an
equal-depth tie, back faces with and without inside rendering, an edge-on
triangle, thin and off-image triangles) and a Delaunay mesh of random points
with random depths must agree pixel for pixel. The normals centre of a
ConvexHull sphere mesh must lie within 1e-3 of the sphere's centre. The
light of models over random textures must match numpy.linalg.lstsq of the
per-triangle means that the light's own span rule gives (1e-4 relative).
Textured rendering (methods 0 and 1, the mirrored texture) against a numpy
affine map and bilinear sample within one grey level. Sorted edge arrays
against Python's sort and bisect. One served tool process for all.
"""
import struct
import sys

import numpy as np
from scipy.spatial import ConvexHull, Delaunay

import toolproc

TOOL = sys.argv[1]
f32 = np.float32
failures = []
rng = np.random.default_rng(36110)
FMAX = f32(3.4028235e38)


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL", what)


def mesh_bytes(pos, tris):
    pos = np.asarray(pos, dtype="<f4").reshape(-1, 3)
    tris = np.asarray(tris, dtype="<i4").reshape(-1, 3)
    return struct.pack("<i", len(pos)) + pos.tobytes() + struct.pack("<i", len(tris)) + tris.tobytes()


def call(args, data):
    done = toolproc.run([TOOL] + [str(a) for a in args], input=data)
    if done.returncode != 0:
        raise RuntimeError("tool %s failed: %r" % (args, done.stdout[:200]))
    return done.stdout


def differs(a, b):
    d = abs(f32(a - b))
    m = max(abs(a), abs(b))
    return float(d) > float(m) * float(f32(1e-4))


def same2(p, q):
    return not differs(p[0], q[0]) and not differs(p[1], q[1])


def cross(a, b):
    return np.array([f32(a[1] * b[2] - a[2] * b[1]), f32(a[2] * b[0] - a[0] * b[2]), f32(a[0] * b[1] - a[1] * b[0])],
                    f32)


def dot(a, b):
    return f32(f32(f32(a[0] * b[0]) + f32(a[1] * b[1])) + f32(a[2] * b[2]))


def normalised3(v):
    # The vector library's unit vector: the reciprocal of the float length,
    # multiplied into each component.
    length = f32(np.sqrt(np.float64(dot(v, v))))
    if length == 0:
        return v
    f = f32(f32(1) / length)
    return np.array([f32(v[0] * f), f32(v[1] * f), f32(v[2] * f)], f32)


def normalised2(v):
    sq = f32(f32(v[0] * v[0]) + f32(v[1] * v[1]))
    if not sq > 0:
        return v
    f = f32(1.0 / np.sqrt(np.float64(sq)))
    return np.array([f32(v[0] * f), f32(v[1] * f)], f32)


def rint(v):
    return int(np.rint(f32(v)))


def inv(v):
    return f32(1.0 / float(v)) if v != 0 else f32(0)


def render(pos, tris, w, h, inside, ambient, light):
    pos = np.asarray(pos, f32)
    img = np.full((h, w, 3), 128, np.uint8)
    depth = np.full((h, w), FMAX, f32)
    lv = normalised3(np.asarray(light, f32))
    ambient = f32(ambient)
    for t in tris:
        p1, p2, p3 = pos[t[0]], pos[t[1]], pos[t[2]]
        plane = normalised3(cross((p2 - p1).astype(f32), (p3 - p2).astype(f32)))
        n = -plane if (inside and plane[2] < 0) else plane
        fac = max(dot(n, lv), ambient)
        if n[2] > 0:
            colour = [min(255, max(0, rint(f32(f32(c) * fac)))) for c in (255, 255, 255)]
        else:
            colour = [96, 96, 96]
        iz = f32(f32(1) / -plane[2]) if plane[2] != 0 else f32(0)
        miny = min(p1[1], p2[1], p3[1])
        maxy = max(p1[1], p2[1], p3[1])
        y0 = max(0, rint(miny))
        y1 = min(h, rint(maxy))
        a, b, c = p1[:2].copy(), p2[:2].copy(), p3[:2].copy()
        if b[1] > a[1]:
            a, b = b, a
        if b[1] < c[1]:
            b, c = c, b
        if b[1] > a[1]:
            a, b = b, a
        if same2(a, b) or same2(c, b):
            continue
        d = (a - c).astype(f32)
        k = f32(f32(1) / d[1]) if d[1] != 0 else f32(0)
        tt = f32(f32(b[1] - c[1]) * k)
        q = np.array([f32(c[0] + f32(d[0] * tt)), f32(c[1] + f32(d[1] * tt))], f32)
        m = b.copy()
        if m[0] > q[0]:
            m, q = q, m
        e = [normalised2((m - a).astype(f32)), normalised2((q - a).astype(f32)), normalised2((m - c).astype(f32)),
             normalised2((q - c).astype(f32))]
        s = [inv(v[1]) for v in e]
        dz = f32(plane[0] * iz)
        for y in range(y0, y1):
            yc = f32(f32(y) + f32(0.5))
            if yc >= b[1]:
                xl = f32(f32(f32(e[0][0] * s[0]) * f32(yc - a[1])) + a[0])
                xr = f32(f32(f32(e[1][0] * s[1]) * f32(yc - a[1])) + a[0])
            else:
                xl = f32(f32(f32(e[2][0] * s[2]) * f32(yc - c[1])) + c[0])
                xr = f32(f32(f32(e[3][0] * s[3]) * f32(yc - c[1])) + c[0])
            xs = max(0, rint(np.clip(xl, -1, w + 1)))
            xe = min(w, rint(np.clip(xr, -1, w + 1)))
            xc = f32(f32(xs) + f32(0.5))
            z = f32(f32(f32(f32(xc - p1[0]) * plane[0]) + f32(f32(yc - p1[1]) * plane[1])) * iz) + p1[2]
            z = f32(z)
            for x in range(xs, xe):
                if z < depth[y, x]:
                    depth[y, x] = z
                    img[y, x] = colour
                z = f32(z + dz)
    return img


def compare(name, pos, tris, w, h, inside=0, ambient=0.2, light=(1, 1, 3)):
    got = np.frombuffer(call(["surface", w, h, inside, ambient, light[0], light[1], light[2]], mesh_bytes(pos, tris)),
                        np.uint8).reshape(h, w, 3)
    want = render(pos, np.asarray(tris).reshape(-1, 3), w, h, inside, ambient, light)
    bad = np.argwhere(np.any(got != want, axis=2))
    check(len(bad) == 0, "%s: %d pixels differ, first %s" % (name, len(bad), bad[:3].tolist()))


FRONT = [[2.3, 3.7, 5], [27.6, 5.2, 5], [9.1, 25.4, 5]]
cases = [
    ("one triangle", FRONT, [0, 1, 2]),
    ("back face", FRONT, [0, 2, 1]),
    ("depth winner", FRONT + [[1.5, 2.5, 2], [30.5, 3.5, 8], [4.5, 28.2, 1]], [0, 1, 2, 3, 4, 5]),
    ("equal depth tie", FRONT + FRONT, [0, 1, 2, 3, 5, 4]),
    ("edge-on", [[3, 3, 0], [20, 20, 0], [3, 3, 9]], [0, 1, 2]),
    ("thin", [[2, 10, 0], [30, 10.3, 0], [2, 10.6, 0]], [0, 1, 2]),
    ("off image", [[-20, -5, 0], [60, -3, 0], [10, 70, 3]], [0, 1, 2]),
    ("four tilted", [[0, 0, 0], [16, 0, 4], [16, 16, -3], [0, 16, 2], [8.3, 8.1, 9]],
     [0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4]),
]
for name, pos, tris in cases:
    compare(name, pos, tris, 32, 24)
    compare(name + " inside", pos, tris, 32, 24, inside=1, ambient=0.1, light=(-1, 2, 0.5))
compare("zero light", FRONT, [0, 1, 2], 32, 24, light=(0, 0, 0))

# A Delaunay mesh of random points with random depths, both windings.
pts = rng.uniform(-4, 68, (40, 2)).astype(f32)
tri = Delaunay(pts).simplices
pos = np.column_stack([pts, rng.uniform(-10, 10, 40).astype(f32)])
compare("delaunay", pos, tri, 64, 64)
compare("delaunay reversed", pos, tri[:, ::-1], 64, 48, inside=1)

# The normals centre of a sphere mesh.
# Fibonacci points: nearly equilateral triangles, whose centroids lie next to
# their circumcentres (the normal through a circumcentre meets the centre).
count = 1500
k = np.arange(count) + 0.5
polar = np.arccos(1 - 2 * k / count)
azimuth = np.pi * (1 + 5 ** 0.5) * k
sphere = np.column_stack([np.cos(azimuth) * np.sin(polar), np.sin(azimuth) * np.sin(polar), np.cos(polar)])
centre = np.array([3.0, -2.0, 5.0])
sphere = (sphere * 7.0 + centre).astype(f32)
hull = ConvexHull(sphere).simplices
got = np.frombuffer(call(["normals"], mesh_bytes(sphere, hull)), "<f4")
check(np.max(np.abs(got - centre)) < 1e-3, "normals centre %s" % got)



def light_model(pos, tris, tex):
    """Per front-facing triangle the mean gray of its pixels by the light's
    own span rule, then least squares for (L, ambient)."""
    h, w = tex.shape
    rows, rhs = [], []
    for t in tris:
        p1, p2, p3 = (np.asarray(pos[i], f32) for i in t)
        n = normalised3(cross((p2 - p1).astype(f32), (p3 - p2).astype(f32)))
        if n[2] < 0:
            continue
        y0 = max(0, rint(min(p1[1], p2[1], p3[1])))
        y1 = min(rint(max(p1[1], p2[1], p3[1])), h)
        a, b, c = p1[:2].copy(), p2[:2].copy(), p3[:2].copy()
        if b[1] > a[1]:
            a, b = b, a
        if b[1] < c[1]:
            b, c = c, b
        if b[1] > a[1]:
            a, b = b, a
        if same2(a, b) or same2(c, b):
            continue
        d = (a - c).astype(f32)
        sp = f32(f32(b[1] - c[1]) / d[1]) if d[1] != 0 else f32(0)
        m = np.array([f32(c[0] + f32(sp * d[0])), f32(c[1] + f32(sp * d[1]))], f32)
        e = b.copy()
        if e[0] > m[0]:
            e, m = m, e

        def slope(v):
            return f32(v[0] / v[1]) if v[1] != 0 else f32(0)

        sl, sr, ul, ur = slope(e - a), slope(m - a), slope(e - c), slope(m - c)
        total, count = f32(0), 0
        for y in range(y0, y1):
            yc = f32(f32(y) + f32(0.5))
            if yc >= b[1]:
                xl, xr = f32(a[0] + f32(f32(yc - a[1]) * sl)), f32(a[0] + f32(f32(yc - a[1]) * sr))
            else:
                xl, xr = f32(c[0] + f32(f32(yc - c[1]) * ul)), f32(c[0] + f32(f32(yc - c[1]) * ur))
            x0, x1 = max(0, rint(xl)), min(rint(xr), w)
            for x in range(x0, x1):
                total = f32(total + f32(tex[y, x]))
            if x1 > x0:
                count += x1 - x0
        mean = float(f32(total / f32(count))) if count > 0 else 0.0
        rows.append([float(n[0]), float(n[1]), float(n[2]), 1.0])
        rhs.append(mean)
    return np.linalg.lstsq(np.array(rows), np.array(rhs), rcond=None)[0]


# The light of random bumpy meshes over random textures, and of a texture
# painted with n . L + a per triangle.
for trial in range(3):
    pts = rng.uniform(0, 48, (30, 2)).astype(f32)
    tri = Delaunay(pts).simplices
    # Counter-clockwise in image coordinates: front-facing.
    p3 = np.column_stack([pts, rng.uniform(-15, 15, 30)]).astype(f32)
    tri = np.array([t if cross((p3[t[1]] - p3[t[0]]).astype(f32), (p3[t[2]] - p3[t[1]]).astype(f32))[2] > 0
                    else t[::-1] for t in tri])
    tex = rng.integers(0, 256, (48, 48)).astype(np.uint8)
    got = np.frombuffer(call(["light", 48, 48], mesh_bytes(p3, tri) + tex.tobytes()), "<f4")
    want = light_model(p3, tri, tex)
    err = np.max(np.abs(got - want)) / max(np.max(np.abs(want)), 1e-9)
    check(err < 1e-4, "light trial %d: %s vs %s" % (trial, got, want))

def sample(tex, x, y):
    """The bilinear gray value at (x, y), pixel values at their centres."""
    h, w = tex.shape
    x = f32(max(f32(0.51), min(f32(x), f32(f32(w) - f32(0.51)))))
    y = f32(max(f32(0.51), min(f32(y), f32(f32(h) - f32(0.51)))))
    ix, iy = min(int(np.rint(x)), w - 1), min(int(np.rint(y)), h - 1)
    fx, fy = f32(f32(x + f32(0.5)) - f32(ix)), f32(f32(y + f32(0.5)) - f32(iy))
    gx, gy = f32(1) - fx, f32(1) - fy
    v = tex.astype(f32)
    return f32(gy * f32(gx * v[iy - 1, ix - 1] + fx * v[iy - 1, ix]) + fy * f32(gx * v[iy, ix - 1] + fx * v[iy, ix]))


def affine(src, dst):
    """The map of the x-y plane taking three source corners onto three
    destination corners."""
    a = np.array([[src[1][0] - src[0][0], src[2][0] - src[0][0]], [src[1][1] - src[0][1], src[2][1] - src[0][1]]])
    b = np.array([[dst[1][0] - dst[0][0], dst[2][0] - dst[0][0]], [dst[1][1] - dst[0][1], dst[2][1] - dst[0][1]]])
    mat = b @ np.linalg.inv(a)
    return mat, np.array(dst[0][:2]) - mat @ np.array(src[0][:2])


def orient(u, t):
    a, b, c = u[t[0]], u[t[1]], u[t[2]]
    return (b[0] - a[0]) * (c[1] - b[1]) - (b[1] - a[1]) * (c[0] - b[0])


def texture_model(pos, tris, uv, sym, tex, w, h, method, mirror):
    """Methods 0 and 1 and the mirror on front-facing, unfolded triangles:
    coverage as the surface rasteriser's, colour from the map and the
    bilinear sample."""
    # The triangles do not overlap: each pixel belongs to the first triangle
    # whose own surface rendering covers it.
    cover = np.full((h, w), -1)
    out = np.full((h, w), 128.0)
    for k, t in enumerate(tris):
        use = t
        ms = [sym[i] for i in t]
        if min(ms) >= 0 and (method == 1 or mirror):
            if method != 1 or orient(uv, t) < -orient(uv, ms):
                use = ms
        mat, off = affine([pos[i] for i in t], [uv[i] for i in use])
        single = render(pos, [t], w, h, 0, 0.2, (1, 1, 3))
        mask = np.any(single != 128, axis=2)
        for y, x in zip(*np.nonzero(mask)):
            cover[y, x] = k if cover[y, x] < 0 else cover[y, x]
        for y, x in zip(*np.nonzero(mask)):
            if cover[y, x] == k:
                p = mat @ np.array([x + 0.5, y + 0.5]) + off
                out[y, x] = sample(tex, p[0], p[1])
    return out, cover


# Textured rendering, methods 0 and 1 and the mirrored texture, on a grid
# whose left and right halves are mirror partners, within one grey level.
g = 4
pos, uv, sym = [], [], []
for j in range(g):
    for i in range(g):
        pos.append([6 + 14 * i + 0.3 * j, 5 + 13 * j + 0.2 * i, float(i)])
        uv.append([3 + 9.5 * i, 2 + 10.5 * j + 0.5 * i, 0.0])
        sym.append(j * g + (g - 1 - i))
tris = []
for j in range(g - 1):
    for i in range(g - 1):
        a = j * g + i
        tris += [[a, a + 1, a + g + 1], [a, a + g + 1, a + g]]
tex = rng.integers(0, 256, (40, 40)).astype(np.uint8)
blob = mesh_bytes(pos, tris) + np.asarray(uv, "<f4").tobytes() + np.asarray(sym, "<i4").tobytes() + tex.tobytes()
for method, mirror in ((0, 0), (0, 1), (1, 0)):
    got = np.frombuffer(call(["texture", 56, 48, method, mirror, 40, 40], blob), np.uint8).reshape(48, 56)
    want, cover = texture_model(pos, tris, uv, sym, tex, 56, 48, method, mirror)
    drawn = cover >= 0
    diff = np.abs(got[drawn].astype(float) - np.rint(want[drawn]))
    check(np.all(got[~drawn] == 128), "texture method %d mirror %d: background" % (method, mirror))
    check(drawn.sum() > 1000 and diff.max() <= 1, "texture method %d mirror %d: max deviation %s over %d pixels" %
          (method, mirror, diff.max() if diff.size else None, drawn.sum()))

# Sorted edge arrays: the quicksort against Python's sort, the binary search
# against bisect (the last of equal entries; not found is -1).
import bisect  # noqa: E402

for size in (0, 1, 2, 3, 7, 64, 500):
    pairs = [(int(a), int(b)) for a, b in rng.integers(0, 6, (size, 2))]
    queries = [(int(a), int(b)) for a, b in rng.integers(-1, 7, (40, 2))]
    data = struct.pack("<i", size) + b"".join(struct.pack("<2i", *p) for p in pairs)
    data += struct.pack("<i", len(queries)) + b"".join(struct.pack("<2i", *q) for q in queries)
    out = np.frombuffer(call(["edges"], data), "<i4")
    got = [tuple(out[2 * i: 2 * i + 2]) for i in range(size)]
    want = sorted(pairs)
    check(got == want, "sortEdges size %d" % size)
    for k, q in enumerate(queries):
        i = bisect.bisect_right(want, q) - 1
        expected = i if i >= 0 and want[i] == q else -1
        check(int(out[2 * size + k]) == expected, "getIndex size %d query %s" % (size, q))

if failures:
    print("%d failures" % len(failures))
    sys.exit(1)
print("all render cross-checks passed")
