"""Real faces with the default models (the embedded real-face pair the host
and the plug-in run without flags), against the numpy reference evaluator of
the cascades (testing/cascade_reference.py), which runs once per source
picture: its eyes of the upright picture are carried into every frame through
the frame's known transform. The frames go through the C++ tools, one process
for many frames.

1. The clips media_effects_faceclip makes from the photograph (astronaut.png),
   rolled -15..15 and -40..40 degrees, through fa_cascade_tool's "default"
   road (one road a clip, as the host tracks it): a face on >= 95 % of the frames, its
   roll within 5 degrees of the carried eye line and its eye centres within
   0.08 eye distances of the carried eyes on every frame with a face.
2. Faces of Labeled Faces in the Wild (lfw_subset.npy) enlarged 3-8 times,
   rolled -40..40, on coffee, brick, grass or generated clutter, each frame a
   first detection: >= 90 % found (a face whose box has IoU >= 0.5 with the
   known box) and its eye distance within 15 % of the known one (on the
   faces whose known eye distance lies in the search range). Both boxes
   come from eyes through the translated finder's window geometry (the
   frontal cascade's median box about the eye cascade's eyes, a square of
   24 / 8.67 eye distances with the eye midpoint at (11.1, 8.3) of 24): the
   known box from the reference's eyes of the upright crop (the eye
   cascade's, each averaged with the split-eye cascade's) carried into the
   frame, the found one from the face detector's eye centres. Face-free
   frames (the pictures, clutter) and the lfw non-faces composited the same
   way: a face on <= 1 %.
3. The effects on both clips through media_effects_host run with its
   defaults: no error in the module's log, face_overlay's lenses (a marker at each eye) within 0.1 eye
   distances of the carried eyes (as the placement smooths them), blur_face's
   changed pixels only within the clip's face box and its margin (one side
   around, 1.5 below), crop_face's crop holding the face (the default road
   finds it in the crop, and the clip's face box, put into the crop through
   the found eyes, lies inside it).

Each row comes upright (rolls within 15 degrees) and rolled (to 40). The
rows the default models do not meet yet are reported and wait behind the
switch of what they need (ROLLED_ROWS_ENFORCED, SIZE_ROWS_ENFORCED,
LENS_ROWS_ENFORCED, GAP_ROWS_ENFORCED); the rest are held.

Usage: real_face_rows_test.py TOOL DATA FACECLIP HOST WORKDIR
"""
import os
import re
import subprocess
import sys
import time

import numpy as np

import toolproc

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "testing"))
import cascade_reference as ref  # noqa: E402
from realfaces import carry, distance, gray, read_y4m, reference_eyes, warp  # noqa: E402

# Rows that the default models do not meet yet wait, reported, behind the
# switch of what they need (the cases' tables name it):
# "roll": the clips' tracked roll and eyes (held).
ROLLED_ROWS_ENFORCED = True
SIZE_ROWS_ENFORCED = True
# "lenses": face_overlay's lenses on the host's tracked eyes (held).
LENS_ROWS_ENFORCED = True
# "gap": the default finder's first detection of a face rolled between its
# passes near the search range's lower end (crop_face's frame 26 of the clip
# rolled -40..40: the face at -24 degrees, its eyes about 32 px apart, 6
# windows, 5 of the -26 pass and 1 of the upright one); held since a cluster
# of two passes needs one window fewer.
GAP_ROWS_ENFORCED = True
WAITING = {"roll": not ROLLED_ROWS_ENFORCED, "size": not SIZE_ROWS_ENFORCED, "lenses": not LENS_ROWS_ENFORCED,
           "gap": not GAP_ROWS_ENFORCED}

TOOL, DATA, FACECLIP, HOST, WORK = sys.argv[1:6]
CASCADES = os.path.join(DATA, "haarcascades")
EYE_XML = os.path.join(CASCADES, "haarcascade_eye.xml")
IMAGES = os.path.join(DATA, "images")
PHOTO = os.path.join(IMAGES, "astronaut.png")
PHOTO_FACE = (224.7, 113.9, 96.1)  # the frontal cascade's box on the photograph: centre and side
# The translated finder's window: side 24, eyes 8.67 apart about (11.1, 8.3).
WINDOW, WINDOW_EYES, WINDOW_MID = 24.0, 8.67, (11.1, 8.3)
missing = [p for p in [EYE_XML, PHOTO] +
           [os.path.join(CASCADES, f"haarcascade_{side}eye_2splits.xml") for side in ("right", "left")] +
           [os.path.join(IMAGES, n) for n in
                                          ("lfw_subset.npy", "coffee.png", "brick.png", "grass.png")]
           if not os.path.exists(p)]
