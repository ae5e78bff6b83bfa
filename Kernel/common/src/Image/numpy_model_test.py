"""numpy models of the pixel images' rescale (halving passes, bilinear steps
with positions accumulated in float32; the colour image's with integer row
values), periodic rotation and edge-clamped warp (the colour image's per
channel), and the pyramid's 2 x 2 reduction, checked bit for bit against
fa_image_tool on seeded random images.
The sine/cosine and the inverted transform are taken from the tool (they are
the C library's and the Tensor library's); everything else is modelled."""
import sys

import numpy as np
import toolproc

TOOL = sys.argv[1]
F32 = np.float32
DTYPES = {"byte": np.uint8, "short": np.int16, "int": np.int32, "float": np.float32, "rgb": np.uint8}


def run(args, pixels):
    out = toolproc.run([TOOL] + [str(a) for a in args], input=pixels.tobytes(), capture_output=True, check=True).stdout
    line, _, body = out.partition(b"\n")
    fields = line.split()
    w, h = int(fields[0]), int(fields[1])
    rect = [int(v) for v in fields[2:6]]
    extra = [float.fromhex(v.decode()) for v in fields[6:]]
    shape = (h, w, 3) if args[1] == "rgb" else (h, w)
    return np.frombuffer(body, dtype=DTYPES[args[1]]).reshape(shape), rect, extra


def trunc_wrap(values):
    v = np.asarray(values, dtype=np.float64)
    ok = np.isfinite(v) & (v > -2147483649.0) & (v < 2147483648.0)
    out = np.full(v.shape, -(2**31), dtype=np.int64)
    out[ok] = np.trunc(v[ok]).astype(np.int64)
    return out


def store(kind, values):
    """The class's conversion of a float result into a pixel."""
    if kind == "float":
        return np.asarray(values, dtype=np.float32)
    ints = trunc_wrap(values)
    return {"byte": (ints & 0xFF).astype(np.uint8), "short": (ints & 0xFFFF).astype(np.uint16).view(np.int16),
            "int": ints.astype(np.int32)}[kind]


def halve(kind, a, b, vertical):
    if kind in ("byte", "short", "rgb"):
        return ((a.astype(np.int32) + b.astype(np.int32) + 1) >> 1).astype(a.dtype)
    if kind == "float":
        return (a + b) * F32(0.5)
    s = (a.astype(np.int64) + b.astype(np.int64) + 2**31) % 2**32 - 2**31  # the wrapping int32 sum
    half = s.astype(np.float32) * F32(0.5) if vertical else s.astype(np.float64) * 0.5
    return np.trunc(half).astype(np.int32)


def positions(target, source):
    scale = F32(target) / F32(source)
    if scale < 1:
        step = F32(1) / scale
    elif scale > 1:
        step = F32(source - 1) / F32(target - 1)
    else:
        step = F32(1)
    steps = np.full(target, step, dtype=np.float32)
    steps[0] = 0
    f = np.cumsum(steps, dtype=np.float32)  # repeated float32 additions
    i0 = np.trunc(f).astype(np.int64)
    i1 = np.trunc(f + F32(1)).astype(np.int64)
    wgt = np.where(i0 != i1, (f + F32(1)) - i1.astype(np.float32), F32(0)).astype(np.float32)
    alone = (i1 >= source) & (i0 >= source - 1)
    i0 = np.minimum(i0, source - 1)
    return i0, np.where(alone, i0, i0 + 1), np.where(alone, F32(0), wgt).astype(np.float32), alone


