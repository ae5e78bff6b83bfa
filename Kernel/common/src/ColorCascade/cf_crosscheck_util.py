"""What the ColorCascade cross-checks share with the fa_cf_tool driver: its
32-bit LCG pixel bytes, the patch channels numpy makes of them, and one
driver process answering every request."""
import subprocess

import numpy as np


def lcg_bytes(count, seed):
    """count bytes, each the top 8 bits of state = state * 1664525 + 1013904223."""
    vals = []
    for _ in range(count):
        seed = (seed * 1664525 + 1013904223) & 0xFFFFFFFF
        vals.append(seed >> 24)
    return np.array(vals, dtype=np.int64)


def ask(tool, lines, failures):
    """The driver's answer lines to the request lines (a count mismatch fails)."""
    done = subprocess.run([tool], input="\n".join(lines) + "\n", capture_output=True, text=True, check=True)
    answers = done.stdout.splitlines()
    if len(answers) != len(lines):
        failures.append(f"{len(lines)} requests, {len(answers)} answers")
    return answers


def channels(w, h, fmt, seed):
    """The four patch channels (h, w, 4) of the driver's w x h RGB image:
    Y, R, G, B (format 0) or Y, U, V, 0 (format 1), numpy's integer formulas."""
    p = lcg_bytes(3 * w * h, seed).reshape(h, w, 3)
    r, g, b = p[..., 0], p[..., 1], p[..., 2]
    y = (19596 * r + 38469 * g + 7471 * b + 32768) >> 16
    if fmt == 0:
        ch = [y, r, g, b]
    else:
        u = ((-9568 * r - 18874 * g + 28443 * b + 32768) >> 16) + 128
        v = np.clip(((40436 * r - 33883 * g - 6554 * b + 32768) >> 16) + 128, 0, 255)
        ch = [y, u, v, np.zeros_like(y)]
    return np.stack(ch, axis=-1).astype(np.int64)
