#!/usr/bin/python3
"""Checks the pixel-format functions byte for byte against a numpy model.

The model computes each operation's integer formulas over whole random images
(vectorised, written from the formulas, not from the C++ rows); the C++ side
runs through yuv_model_driver. Usage: yuv_model_test.py PATH_TO_DRIVER.
Prints one line per mismatch and exits 1 if any.
"""
import subprocess
import sys

import numpy as np

SIZES = [(1, 1), (2, 2), (3, 5), (7, 4), (16, 3), (33, 17), (64, 2), (130, 9),
         (1001, 3)]
RNG = np.random.default_rng(20261216)


class Driver:
    def __init__(self, path):
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE)

    def run(self, op, w, h, data, p0=0, p1=0):
        data = b"".join(np.ascontiguousarray(d).tobytes() for d in data)
        header = "%s %d %d %d %d %d\n" % (op, w, h, p0, p1, len(data))
        self.proc.stdin.write(header.encode() + data)
        self.proc.stdin.flush()
        n = int(self.proc.stdout.readline())
        if n < 0:
            return None
        return np.frombuffer(self.proc.stdout.read(n), dtype=np.uint8)

    def close(self):
        self.proc.stdin.close()
        self.proc.wait()


def rand(shape):
    return RNG.integers(0, 256, size=shape, dtype=np.uint8)


def half(n):
    return (n + 1) // 2


def i32(a):
    return a.astype(np.int32)


def clamp(v):
    return np.clip(v, 0, 255).astype(np.uint8)


# --- YUV to RGB -----------------------------------------------------------

def yuv_pixel(y, u, v):
    y1 = 74 * i32(y) - 1184
    b = clamp((y1 + 127 * i32(u) - 16256) >> 6)
    g = clamp((y1 - 25 * i32(u) - 52 * i32(v) + 9856) >> 6)
    r = clamp((y1 + 102 * i32(v) - 13056) >> 6)
    return b, g, r


def pack(*channels):
    return np.stack(channels, axis=-1)


def opaque(b, g, r, order="ARGB"):
    a = np.full_like(b, 255)
    return {"ARGB": pack(b, g, r, a), "BGRA": pack(a, r, g, b),
            "ABGR": pack(r, g, b, a), "RGBA": pack(a, b, g, r)}[order]


def upsample(c, factor, w):
    return np.repeat(c, factor, axis=1)[:, :w]


def to_rgb565(b, g, r):
    word = (i32(b) >> 3) | ((i32(g) >> 2) << 5) | ((i32(r) >> 3) << 11)
    return word.astype("<u2").view(np.uint8)


def widen(x, bits):
    x = i32(x)
    return {5: (x << 3) | (x >> 2), 6: (x << 2) | (x >> 4),
            4: (x << 4) | x}[bits].astype(np.uint8)


# --- RGB to YUV -----------------------------------------------------------

def bgr(argb):
    return i32(argb[..., 0]), i32(argb[..., 1]), i32(argb[..., 2])


def luma(argb):
    b, g, r = bgr(argb)
    return ((66 * r + 129 * g + 25 * b + 0x1080) >> 8).astype(np.uint8)


def luma_j(argb):
    b, g, r = bgr(argb)
    return ((38 * r + 75 * g + 15 * b + 64) >> 7).astype(np.uint8)


def chroma(b, g, r):
    u = (112 * b - 74 * g - 38 * r + 0x8080) >> 8
    v = (112 * r - 94 * g - 18 * b + 0x8080) >> 8
    return u.astype(np.uint8), v.astype(np.uint8)


def chroma_j(b, g, r):
    u = (127 * b - 84 * g - 43 * r + 0x8080) >> 8
    v = (127 * r - 107 * g - 20 * b + 0x8080) >> 8
    return u.astype(np.uint8), v.astype(np.uint8)


def row_pairs(argb):
    """Rows 2k and 2k + 1 (the last row paired with itself)."""
    h = argb.shape[0]
    top = i32(argb[0::2])
    bottom = i32(argb[1::2])
    if h % 2:
        bottom = np.concatenate([bottom, top[-1:]], axis=0)
    return top, bottom