def rescale_model(kind, img, sec, w, h):
    x1, y1, x2, y2 = sec
    ys = np.clip(np.arange(y1, y2), 0, img.shape[0] - 1)
    xs = np.clip(np.arange(x1, x2), 0, img.shape[1] - 1)
    work = img[np.ix_(ys, xs)]
    rect = list(sec)
    weight, dropped = 1, 0
    while work.shape[1] >= 2 * w:
        if work.shape[1] % 2:
            dropped += weight
        n = work.shape[1] // 2
        work = halve(kind, work[:, 0:2 * n:2], work[:, 1:2 * n:2], False)
        weight *= 2
    rect[2] -= dropped
    weight, dropped = 1, 0
    while work.shape[0] >= 2 * h:
        if work.shape[0] % 2:
            dropped += weight
        n = work.shape[0] // 2
        work = halve(kind, work[0:2 * n:2, :], work[1:2 * n:2, :], True)
        weight *= 2
    rect[3] -= dropped
    if work.shape[:2] == (h, w):
        return work, rect
    p = work.astype(np.float32)
    x0, xn, wx, xa = positions(w, work.shape[1])
    y0, yn, wy, ya = positions(h, work.shape[0])
    if kind == "rgb":
        return rgb_bilinear(p, x0, xn, wx, xa, y0, yn, wy, ya), rect
    wx, wy = wx[None, :], wy[:, None]
    top = np.where(xa[None, :], p[np.ix_(y0, x0)], p[np.ix_(y0, x0)] * (F32(1) - wx) + p[np.ix_(y0, xn)] * wx)
    bottom = np.where(xa[None, :], p[np.ix_(yn, x0)], p[np.ix_(yn, x0)] * (F32(1) - wx) + p[np.ix_(yn, xn)] * wx)
    value = np.where(ya[:, None], top, bottom * wy + top * (F32(1) - wy))
    return store(kind, value), rect


def rgb_bilinear(p, x0, xn, wx, xa, y0, yn, wy, ya):
    """Row values are integers: each weighted neighbour truncated and clamped,
    their sum capped at 255; then the rows blended in float32, truncated."""
    one = F32(1)
    wx, wy = wx[None, :, None], wy[:, None, None]

    def row_value(rows):
        left = np.clip(np.trunc(p[np.ix_(rows, x0)] * (one - wx)), 0, 255)
        right = np.clip(np.trunc(p[np.ix_(rows, xn)] * wx), 0, 255)
        return np.where(xa[None, :, None], p[np.ix_(rows, x0)], np.minimum(255, left + right)).astype(np.float32)

    top, bottom = row_value(y0), row_value(yn)
    value = np.where(ya[:, None, None], top, np.clip(np.trunc((one - wy) * top + wy * bottom), 0, 255))
    return value.astype(np.uint8)


def wrap(pos, n):
    pos = np.where(pos < 0, pos + F32(n), pos).astype(np.float32)
    far = ~((pos >= 0) & (pos < F32(2) * F32(n)))
    r = np.fmod(pos.astype(np.float64), n)
    r = np.where(r < 0, r + n, r)
    pos = np.where(far, r.astype(np.float32), pos).astype(np.float32)
    i = np.trunc(pos).astype(np.int64)
    f = (pos - i.astype(np.float32)).astype(np.float32)
    i = np.where(i >= n, i - n, i)
    return i, np.where(i + 1 == n, 0, i + 1), f


def rotate_model(kind, img, cx, cy, s, c):
    hgt, wid = img.shape
    s, c = F32(s), F32(c)
    y, x = np.mgrid[0:hgt, 0:wid].astype(np.float32)
    if kind == "byte":
        cx, cy = F32(min(max(cx, 0), wid - 1)), F32(min(max(cy, 0), hgt - 1))
        a = (F32(1) - c) * cx + s * cy
        b = (F32(1) - c) * cy - cx * s
        px, py = (x * c + a) - y * s, (x * s + y * c) + b
    elif kind == "float":
        cx, cy = F32(min(max(cx, 0), wid - 1)), F32(min(max(cy, 0), hgt - 1))
        a = (F32(1) - c) * cx + s * cy
        b = (F32(1) - c) * cy - s * cx
        px, py = x * c + (a - y * s), x * s + (y * c + b)
    else:
        tx = (F32(1) - c) * F32(cx) + s * F32(cy)
        ty = (F32(1) - c) * F32(cy) - s * F32(cx)
        px, py = (c * x - s * y) + tx, (s * x + c * y) + ty
    x0, x1, fx = wrap(px, wid)
    y0, y1, fy = wrap(py, hgt)
    p = img.astype(np.float32)
    top = p[y0, x0] * (F32(1) - fx) + p[y0, x1] * fx
    bottom = p[y1, x0] * (F32(1) - fx) + p[y1, x1] * fx
    if kind == "float":
        return bottom * fy + top * (F32(1) - fy)
    if kind == "byte":
        value = bottom.astype(np.float64) * fy.astype(np.float64) + top.astype(np.float64) * (1.0 - fy.astype(np.float64))
    else:
        value = (bottom * fy).astype(np.float64) + top.astype(np.float64) * (1.0 - fy.astype(np.float64))
    return store(kind, value)