if missing:
    print("missing (scripts/fetch-face-data, then rebuild):", *missing)
    sys.exit(1)
os.makedirs(WORK, exist_ok=True)
started = time.time()
failures = []


def row(name, good, total, need, waits=None, at_most=False):
    """One row's count against its share; a row that waits (for "roll" or
    "size") is reported only while its switch is off."""
    ok = total > 0 and (good <= need * total if at_most else good >= need * total)
    held = ok or WAITING.get(waits, False)
    mark = "ok   " if ok else ("FAIL " if not held else f"open ({waits}) ")
    print(f"{mark}{name}: {good} of {total} ({'<=' if at_most else '>='} {100 * need:.0f} %)")
    if not held:
        failures.append(name)


def run(args):
    done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if done.returncode != 0:
        print("      " + " ".join(args) + "\n" + done.stderr.decode()[-2000:])
    return done.returncode == 0


def eye_box(eyes):
    """The finder window's box (x, y, side) about two eyes: upright, its
    centre turned with the eye line (the library's face box is an upright
    square about the face, whatever its roll)."""
    (lx, ly), (rx, ry) = eyes
    d = distance(*eyes)
    k = d / WINDOW_EYES
    c, s = (rx - lx) / d, (ry - ly) / d
    mx, my = (lx + rx) / 2, (ly + ry) / 2
    dx, dy = (WINDOW / 2 - WINDOW_MID[0]) * k, (WINDOW / 2 - WINDOW_MID[1]) * k
    cx, cy = mx + c * dx - s * dy, my + s * dx + c * dy
    return (cx - WINDOW * k / 2, cy - WINDOW * k / 2, WINDOW * k)


def default_road(frames, mode):
    """The default pair on each frame: (face, confidence, eyes, roll, real,
    the finder's roll)."""
    h, w = frames[0].shape
    done = toolproc.run([TOOL, "default", str(w), str(h), mode], input=b"".join(f.tobytes() for f in frames))
    if done.returncode != 0:
        print(done.stderr.decode()[-2000:])
        sys.exit(1)
    out = []
    for line in done.stdout.decode().splitlines():
        a = line.split()
        conf, ran = float(a[1]), a[6] != "-"
        nodes = {int(a[k]): (float(a[k + 1]), float(a[k + 2])) for k in range(6, a.index("finder"), 3)} if ran else {}
        eyes = [nodes[0], nodes[1]] if ran else None
        roll = a.index("roll")
        out.append((ran and conf > 0.2, conf, eyes, float(a[roll + 1]), a[a.index("real") + 1] == "1",
                    float(a[roll + 2])))
    return out


EYE_CASCADE = ref.Cascade(EYE_XML)
rng = np.random.default_rng(6601)
photo = gray(PHOTO)
# The photograph's face: its upper part holds the eyes.
photo_eyes = reference_eyes(EYE_CASCADE, photo, (170, 60, 280, 120))
if photo_eyes is None:
    print("FAIL the reference finds no two eyes on the photograph")
    sys.exit(1)
print(f"      the reference's eyes on the photograph: {photo_eyes}, {distance(*photo_eyes):.1f} px apart "
      f"({time.time() - started:.1f} s)")

# ---------------------------------------------------------------- 1. the clip
def eye_line(eyes):
    return np.degrees(np.arctan2(eyes[1][1] - eyes[0][1], eyes[1][0] - eyes[0][0]))


def make_clip(name, max_roll, n):
    """The clip's luma planes and each frame's truth (cx, cy, side, roll)
    with the photograph's reference eyes carried into it."""
    path, truth_path = os.path.join(WORK, name + ".y4m"), os.path.join(WORK, name + ".txt")
    if not run([FACECLIP, PHOTO, "--face", ",".join(str(v) for v in PHOTO_FACE), "--frames", str(n), "--side", "140",
                "--roll", str(max_roll), "--out", path, "--truth", truth_path]):
        sys.exit(1)
    truth = np.loadtxt(truth_path)[:, 1:]
    # The clip turns and scales the photograph about its face's box centre.
    eyes = [[carry(roll, side / PHOTO_FACE[2], PHOTO_FACE[0], PHOTO_FACE[1], cx, cy, e) for e in photo_eyes]
            for cx, cy, side, roll in truth]
    return path, truth, eyes


