"""Crosschecks of the face renderer through the fa_facerender_tool driver.

The truth's pose matrix against scipy's Rotation.from_euler('ZXY', [roll,
-tilt, -pan]) (convention 1), and every truth node against the master graph
turned by scipy's matrix about the eye midpoint, scaled to the eye distance
and moved to the eye midpoint. On noise-free faces over a flat background the
centroid of each dark eye blob (pixels darker than 0.45 of the skin level
near the eye centre, weighted by how much darker) lies within 0.1 px of the
eye centre node. One driver process answers every case.
"""
import subprocess
import sys

import numpy as np
from scipy.spatial.transform import Rotation

TOOL = sys.argv[1]
failures = []
worst_centroid = 0.0


def ask(lines):
    done = subprocess.run([TOOL], input="\n".join(lines) + "\n", capture_output=True, text=True, check=True)
    answers = done.stdout.splitlines()
    if len(answers) != len(lines):
        failures.append(f"{len(lines)} requests, {len(answers)} answers")
    return answers


def parse_render(reply, w, h):
    tok = reply.split()
    assert tok[0] == "P", reply[:80]
    pose = np.array([float(v) for v in tok[1:10]]).reshape(3, 3)
    assert tok[10] == "N"
    i = 11
    nodes = {}
    while tok[i] != "B":
        nodes[int(tok[i])] = np.array([float(tok[i + 1]), float(tok[i + 2]), float(tok[i + 3])])
        i += 4
    box = [float(v) for v in tok[i + 1:i + 5]]
    assert tok[i + 5] == "G"
    gray = np.array([int(v) for v in tok[i + 6:]], dtype=np.float64).reshape(h, w)
    return pose, nodes, box, gray


master_tok = ask(["master"])[0].split()
master_ids = [int(master_tok[k]) for k in range(0, len(master_tok), 4)]
master = {int(master_tok[k]): np.array([float(v) for v in master_tok[k + 1:k + 4]], dtype=np.float32).astype(float)
          for k in range(0, len(master_tok), 4)}
eye_mid = 0.5 * (master[0] + master[1])
eye_units = np.linalg.norm(master[1] - master[0])

rng = np.random.default_rng(20261217)
# The background is brighter than the blob threshold, so that a head rim near
# an eye does not count as eye.
W, H, SKIN, BG = 160, 140, 180.0, 110.0
cases = [(32, 0, 0, 0), (45, 0, 0, 30), (64, 0, 20, 0), (45, 10, -20, -15), (64, -12, 15, 40), (32, 5, 25, -40)]
cases += [(float(rng.uniform(32, 64)), float(rng.uniform(-15, 15)), float(rng.uniform(-25, 25)),
           float(rng.uniform(-40, 40))) for _ in range(6)]
requests = []
centres = []
for d, tilt, pan, roll in cases:
    mx, my = float(rng.uniform(70, 90)), float(rng.uniform(50, 60))
    centres.append((mx, my))
    requests.append(f"render {W} {H} {mx!r} {my!r} {d!r} {tilt!r} {pan!r} {roll!r} {SKIN} {BG} 0 0 1 0 0 5")
for (d, tilt, pan, roll), (mx, my), reply in zip(cases, centres, ask(requests)):
    name = f"d {d:.2f} tilt {tilt:.2f} pan {pan:.2f} roll {roll:.2f}"
    pose, nodes, box, gray = parse_render(reply, W, H)
    t, p, r = (float(np.float32(v)) for v in (tilt, pan, roll))
    R = Rotation.from_euler("ZXY", [r, -t, -p], degrees=True).as_matrix()
    if not np.allclose(pose, R, atol=1e-6, rtol=0):
        failures.append(f"{name}: pose {pose.tolist()} != scipy {R.tolist()}")
    if list(nodes) != master_ids:
        failures.append(f"{name}: node ids {list(nodes)}")
        continue
    scale = d / eye_units
    for nid in master_ids:
        want = np.array([mx, my, 0.0]) + scale * (R @ (master[nid] - eye_mid))
        if not np.allclose(nodes[nid], want, atol=2e-4, rtol=0):
            failures.append(f"{name}: node {nid} {nodes[nid].tolist()} != {want.tolist()}")
    if not nodes[0][0] < nodes[1][0]:
        failures.append(f"{name}: node 0 not left of node 1")
    # The eye blobs' centroids.
    ys, xs = np.mgrid[0:H, 0:W]
    for nid in (0, 1):
        cx, cy = nodes[nid][0], nodes[nid][1]
        near = (xs + 0.5 - cx) ** 2 + (ys + 0.5 - cy) ** 2 < (0.3 * d) ** 2
        weight = np.where(near, np.maximum(0.0, 0.45 * SKIN - gray), 0.0)
        total = weight.sum()
        if total <= 0:
            failures.append(f"{name}: no dark blob at eye {nid}")
            continue
        gx = (weight * (xs + 0.5)).sum() / total
        gy = (weight * (ys + 0.5)).sum() / total
        worst_centroid = max(worst_centroid, abs(gx - cx), abs(gy - cy))
        if abs(gx - cx) > 0.1 or abs(gy - cy) > 0.1:
            failures.append(f"{name}: eye {nid} centroid ({gx:.3f}, {gy:.3f}) vs node ({cx:.3f}, {cy:.3f})")
    if not (box[0] < nodes[0][0] and box[2] > nodes[1][0] and box[1] < nodes[3][1] and box[3] > nodes[11][1]):
        failures.append(f"{name}: box {box}")

# Refusals come back as errors, not answers.
bad = ask([f"render 0 10 5 5 10 0 0 0 {SKIN} {BG} 0 0 1 0 0 1", f"render 10 10 5 5 -1 0 0 0 {SKIN} {BG} 0 0 1 0 0 1"])
for reply in bad:
    if not reply.startswith("error "):
        failures.append(f"refusal expected: {reply[:60]}")

if failures:
    print("\n".join(failures[:30]))
    print(f"{len(failures)} failures")
    sys.exit(1)
print(f"face renderer crosscheck: ok (eye centroids within {worst_centroid:.3f} px)")