def warp_index(pos):
    shifted = (pos.astype(np.float64) - 0.49999).astype(np.float32)
    shifted = np.where(np.isnan(shifted), F32(-32768), np.clip(shifted, F32(-32768), F32(32767)))
    return np.rint(shifted).astype(np.int64)


def warp_model(kind, img, inv, w, h):
    xx, xy, yx, yy, vx, vy = (F32(v) for v in inv)
    rows = np.arange(h, dtype=np.float32)
    px = np.empty((h, w), dtype=np.float32)
    py = np.empty((h, w), dtype=np.float32)
    start_x, start_y = xy * rows + vx, yy * rows + vy
    for j in range(h):  # each row accumulates its steps in float32
        sx = np.full(w, xx, dtype=np.float32)
        sy = np.full(w, yx, dtype=np.float32)
        sx[0], sy[0] = start_x[j], start_y[j]
        px[j], py[j] = np.cumsum(sx, dtype=np.float32), np.cumsum(sy, dtype=np.float32)
    return sample_model(kind, img, px, py)


def inverse_positions(m, w, h):
    """The inverse warp maps every destination pixel afresh: (a x + b y) + e."""
    a, b, c, d, e, f = (F32(v) for v in m)
    y, x = np.mgrid[0:h, 0:w].astype(np.float32)
    return (a * x + b * y) + e, (c * x + d * y) + f


def sample_model(kind, img, px, py):
    """The edge-clamped bilinear sample at float32 positions px, py."""
    hgt, wid = img.shape
    p = img.astype(np.float32)
    x0, y0 = warp_index(px), warp_index(py)
    fx, fy = (px - x0.astype(np.float32)).astype(np.float32), (py - y0.astype(np.float32)).astype(np.float32)
    one = F32(1)

    def at(xi, yi):
        return p[np.clip(yi, 0, hgt - 1), np.clip(xi, 0, wid - 1)]

    def along_row(r):
        inner = at(x0, r) * (one - fx) + at(x0 + 1, r) * fx
        return np.where(x0 < 0, at(0 * x0, r), np.where(x0 < wid - 1, inner, at(0 * x0 + wid - 1, r)))

    left = at(0 * x0, y0) * (one - fy) + at(0 * x0, y0 + 1) * fy
    right = at(0 * x0 + wid - 1, y0) * (one - fy) + at(0 * x0 + wid - 1, y0 + 1) * fy
    inside = (at(x0, y0 + 1) * (one - fx) + at(x0 + 1, y0 + 1) * fx) * fy + \
        (at(x0, y0) * (one - fx) + at(x0 + 1, y0) * fx) * (one - fy)
    middle = np.where(x0 < 0, left, np.where(x0 >= wid - 1, right, inside))
    value = np.where(y0 < 0, along_row(0 * y0), np.where(y0 >= hgt - 1, along_row(0 * y0 + hgt - 1), middle))
    if kind == "float":
        return value.astype(np.float32)
    if kind == "rgb":  # one channel of a colour image: rounded, kept in a byte
        return np.clip(np.rint(value), 0, 255).astype(np.uint8)
    return (np.rint(value).astype(np.int64) & 0xFF).astype(np.uint8)


def check_labels(mask):
    """Our labels against scipy.ndimage.label (8-connectivity) as the
    independent partition, renumbered by decreasing raster order of each
    component's last pixel; counts by label, 0 the background."""
    from scipy import ndimage
    h, w = mask.shape
    out = toolproc.run([TOOL, "label", "byte", str(w), str(h)], input=mask.tobytes(), capture_output=True,
                       check=True).stdout
    line, _, body = out.partition(b"\n")
    k = int(line.split()[2])
    data = np.frombuffer(body, dtype=np.int32)
    ours, counts = data[:w * h].reshape(h, w), data[w * h:w * h + k]
    theirs, n = ndimage.label(mask != 0, structure=np.ones((3, 3), dtype=int))
    flat = theirs.ravel()
    last = {lab: i for i, lab in enumerate(flat) if lab}
    order = sorted(last, key=lambda lab: -last[lab])
    renumber = np.zeros(n + 1, dtype=np.int32)
    for new, lab in enumerate(order, start=1):
        renumber[lab] = new
    want = renumber[theirs]
    want_counts = np.bincount(want.ravel(), minlength=n + 1).astype(np.int32)
    return k == n + 1 and np.array_equal(ours, want) and np.array_equal(counts, want_counts)


