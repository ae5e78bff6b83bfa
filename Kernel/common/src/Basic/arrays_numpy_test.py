"""Independent numpy model of the typed arrays' statistics and conversions,
the pre filter and the integral images, compared with the library through
fa_basic_objtool on seeded random data."""
import sys

import numpy as np
import toolproc

TOOL = sys.argv[1]
rng = np.random.default_rng(20261217)
failures = []


def run(args):
    done = toolproc.run([TOOL] + [str(a) for a in args], capture_output=True, check=False, text=True)
    if done.returncode != 0:
        failures.append(f"{args[:3]}: {done.stderr}")
        return ""
    return done.stdout


def check(what, ok):
    if not ok:
        failures.append(what)


# Float statistics: sums in double rounded to float, mean and variance in
# float32; percentile without interpolation ("higher"); conversions truncate,
# saturate to int32 and keep the low 16 bits for shorts.
for trial in range(20):
    values = (rng.standard_normal(int(rng.integers(2, 40))) * 5e4).astype(np.float32)
    fraction = np.float32(rng.random())
    lines = run(["floatstats", repr(float(fraction))] + [repr(float(v)) for v in values]).split("\n")
    got = [float(x) for x in lines[0].split()]
    total = np.float32(values.astype(np.float64).sum())
    squares = np.float32((values * values).astype(np.float64).sum())
    mean = np.float32(total / np.float32(len(values)))
    variance = np.float32(((values - mean) ** 2).astype(np.float32).sum() / np.float32(len(values) - 1))
    position = np.float32(len(values) - 1) * fraction
    higher = np.sort(values)[min(int(np.ceil(position)), len(values) - 1)]
    check(f"sum {trial}", np.float32(got[0]) == total)
    check(f"sqrSum {trial}", np.float32(got[1]) == squares)
    check(f"mean {trial}", np.float32(got[2]) == mean)
    check(f"variance {trial}", abs(got[3] - variance) <= 1e-5 * abs(variance))
    check(f"percentile {trial}", np.float32(got[4]) == higher)
    check(f"percentile higher {trial}", higher == np.percentile(values, float(position) / max(len(values) - 1, 1) * 100,
                                                                  method="higher"))
    truncated = np.clip(np.trunc(values.astype(np.float64)), -2**31, 2**31 - 1).astype(np.int64)
    pairs = [tuple(int(x) for x in p.split(":")) for p in lines[1].split()]
    check(f"to int {trial}", [p[0] for p in pairs] == list(truncated))
    check(f"to short {trial}", [p[1] for p in pairs] == list(truncated.astype(np.int16)))

# The pre filter: (-1, 2, 6, 2, -1) / 8 along rows, then columns, clamped,
# two outer rows and columns repeating the nearest computed one.


def tap(a):
    f = 2 * (a[1:-3] + a[3:-1] + 3 * a[2:-2]) - a[:-4] - a[4:]
    return np.clip(f >> 3, 0, 255)


def prefilter(img):
    rows = np.zeros_like(img)
    rows[:, 2:-2] = np.stack([tap(r) for r in img])
    rows[:, :2] = rows[:, 2:3]
    rows[:, -2:] = rows[:, -3:-2]
    out = np.zeros_like(img)
    out[2:-2, :] = np.stack([tap(c) for c in rows.T]).T
    out[:2, :] = out[2:3, :]
    out[-2:, :] = out[-3:-2, :]
    return out


for trial in range(5):
    h, w = int(rng.integers(5, 14)), int(rng.integers(5, 14))
    img = rng.integers(0, 256, size=(h, w)).astype(np.int64)
    got = np.array(run(["prefilter", w, h] + list(img.ravel())).split(), dtype=np.int64).reshape(h, w)
    check(f"prefilter {trial}", np.array_equal(got, prefilter(img)))

# Integral images of Y, R, G, B and of Y, U, V, 0 with their squares.
for trial in range(4):
    h, w = int(rng.integers(1, 9)), int(rng.integers(1, 9))
    rgb = rng.integers(0, 256, size=(h, w, 3)).astype(np.int64)
    r, g, b = rgb[..., 0], rgb[..., 1], rgb[..., 2]
    y = (19596 * r + 38469 * g + 7471 * b + 32768) >> 16
    u = np.clip(((-9568 * r - 18874 * g + 28443 * b + 32768) >> 16) + 128, 0, 255)
    v = np.clip(((40436 * r - 33883 * g - 6554 * b + 32768) >> 16) + 128, 0, 255)
    for name, channels in (("yrgb", np.stack([y, r, g, b], -1)), ("yuv0", np.stack([y, u, v, 0 * y], -1))):
        lin = np.zeros((h + 1, w + 1, 4), dtype=np.int64)
        lin[1:, 1:] = channels.cumsum(0).cumsum(1)
        sqr = np.zeros_like(lin)
        sqr[1:, 1:] = (channels * channels).cumsum(0).cumsum(1)
        got = np.array(run([name, w, h] + list(rgb.ravel())).split(), dtype=np.int64)
        check(f"{name} {trial}", np.array_equal(got, np.concatenate([lin.ravel(), sqr.ravel()])))

if failures:
    print("\n".join(failures[:20]))
    sys.exit(1)
print("arrays numpy model passed")
