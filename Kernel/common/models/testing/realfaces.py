"""Pictures of real faces for the cross-checks of the translated models: the
luma of PNG files and of YUV4MPEG2 clips, a picture turned and scaled into a
frame (and where a point of it lands), and the eye cascade's eyes on an
upright face through the reference evaluator (cascade_reference.py).
"""
import numpy as np
import png

import cascade_reference as ref


def gray(path):
    """A PNG file's luma (0.299 R + 0.587 G + 0.114 B, rounded), or its gray."""
    w, h, rows, info = png.Reader(filename=path).asDirect()
    a = np.vstack([np.asarray(r, dtype=np.float64) for r in rows]).reshape(h, w, info["planes"])
    if info["planes"] >= 3:
        return np.round(0.299 * a[..., 0] + 0.587 * a[..., 1] + 0.114 * a[..., 2]).astype(np.uint8)
    return a[..., 0].astype(np.uint8)


def read_y4m(path):
    """The frames of a 4:2:0 YUV4MPEG2 file as (Y, U, V) planes."""
    with open(path, "rb") as f:
        data = f.read()
    head, _, rest = data.partition(b"\n")
    words = head.split()
    w = int(next(t[1:] for t in words if t.startswith(b"W")))
    h = int(next(t[1:] for t in words if t.startswith(b"H")))
    frames, at, n = [], 0, w * h
    while at < len(rest):
        at = rest.index(b"\n", at) + 1
        p = np.frombuffer(rest, np.uint8, n * 3 // 2, at)
        frames.append((p[:n].reshape(h, w), p[n:n + n // 4].reshape(h // 2, w // 2),
                       p[n + n // 4:].reshape(h // 2, w // 2)))
        at += n * 3 // 2
    return frames


def warp(img, angle, scale, cx, cy, w, h, ox, oy, fill=128.0):
    """A w x h frame showing img turned by angle (degrees, clockwise on
    screen) and scaled about (cx, cy), which lands on (ox, oy); bilinear,
    fill outside img. Also where the frame lies inside img."""
    a = np.radians(angle)
    c, s = np.cos(a), np.sin(a)
    v, u = np.mgrid[0:h, 0:w].astype(np.float64)
    du, dv = (u - ox) / scale, (v - oy) / scale
    x, y = cx + c * du + s * dv, cy - s * du + c * dv
    x0, y0 = np.floor(x).astype(int), np.floor(y).astype(int)
    fx, fy = x - x0, y - y0
    g = img.astype(np.float64)

    def at(yy, xx):
        inside = (xx >= 0) & (xx < g.shape[1]) & (yy >= 0) & (yy < g.shape[0])
        return np.where(inside, g[np.clip(yy, 0, g.shape[0] - 1), np.clip(xx, 0, g.shape[1] - 1)], fill)
    out = (at(y0, x0) * (1 - fx) + at(y0, x0 + 1) * fx) * (1 - fy) + \
        (at(y0 + 1, x0) * (1 - fx) + at(y0 + 1, x0 + 1) * fx) * fy
    return np.round(out).astype(np.uint8), (x >= -0.5) & (x <= g.shape[1] - 0.5) & (y >= -0.5) & (y <= g.shape[0] - 0.5)


def carry(angle, scale, cx, cy, ox, oy, p):
    """Where warp puts the image point p."""
    a = np.radians(angle)
    dx, dy = p[0] - cx, p[1] - cy
    return (ox + scale * (np.cos(a) * dx - np.sin(a) * dy), oy + scale * (np.sin(a) * dx + np.cos(a) * dy))


def reference_eyes(cascade, img, region, max_size=None):
    """The cascade's two eyes (left, right) in region (x0, y0, x1, y1) of an
    upright face: the centres of its grouped boxes (none larger than
    max_size) in the library's pixel positions (a pixel's value at its
    integer position), or None."""
    x0, y0, x1, y1 = region
    boxes = ref.detect(cascade, img[y0:y1, x0:x1], min_hits=2, max_size=max_size)
    mid = 0.5 * (x1 - x0)
    sides = [[b for b in boxes if (b[0] + b[2] / 2 < mid) == left] for left in (True, False)]
    if any(len(s) != 1 for s in sides):
        return None
    return [(x0 + s[0][0] + s[0][2] / 2 - 0.5, y0 + s[0][1] + s[0][2] / 2 - 0.5) for s in sides]


def distance(a, b):
    return float(np.hypot(b[0] - a[0], b[1] - a[1]))