def pyramid_model(img, depth):
    """Level by level: (a + b + c + d + 2) >> 2 of each 2 x 2 block."""
    levels = [img]
    for _ in range(1, depth):
        a = levels[-1].astype(np.int32)
        h, w = a.shape[0] // 2, a.shape[1] // 2
        a = a[:2 * h, :2 * w]
        levels.append(((a[0::2, 0::2] + a[0::2, 1::2] + a[1::2, 0::2] + a[1::2, 1::2] + 2) >> 2).astype(np.uint8))
    return levels


def check_pyramid(img, depth):
    h, w = img.shape
    out = toolproc.run([TOOL, "pyramid", "byte", str(w), str(h), str(depth)], input=img.tobytes(),
                       capture_output=True, check=True).stdout
    _, _, body = out.partition(b"\n")
    want = pyramid_model(img, depth)
    return body == b"".join(level.tobytes() for level in want)


def yuv_model(yuv):
    """16.16 fixed point: base = Y * 65536 + 32768, arithmetic shifts, each
    channel clamped to 0 ... 255."""
    y, u, v = (yuv[..., i].astype(np.int64) for i in range(3))
    u, v = u - 128, v - 128
    base = y * 65536 + 32768
    rgb = [base + 74442 * v, base - 25947 * u - 37899 * v, base + 133770 * u]
    return np.stack([np.clip(c >> 16, 0, 255) for c in rgb], axis=-1).astype(np.uint8)


def random_image(rng, kind, w, h):
    if kind == "rgb":
        return rng.integers(0, 256, size=(h, w, 3)).astype(np.uint8)
    if kind == "float":
        return (rng.standard_normal((h, w)) * 100).astype(np.float32)
    info = np.iinfo(DTYPES[kind])
    low, high = (0, 256) if kind == "byte" else ((-30000, 30000) if kind == "short" else (-2**30, 2**30))
    return rng.integers(low, high, size=(h, w)).astype(DTYPES[kind])


def same(a, b):
    return a.shape == b.shape and np.array_equal(a.view(np.uint8), np.asarray(b).view(np.uint8))