if not run([FACECLIP, "--marker", os.path.join(WORK, "ring.png")]):
    sys.exit(1)
# name, largest roll, frames, what its rows wait for (see the switches; a
# row not named is held)
CLIP_WAITS = {"roll": "roll", "eyes": "roll", "lenses": "lenses"}
CLIPS = [("clip rolls -15..15", 15, 30, CLIP_WAITS), ("clip rolls -40..40", 40, 30, {**CLIP_WAITS, "crop": "gap"})]
made = {}
for name, max_roll, n, wait in CLIPS:
    path, truth, known = made[name] = make_clip(name.split()[-1], max_roll, n)
    answers = default_road([f[0] for f in read_y4m(path)], "clip")
    found = rolls = placed = 0
    for k, ((face, conf, eyes, roll, real, finder_roll), e, t) in enumerate(zip(answers, known, truth)):
        err = max(distance(eyes[0], e[0]), distance(eyes[1], e[1])) / distance(*e) if eyes else np.inf
        found += face
        rolls += face and abs(roll - eye_line(e)) <= 5
        placed += face and err <= 0.08
        print(f"      frame {k:2d}: roll {t[3]:6.1f}, eyes {distance(*e):5.1f} px apart: "
              + (f"face {conf:.2f}, roll {roll:6.1f} ({roll - eye_line(e):+5.1f}; the found eyes' "
                 f"{eye_line(eyes) - eye_line(e):+5.1f}, the finder's {finder_roll - eye_line(e):+5.1f}), "
                 f"eyes off {err:.3f} eye distances" if face else f"no face ({conf:.2f})"))
    if not real:
        failures.append("the default pair is the synthetic one (a build without the fetched cascades)")
    row(f"{name}: a face", found, n, 0.95, wait.get("face"))
    row(f"{name}: roll within 5 degrees of the eye line", rolls, found, 1.0, wait.get("roll"))
    row(f"{name}: eye centres within 0.08 eye distances", placed, found, 1.0, wait.get("eyes"))
print(f"      ({time.time() - started:.1f} s)")

# ---------------------------------------------------------------- 2. lfw composites
W, H = 320, 240
lfw = np.load(os.path.join(IMAGES, "lfw_subset.npy")) * 255.0
pictures = [gray(os.path.join(IMAGES, n)) for n in ("coffee.png", "brick.png", "grass.png")]


def backdrop(kind):
    """A W x H ground: a piece of a picture, or generated clutter (boxes and
    ellipses over a slope, with noise)."""
    if kind < len(pictures):
        p = pictures[kind]
        y, x = rng.integers(0, p.shape[0] - H), rng.integers(0, p.shape[1] - W)
        return p[y:y + H, x:x + W].copy()
    yy, xx = np.mgrid[0:H, 0:W]
    g = rng.uniform(40, 200) + rng.uniform(-0.3, 0.3) * xx + rng.uniform(-0.3, 0.3) * yy
    for _ in range(int(rng.integers(10, 30))):
        cx, cy, a, b = rng.uniform(0, W), rng.uniform(0, H), rng.uniform(3, 60), rng.uniform(3, 60)
        inside = ((xx - cx) / a) ** 2 + ((yy - cy) / b) ** 2 < 1 if rng.integers(0, 2) else \
            (abs(xx - cx) < a) & (abs(yy - cy) < b)
        g = np.where(inside, rng.uniform(0, 255), g)
    return np.clip(np.round(g + rng.normal(0, rng.choice([0.0, 3.0, 6.0]), g.shape)), 0, 255).astype(np.uint8)


def composite(crop, roll, kind):
    """The 25 x 25 crop enlarged 3-8 times and turned by roll about its centre,
    somewhere on a backdrop with the whole crop inside; and its transform."""
    scale = rng.uniform(3, 8)
    half = 12.5 * scale * (abs(np.cos(np.radians(roll))) + abs(np.sin(np.radians(roll))))
    ox, oy = rng.uniform(min(half, W / 2), max(W - half, W / 2)), rng.uniform(min(half, H / 2), max(H - half, H / 2))
    face, inside = warp(crop, roll, scale, 12, 12, W, H, ox, oy)
    return np.where(inside, face, backdrop(kind)), (roll, scale, 12, 12, ox, oy)


