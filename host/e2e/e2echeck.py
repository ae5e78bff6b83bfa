"""What the host's end-to-end scripts share: failures gathered by check()
and reported by finish(), files in the work folder, RGBA frames as int32
arrays."""
import os
import sys

import numpy as np
from PIL import Image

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


def load(name):
    return np.asarray(Image.open(path(name)).convert("RGBA")).astype(np.int32)


def save(name, rgba):
    Image.fromarray(np.asarray(rgba, np.uint8), "RGBA").save(path(name))


def finish():
    for failure in failures:
        print("FAIL:", failure)
    print("%d failures" % len(failures))
    sys.exit(1 if failures else 0)
