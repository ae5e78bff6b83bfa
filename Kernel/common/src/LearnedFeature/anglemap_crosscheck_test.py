"""The angle map against numpy.interp: the curve through (0, 0), the anchors
and (90, 90), continued beyond 90 along its last segment, applied to the
magnitude with the sign kept. Random maps (up to seven anchors), each given
to the tool alternately as the binary form and as the text anchor list,
mapped at random angles, at every anchor (both signs), at 0, +-90 and
beyond; then the worked values of the two-anchor map (20 -> 30, 45 -> 50).
The map computes in single precision (partly double), so values agree to a
tolerance far below what a wrong segment or a lost sign would give."""
import struct
import sys

import numpy as np

import toolproc
from lf_stored import check, finish, float_arr, tag

TOOL = sys.argv[1]
rng = np.random.default_rng(38104)


def binary_map(src, dst):
    return tag(0x42500E) + struct.pack("<i", 100) + float_arr(src) + float_arr(dst)


def text_map(src, dst):
    pairs = "".join("%.9g -> %.9g\n" % (a, b) for a, b in zip(src, dst))
    return ("vlf_AngleMap 1.00\nanchor list:\n" + pairs + "end_of_list\n").encode()


def tool_maps(requests):
    """Each (stored map, angles) of requests mapped, in one tool call."""
    data = b""
    for form, angles in requests:
        angles = np.asarray(angles, np.float32)
        data += struct.pack("<I", len(form)) + form + struct.pack("<i", angles.size) + angles.tobytes()
    done = toolproc.run([TOOL, "anglemap"], input=data)
    if done.returncode != 0:
        raise RuntimeError(done.stdout[:200])
    out = np.frombuffer(done.stdout, dtype="<f4")
    results, at = [], 0
    for _, angles in requests:
        results.append(out[at:at + len(angles)])
        at += len(angles)
    return results


def expected(src, dst, angles):
    """numpy.interp over the anchors pinned at (0, 0) and (90, 90), with a far
    point on the last segment's line for magnitudes beyond 90."""
    s = [float(v) for v in src]
    d = [float(v) for v in dst]
    last_s, last_d = (s[-1], d[-1]) if s else (0.0, 0.0)
    far = 1000.0
    far_y = last_d + (far - last_s) * (90.0 - last_d) / (90.0 - last_s)
    xp = [0.0] + s + [90.0, far]
    fp = [0.0] + d + [90.0, far_y]
    a = np.asarray(angles, np.float64)
    y = np.interp(np.abs(a), xp, fp)
    return np.where(a > 0, y, -y)


def random_map():
    n = int(rng.integers(0, 8))
    src = np.unique(rng.uniform(0.5, 89.5, n).astype(np.float32))
    dst = rng.uniform(-10.0, 100.0, src.size).astype(np.float32)
    return src, dst


def probes(src):
    a = list(rng.uniform(-200.0, 200.0, 40).astype(np.float32))
    for v in src:
        a += [v, -v, np.nextafter(v, np.float32(0)), np.nextafter(v, np.float32(90))]
    a += [0.0, 90.0, -90.0, 89.999, 90.001, 135.0, -180.0]
    return np.asarray(a, np.float32)


maps = [random_map() for _ in range(60)]
requests = [(binary_map(src, dst) if k % 2 == 0 else text_map(src, dst), probes(src))
            for k, (src, dst) in enumerate(maps)]
worked = [(10, 15), (20, 30), (32.5, 40), (45, 50), (67.5, 70), (90, 90), (-32.5, -40), (100, 98.888889), (-90, -90)]
requests += [(form([20, 45], [30, 50]), [a for a, _ in worked]) for form in (binary_map, text_map)]
results = tool_maps(requests)
for trial, ((src, dst), (_, angles), got) in enumerate(zip(maps, requests, results)):
    want = expected(src, dst, angles)
    tol = 2e-6 * (1.0 + np.abs(want) + (np.abs(dst).max() if dst.size else 0.0))
    bad = np.flatnonzero(~(np.abs(got - want) <= tol))
    check(got.shape == want.shape and bad.size == 0,
          "map %d (%s, %d anchors): angles %s give %s, expected %s" %
          (trial, "binary" if trial % 2 == 0 else "text", src.size, angles[bad[:3]], got[bad[:3]], want[bad[:3]]))
    zero = got[list(angles).index(0.0)]
    if src.size:
        # Zero is not above 0: its image 0 x d[0] is negated (-0 for d[0] >= 0).
        check(zero == 0 and np.signbit(zero) == (dst[0] >= 0), "map %d: 0 gives %r" % (trial, zero))
    else:
        check(np.array_equal(got, angles) and not np.signbit(zero), "map %d: no anchors changes an angle" % trial)

for got in results[len(maps):]:
    for (a, b), g in zip(worked, got):
        check(abs(float(g) - b) <= 4 * abs(np.spacing(np.float32(b))) + 1e-5, "worked map(%g) = %r, expected %g" % (a, g, b))

finish()