# The reference's eyes of each upright crop (enlarged 4 times: the crops are
# 25 px), in the crop's pixel positions; the first faces with two eyes.
N_FACES = 30
# Each eye of a chosen crop is the mean of the eye cascade's eye and the
# split-eye cascade's of that side (the face's right eye on the image's
# left), where that one finds a single eye in its half of the crop's upper
# part: on turned faces the eye cascade's boxes take in the nose bridge's
# shadow or the brow beside the eye (lfw 36's far eye: three hits beside it,
# none on it), so one cascade alone puts some eyes up to a quarter of the
# eye distance too close together. The choice of crops stays the eye
# cascade's.
SPLIT_EYE = [ref.Cascade(os.path.join(CASCADES, f"haarcascade_{side}eye_2splits.xml")) for side in ("right", "left")]


def split_eyes(big, e):
    out = []
    for (x, y), cascade, x0 in zip(e, SPLIT_EYE, (0, 50)):
        boxes = ref.detect(cascade, big[0:70, x0:x0 + 50], min_hits=2, max_size=50)
        if len(boxes) == 1:
            bx, by, side = boxes[0]
            x = (x + (x0 + bx + side / 2 - 0.5 - 50) / 4 + 12) / 2
            y = (y + (by + side / 2 - 0.5 - 50) / 4 + 12) / 2
        out.append((x, y))
    return out


crops = []
for i in range(100):
    big, _ = warp(lfw[i], 0, 4, 12, 12, 100, 100, 50, 50)
    # Eye boxes are 0.55-0.95 eye distances (26-34 px here): none beyond 50.
    e = reference_eyes(EYE_CASCADE, big, (0, 0, 100, 70), max_size=50)
    e = e and [((x - 50) / 4 + 12, (y - 50) / 4 + 12) for x, y in e]
    # Two eyes, level within 15 degrees and 6-14 px apart (a crop's eyes lie
    # 7-10 px apart), else the cascade took something else for an eye.
    if e is not None and abs(eye_line(e)) <= 15 and 6 <= distance(*e) <= 14:
        crops.append((i, split_eyes(big, e)))
    if len(crops) == N_FACES:
        break
print(f"      {len(crops)} lfw faces with two reference eyes among the first {i + 1} ({time.time() - started:.1f} s)")
# The size row holds the faces the face detector is meant to size: those
# whose known eye distance lies in the range it searches on these frames
# (30-100 px on frames up to 640 px). A face below it can only be found as
# the range's smallest face, too large by however far it lies under it, so
# those are printed and counted apart, not against the row.
SEARCH_RANGE = (30.0, 100.0)
# name, rolls (either way), what its rows wait for
LFW_CASES = [("lfw faces rolled -15..15", (0, 15), {"size": "size"}),
             ("lfw faces rolled 15..40 either way", (15, 40), {"size": "size"})]
for name, (lo, hi), wait in LFW_CASES:
    frames, known = [], []
    for j, (i, e) in enumerate(crops):
        # The face's roll (its eye line's) in the band.
        roll = rng.uniform(lo, hi) * rng.choice([-1, 1]) - eye_line(e)
        frame, t = composite(lfw[i], roll, j % 4)
        frames.append(frame)
        known.append([carry(*t, p) for p in e])
    answers = default_road(frames, "frames")
    found = 0
    sized = {True: [0, 0], False: [0, 0]}  # in the search range or not: within 15 %, found
    for (i, _), (face, conf, eyes, *_), e in zip(crops, answers, known):
        overlap = ref.iou(eye_box(eyes), eye_box(e)) if face else 0.0
        ratio = distance(*eyes) / distance(*e) if face else 0.0
        inside = SEARCH_RANGE[0] <= distance(*e) <= SEARCH_RANGE[1]
        found += overlap >= 0.5
        if overlap >= 0.5:
            sized[inside][0] += abs(ratio - 1) <= 0.15
            sized[inside][1] += 1
        print(f"      lfw {i:2d}: roll {eye_line(e):6.1f}, eyes {distance(*e):5.1f} px apart"
              + ("" if inside else " (outside the range)") + ": "
              + (f"face {conf:.2f}, IoU {overlap:.2f}, eye distance {ratio:.2f} times" if face else "no face"))
    row(f"{name}: found (IoU >= 0.5)", found, len(frames), 0.9, wait.get("found"))
    row(f"{name}: eye distance within 15 % (faces in the search range)", *sized[True], 1.0, wait.get("size"))
    print(f"      outside the search range: eye distance within 15 % on {sized[False][0]} of {sized[False][1]} "
          "found faces (not held)")

