"""The crop converter and the alignment converter against numpy, through one
fa_api_tool process.

Crop: for random boxes, graphs (group mask), object size ratios, output
sizes, aspect lock and crop-only, numpy computes the crop rectangle (region
scaled about its centre by 1 / ratio, or the output-sized window, widened to
the output's aspect) and rounds its corners half up; the converter's crop
record must equal what the byte image's rescale returns for that rectangle
(cases whose corners lie within 1e-3 of a rounding edge are left out), its
pixels must equal rescale's when the rectangle lies inside the image, and
the image info's box and the graph's nodes (z by the mean scale) must be
mapped from the record's frame into the output's.

Alignment: each of the twelve pairings of destination reference (rectangle,
graph, cluster) and source object (image info, image, cluster, graph) with
random data: the least-squares affine fit of numpy lstsq for clusters and
graphs (shared ids after group selection), the centre-and-diagonal fit for
rectangles; the stored transform must be Q o fit o P for random,
non-commuting 2-D and 3-D before- and after-transforms.
"""
import math
import sys

import numpy as np

import toolproc

TOOL = sys.argv[1]
rng = np.random.default_rng(39110)
failures = []


def run(args, data):
    done = toolproc.run([TOOL] + [str(a) for a in args], input=data)
    if done.returncode != 0 or done.stdout.startswith(b"error"):
        failures.append((args[:3], done.stdout[:300], done.stderr[:300]))
        return None
    return done.stdout.decode().split("\n")


def near_half(values):
    return any(abs((v - math.floor(v)) - 0.5) < 1e-3 for v in values)


# ---- crop and resize ----
W, H = 200, 150
image = rng.integers(0, 256, (H, W), dtype=np.uint8)
pixel_checks = 0
for case in range(80):
    w, h = int(rng.integers(8, 90)), int(rng.integers(8, 90))
    ratio = np.float32(rng.uniform(0.3, 1.0))
    lock = int(rng.random() < 0.6)
    crop_only = int(rng.random() < 0.25)
    section = int(rng.choice([2, 3]))
    mask = int(rng.choice([0xFFFFFFFF, 1, 2]))
    x0, y0 = rng.uniform(20, 120), rng.uniform(20, 90)
    box = np.float32([x0, y0, x0 + rng.uniform(5, 60), y0 + rng.uniform(5, 40)]).astype(np.float64)
    nodes = np.float32(np.column_stack([rng.uniform(30, 170, 6), rng.uniform(25, 125, 6), rng.uniform(-20, 20, 6)]))
    bits = [1, 2, 3, 1, 2, 1]
    f = 1.0 / float(ratio)
    if section == 2:
        chosen = np.array([b & mask != 0 for b in bits])
        sel = nodes[chosen].astype(np.float64)
        region = np.array([sel[:, 0].min(), sel[:, 1].min(), sel[:, 0].max(), sel[:, 1].max()])
    else:
        region = box.copy()
    c = (region[:2] + region[2:]) / 2
    if crop_only:
        lo = np.trunc(c - np.array([w, h]) / 2)
        s = np.concatenate([lo, lo + [w, h]])
    else:
        s = np.concatenate([c + f * (region[:2] - c), c + f * (region[2:] - c)])
    if lock:
        sw, sh = s[2] - s[0], s[3] - s[1]
        cc = (s[:2] + s[2:]) / 2
        if sh * w > sw * h + 1e-6:
            half = sh * w / h / 2
            s[0], s[2] = cc[0] - half, cc[0] + half
        elif sh * w < sw * h - 1e-6:
            half = sw * h / w / 2
            s[1], s[3] = cc[1] - half, cc[1] + half
    if near_half(s):
        continue
    si = [int(math.floor(v + 0.5)) for v in s]
    text = f"{section} {ratio!r} {lock} {crop_only} {w} {h} {mask:#x} "
    text += " ".join("%.9g" % v for v in box) + f" {len(nodes)} "
    text += " ".join(f"{x!r} {y!r} {z!r} {b}" for (x, y, z), b in zip(nodes.tolist(), bits))
    out = run(["crop", W, H], image.tobytes() + text.encode())
    ref = run(["rescale", W, H] + si + [w, h], image.tobytes())
    if out is None or ref is None:
        continue
    roi = np.array([float(v) for v in out[0].split()[1:]])
    rect = [int(v) for v in ref[0].split()[1:]]
    if roi.tolist() != [float(v) for v in rect]:
        failures.append(("crop rectangle", case, roi, si, rect))
        continue
    inside = si[0] >= 0 and si[1] >= 0 and si[2] <= W and si[3] <= H
    if inside:
        pixel_checks += 1
        if out[-2] != ref[1]:
            failures.append(("crop pixels", case, si))
    sx, sy = w / (roi[2] - roi[0]), h / (roi[3] - roi[1])
    got_box = np.array([float(v) for v in out[1].split()[1:]])
    want_box = np.array([(box[0] - roi[0]) * sx, (box[1] - roi[1]) * sy, (box[2] - roi[0]) * sx,
                         (box[3] - roi[1]) * sy])
    if not np.allclose(got_box, want_box, rtol=1e-5, atol=1e-3):
        failures.append(("crop box", case, got_box, want_box))
    got_nodes = np.array([[float(v) for v in line.split()] for line in out[2:2 + len(nodes)]])
    n64 = nodes.astype(np.float64)
    want_nodes = np.column_stack([(n64[:, 0] - roi[0]) * sx, (n64[:, 1] - roi[1]) * sy, n64[:, 2] * (sx + sy) / 2])
    if not np.allclose(got_nodes, want_nodes, rtol=1e-5, atol=1e-3):
        failures.append(("crop nodes", case, got_nodes, want_nodes))
