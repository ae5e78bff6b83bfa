"""Cross-checks of the scalers and rotations against numpy models.

The models below are written from the filter definitions (16.16 stepping,
the plain row kernels' arithmetic, each path's row and column choice), not
from the C++ code; the tool runs the portable kernels (no "simd" argument),
whose results the models must match exactly. Rotations must equal numpy's
rot90/flip/transpose.

Usage: scale_model_test.py PATH_TO_scale_rotate_tool
"""
import subprocess
import sys

import numpy as np
import toolproc

NONE, LINEAR, BILINEAR, BOX = 0, 1, 2, 3
TOOL = None


def run(args, data):
    out = toolproc.run([TOOL] + [str(a) for a in args], input=data.tobytes(),
                       stdout=subprocess.PIPE, check=True)
    return np.frombuffer(out.stdout, dtype=np.uint8)


# --- filter reduction and stepping -------------------------------------------

def reduce_filter(sw, sh, dw, dh, f):
    sw, sh = abs(sw), abs(sh)
    if f == BOX:
        if dw * 2 >= sw and dh * 2 >= sh:
            f = BILINEAR
        if dw >= sw or dh >= sh:
            f = BILINEAR
    if f == BILINEAR:
        if sh == 1:
            f = LINEAR
        if dh == sh or dh * 3 == sh:
            f = LINEAR
        if sw == 1:
            f = NONE
    if f == LINEAR:
        if sw == 1 or dw == sw or dw * 3 == sw:
            f = NONE
    return f