def chroma_420(argb, rounded):
    top, bottom = row_pairs(argb)
    w = argb.shape[1]
    if rounded:
        avg = lambda a, b: (a + b + 1) >> 1
        col = avg(top, bottom)
        pairs = avg(col[:, 0:w - 1:2], col[:, 1::2])
        last = col[:, w - 1:] if w % 2 else col[:, :0]
    else:
        s = top + bottom
        pairs = (s[:, 0:w - 1:2] + s[:, 1::2]) >> 2
        last = s[:, w - 1:] >> 1 if w % 2 else s[:, :0]
    c = np.concatenate([pairs, last], axis=1)
    fn = chroma_j if rounded else chroma
    return fn(c[..., 0], c[..., 1], c[..., 2])


def chroma_groups(argb, n):
    """Single-row chroma of groups of n pixels (ARGBToUV422Row/411Row)."""
    w = argb.shape[1]
    px = i32(argb)
    whole = w // n * n
    groups = px[:, :whole].reshape(px.shape[0], w // n, n, 4).sum(axis=2)
    shift = {1: 0, 2: 1, 4: 2}[n]
    out = [groups >> shift]
    rest = w - whole
    if rest:
        s = px[:, whole:].sum(axis=1, keepdims=True)
        out.append(s // 3 if rest == 3 else s >> {1: 0, 2: 1}[rest])
    c = np.concatenate(out, axis=1)
    return chroma(c[..., 0], c[..., 1], c[..., 2])


def pack_422(y, u, v, order):
    h, w = y.shape
    yy = np.concatenate([y, y[:, -1:]], axis=1) if w % 2 else y
    y0, y1 = yy[:, 0::2], yy[:, 1::2]
    if order == "YUY2":
        return pack(y0, u, y1, v)
    return pack(u, y0, v, y1)


# --- Cases ----------------------------------------------------------------

def case_yuv_to_argb(drv, w, h):
    y = rand((h, w))
    out = []
    for name, factor, order in [("I444ToARGB", 1, "ARGB"),
                                ("I422ToARGB", 2, "ARGB"),
                                ("I411ToARGB", 4, "ARGB"),
                                ("I422ToBGRA", 2, "BGRA"),
                                ("I422ToABGR", 2, "ABGR"),
                                ("I422ToRGBA", 2, "RGBA")]:
        cw = (w + factor - 1) // factor
        u, v = rand((h, cw)), rand((h, cw))
        expected = opaque(*yuv_pixel(y, upsample(u, factor, w),
                                     upsample(v, factor, w)), order)
        out.append((name, drv.run(name, w, h, [y, u, v]), expected))

    uv = rand((half(h), 2 * half(w)))
    rows = np.arange(h) // 2
    u_full = upsample(uv[:, 0::2], 2, w)[rows]
    v_full = upsample(uv[:, 1::2], 2, w)[rows]
    nv12 = yuv_pixel(y, u_full, v_full)
    nv21 = yuv_pixel(y, v_full, u_full)
    out.append(("NV12ToARGB", drv.run("NV12ToARGB", w, h, [y, uv]), opaque(*nv12)))
    out.append(("NV21ToARGB", drv.run("NV21ToARGB", w, h, [y, uv]), opaque(*nv21)))
    out.append(("NV12ToRGB565", drv.run("NV12ToRGB565", w, h, [y, uv]), to_rgb565(*nv12)))
    out.append(("NV21ToRGB565", drv.run("NV21ToRGB565", w, h, [y, uv]), to_rgb565(*nv21)))
    out.append(("NV12ToARGB flipped", drv.run("NV12ToARGB", w, -h, [y, uv]),
                opaque(*nv12)[::-1]))

    # M420: two Y rows then a chroma row; an odd height ends with a whole
    # group whose second Y row is not read.
    m420 = []
    for k in range(half(h)):
        m420.append(np.pad(y[2 * k], (0, 2 * half(w) - w)))
        if 2 * k + 1 < h:
            m420.append(np.pad(y[2 * k + 1], (0, 2 * half(w) - w)))
        else:
            m420.append(np.full(2 * half(w), 77, dtype=y.dtype))
        m420.append(uv[k])
    out.append(("M420ToARGB", drv.run("M420ToARGB", w, h, [np.stack(m420)]),
                opaque(*nv12)))

    packed = rand((h, 4 * half(w)))
    yuy2 = yuv_pixel(packed[:, 0::2][:, :w], upsample(packed[:, 1::4], 2, w),
                     upsample(packed[:, 3::4], 2, w))
    uyvy = yuv_pixel(packed[:, 1::2][:, :w], upsample(packed[:, 0::4], 2, w),
                     upsample(packed[:, 2::4], 2, w))
    out.append(("YUY2ToARGB", drv.run("YUY2ToARGB", w, h, [packed]), opaque(*yuy2)))
    out.append(("UYVYToARGB", drv.run("UYVYToARGB", w, h, [packed]), opaque(*uyvy)))

    gray = clamp((74 * i32(y) - 1184) >> 6)
    out.append(("YToARGB", drv.run("YToARGB", w, h, [y]), opaque(gray, gray, gray)))
    out.append(("I400ToARGB", drv.run("I400ToARGB", w, h, [y]), opaque(y, y, y)))
    return out


def case_packed_to_argb(drv, w, h):
    out = []
    words = rand((h, w, 2))
    lo, hi = i32(words[..., 0]), i32(words[..., 1])
    b5, g6, r5 = lo & 0x1F, (lo >> 5) | ((hi & 7) << 3), hi >> 3
    out.append(("RGB565ToARGB", drv.run("RGB565ToARGB", w, h, [words]),
                opaque(widen(b5, 5), widen(g6, 6), widen(r5, 5))))
    g5, r5b = (lo >> 5) | ((hi & 3) << 3), (hi & 0x7C) >> 2
    a = np.where(hi >> 7, 255, 0).astype(np.uint8)
    out.append(("ARGB1555ToARGB", drv.run("ARGB1555ToARGB", w, h, [words]),
                pack(widen(b5, 5), widen(g5, 5), widen(r5b, 5), a)))
    out.append(("ARGB4444ToARGB", drv.run("ARGB4444ToARGB", w, h, [words]),
                pack(widen(lo & 15, 4), widen(lo >> 4, 4), widen(hi & 15, 4),
                     widen(hi >> 4, 4))))
    rgb = rand((h, w, 3))
    full = np.full((h, w), 255, np.uint8)
    out.append(("RGB24ToARGB", drv.run("RGB24ToARGB", w, h, [rgb]),
                pack(rgb[..., 0], rgb[..., 1], rgb[..., 2], full)))
    out.append(("RAWToARGB", drv.run("RAWToARGB", w, h, [rgb]),
                pack(rgb[..., 2], rgb[..., 1], rgb[..., 0], full)))
    return out


def case_argb_to_yuv(drv, w, h):
    argb = rand((h, w, 4))
    out = []
    y, yj = luma(argb), luma_j(argb)
    out.append(("ARGBToI400", drv.run("ARGBToI400", w, h, [argb]), yj))
    out.append(("ARGBToI400Limited", drv.run("ARGBToI400Limited", w, h, [argb]), y))
    out.append(("ARGBToI400Limited flipped",
                drv.run("ARGBToI400Limited", w, -h, [argb]), y[::-1]))
    uj, vj = chroma_j_420 = chroma_420(argb, True)
    out.append(("ARGBToJ420", drv.run("ARGBToJ420", w, h, [argb]),
                np.concatenate([yj.ravel(), uj.ravel(), vj.ravel()])))
    u, v = chroma_420(argb, False)
    nv12 = pack(u, v).reshape(u.shape[0], -1)
    nv21 = pack(v, u).reshape(u.shape[0], -1)
    out.append(("ARGBToNV12", drv.run("ARGBToNV12", w, h, [argb]),
                np.concatenate([y.ravel(), nv12.ravel()])))
    out.append(("ARGBToNV21", drv.run("ARGBToNV21", w, h, [argb]),
                np.concatenate([y.ravel(), nv21.ravel()])))
    for name, n in [("ARGBToI444", 1), ("ARGBToI422", 2), ("ARGBToI411", 4)]:
        cu, cv = chroma_groups(argb, n)
        out.append((name, drv.run(name, w, h, [argb]),
                    np.concatenate([y.ravel(), cu.ravel(), cv.ravel()])))
    u2, v2 = chroma_groups(argb, 2)
    out.append(("ARGBToYUY2", drv.run("ARGBToYUY2", w, h, [argb]),
                pack_422(y, u2, v2, "YUY2")))
    out.append(("ARGBToUYVY", drv.run("ARGBToUYVY", w, h, [argb]),
                pack_422(y, u2, v2, "UYVY")))
    b, g, r = bgr(argb)
    a = i32(argb[..., 3])
    out.append(("ARGBToRGB565", drv.run("ARGBToRGB565", w, h, [argb]),
                to_rgb565(b, g, r)))
    w1555 = (b >> 3) | ((g >> 3) << 5) | ((r >> 3) << 10) | ((a >> 7) << 15)
    out.append(("ARGBToARGB1555", drv.run("ARGBToARGB1555", w, h, [argb]),
                w1555.astype("<u2").view(np.uint8)))
    w4444 = (b >> 4) | (g & 0xF0) | ((r >> 4) << 8) | ((a >> 4) << 12)
    out.append(("ARGBToARGB4444", drv.run("ARGBToARGB4444", w, h, [argb]),
                w4444.astype("<u2").view(np.uint8)))
    out.append(("ARGBToRGB24", drv.run("ARGBToRGB24", w, h, [argb]), argb[..., :3]))
    out.append(("ARGBToRAW", drv.run("ARGBToRAW", w, h, [argb]), argb[..., 2::-1]))

    packed = rand((h, 4 * half(w)))
    out.append(("YUY2ToI422", drv.run("YUY2ToI422", w, h, [packed]),
                np.concatenate([packed[:, 0::2][:, :w].ravel(),
                                packed[:, 1::4].ravel(),
                                packed[:, 3::4].ravel()])))
    return out


def reciprocal(a):
    r = np.where(a > 0, 65536 // np.maximum(a, 1), 0)
    r = np.where(a == 1, 65535, r)
    return np.where(a == 255, 256, r)


def case_colour(drv, w, h):
    argb = rand((h, w, 4))
    px = i32(argb)
    b, g, r, a = px[..., 0], px[..., 1], px[..., 2], px[..., 3]
    out = []
    att = ((px[..., :3] * 257) * (a[..., None] * 257)) >> 24
    out.append(("ARGBAttenuate", drv.run("ARGBAttenuate", w, h, [argb]),
                np.concatenate([att, a[..., None]], axis=-1).astype(np.uint8)))
    rec = reciprocal(a)[..., None]
    un = np.minimum(255, (px[..., :3] * rec) >> 8)
    out.append(("ARGBUnattenuate", drv.run("ARGBUnattenuate", w, h, [argb]),
                np.concatenate([un, a[..., None]], axis=-1).astype(np.uint8)))
    gray = (15 * b + 75 * g + 38 * r + 64) >> 7
    out.append(("ARGBGrayTo", drv.run("ARGBGrayTo", w, h, [argb]),
                pack(gray, gray, gray, a).astype(np.uint8)))
    sb = (17 * b + 68 * g + 35 * r) >> 7
    sg = np.minimum(255, (22 * b + 88 * g + 45 * r) >> 7)
    sr = np.minimum(255, (24 * b + 98 * g + 50 * r) >> 7)
    out.append(("ARGBSepia", drv.run("ARGBSepia", w, h, [argb]),
                pack(sb, sg, sr, a).astype(np.uint8)))

    matrix = RNG.integers(-128, 128, size=16, dtype=np.int8)
    m = i32(matrix).reshape(4, 4)
    mixed = clamp((px @ m.T) >> 6)
    out.append(("ARGBColorMatrix",
                drv.run("ARGBColorMatrix", w, h, [argb, matrix]), mixed))

    table = rand(1024)
    mapped = np.stack([table[4 * px[..., c] + c] for c in range(3)] +
                      [argb[..., 3]], axis=-1)
    out.append(("ARGBColorTable", drv.run("ARGBColorTable", w, h, [argb, table]),
                mapped))

    for scale, size, offset in [(65536 // 32, 32, 16), (3000, 9, 200)]:
        q = (((px[..., :3] * scale) >> 16) * size + offset) & 0xFF
        out.append(("ARGBQuantize %d" % size,
                    drv.run("ARGBQuantize", w, h, [argb], scale,
                            size | (offset << 8)),
                    np.concatenate([q, a[..., None]], axis=-1).astype(np.uint8)))

    shade = np.array([0x40, 0xFF, 0x81, 0xC0])
    out.append(("ARGBMultiply", drv.run("ARGBMultiply", w, h, [argb], 0xC081FF40),
                (((px * 257) * (shade * 257)) >> 24).astype(np.uint8)))

    lut = rand(32768)
    band = (b * 15 + g * 75 + r * 38) & 0x7F00
    looked = np.stack([lut[band + px[..., c]] for c in range(3)] +
                      [argb[..., 3]], axis=-1)
    out.append(("ARGBLumaColorTable",
                drv.run("ARGBLumaColorTable", w, h, [argb, lut]), looked))

    poly = np.array([-20, 3, 0.5, 1000, 1.5, 0.9, -2, 0, 0.01, 0.002, 0.03,
                     -0.1, -5e-5, 1e-6, 0, 0.0004], dtype=np.float32)
    x = argb.astype(np.float32)
    p = poly.reshape(4, 4)
    with np.errstate(invalid="ignore", over="ignore"):
        val = (p[0] + p[1] * x) + (x * x) * (p[2] + p[3] * x)
    val = np.where(np.isnan(val), 0, val)
    clamped = np.where(val >= 255, 255, np.where(val > 0, val, 0))
    out.append(("ARGBPolynomial", drv.run("ARGBPolynomial", w, h, [argb, poly]),
                np.trunc(clamped).astype(np.uint8)))

    out.append(("BGRAToARGB", drv.run("BGRAToARGB", w, h, [argb]), argb[..., ::-1]))
    out.append(("ARGBMirror", drv.run("ARGBMirror", w, h, [argb]), argb[:, ::-1]))
    return out


def case_two_images(drv, w, h):
    fg, bg = rand((h, w, 4)), rand((h, w, 4))
    f, b = i32(fg), i32(bg)
    out = []
    inv = 256 - f[..., 3:4]
    blended = (f[..., :3] + ((b[..., :3] * inv) >> 8)) & 0xFF
    full = np.full((h, w, 1), 255)
    out.append(("ARGBBlend", drv.run("ARGBBlend", w, h, [fg, bg]),
                np.concatenate([blended, full], axis=-1).astype(np.uint8)))
    out.append(("ARGBAddImages", drv.run("ARGBAddImages", w, h, [fg, bg]),
                np.minimum(255, f + b).astype(np.uint8)))
    out.append(("ARGBSubtractImages", drv.run("ARGBSubtractImages", w, h, [fg, bg]),
                np.maximum(0, f - b).astype(np.uint8)))
    out.append(("ARGBMultiplyImages", drv.run("ARGBMultiplyImages", w, h, [fg, bg]),
                (((f * 257) * b) >> 16).astype(np.uint8)))
    for frac in (0, 77, 128, 255):
        if frac == 0:
            expected = fg
        elif frac == 128:
            expected = ((f + b + 1) >> 1).astype(np.uint8)
        else:
            expected = ((f * (256 - frac) + b * frac) >> 8).astype(np.uint8)
        out.append(("ARGBInterpolate %d" % frac,
                    drv.run("ARGBInterpolate", w, h, [fg, bg], frac), expected))
    return out


def blur_model(argb, radius):
    h, w = argb.shape[:2]
    radius = min(radius, h, w // 2 - 1)
    if radius <= 0:
        return None
    if h == 1:
        return argb
    s = np.cumsum(np.cumsum(argb.astype(np.int64), axis=0), axis=1)
    out = np.zeros_like(argb)
    one = np.float32(1.0)
    for y in range(h):
        top = max(y - radius - 1, 0)
        bottom = min(y + radius, h - 1)
        rows = bottom - top
        for x in range(w):
            left = max(x - radius - 1, 0)
            right = min(x + radius, w - 1)
            area = (right - left) * rows
            box = s[bottom, right] + s[top, left] - s[top, right] - s[bottom, left]
            ooa = one / np.float32(area)
            avg = box.astype(np.float32) * ooa
            out[y, x] = np.trunc(avg).astype(np.int64) & 0xFF
    return out


def sobel_model(argb):
    h, w = argb.shape[:2]
    p = np.pad(i32(argb[..., 1]), 1, mode="edge")
    c = lambda dy, dx: p[1 + dy:1 + dy + h, 1 + dx:1 + dx + w]
    sx = np.minimum(255, np.abs((c(-1, -1) - c(-1, 1)) + 2 * (c(0, -1) - c(0, 1)) +
                                (c(1, -1) - c(1, 1))))
    sy = np.minimum(255, np.abs((c(-1, -1) - c(1, -1)) + 2 * (c(-1, 0) - c(1, 0)) +
                                (c(-1, 1) - c(1, 1))))
    return sx, sy


def case_filters(drv, w, h):
    argb = rand((h, w, 4))
    out = []
    for radius in (1, 5):
        expected = blur_model(argb, radius)
        got = drv.run("ARGBBlur", w, h, [argb], radius)
        if expected is None:
            out.append(("ARGBBlur %d fails" % radius, got, None))
        else:
            out.append(("ARGBBlur %d" % radius, got, expected))
    sx, sy = sobel_model(argb)
    s = np.minimum(255, sx + sy)
    full = np.full_like(s, 255)
    out.append(("ARGBSobel", drv.run("ARGBSobel", w, h, [argb]),
                pack(s, s, s, full).astype(np.uint8)))
    out.append(("ARGBSobelXY", drv.run("ARGBSobelXY", w, h, [argb]),
                pack(sy, s, sx, full).astype(np.uint8)))
    out.append(("ARGBSobelToPlane", drv.run("ARGBSobelToPlane", w, h, [argb]),
                s.astype(np.uint8)))
    return out


def main():
    drv = Driver(sys.argv[1])
    failures = checked = 0
    for w, h in SIZES:
        for case in (case_yuv_to_argb, case_packed_to_argb, case_argb_to_yuv,
                     case_colour, case_two_images, case_filters):
            if case is case_filters and w * h > 20000:
                continue  # the per-pixel blur model is slow
            for name, got, expected in case(drv, w, h):
                checked += 1
                if expected is None:
                    if got is not None:
                        failures += 1
                        print("FAIL %s %dx%d: expected a failure" % (name, w, h))
                    continue
                expected = np.ascontiguousarray(expected, dtype=np.uint8).ravel()
                if got is None or got.size != expected.size:
                    failures += 1
                    print("FAIL %s %dx%d: size %s, expected %d" %
                          (name, w, h, None if got is None else got.size,
                           expected.size))
                    continue
                diff = np.nonzero(got != expected)[0]
                if diff.size:
                    failures += 1
                    i = diff[0]
                    print("FAIL %s %dx%d: %d bytes differ, first at %d: %d != %d" %
                          (name, w, h, diff.size, i, got[i], expected[i]))
    drv.close()
    print("%d checks, %d failures" % (checked, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