if pixel_checks < 20:
    failures.append(("too few crops inside the image", pixel_checks))


# ---- alignment transform ----
def affine_lstsq(src, dst):
    a = np.column_stack([src, np.ones(len(src))])
    sol = np.linalg.lstsq(a, dst, rcond=None)[0]
    return sol[:2].T, sol[2]


def rect_fit(a, b):
    ca, cb = (a[:2] + a[2:]) / 2, (b[:2] + b[2:]) / 2
    s = np.linalg.norm(b[2:] - b[:2]) / np.linalg.norm(a[2:] - a[:2])
    return s * np.eye(2), cb - s * ca


def bbox(points):
    return np.array([points[:, 0].min(), points[:, 1].min(), points[:, 0].max(), points[:, 1].max()])


def random_alt(rng):
    kind = rng.choice(["none", "2", "3"])
    if kind == "none":
        return "none", np.eye(3), np.zeros(3)
    if kind == "2":
        m = np.float32(rng.normal(0, 1, (2, 2)) + np.eye(2)).astype(np.float64)
        v = np.float32(rng.normal(0, 10, 2)).astype(np.float64)
        m3, v3 = np.eye(3), np.zeros(3)
        m3[:2, :2], v3[:2] = m, v
        return "2 " + " ".join("%.9g" % x for x in [m[0, 0], m[0, 1], m[1, 0], m[1, 1], v[0], v[1]]), m3, v3
    m = np.float32(rng.normal(0, 1, (3, 3)) + np.eye(3)).astype(np.float64)
    v = np.float32(rng.normal(0, 10, 3)).astype(np.float64)
    return "3 " + " ".join("%.9g" % x for x in list(m.reshape(-1)) + list(v)), m, v


def f32(a):
    return np.float32(a).astype(np.float64)


