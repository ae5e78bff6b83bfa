"""Cross-checks of the SDK carrier's colour conversions.

putImage with RGB input against a numpy replay of the integer formulas
(signed 32-bit sums, arithmetic right shifts, clamps to 0..255), plane by
plane, on one 4096 x 4096 frame holding every RGB value once; getImage's RGB
output the same way on a frame holding every (Y, U, V) once. The formulas'
fixed points from the tables are checked by value.
All requests go to one served tool process (testing/toolproc.py).
"""
import sys

import numpy as np

import toolproc

TOOL = sys.argv[1]
SIDE = 4096  # 4096 * 4096 = every 24-bit value once


def every_triple():
    v = np.arange(SIDE * SIDE, dtype=np.uint32)
    return np.stack([(v >> 16) & 255, (v >> 8) & 255, v & 255], axis=1).astype(np.uint8)


def replay_yuv(rgb):
    r, g, b = (rgb[:, i].astype(np.int32) for i in range(3))
    y = (19596 * r + 38469 * g + 7471 * b + 32768) >> 16
    u = ((-9568 * r - 18874 * g + 28443 * b + 32768) >> 16) + 128
    v = ((40436 * r - 33883 * g - 6554 * b + 32768) >> 16) + 128
    return [np.clip(p, 0, 255).astype(np.uint8) for p in (y, u, v)]


def replay_rgb(yuv):
    y, u, v = (yuv[:, i].astype(np.int32) for i in range(3))
    u -= 128
    v -= 128
    base = y * 65536 + 32768
    r = (base + 74442 * v) >> 16
    g = (base - 25947 * u - 37899 * v) >> 16
    b = (base + 133770 * u) >> 16
    return [np.clip(p, 0, 255).astype(np.uint8) for p in (r, g, b)]


def run(mode, data):
    done = toolproc.run([TOOL, mode, str(SIDE), str(SIDE)], input=data)
    if done.returncode != 0:
        raise SystemExit("%s failed (%d): %s" % (mode, done.returncode, done.stderr.decode()))
    return np.frombuffer(done.stdout, dtype=np.uint8)


def main():
    failures = []
    n = SIDE * SIDE
    triples = every_triple()

    out = run("rgb2yuv", triples.tobytes())
    got = [out[:n], out[n:].reshape(n, 2)[:, 0], out[n:].reshape(n, 2)[:, 1]]
    for name, want, have in zip("YUV", replay_yuv(triples), got):
        bad = np.count_nonzero(want != have)
        if bad:
            failures.append("putImage %s plane: %d pixels differ" % (name, bad))

    # The tables' fixed points, by value.
    table = {(255, 255, 255): (255, 128, 128), (0, 0, 0): (0, 128, 128), (128, 128, 128): (128, 128, 128),
             (255, 0, 0): (76, 91, 255), (0, 255, 0): (150, 55, 0), (0, 0, 255): (29, 239, 102)}
    for rgb, yuv in table.items():
        i = (rgb[0] << 16) | (rgb[1] << 8) | rgb[2]
        have = (int(got[0][i]), int(got[1][i]), int(got[2][i]))
        if have != yuv:
            failures.append("putImage %s gave %s, want %s" % (rgb, have, yuv))

    yuv = triples  # every (Y, U, V) once
    planes = np.concatenate([yuv[:, 0], yuv[:, 1:].reshape(-1)])
    out = run("yuv2rgb", planes.tobytes()).reshape(n, 3)
    for name, want, have in zip("RGB", replay_rgb(yuv), (out[:, 0], out[:, 1], out[:, 2])):
        bad = np.count_nonzero(want != have)
        if bad:
            failures.append("getImage %s plane: %d pixels differ" % (name, bad))
    table = {(255, 128, 128): (255, 255, 255), (0, 128, 128): (0, 0, 0), (76, 91, 255): (220, 17, 0),
             (29, 239, 102): (0, 0, 255)}
    for key, rgb in table.items():
        i = (key[0] << 16) | (key[1] << 8) | key[2]
        have = tuple(int(c) for c in out[i])
        if have != rgb:
            failures.append("getImage %s gave %s, want %s" % (key, have, rgb))

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
