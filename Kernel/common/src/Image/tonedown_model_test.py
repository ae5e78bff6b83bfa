"""Python model of the background tone-down, bit for bit through
fa_tonedown_tool: on byte images the border band and the rectangle with
their weights built by repeated multiplication from the pow start, their
ring averages (the band's asymmetric ring, the rectangle's corners counted
twice, the outermost ring when a ring misses the image), and the polygon's
edge zones between the bisectors with f to the edge distance along each row;
the polygon also from float sources into byte and float destinations, where
the average comes from the destination's copy and the blend reads the
source's own values.
Python floats are IEEE doubles and ** and log call the C library, so every
step is the one the tone-down takes."""
import math
import sys

import numpy as np
import toolproc

TOOL = sys.argv[1]
LOG_RESIDUAL = -2.3025850929940455
PARALLEL = 3.4028234663852886e+38


def tool(args, image, dtype=np.uint8):
    h, w = image.shape
    out = toolproc.run([TOOL, args[0], str(w), str(h)] + [str(a) for a in args[1:]], input=image.tobytes(),
                       capture_output=True, check=True).stdout
    line, _, pixels = out.partition(b"\n")
    return float.fromhex(line.decode()), np.frombuffer(pixels, dtype=dtype).reshape(h, w)


def blend(out, src, y, x, m, g):
    v = m * float(src[y, x]) + (1 - m) * g
    if out.dtype == np.float32:
        out[y, x] = np.float32(v)
    else:
        # truncated with its low 8 bits; NaN and values beyond int32 give 0
        out[y, x] = (int(math.trunc(v)) & 0xFF) if -2147483649.0 < v < 2147483648.0 else 0


def converted(img, dtype):
    """The destination's copy of the source: a float pixel becomes a byte
    truncated toward zero with its low 8 bits kept."""
    if img.dtype == dtype:
        return img.copy()
    if dtype == np.float32:
        return img.astype(np.float32)
    return (np.trunc(img.astype(np.float64)).astype(np.int64) & 0xFF).astype(np.uint8)


def average_distance(f, b):
    r = LOG_RESIDUAL / math.log(f) * 0.7071067811865476
    if not r >= 0:
        return 0
    return int(r) if r < b else b


def outer_ring(img):
    h, w = img.shape
    s = sum(float(v) for v in img[0, :]) + sum(float(v) for v in img[h - 1, :])
    s += sum(float(v) for v in img[:, 0]) + sum(float(v) for v in img[:, w - 1])
    return s / (2 * (w + h))


def band_average(img, d):
    h, w = img.shape
    vals = []
    for y in (d, h - 1 - d):
        if 0 <= y < h:
            vals += [img[y, x] for x in range(max(d, 0), min(w - 2 - d, w - 1) + 1)]
    for x in (d, w - 1 - d):
        if 0 <= x < w:
            vals += [img[y, x] for y in range(max(d + 1, 0), min(h - 3 - d, h - 1) + 1)]
    return sum(float(v) for v in vals) / len(vals) if vals else outer_ring(img)


