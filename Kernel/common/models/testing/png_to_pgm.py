"""Writes a PNG's luma (0.299 R + 0.587 G + 0.114 B, rounded, as the cascade
cross-checks compute it) as a binary PGM: png_to_pgm.py IN.png OUT.pgm."""
import sys

import numpy as np
import png

width, height, rows, _ = png.Reader(filename=sys.argv[1]).asRGBA8()
rgb = np.array([np.frombuffer(bytes(row), np.uint8) for row in rows], np.float64).reshape(height, width, 4)[..., :3]
gray = np.round(rgb @ [0.299, 0.587, 0.114]).astype(np.uint8)
with open(sys.argv[2], "wb") as f:
    f.write(b"P5\n%d %d\n255\n" % (width, height) + gray.tobytes())
