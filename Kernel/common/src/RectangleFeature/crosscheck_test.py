"""Crosschecks of the rectangle-feature library through the fa_rf_tool driver.

Integral images against numpy: cumsum over rows and columns in uint32 for
random sizes including 0 and 1, the bordered form against numpy.pad in edge
mode then the same cumsum, the inverse step against numpy.diff of the sums
(low 8 bits), and the squares image against the cumsum of (p * p + 8) >> 4.

Decision stumps against a numpy brute force that scores every one of the
10,000 bins as a threshold for both polarities directly from the samples
(weights of 1/64, so every sum is exact): the lowest bin of the smallest
weighted error wins. One driver process answers every case of a check.
"""
import subprocess
import sys

import numpy as np

TOOL = sys.argv[1]
failures = []
rng = np.random.default_rng(20261217)


def ask(lines):
    done = subprocess.run([TOOL], input="\n".join(lines) + "\n", capture_output=True, text=True, check=True)
    answers = done.stdout.splitlines()
    if len(answers) != len(lines):
        failures.append(f"{len(lines)} requests, {len(answers)} answers")
    return answers


def ints(reply):
    if reply.startswith("error"):
        failures.append(reply)
        return np.zeros(0, np.int64)
    return np.array([int(v) for v in reply.split()], np.int64)


def integral(p):
    return np.cumsum(np.cumsum(p.astype(np.uint32), axis=0, dtype=np.uint32), axis=1, dtype=np.uint32)


def as_int32(u):
    return u.astype(np.uint32).view(np.int32).astype(np.int64).ravel()


def text(p):
    return " ".join(str(int(v)) for v in p.ravel())


cases = []
for w, h in [(0, 0), (0, 3), (4, 0), (1, 1), (1, 7), (9, 1), (2, 2)] + [
        (int(rng.integers(1, 40)), int(rng.integers(1, 40))) for _ in range(25)]:
    p = rng.integers(0, 256, size=(h, w), dtype=np.int64)
    if w * h > 0 and rng.random() < 0.3:
        p[:] = 255
    bx, by = int(rng.integers(0, 5)), int(rng.integers(0, 5))
    # Integral values that are not sums of bytes: the inverse keeps the low
    # 8 bits of each difference.
    v = rng.integers(-2**31, 2**31, size=(h, w), dtype=np.int64)
    cases.append((w, h, bx, by, p, v))

requests = []
for w, h, bx, by, p, v in cases:
    requests.append(f"int {w} {h} {text(p)}")
    requests.append(f"border {w} {h} {bx} {by} {text(p)}")
    requests.append(f"squares {w} {h} {text(p)}")
    requests.append(f"inverse {w} {h} {text(v)}")
replies = iter(ask(requests))

for w, h, bx, by, p, v in cases:
    where = f"{w}x{h} border {bx},{by}"
    if not np.array_equal(ints(next(replies)), as_int32(integral(p))):
        failures.append(f"integral image {where}")
    got = ints(next(replies))
    if w * h > 0:
        want = as_int32(integral(np.pad(p, ((by, by), (bx, bx)), mode="edge")))
    else:
        want = np.zeros((h + 2 * by) * (w + 2 * bx), np.int64)
    if got.size < 2 or list(got[:2]) != [w + 2 * bx, h + 2 * by] or not np.array_equal(got[2:], want):
        failures.append(f"bordered integral image {where}")
    q = (p * p + 8) >> 4
    if not np.array_equal(ints(next(replies)), np.concatenate([as_int32(integral(p)), as_int32(integral(q))])):
        failures.append(f"sums and squares {where}")
    corners = np.zeros((h + 1, w + 1), np.uint32)
    corners[1:, 1:] = v.astype(np.uint32)
    e = (corners[1:, 1:] - corners[:-1, 1:] - corners[1:, :-1] + corners[:-1, :-1]) & 0xff
    if not np.array_equal(ints(next(replies)), e.astype(np.int64).ravel()):
        failures.append(f"inverse {where}")


def bins(values):
    position = ((values.astype(np.float64) + 1.0) * 5000.0).astype(np.float32)
    position = np.where(np.isnan(position), np.float32(0), np.clip(position, 0, 9999))
    return np.rint(position).astype(np.int64)


stump_cases = []
for case in range(30):
    n = 64
    labels = np.where(rng.random(n) < 0.4, 1.0, -1.0).astype(np.float32)
    if case % 5 == 0:
        labels[:] = 1.0
    values = rng.uniform(-1.3 if case % 2 else -1.0, 1.3 if case % 2 else 1.0, n).astype(np.float32)
    if case % 3 == 0:
        values = np.round(values, 1).astype(np.float32)  # ties in bins
    values[: case % 4] = np.float32([10.0, -7.0, np.nan])[: case % 4]
    weights = np.full(n, 1.0 / 64, np.float32)
    stump_cases.append((labels, values, weights))
replies = ask([f"stump {len(l)} {' '.join('%.9g' % v for v in np.concatenate([l, v, w]))}"
               for l, v, w in stump_cases])
for (labels, values, weights), reply in zip(stump_cases, replies):
    got = [float(x) for x in reply.split()] if not reply.startswith("error") else []
    if len(got) != 4:
        failures.append(f"stump: {reply}")
        continue
    b = bins(values)
    positive = labels > 0
    # Every bin t as the threshold, straight from the samples: polarity +1
    # calls the bins above t positive; its error is err_plus, the other 1 - it.
    below = b[None, :] <= np.arange(10000)[:, None]
    w = weights.astype(np.float64)
    err_plus = (below & positive) @ w + (~below & ~positive) @ w
    errors = np.minimum(err_plus, 1.0 - err_plus)
    t = int(np.argmin(errors))  # the lowest bin on ties
    err = float(errors[t])
    polarity = 1.0 if err_plus[t] < 0.5 else -1.0
    if err == 0.5:
        t, polarity = 0, -1.0
    threshold = np.float32(t * 0.0002 - 1) if polarity > 0 else np.float32(1 - t * 0.0002)
    if got[0] != polarity or np.float32(got[1]) != threshold or got[2] != err:
        failures.append(f"stump: got {got[:3]}, brute force {[polarity, float(threshold), err]}")
    # Inside [-1, 1] the stump's own error matches up to the binning.
    if np.all(np.abs(values) <= 1) and abs(got[3] - err) > 0.1:
        failures.append(f"stump error {got[3]} far from {err}")

if failures:
    print("\n".join(failures[:20]))
    sys.exit(1)
print(f"{len(cases)} cases ok")
