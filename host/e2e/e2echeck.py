"""What the host's end-to-end scripts share: failures gathered by check()
and reported by finish(), files in the work folder, RGBA frames as int32
arrays. PNG files are read and written by pypng (pure Python), so the checks
need no image library beyond it."""
import os
import sys

import numpy as np
import png

failures = []
_work = ["."]


def use_folder(folder):
    os.makedirs(folder, exist_ok=True)
    _work[0] = folder


def check(ok, what):
    if not ok:
        failures.append(what)


def path(name):
    return os.path.join(_work[0], name)


def rgba_of_png(reader):
    """The picture of a png.Reader as an h x w x 4 int32 array."""
    width, height, rows, _ = reader.asRGBA8()
    return np.array([np.frombuffer(bytes(row), np.uint8) for row in rows], np.int32).reshape(height, width, 4)


def load(name):
    return rgba_of_png(png.Reader(filename=path(name)))


def load_bytes(data):
    return rgba_of_png(png.Reader(bytes=data))


def save(name, rgba):
    rgba = np.asarray(rgba, np.uint8)
    with open(path(name), "wb") as f:
        png.Writer(rgba.shape[1], rgba.shape[0], greyscale=False, alpha=True).write(f, rgba.reshape(rgba.shape[0], -1))


def shrink(rgba, width, height):
    """An RGBA picture made smaller by a triangle filter as wide as the scale
    (bilinear that averages every source pixel it covers), edges clamped."""
    def weights(src, dst):
        scale = src / dst
        centres = (np.arange(dst) + 0.5) * scale
        taps = np.arange(src) + 0.5
        w = np.clip(1 - np.abs(taps[None, :] - centres[:, None]) / scale, 0, None)
        return w / w.sum(axis=1, keepdims=True)
    rows = weights(rgba.shape[0], height)
    cols = weights(rgba.shape[1], width)
    out = np.einsum("ys,sxc->yxc", rows, np.asarray(rgba, np.float64))
    out = np.einsum("xs,ysc->yxc", cols, out)
    return np.round(out).astype(np.int32)


def finish():
    for failure in failures:
        print("FAIL:", failure)
    print("%d failures" % len(failures))
    sys.exit(1 if failures else 0)