def band(img, width, f):
    h, w = img.shape
    b = min(w // 2, h // 2, width)
    out = img.copy()
    if b <= 0:
        return 0.0, out
    g = band_average(out, average_distance(f, b))
    m0 = f ** b
    s = 1 / f
    m = m0
    for i in range(b):
        for x in range(i, w - i):
            blend(out, out, i, x, m, g)
            blend(out, out, h - 1 - i, x, m, g)
        m = m * s
    for y in range(h):
        m = m0
        for j in range(min(y, b, h - 1 - y)):
            blend(out, out, y, j, m, g)
            blend(out, out, y, w - 1 - j, m, g)
            m = m * s
    return g, out


def rect_average(img, x1, y1, x2, y2, d):
    h, w = img.shape
    xs, xe, yt, yb = max(x1 + d, 0), min(x2 - d, w - 1), y1 + d, y2 - d
    vals = []
    for y in (yt, yb):
        if 0 <= y <= h - 1:
            vals += [img[y, x] for x in range(xs, xe + 1)]
    for x in (x1 + d, x2 - d):
        if 0 <= x <= w - 1:
            vals += [img[y, x] for y in range(max(yt, 0), min(yb, h - 1) + 1)]
    return sum(float(v) for v in vals) / len(vals) if vals else outer_ring(img)


def rect(img, x1, y1, x2, y2, dist, f):
    h, w = img.shape
    b = min((y2 - y1) >> 1, (x2 - x1) >> 1, dist)
    out = img.copy()
    if b == 0:
        return 0.0, out
    xa, xb, ya, yb = x1 + b, x2 - b, y1 + b, y2 - b
    g = rect_average(out, x1, y1, x2, y2, average_distance(f, b))
    # Lines outside the image are passed over with their multiplications.
    if ya >= 0:
        k, m = 0, f
        while ya - k >= 0:
            if ya - k <= h - 1:
                for x in range(max(xa - k, 0), min(xb + k, w - 1) + 1):
                    blend(out, out, ya - k, x, m, g)
            k, m = k + 1, m * f
    if yb <= h - 1:
        k, m = 0, f
        while yb + k <= h - 1:
            if yb + k >= 0:
                for x in range(max(xa - k, 0), min(xb + k, w - 1) + 1):
                    blend(out, out, yb + k, x, m, g)
            k, m = k + 1, m * f
    if xa >= 0:
        k, m = 0, f
        while xa - k >= 0:
            if xa - k <= w - 1:
                for y in range(max(ya + 1 - k, 0), min(yb - 1 + k, h - 1) + 1):
                    blend(out, out, y, xa - k, m, g)
            k, m = k + 1, m * f
    if xb <= w - 1:
        k, m = 0, f
        while xb + k <= w - 1:
            if xb + k >= 0:
                for y in range(max(ya + 1 - k, 0), min(yb - 1 + k, h - 1) + 1):
                    blend(out, out, y, xb + k, m, g)
            k, m = k + 1, m * f
    return g, out


def unit(v):
    n = math.sqrt(v[0] * v[0] + v[1] * v[1])
    if n == 0:
        return v
    s = 1.0 / n
    return (v[0] * s, v[1] * s)


def perp(v):
    return (-v[1], v[0])


def intersect(a, b):
    """Parameter along line a (start, direction) where it meets line b."""
    normal = (-b[1][1], b[1][0])
    den = a[1][0] * normal[0] + a[1][1] * normal[1]
    num = (b[0][0] - a[0][0]) * normal[0] + (b[0][1] - a[0][1]) * normal[1]
    if not abs(den) >= 2.938736052218037e-39:
        return PARALLEL
    return num / den


def at(line, t):
    return (line[0][0] + t * line[1][0], line[0][1] + t * line[1][1])


def clamp_index(v, limit):
    if not v > 0:
        return 0
    if v >= limit - 1:
        return limit - 1
    return int(v)


def polygon(img, pts, f, avg_type, dtype=np.uint8, tol=0.1):
    h, w = img.shape
    n = len(pts)
    s = sum(pts[i][0] * (pts[(i + 1) % n][1] - pts[i][1]) - pts[i][1] * (pts[(i + 1) % n][0] - pts[i][0])
            for i in range(n))
    v = pts if s < 0 else pts[::-1]
    out = converted(img, dtype)
    # The average samples the destination's copy; the zones blend the source.
    copy = out.copy()
    if avg_type == 0:
        dist = LOG_RESIDUAL / math.log(f)
        total = 0.0
        for i in range(n):
            nv = unit(perp((v[i][0] - v[i - 1][0], v[i][1] - v[i - 1][1])))
            total += float(copy[clamp_index(v[i][1] + dist * nv[1], h), clamp_index(v[i][0] + dist * nv[0], w)])
        g = total / n if n else 0.0
    else:
        inside = [copy[p[1], p[0]] for p in v if 0 <= p[0] < w and 0 <= p[1] < h]
        g = sum(float(x) for x in inside) / len(inside) if inside else 0.0
    borders = [((0.0, 0.0), (1.0, 0.0)), ((0.0, 0.0), (0.0, 1.0)), ((0.0, h - 1.0), (1.0, 0.0)),
               ((w - 1.0, 0.0), (0.0, 1.0))]
    for e in range(n):
        prev, start, end, nxt = v[e - 1], v[e], v[(e + 1) % n], v[(e + 2) % n]
        a = unit((start[0] - prev[0], start[1] - prev[1]))
        u = unit((end[0] - start[0], end[1] - start[1]))
        c = unit((nxt[0] - end[0], nxt[1] - end[1]))
        length = math.sqrt((end[0] - start[0]) ** 2 + (end[1] - start[1]) ** 2)
        edge = ((float(start[0]), float(start[1])), u)
        sb = ((float(start[0]), float(start[1])), perp((a[0] + u[0], a[1] + u[1])))
        eb = ((float(end[0]), float(end[1])), perp((u[0] + c[0], u[1] + c[1])))
        exits = []
        for code, line in ((1, sb), (2, edge), (3, eb)):
            if len(exits) == 2:
                break
            for border in borders:
                t = intersect(line, border)
                ok = (0 < t < length) if code == 2 else (t >= 0 and t != PARALLEL)
                if not ok:
                    continue
                p = at(line, t)
                if 0 <= math.trunc(p[0]) < w and 0 <= math.trunc(p[1]) < h:
                    exits.append((p, code))
                    break
        if len(exits) != 2:
            continue
        (p0, c0), (p1, c1) = exits
        y0, y1 = math.trunc(min(p0[1], p1[1])), math.trunc(max(p0[1], p1[1]))
        if c0 == 1:
            y0, y1 = min(y0, start[1]), max(y1, start[1])
        if c1 == 3:
            y0, y1 = min(y0, end[1]), max(y1, end[1])
        if p0[0] < tol and p1[0] > (w - 1) - tol:
            y1 = h - 1
        elif p1[0] < tol and p0[0] > (w - 1) - tol:
            y0 = 0
        normal = perp(u)

        def distance(x, y):
            return (x - start[0]) * normal[0] + (y - start[1]) * normal[1]

        for y in range(max(y0, 0), min(y1, h - 1) + 1):
            row = ((0.0, float(y)), (1.0, 0.0))
            xa, xb = 0.0, w - 1.0
            if c0 == 1:
                t = intersect(sb, row)
                if -tol <= t and t != PARALLEL:
                    x = at(sb, t)[0]
                    if sb[1][1] < 0:
                        xb = min(xb, x)
                    else:
                        xa = max(xa, x)
            if c0 != 3 and c1 > 1:
                t = intersect(edge, row)
                if -tol <= t <= length + tol:
                    x = at(edge, t)[0]
                    if u[1] <= 0:
                        xa = max(xa, x)
                    else:
                        xb = min(xb, x)
            if c1 == 3:
                t = intersect(eb, row)
                if -tol <= t and t != PARALLEL:
                    x = at(eb, t)[0]
                    if eb[1][1] <= 0:
                        xa = max(xa, x)
                    else:
                        xb = min(xb, x)
            xs, xe = clamp_index(xa, w), clamp_index(xb, w)
            span = float(xe - xs)
            ds, de = distance(xs, y), distance(xe, y)
            if ds < 0 and xs < xe:
                xs += 1
                ds = distance(xs, y)
            step = f ** ((de - ds) / span) if span > 0 else 1
            m = f ** ds
            for x in range(xs, xe + 1):
                blend(out, img, y, x, m, g)
                m = m * step
    return g, out


def check(args, model_result, image):
    g, want = model_result
    got_g, got = tool(args, image, want.dtype)
    assert got_g == g, (args, got_g, g)
    diff = np.argwhere(got != want)
    assert diff.size == 0, (args, diff[:5], got[tuple(diff[0])], want[tuple(diff[0])])


def main():
    rng = np.random.default_rng(120)
    count = 0
    for _ in range(16):
        h, w = int(rng.integers(1, 30)), int(rng.integers(1, 30))
        img = rng.integers(0, 256, size=(h, w), dtype=np.uint8)
        f = float(rng.choice([0.8, 0.5, 0.93, 0.99, 1.7]))
        width = int(rng.integers(-2, 18))
        check(["band", width, f], band(img, width, f), img)
        x1, y1 = int(rng.integers(-4, w)), int(rng.integers(-4, h))
        x2, y2 = x1 + int(rng.integers(-3, 25)), y1 + int(rng.integers(-3, 25))
        dist = int(rng.integers(-3, 8))
        check(["rect", x1, y1, x2, y2, dist, f], rect(img, x1, y1, x2, y2, dist, f), img)
        count += 2
    for k in range(40):
        h, w = int(rng.integers(12, 40)), int(rng.integers(12, 40))
        # The first 24 on bytes, the rest float sources with values beyond
        # the byte range on both sides (wrapped by the byte blend and by
        # the byte copy), into a byte and a float destination.
        floats = k >= 24
        if floats:
            img = rng.uniform(-20, 280, size=(h, w)).astype(np.float32)
        else:
            img = rng.integers(0, 256, size=(h, w), dtype=np.uint8)
        # A convex polygon around a centre inside the image, sometimes
        # reaching beyond it.
        cx, cy = rng.uniform(3, w - 3), rng.uniform(3, h - 3)
        n = int(rng.integers(3, 9))
        angles = np.sort(rng.uniform(0, 2 * math.pi, n))
        radius = rng.uniform(2, max(w, h) * 0.7)
        pts = [(int(cx + radius * math.cos(a)), int(cy + radius * math.sin(a))) for a in angles]
        if rng.random() < 0.5:
            pts = pts[::-1]
        f = float(rng.choice([0.8, 0.9, 0.95]))
        avg = int(rng.integers(0, 2))
        flat = [c for p in pts for c in p]
        if not floats:
            check(["poly", f, avg, len(pts)] + flat, polygon(img, pts, f, avg), img)
            count += 1
            continue
        for name, dtype in (("byte", np.uint8), ("float", np.float32)):
            check(["fpoly", name, f, avg, len(pts)] + flat, polygon(img, pts, f, avg, dtype), img)
            count += 1
    print("tone-down: %d cases bit for bit" % count)


main()