def tdiv(a, b):
    """Integer division truncating toward zero."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


def fixed_div(num, div):
    return tdiv(num << 16, div)


def fixed_div1(num, div):
    return tdiv((num << 16) - 0x10001, div - 1)


def center(d, s):
    return (d >> 1) + s if d >= 0 else -(((-d) >> 1) + s)


def slope(sw, sh, dw, dh, f):
    aw = abs(sw)
    if dw == 1 and sw >= 32768:
        dw = sw
    if dh == 1 and sh >= 32768:
        dh = sh
    x = y = dx = dy = 0
    if f == BOX:
        dx, dy = fixed_div(aw, dw), fixed_div(sh, dh)
    elif f in (BILINEAR, LINEAR):
        if dw <= aw:
            dx = fixed_div(aw, dw)
            x = center(dx, -32768)
        elif dw > 1:
            dx = fixed_div1(aw, dw)
        if f == LINEAR:
            dy = fixed_div(sh, dh)
            y = dy >> 1
        elif dh <= sh:
            dy = fixed_div(sh, dh)
            y = center(dy, -32768)
        elif dh > 1:
            dy = fixed_div1(sh, dh)
    else:
        dx, dy = fixed_div(aw, dw), fixed_div(sh, dh)
        x, y = center(dx, 0), center(dy, 0)
    if sw < 0:
        x += (dw - 1) * dx
        dx = -dx
    return x, y, dx, dy


# --- plain row arithmetic -------------------------------------------------------

def interpolate(a, b, f):
    a = a.astype(np.int64)
    b = b.astype(np.int64)
    if f == 0:
        return a
    if f == 128:
        return (a + b + 1) >> 1
    return (a * (256 - f) + b * f) >> 8


def filter_cols_plane(row, n, x, dx):
    pos = x + dx * np.arange(n, dtype=np.int64)
    xi = pos >> 16
    frac = pos & 0xffff
    a = row[xi].astype(np.int64)
    b = row[np.minimum(xi + 1, len(row) - 1)].astype(np.int64)
    b = np.where(frac == 0, a, b)
    return a + (((b - a) * frac) >> 16)


def filter_cols_argb(row, n, x, dx):
    pos = x + dx * np.arange(n, dtype=np.int64)
    xi = pos >> 16
    f = ((pos >> 9) & 0x7f)[:, None]
    a = row[xi].astype(np.int64)
    b = row[np.minimum(xi + 1, len(row) - 1)].astype(np.int64)
    return (a * (127 - f) + b * f) >> 7


def point_cols(row, n, x, dx):
    return row[(x + dx * np.arange(n, dtype=np.int64)) >> 16]


def filtered_rows(src, dh, y, dy, f, horizontal):
    """Rows blended vertically (clamped at the last row), then sampled."""
    sh = src.shape[0]
    max_y = (sh - 1) << 16
    out = []
    for j in range(dh):
        yy = min(y + j * dy, max_y)
        r0 = yy >> 16
        r1 = min(r0 + 1, sh - 1)
        frac = 0 if f == LINEAR else (yy >> 8) & 255
        out.append((horizontal(src[r0]), horizontal(src[r1]), frac))
    return out


# --- plane scaler model ----------------------------------------------------------

def model_plane(src, sw, sh, dw, dh, f):
    f = reduce_filter(sw, sh, dw, dh, f)
    if sh < 0:
        src = src[::-1]
        sh = -sh
    aw = abs(sw)
    s = src.astype(np.int64)
    if dw == sw and dh == sh:
        return src.copy()
    if dw == sw:
        dy = fixed_div(sh, dh)
        max_y = ((sh - 1) << 16) - 1 if sh > 1 else 0
        out = []
        for j in range(dh):
            yy = min(j * dy, max_y)
            r0 = yy >> 16
            frac = (yy >> 8) & 255 if f != NONE else 0
            out.append(interpolate(s[r0], s[min(r0 + 1, sh - 1)], frac))
        return np.array(out)
    if dw <= aw and dh <= sh:
        if 4 * dw == 3 * sw and 4 * dh == 3 * sh:
            return down34(s, dw, dh, f)
        if 2 * dw == sw and 2 * dh == sh:
            if f == NONE:
                return s[1::2, 1::2]
            if f == LINEAR:
                return (s[0::2, 0::2] + s[0::2, 1::2] + 1) >> 1
            return (s[0::2, 0::2] + s[0::2, 1::2] + s[1::2, 0::2] + s[1::2, 1::2] + 2) >> 2
        if 8 * dw == 3 * sw and dh == (3 * sh + 7) // 8:
            return down38(s, dw, dh, f)
        if sw == 4 * dw and sh == 4 * dh and f != BILINEAR:
            if f == NONE:
                return s[2::4, 2::4]
            rows = [s[4 * j:4 * j + 4] if f == BOX else np.repeat(s[4 * j:4 * j + 1], 4, 0)
                    for j in range(dh)]
            return np.array([(r.reshape(4, dw, 4).sum(axis=(0, 2)) + 8) >> 4 for r in rows])
    if f == BOX and 2 * dh < sh:
        return box(s, sw, sh, dw, dh)
    x, y, dx, dy = slope(sw, sh, dw, dh, f)
    if f != NONE:
        if dh <= sh:
            y = min(y, (sh - 1) << 16)
        else:
            y = min(y, (sh - 1) << 16)
        rows = filtered_rows(s, dh, y, dy, f, lambda r: r)
        out = []
        for r0, r1, frac in rows:
            if dh > sh:  # enlarging: sample each row, then blend
                a = filter_cols_plane(r0, dw, x, dx)
                b = filter_cols_plane(r1, dw, x, dx)
                out.append(interpolate(a, b, frac))
            else:  # shrinking: blend the rows, then sample
                out.append(filter_cols_plane(interpolate(r0, r1, frac), dw, x, dx))
        return np.array(out)
    return np.array([point_cols(s[(y + j * dy) >> 16], dw, x, dx) for j in range(dh)])


def h34(r):
    g = r.reshape(-1, 4)
    return np.stack([(3 * g[:, 0] + g[:, 1] + 2) >> 2, (g[:, 1] + g[:, 2] + 1) >> 1,
                     (g[:, 2] + 3 * g[:, 3] + 2) >> 2], axis=1).reshape(-1)


def down34(s, dw, dh, f):
    sw = dw * 4 // 3
    out = []
    for j in range(dh):
        g, k = divmod(j, 3)
        src_row = 4 * g + (0, 1, 3)[k]
        row = s[src_row, :sw]
        if f == NONE:
            out.append(row.reshape(-1, 4)[:, [0, 1, 3]].reshape(-1))
            continue
        a = h34(row)
        if f == LINEAR:
            b = a
        else:
            b = h34(s[src_row + (1 if k < 2 else -1), :sw])
        out.append((a + b + 1) >> 1 if k == 1 else (3 * a + b + 2) >> 2)
    return np.array(out)


def down38(s, dw, dh, f):
    """Triples of rows from groups of 8 source rows; the last group of a
    height that is no multiple of 8 starts its kernels on the last row and
    filters horizontally only when rows would run out."""
    sh = s.shape[0]
    triples = dh // 3
    calls = []  # (group start row, offset, rows the kernel reads, sums 3 or 2 rows)
    for g in range(triples):
        calls += [(8 * g, 0, 3, True), (8 * g, 3, 3, True), (8 * g, 6, 2, False)]
    g = 8 * triples
    if dh % 3 == 2:
        calls += [(g, 0, 3, True), (g, 3, 1, True)]
    elif dh % 3 == 1:
        calls += [(g, 0, 1, True)]
    out = []
    for start, offset, nrows, three in calls:
        avail = sh - start
        offset = min(offset, avail - 1)
        row0 = start + offset
        if f == NONE:
            out.append(s[row0].reshape(-1, 8)[:, [0, 3, 6]].reshape(-1))
            continue
        stride_rows = 0 if f == LINEAR or nrows == 1 or offset + nrows > avail else 1
        k = 3 if three else 2
        rows = np.stack([s[row0 + i * stride_rows] for i in range(k)])
        c = rows.sum(axis=0).reshape(-1, 8)
        if three:
            o = [((c[:, 0] + c[:, 1] + c[:, 2]) * 7281) >> 16,
                 ((c[:, 3] + c[:, 4] + c[:, 5]) * 7281) >> 16, ((c[:, 6] + c[:, 7]) * 10922) >> 16]
        else:
            o = [((c[:, 0] + c[:, 1] + c[:, 2]) * 10922) >> 16,
                 ((c[:, 3] + c[:, 4] + c[:, 5]) * 10922) >> 16, (c[:, 6] + c[:, 7]) >> 2]
        out.append(np.stack(o, axis=1).reshape(-1))
    return np.array(out)


def box(s, sw, sh, dw, dh):
    mirror = sw < 0
    aw = abs(sw)
    _, _, dx, dy = slope(aw, sh, dw, dh, BOX)
    max_y = sh << 16
    out = []
    y = 0
    for _ in range(dh):
        iy = y >> 16
        y = min(y + dy, max_y)
        bh = (y >> 16) - iy
        col_sums = np.minimum(s[iy:iy + bh].sum(axis=0), 65535)
        row = []
        for i in range(dw):
            ix, ex = (i * dx) >> 16, ((i + 1) * dx) >> 16
            bw = ex - ix
            if aw % 16:
                row.append(s[iy:iy + bh, ix:ex].sum() // (bw * bh))
            else:
                if dx & 0xffff:
                    scale = 65536 // (bw * bh)
                else:
                    scale = 65536 // ((dx >> 16) * bh)
                row.append((int(col_sums[ix:ex].sum()) * scale) >> 16)
        out.append(row[::-1] if mirror else row)
    return np.array(out)


# --- ARGB scaler model ----------------------------------------------------------

def model_argb(src, sw, sh, dw, dh, f):
    f = reduce_filter(sw, sh, dw, dh, f)
    if sh < 0:
        src = src[::-1]
        sh = -sh
    s = src.astype(np.int64)
    x, y, dx, dy = slope(sw, sh, dw, dh, f)
    if (dx | dy) & 0xffff == 0:
        if dx == 0 or dy == 0:
            f = NONE
        elif not (dx & 0x10000) and not (dy & 0x10000):
            step, rstep = dx >> 16, dy >> 16
            cols = (x >> 16) + step * np.arange(dw)
            rows = (y >> 16) + rstep * np.arange(dh)
            if dx == 0x20000:
                if f == NONE:
                    return s[rows][:, cols]
                t = s[rows] if f == LINEAR else s[rows + 1]
                if f == LINEAR:
                    return (s[rows][:, cols] + s[rows][:, cols + 1] + 1) >> 1
                return (s[rows][:, cols] + s[rows][:, cols + 1] + t[:, cols] + t[:, cols + 1] + 2) >> 2
            if dx == 0x40000 and f == BOX and dy >= 0x40000:
                def avg2(a, b, c, d):
                    return (a + b + c + d + 2) >> 2
                r = [s[rows + k] for k in range(4)]
                top = avg2(r[0][:, cols], r[0][:, cols + 1], r[1][:, cols], r[1][:, cols + 1])
                bot = avg2(r[2][:, cols + 2], r[2][:, cols + 3], r[3][:, cols + 2], r[3][:, cols + 3])
                top2 = avg2(r[0][:, cols + 2], r[0][:, cols + 3], r[1][:, cols + 2], r[1][:, cols + 3])
                bot1 = avg2(r[2][:, cols], r[2][:, cols + 1], r[3][:, cols], r[3][:, cols + 1])
                return avg2(top, top2, bot1, bot)
            if f == NONE:
                return s[rows][:, cols]
            t = s[rows] if f == LINEAR else s[rows + 1]
            return (s[rows][:, cols] + s[rows][:, cols + 1] + t[:, cols] + t[:, cols + 1] + 2) >> 2
        elif (dx & 0x10000) and (dy & 0x10000):
            f = NONE
            if dx == 0x10000 and dy == 0x10000:
                return s[(y >> 16):(y >> 16) + dh, (x >> 16):(x >> 16) + dw]
    if dx == 0x10000 and x & 0xffff == 0:
        max_y = ((sh - 1) << 16) - 1 if sh > 1 else 0
        out = []
        for j in range(dh):
            yy = min(y + j * dy, max_y)
            r0 = yy >> 16
            frac = (yy >> 8) & 255 if f != NONE else 0
            out.append(interpolate(s[r0, (x >> 16):(x >> 16) + dw],
                                   s[min(r0 + 1, sh - 1), (x >> 16):(x >> 16) + dw], frac))
        return np.array(out)
    if f != NONE:
        y = min(y, (sh - 1) << 16)
        out = []
        for r0, r1, frac in filtered_rows(s, dh, y, dy, f, lambda r: r):
            if dy < 0x10000:
                a = filter_cols_argb(r0, dw, x, dx)
                b = filter_cols_argb(r1, dw, x, dx)
                out.append(interpolate(a, b, frac))
            else:
                out.append(filter_cols_argb(interpolate(r0, r1, frac), dw, x, dx))
        return np.array(out)
    return np.array([point_cols(s[(y + j * dy) >> 16], dw, x, dx) for j in range(dh)])


# --- the cases ------------------------------------------------------------------

PLANE_CASES = [
    (64, 48, 64, 48, BILINEAR), (64, 48, 64, 20, BILINEAR), (64, 48, 64, 100, NONE),
    (64, 48, 64, 100, BILINEAR), (64, 48, 48, 36, BILINEAR), (64, 48, 48, 36, LINEAR),
    (64, 48, 48, 36, NONE), (64, 48, 32, 24, BOX), (64, 48, 32, 24, LINEAR),
    (64, 48, 32, 24, NONE), (64, 48, 24, 18, BOX), (64, 11, 24, 5, BOX),
    (64, 14, 24, 6, BILINEAR), (64, 43, 24, 17, LINEAR), (64, 481, 24, 181, NONE),
    (64, 48, 16, 12, BOX), (64, 48, 16, 12, NONE), (64, 48, 16, 12, LINEAR),
    (640, 480, 200, 100, BOX), (650, 480, 200, 100, BOX), (64, 48, 20, 10, BOX),
    (65, 48, 20, 10, BOX), (-65, 48, 20, 10, BOX), (-64, 48, 20, 10, BOX),
    (20, 15, 64, 48, BILINEAR), (20, 15, 64, 48, LINEAR), (20, 1, 64, 5, BILINEAR),
    (64, 48, 40, 30, BILINEAR), (64, 48, 40, 30, LINEAR), (64, 48, 40, 30, NONE),
    (20, 15, 40, 30, NONE), (64, 48, 1, 1, BILINEAR), (-64, 48, 64, 30, BILINEAR),
    (-64, 48, 40, 30, NONE), (64, -48, 40, 30, BILINEAR), (37, 29, 53, 7, BILINEAR),
    (37, 29, 11, 61, BILINEAR), (100, 1, 1, 1, NONE), (64, 48, 20, 30, BOX),
    (-64, 48, 20, 30, BOX),
]

ARGB_CASES = [
    (32, 24, 32, 24, BILINEAR), (64, 48, 32, 24, LINEAR), (64, 48, 32, 24, BOX),
    (64, 48, 32, 24, NONE), (64, 48, 16, 12, BOX), (64, 48, 16, 24, BOX),
    (64, 48, 16, 12, NONE), (48, 48, 8, 8, BILINEAR), (-64, 48, 32, 24, NONE),
    (-64, 48, 32, 24, BOX), (32, 48, 32, 20, BILINEAR), (20, 15, 64, 48, BILINEAR),
    (20, 15, 64, 48, LINEAR), (20, 1, 40, 4, BILINEAR), (64, 48, 40, 30, BILINEAR),
    (61, 47, 13, 11, BILINEAR), (64, 48, 40, 30, LINEAR), (-40, 30, 40, 20, BILINEAR),
    (-40, 30, 40, 50, BILINEAR), (64, 48, 40, 30, NONE), (20, 15, 40, 30, NONE),
    (63, 45, 21, 15, BILINEAR), (64, -48, 40, 30, BILINEAR), (63, 45, 21, 15, NONE),
    (64, 48, 20, 30, BOX), (-64, 48, 20, 10, BOX),
]


def check(name, got, want):
    want = np.asarray(want).astype(np.uint8).reshape(-1)
    if got.shape != want.shape or not np.array_equal(got, want):
        bad = np.flatnonzero(got != want) if got.shape == want.shape else []
        print(f"FAIL {name}: {len(bad)} of {want.size} differ; first at {bad[:5]}",
              f"got {got[bad[:5]]} want {want[bad[:5]]}" if len(bad) else "shape")
        return 1
    return 0


def main():
    global TOOL
    TOOL = sys.argv[1]
    rng = np.random.default_rng(20261216)
    failures = 0
    for sw, sh, dw, dh, f in PLANE_CASES:
        src = rng.integers(0, 256, (abs(sh), abs(sw)), dtype=np.uint8)
        got = run(["plane", sw, sh, dw, dh, f], src)
        failures += check(f"plane {sw}x{sh}->{dw}x{dh} f{f}", got, model_plane(src, sw, sh, dw, dh, f))
    for sw, sh, dw, dh, f in ARGB_CASES:
        src = rng.integers(0, 256, (abs(sh), abs(sw), 4), dtype=np.uint8)
        got = run(["argb", sw, sh, dw, dh, f], src)
        failures += check(f"argb {sw}x{sh}->{dw}x{dh} f{f}", got, model_argb(src, sw, sh, dw, dh, f))
    for w, h in [(3, 2), (7, 9), (16, 8), (33, 17)]:
        plane = rng.integers(0, 256, (h, w), dtype=np.uint8)
        argb = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
        failures += check(f"transpose {w}x{h}", run(["transpose", w, h], plane), plane.T)
        for mode, k in [(0, 0), (90, -1), (180, 2), (270, 1)]:
            for simd in ([], ["simd"]):
                failures += check(f"rotate plane {mode} {w}x{h} {simd}",
                                  run(["rotate-plane", w, h, mode] + simd, plane), np.rot90(plane, k))
                failures += check(f"rotate argb {mode} {w}x{h} {simd}",
                                  run(["rotate-argb", w, h, mode] + simd, argb),
                                  np.rot90(argb, k, axes=(0, 1)))
        # Mirroring and flipping through the scalers at the same size.
        for simd in ([], ["simd"]):
            failures += check(f"mirror plane {w}x{h} {simd}",
                              run(["plane", -w, h, w, h, NONE] + simd, plane), np.flip(plane, 1))
            failures += check(f"flip plane {w}x{h} {simd}",
                              run(["plane", w, -h, w, h, BILINEAR] + simd, plane), np.flip(plane, 0))
            failures += check(f"mirror argb {w}x{h} {simd}",
                              run(["argb", -w, h, w, h, NONE] + simd, argb), np.flip(argb, 1))
            failures += check(f"flip argb {w}x{h} {simd}",
                              run(["argb", w, -h, w, h, BOX] + simd, argb), np.flip(argb, 0))
        # A negated height reads bottom-up: the turn of the flipped image.
        failures += check(f"rotate argb 90 flipped {w}x{h}",
                          run(["rotate-argb", w, -h, 90], argb),
                          np.rot90(np.flip(argb, 0), -1, axes=(0, 1)))
    if failures:
        print(f"{failures} case(s) failed")
        return 1
    print("all cases match the models")
    return 0


if __name__ == "__main__":
    sys.exit(main())