def main():
    rng = np.random.default_rng(20261217)
    failures = 0
    cases = 0
    for kind in ("byte", "short", "int", "float", "rgb"):
        for (w, h, sec, tw, th) in [(100, 100, (0, 0, 100, 100), 30, 30), (11, 7, (0, 0, 11, 7), 2, 3),
                                    (37, 23, (-5, 3, 30, 40), 17, 9), (2, 2, (0, 0, 2, 2), 3, 3),
                                    (3, 1, (0, 0, 3, 1), 5, 3), (64, 48, (10, 10, 54, 38), 44, 28),
                                    (1280, 720, (0, 0, 1280, 720), 320, 240), (640, 480, (0, 0, 640, 480), 200, 150)]:
            img = random_image(rng, kind, w, h)
            got, rect, _ = run(["rescale", kind, w, h, *sec, tw, th], img)
            want, want_rect = rescale_model(kind, img, sec, tw, th)
            cases += 1
            if not same(got, want) or rect[2:] != want_rect[2:]:
                failures += 1
                print(f"rescale {kind} {w}x{h} {sec} -> {tw}x{th}: differs (rect {rect} vs {want_rect})")
        if kind == "rgb":  # colour images do not rotate
            continue
        for (w, h, angle, cx, cy) in [(17, 13, 0.3, 8, 6), (20, 10, 2.356, 0, 0), (9, 9, -1.1, 4, 4), (30, 7, 3.0, 29, 6)]:
            img = random_image(rng, kind, w, h)
            got, _, (s, c) = run(["rotate", kind, w, h, angle, cx, cy], img)
            cases += 1
            if not same(got, rotate_model(kind, img, cx, cy, s, c)):
                failures += 1
                print(f"rotate {kind} {w}x{h} by {angle} about ({cx}, {cy}): differs")
    for kind in ("byte", "float", "rgb"):
        for (w, h, m, tw, th) in [(16, 12, (1, 0, 0, 1, 0, 0), 16, 12), (16, 12, (0.9, 0.2, -0.3, 1.1, 2.5, -1.5), 20, 15),
                                  (9, 7, (1.5, 0, 0, 0.5, -3, 2), 12, 5), (5, 4, (0, 0, 0, 0, 0, 0), 3, 3)]:
            img = random_image(rng, kind, w, h)
            got, _, inv = run(["warp", kind, w, h, *m, tw, th], img)
            if kind == "rgb":
                want = np.stack([warp_model(kind, img[:, :, c], inv, tw, th) for c in range(3)], axis=-1)
            else:
                want = warp_model(kind, img, inv, tw, th)
            cases += 1
            if not same(got, want):
                failures += 1
                print(f"warp {kind} {w}x{h} {m}: differs")
            if kind == "rgb":
                got, _, _ = run(["warpinv", kind, w, h, *m, tw, th], img)
                px, py = inverse_positions(m, tw, th)
                want = np.stack([sample_model(kind, img[:, :, c], px, py) for c in range(3)], axis=-1)
                cases += 1
                if not same(got, want):
                    failures += 1
                    print(f"inverse warp {kind} {w}x{h} {m}: differs")
    for (w, h, density) in [(40, 30, 0.45), (1, 12, 0.6), (12, 1, 0.6), (1, 1, 1.0), (64, 64, 0.58), (7, 5, 0.0)]:
        mask = (rng.random((h, w)) < density).astype(np.uint8) * rng.integers(1, 256, size=(h, w)).astype(np.uint8)
        cases += 1
        if not check_labels(mask):
            failures += 1
            print(f"labelComponents {w}x{h} density {density}: differs")
    for (w, h, depth) in [(64, 48, 4), (640, 480, 4), (8, 8, 4), (96, 32, 6), (16, 16, 1), (24, 0, 3)]:
        img = rng.integers(0, 256, size=(h, w)).astype(np.uint8)
        img.flat[:4] = (255, 255, 255, 255)[:img.size]
        cases += 1
        if not check_pyramid(img, depth):
            failures += 1
            print(f"pyramid {w}x{h} depth {depth}: differs")
    # The YUV rule over every pair of Y and U (V varied along with them) and
    # of Y and V (U varied), and random triples.
    y, c = np.meshgrid(np.arange(256), np.arange(256), indexing="ij")
    other = (7 * y + 13 * c) % 256
    for yuv in (np.stack([y, c, other], axis=-1).astype(np.uint8), np.stack([y, other, c], axis=-1).astype(np.uint8),
                rng.integers(0, 256, size=(64, 512, 3)).astype(np.uint8)):
        got, _, _ = run(["yuv", "rgb", yuv.shape[1], yuv.shape[0]], yuv)
        cases += 1
        if not same(got, yuv_model(yuv)):
            failures += 1
            print("yuv rule: differs")
    # Luminance-chrominance images: one pair colours a 2^r x 2^r block.
    for (w, h, r) in [(6, 4, 0), (8, 6, 1), (16, 12, 2), (24, 8, 3), (64, 64, 4), (0, 0, 2)]:
        img = rng.integers(0, 256, size=(h, w, 3)).astype(np.uint8)
        cw, ch = w >> r, h >> r
        pairs = img.reshape(-1, 3)[:cw * ch, 1:3].reshape(ch, cw, 2)
        full = np.repeat(np.repeat(pairs, 1 << r, axis=0), 1 << r, axis=1)
        got, _, _ = run(["lc", "rgb", w, h, r], img)
        cases += 1
        if not same(got, yuv_model(np.concatenate([img[..., :1], full], axis=-1))):
            failures += 1
            print(f"luminance-chrominance {w}x{h} ratio {r}: differs")
    print(f"{cases} cases, {failures} differ")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