# Face-free frames: the pictures and clutter alone, and the lfw non-faces
# composited like the faces.
frames = [backdrop(k % 4) for k in range(20)] + \
    [composite(lfw[i], rng.uniform(-40, 40), i % 4)[0] for i in range(100, 200)]
answers = default_road(frames, "frames")
faces = [k for k, a in enumerate(answers) if a[0]]
print(f"      faces on frames {faces} (0-19 grounds alone, 20-119 the lfw non-faces)")
row("face-free frames and lfw non-faces: a face", len(faces), len(frames), 0.01, at_most=True)
print(f"      ({time.time() - started:.1f} s)")

# ---------------------------------------------------------------- 3. the effects
def host(path, effects, *more):
    """media_effects_host run with its default models on the clip: whether
    it wrote its output, and the number of error lines the module logged
    (the host then exits with 1)."""
    done = subprocess.run([HOST, "run", "--fast", "--quiet", "--clock", "frames", "--in", path, "--effects", effects,
                           "--resource", "ring=" + os.path.join(WORK, "ring.png")] + list(more),
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    err = done.stdout.decode() + done.stderr.decode()
    logged = re.search(r"(\d+) error line\(s\) in the module's log", err)
    if done.returncode != 0 and not (done.returncode == 1 and logged):
        print(f"      the host on {effects}: {err[-2000:]}")
        return False, 0
    return True, int(logged.group(1)) if logged else 0


LENS_SCALE = 0.5


def lens(eye):
    return ('face_overlay={"resource": {"key": "ring"}, "location": "%s", "affinity": "immediate", "scale": %g}'
            % (eye, LENS_SCALE))


# The drawn lens's side in frame pixels (the ring picture is square).
LENS_SIDE = LENS_SCALE * gray(os.path.join(WORK, "ring.png")).shape[1]


for name, _, n, wait in CLIPS:
    path, truth, known = made[name]
    out = lambda what: os.path.join(WORK, name.split()[-1] + "_" + what)  # noqa: E731
    # crop_face's frames change size (the crop box is a square fraction of
    # the frame and the resize keeps its aspect): pictures only. The lenses
    # go on after the blur, inside the face's box when they are on the eyes.
    runs = [host(path, "copy", "--out", out("copy.y4m")),
            host(path, ";".join(["blur_face", lens("left_eye"), lens("right_eye")]), "--out", out("blur.y4m")),
            host(path, 'crop_face={"width": 320, "height": 180, "affinity": 1.0}', "--png", out("crop_%02d.png"),
                 "--png-every", "2")]
    if not all(wrote for wrote, _ in runs):
        failures.append(name + ": the host")
        continue
    # The errors come from the tracker: following a face it asks the
    # finder for rolls beyond its channels ("no active channels").
    row(f"{name}: the host runs without errors in the module's log (error lines: "
        f"{', '.join(str(e) for _, e in runs[1:])})", sum(e == 0 for _, e in runs[1:]), 2, 1.0, wait.get("host"))
    same, blurred = read_y4m(out("copy.y4m")), read_y4m(out("blur.y4m"))
    # The placement smooths positions over the last five frames (weights
    # 0.9, 0.81, ... from the newest): the lenses follow that mean of the
    # eyes. An overlay switched on takes its first frame as it is and only
    # pushes it into the rings, so frames 1-3 average the frames seen so far.
    weights = 0.9 ** np.arange(1, 6)
    yy, xx = np.mgrid[0:480, 0:640]
    on_eyes = inside = 0
    for k in range(n):
        seen = min(k + 1, 5)
        e = np.tensordot(weights[:seen], [known[k - i] for i in range(seen)], axes=1) / weights[:seen].sum()
        d = distance(*e)
        # Where the lens is drawn about that point: the ring's middle goes on
        # it, but the compositor puts the ring's corner on a whole pixel (it
        # truncates the corner's position), and the centre of LENS_SIDE drawn
        # pixels lies (LENS_SIDE - 1) / 2 past the corner: 0.5-1.5 px up and
        # left of the point, up to 0.05 eye distances on these faces.
        drawn = np.trunc(e - LENS_SIDE / 2) + (LENS_SIDE - 1) / 2
        # The lenses: magenta (strong Cb and Cr) in the chroma planes, each
        # on its side of the line halfway between the eyes.
        u, v = blurred[k][1].astype(int), blurred[k][2].astype(int)
        my, mx = np.nonzero((u > 180) & (v > 200))
        px, py = 2 * mx + 0.5, 2 * my + 0.5
        mid = (e[0] + e[1]) / 2
        side = (px - mid[0]) * (e[1][0] - e[0][0]) + (py - mid[1]) * (e[1][1] - e[0][1])
        offs = [distance((px[sel].mean(), py[sel].mean()), eye) / d if sel.any() else np.inf
                for sel, eye in ((side < 0, drawn[0]), (side >= 0, drawn[1]))]
        on_eyes += max(offs) <= 0.1
        # Changed luma only within the face's box and a margin of one side
        # around it, 1.5 below.
        cx, cy, s, roll = truth[k]
        bx, by = cx - s / 2, cy - s / 2
        changed = blurred[k][0] != same[k][0]
        near = (xx >= bx - s) & (xx < bx + 2 * s) & (yy >= by - s) & (yy < by + 2.5 * s)
        ys, xs = np.nonzero(changed)
        inside += changed.any() and not changed[~near].any()
        print(f"      frame {k:2d}: roll {roll:6.1f}: lenses {offs[0]:.3f} and {offs[1]:.3f} eye distances off; blur "
              f"{changed[~near].sum()} pixels beyond the margin" + (
                  f", x {(xs.min() - bx) / s:.2f}..{(xs.max() + 1 - bx) / s:.2f}, y {(ys.min() - by) / s:.2f}.."
                  f"{(ys.max() + 1 - by) / s:.2f} sides from the box's corner" if len(xs) else ", none changed"))
    row(f"{name}: face_overlay's lenses within 0.1 eye distances of the eyes", on_eyes, n, 1.0,
        wait.get("lenses"))
    row(f"{name}: blur_face changes pixels, only within the face's box and margin", inside, n, 1.0,
        wait.get("blur"))
    # crop_face: its frames, each on a ground of the clip's mid-gray, through
    # the default road; the found eyes give the crop's place and scale in
    # the frame, through which the clip's face box must lie inside the crop.
    # Every other frame (the host writes those), to keep the time down.
    picked = range(0, n, 2)
    crops = [gray(out(f"crop_{k:02d}.png")) for k in picked]
    cw, ch = max(c.shape[1] for c in crops), max(c.shape[0] for c in crops)
    canvases = []
    for c in crops:
        canvas = np.full((ch + ch % 2, cw + cw % 2), 110, np.uint8)
        canvas[:c.shape[0], :c.shape[1]] = c
        canvases.append(canvas)
    held = 0
    for k, (face, _, eyes, *_), c in zip(picked, default_road(canvases, "frames"), crops):
        cx, cy, s, roll = truth[k]
        if face:
            f = distance(*known[k]) / distance(*eyes)  # frame pixels per crop pixel
            ox = np.mean([p[0] for p in known[k]]) - f * np.mean([p[0] for p in eyes])
            oy = np.mean([p[1] for p in known[k]]) - f * np.mean([p[1] for p in eyes])
            x0, y0 = (cx - s / 2 - ox) / f, (cy - s / 2 - oy) / f
            x1, y1 = x0 + s / f, y0 + s / f
            held += x0 >= -0.5 and y0 >= -0.5 and x1 <= c.shape[1] - 0.5 and y1 <= c.shape[0] - 0.5
            print(f"      crop {k:2d}: roll {roll:6.1f}: {c.shape[1]} x {c.shape[0]}, the face's box "
                  f"{x0:.0f}, {y0:.0f} .. {x1:.0f}, {y1:.0f} in it")
        else:
            print(f"      crop {k:2d}: roll {roll:6.1f}: {c.shape[1]} x {c.shape[0]}, no face found in it")
    row(f"{name}: crop_face's crop holds the face", held, len(crops), 0.95, wait.get("crop"))

print(f"{len(failures)} rows failed: {failures}" if failures else "all enforced rows hold")
print(f"      ({time.time() - started:.1f} s)")
sys.exit(1 if failures else 0)