noncommuting = 0
for case in range(96):
    ref_kind = ["rect", "graph", "cluster"][case % 3]
    src_kind = ["info", "image", "cluster", "graph"][(case // 3) % 4]
    bf = int(rng.choice([0xFFFFFFFF, 1]))
    # At least three points stay selected everywhere: with two the affine
    # fit is replaced by the rigid one.
    n = int(rng.integers(5, 9))
    ref_pts = f32(rng.uniform(0, 100, (n, 2)))
    ref_bits = [1 if i % 4 else 2 for i in range(n)]
    ref_ids = list(rng.permutation(40)[:n])
    # The source: the reference under a random affine map, with noise.
    true_m = rng.normal(0, 0.4, (2, 2)) + np.eye(2) * rng.uniform(0.5, 2)
    src_pts = f32(ref_pts @ true_m.T + rng.normal(0, 30, 2) + rng.normal(0, 1.5, (n, 2)))
    src_bits = [1 if i % 5 else 2 for i in range(n)]
    pre_text, pm, pv = random_alt(rng)
    post_text, qm, qv = random_alt(rng)
    text = f"type 5 bf {bf:#x} pre {pre_text} post {post_text} "

    ref_sel = [i for i in range(n) if ref_bits[i] & bf]
    src_sel = [i for i in range(n) if src_bits[i] & bf]
    if ref_kind == "rect":
        r = f32(np.concatenate([ref_pts.min(0), ref_pts.max(0) + 5]))
        text += "ref rect " + " ".join("%.9g" % v for v in r)
        target_box = r
    elif ref_kind == "graph":
        text += f"ref graph {n} " + " ".join(f"{ref_ids[i]} {ref_pts[i, 0]!r} {ref_pts[i, 1]!r} {ref_bits[i]}"
                                             for i in range(n))
        target_box = bbox(ref_pts[ref_sel])
        target_pts = ref_pts[ref_sel]
    else:
        text += f"ref cluster {n} " + " ".join(f"{x!r} {y!r}" for x, y in ref_pts)
        target_box = bbox(ref_pts)
        target_pts = ref_pts
    text += " src "
    if src_kind == "info":
        b = f32(np.concatenate([src_pts.min(0), src_pts.max(0)]))
        text += "info " + " ".join("%.9g" % v for v in b)
        fit = rect_fit(b, target_box)
    elif src_kind == "image":
        iw, ih = int(rng.integers(10, 300)), int(rng.integers(10, 300))
        text += f"image {iw} {ih}"
        fit = rect_fit(np.array([0, 0, iw, ih], dtype=np.float64), target_box)
    elif src_kind == "cluster":
        count = len(target_pts) if ref_kind != "rect" else n
        pts = src_pts[:count]
        text += f"cluster {count} " + " ".join(f"{x!r} {y!r}" for x, y in pts)
        fit = rect_fit(bbox(pts), target_box) if ref_kind == "rect" else affine_lstsq(pts, target_pts)
    else:
        # The source graph shares the reference's ids (a shuffled order).
        order = rng.permutation(n)
        text += f"graph {n} " + " ".join(f"{ref_ids[i]} {src_pts[i, 0]!r} {src_pts[i, 1]!r} {src_bits[i]}"
                                         for i in order)
        sel_in_order = [i for i in order if src_bits[i] & bf]
        if ref_kind == "rect":
            fit = rect_fit(bbox(src_pts[sel_in_order]), target_box)
        elif ref_kind == "graph":
            shared = [i for i in sel_in_order if i in ref_sel]
            fit = affine_lstsq(src_pts[shared], ref_pts[shared])
        else:
            if len(sel_in_order) != n:
                # The cluster fit pairs by index: a group selection that
                # shrinks the graph would not match the cluster's size.
                text = text.replace(f"bf {bf:#x}", "bf 0xffffffff")
                sel_in_order = list(order)
            fit = affine_lstsq(src_pts[sel_in_order], ref_pts)
    fm, fv = np.eye(3), np.zeros(3)
    fm[:2, :2], fv[:2] = fit
    m = qm @ fm @ pm
    v = qm @ (fm @ pv + fv) + qv
    if not np.allclose(qm @ pm, pm @ qm):
        noncommuting += 1
    out = run(["altfit"], text.encode())
    if out is None:
        continue
    got = np.array([float(x) for x in out[0].split()])
    want = np.concatenate([m.reshape(-1), v])
    scale = max(1.0, np.abs(want).max())
    # The library solves the normal equations in float: a few-point fit
    # loses about the condition number squared times float precision.
    if np.max(np.abs(got - want)) > 2e-3 * scale:
        failures.append(("alignment", ref_kind, src_kind, got, want))
if noncommuting < 20:
    failures.append(("too few non-commuting before/after pairs", noncommuting))

if failures:
    for f in failures[:10]:
        print("FAIL", f)
    sys.exit(1)
print("ok")
