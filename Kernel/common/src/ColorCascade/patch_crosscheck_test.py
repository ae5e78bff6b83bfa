"""The colour patch's integral images against numpy.

Random RGB images (sizes 1 to 40, one from 0) in both formats: the channel
values from numpy's integer formulas (int64, arithmetic shifts, V limited to
0..255), then cumsum over rows and columns in uint32 for the linear and the
squared images, compared element by element. One driver process for all.
"""
import sys

import numpy as np

from cf_crosscheck_util import ask, channels

TOOL = sys.argv[1]
rng = np.random.default_rng(4711)


def model(w, h, fmt, seed):
    c = channels(w, h, fmt, seed).astype(np.uint32)
    out = []
    for vals in (c, c * c):
        ii = np.zeros((h + 1, w + 1, 4), dtype=np.uint32)
        ii[1:, 1:] = vals.cumsum(axis=0, dtype=np.uint32).cumsum(axis=1, dtype=np.uint32)
        out.append(ii.reshape(-1).view(np.int32))
    return np.concatenate(out)


cases = [(0, 3, 1, 5), (1, 1, 0, 9)]
for n in range(40):
    cases.append((int(rng.integers(1, 41)), int(rng.integers(1, 41)), n % 2, n * 104729 + 3))
lines = [f"patch {w} {h} {f} {s}" for (w, h, f, s) in cases]
failures = []
answers = ask(TOOL, lines, failures)
for case, answer, line in zip(cases, answers, lines):
    got = np.array([int(t) for t in answer.split()], dtype=np.int64)
    want = model(*case).astype(np.int64)
    if got.shape != want.shape or not np.array_equal(got, want):
        failures.append(f"{line}: integral images differ")
if failures:
    print("\n".join(failures[:20]))
    sys.exit(1)
print(f"{len(cases)} cases agree")
