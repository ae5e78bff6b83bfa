"""What the ColorCascade cross-checks share with the fa_cf_tool driver: its
32-bit LCG pixel bytes, and one driver process answering every request."""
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
