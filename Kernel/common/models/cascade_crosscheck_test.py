"""The finder translated from the frontal-face cascade against a reference
evaluator of the original cascade (testing/cascade_reference.py, numpy),
through the served fa_cascade_tool.

Needs the fetched face data (scripts/fetch-face-data DIR): fails, naming
what is missing, when it is absent.

- Refusals: tilted features, trees, LBP, the old file form, a feature index
  beyond the features, a missing file; the licence read from the file; the
  stored forms (a tracker module, tag 00 03 0E F0 41 00) read back to the
  same bytes.
- The photograph (astronaut.png, faces of 20 px eye distance and more):
  the reference finds one face; the finder finds one, overlapping it with
  IoU >= 0.6, its eyes where the eye cascade's reference finds them.
- Window by window, on a sampled set (random windows of five pyramid levels
  of the photograph and of the face-free pictures, and every window near
  the face): the translation accepts and rejects as the reference does on
  >= 99 %; also reported: the stages reached, and how many more windows
  cumulative stage thresholds would accept.
- The profile cascade window by window the same way; the finder's turned
  channels on lfw faces turned to one side (those the reference's profile
  cascade finds in one orientation only) and their mirrors: found, the pan
  of the side's sign.
- No face on the face-free pictures, and on at most 1 % of 300 generated
  clutter frames (320 x 240, the same range); the finder as it is written,
  its turned channels included.
- "clip" (its own test; arguments FACECLIP HOST FINDER.emd LANDMARKER.emd
  WORKDIR): 20 frames of 640 x 480 made from the photograph by
  media_effects_faceclip (moved across the frame, zoom 0.6-1.4 of a 140 px face, roll -10..10
  degrees, brightness ramps, noise 0-6). On >= 95 % of the frames where the
  reference finds the face: the finder's box overlaps the reference's with
  IoU >= 0.5; through media_effects_host with its default models (the
  embedded real-face pair: the translated finder in the tracker and the
  landmarker translated from the eye cascade), the ring "face_overlay" puts on the nose root lies within 0.1
  box sides of the reference box's eye-line centre (as the placement
  smooths it), "blur_face" changes pixels only within the face's box and a
  margin of one side (1.5 below; and half the box at least), and
  "crop_face"'s crop holds the face (the reference finds it; the first 10
  frames).
"""
import os
import subprocess
import sys
import tempfile

import numpy as np
import png

import toolproc

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "testing"))
import cascade_reference as ref  # noqa: E402
from realfaces import read_y4m  # noqa: E402

TOOL, DATA = sys.argv[1], sys.argv[2]
PART = sys.argv[3] if len(sys.argv) > 3 else "photo"
FACE_XML = os.path.join(DATA, "haarcascades", "haarcascade_frontalface_default.xml")
EYE_XML = os.path.join(DATA, "haarcascades", "haarcascade_eye.xml")
PROFILE_XML = os.path.join(DATA, "haarcascades", "haarcascade_profileface.xml")
PHOTO = os.path.join(DATA, "images", "astronaut.png")
FACE_FREE = ["coffee.png", "brick.png", "grass.png", "rocket.png"]
# The finder's window holds eyes 8.67 px apart (the median of many faces).
WINDOW_EYES = 8.67
MIN_EYES = 20.0  # the range's smallest eye distance (a face of about 55 px)
failures = []


def check(ok, what):
    print(("ok    " if ok else "FAIL  ") + what)
    if not ok:
        failures.append(what)


missing = [p for p in (FACE_XML, EYE_XML, PROFILE_XML, PHOTO) if not os.path.isfile(p)]
if missing:
    print("MISSING face data (run scripts/fetch-face-data " + DATA + "): " + ", ".join(missing))
    sys.exit(1)


def gray_of(path):
    width, height, rows, _ = png.Reader(filename=path).asRGBA8()
    rgb = np.array([np.frombuffer(bytes(row), np.uint8) for row in rows], np.float64).reshape(height, width, 4)[..., :3]
    return np.round(rgb @ [0.299, 0.587, 0.114]).astype(np.uint8)


def tool(args, data=b""):
    done = toolproc.run([TOOL] + args, input=data)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def detect(images, min_eyes=MIN_EYES, max_eyes=2000.0):
    """The finder's faces ((x, y, side), eyes, pan) per image: the finder
    as it is written, with the profile cascade's turned channels."""
    h, w = images[0].shape
    code, out, err = tool(["detect", FACE_XML, str(w), str(h), str(min_eyes), str(max_eyes), PROFILE_XML],
                          b"".join(i.tobytes() for i in images))
    assert code == 0, err
    result = []
    for block in out.split("next\n"):
        faces = []
        for line in block.splitlines():
            v = [float(t) for t in line.split()]
            faces.append(((v[0], v[1], v[2]), (v[3], v[4]), (v[5], v[6]), v[9]))
        result.append(faces)
    return result


# The photograph's face: the reference's box on it (centre and side).
PHOTO_FACE = (224.7, 113.9, 96.1)


def run(args):
    done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if done.returncode != 0:
        print("      " + " ".join(args) + "\n" + done.stderr.decode()[-2000:])
    return done.returncode == 0


if PART == "clip":
    FACECLIP, HOST, FINDER, LANDMARKER, WORK = sys.argv[4:9]
    if not os.path.isfile(FINDER):
        print("MISSING the translated finder " + FINDER + " (written at build time when the cascade was fetched)")
        sys.exit(1)
    os.makedirs(WORK, exist_ok=True)
    work = lambda name: os.path.join(WORK, name)  # noqa: E731
    n = 20
    if not run([FACECLIP, PHOTO, "--face", ",".join(str(v) for v in PHOTO_FACE), "--frames", str(n),
                "--side", "140", "--out", work("clip.y4m"), "--truth", work("truth.txt")]) or \
            not run([FACECLIP, "--marker", work("ring.png")]):
        sys.exit(1)
    clip = read_y4m(work("clip.y4m"))
    truth = np.loadtxt(work("truth.txt"))
    frames = [np.ascontiguousarray(f[0]) for f in clip]
    face_cascade = ref.Cascade(FACE_XML)
    # Faces of the clip are 84-196 px (the photograph's eyes 40-92 px apart,
    # within the face detector's 30-100 at 640 x 480 even as the finder
    # reads them: 0.8 times on this face, whose eyes lie wider in its box
    # than the median face's; with the former 110 px side the smallest
    # zooms fell below 30): the range from 27 px between the eyes.
    found = detect(frames, min_eyes=27.0)
    rows, hits, ref_boxes = 0, 0, [None] * n
    for k, frame in enumerate(frames):
        _, cx, cy, side, _ = truth[k]
        where = (cx - side / 2, cy - side / 2, side)
        # The reference's face: its box where the face was put.
        r = [b for b in ref.detect(face_cascade, frame, min_size=27.0 * 24.0 / WINDOW_EYES, max_size=240)
             if ref.iou(b, where) >= 0.3]
        best = max((ref.iou(f[0], r[0]) for f in found[k]), default=0.0) if r else None
        print(f"      frame {k:2d}: reference {[tuple(round(v, 1) for v in b) for b in r]}, finder "
              f"{[tuple(round(v, 1) for v in f[0]) for f in found[k]]}" + ("" if best is None else f", IoU {best:.3f}"))
        if best is not None:
            ref_boxes[k] = r[0]
            rows += 1
            hits += best >= 0.5
    check(rows >= 0.8 * n and hits >= 0.95 * rows, f"clip: the finder's box overlaps the reference's (IoU >= 0.5) on "
          f"{hits} of the {rows} frames where the reference finds the face ({n} frames)")

    # The road the face detector takes (finder, then the embedded synthetic
    # landmarker) on every fourth frame: the landmarker's own confidence.
    code, answers, err = tool(["road", FACE_XML, "640", "480"], b"".join(f.tobytes() for f in frames[::4]))
    conf = [round(float(line.split()[1]), 3) for line in answers.splitlines()] if code == 0 else err
    print(f"      the synthetic landmarker's confidence on frames 0, 4, ...: {conf} (the detector wants > 0.2)")

    # The face effects through the host with its default models: the
    # real-face pair embedded (the translated finder in the tracker with the
    # tracking intervals, and the translated landmarker; the synthetic
    # landmarker's confidence above stays below the detector's 0.2 on this
    # real face: 0.09). "copy" gives the frames as the host's round trip
    # through RGB leaves them, to tell changed pixels from unchanged ones.
    host = [HOST, "run", "--fast", "--quiet", "--clock", "frames", "--in", work("clip.y4m")]
    ring = '{"resource": {"key": "ring"}, "location": "nose_root", "affinity": "immediate"}'
    ok = run(host + ["--effects", "copy", "--out", work("copy.y4m")]) and \
        run(host + ["--effects", "blur_face;face_overlay=" + ring, "--resource", "ring=" + work("ring.png"),
                    "--out", work("blur_ring.y4m")])
    same = read_y4m(work("copy.y4m")) if ok else []
    out = read_y4m(work("blur_ring.y4m")) if ok else []
    check(len(out) == n and len(same) == n, f"blur_face and face_overlay: {len(out)} of {n} frames")
    # The nose root lies on the eye line, which the eye cascade puts 0.125
    # box sides above the box centre on the photograph (turned with the
    # roll). The placement smooths positions over the last five frames
    # (weights 0.9, 0.81, ...; the first frame fills them), so the ring
    # follows that mean of the face's eye-line centres: the reference's box,
    # or the clip's own where the reference found none.
    eye_line = []
    for k in range(n):
        _, cx, cy, side, roll = truth[k]
        bx, by, bs = ref_boxes[k] if ref_boxes[k] is not None else (cx - side / 2, cy - side / 2, side)
        r = np.radians(roll)
        eye_line.append((bx + bs / 2 + 0.125 * bs * np.sin(r), by + bs / 2 - 0.125 * bs * np.cos(r)))
    weights = 0.9 ** np.arange(1, 6)
    centred, blurred, rows = 0, 0, 0
    yy, xx = np.mgrid[0:480, 0:640]
    for k in range(min(len(out), len(same), n)):
        if ref_boxes[k] is None:
            continue
        rows += 1
        bx, by, bs = ref_boxes[k]
        # The ring: magenta (strong Cb and Cr) in the chroma planes.
        u, v = out[k][1].astype(int), out[k][2].astype(int)
        my, mx = np.nonzero((u > 180) & (v > 200))
        rx, ry = (2 * mx.mean() + 0.5, 2 * my.mean() + 0.5) if len(mx) else (np.inf, np.inf)
        ex, ey = np.dot(weights, [eye_line[max(k - i, 0)] for i in range(5)]) / weights.sum()
        off = np.hypot(rx - ex, ry - ey) / bs
        centred += off <= 0.1
        # Changed luma: only within the face's box and a margin of one box
        # side, 1.5 below it (the blur box is 320 virtual pixels wide at the
        # face's scale, 1 / 0.7 as tall, centred on the nose tip).
        changed = out[k][0] != same[k][0]
        near = (xx >= bx - bs) & (xx < bx + 2 * bs) & (yy >= by - bs) & (yy < by + 2.5 * bs)
        inside = (xx >= bx) & (xx < bx + bs) & (yy >= by) & (yy < by + bs)
        outside, share = changed[~near].sum(), changed[inside].mean()
        ys, xs = np.nonzero(changed)
        blurred += outside == 0 and share >= 0.5
        print(f"      frame {k:2d}: ring {off:.3f} box sides from the smoothed eye-line centre "
              f"({np.hypot(rx - bx - bs / 2, ry - by - bs / 2) / bs:.3f} from the box centre); changed: "
              f"{outside} pixels beyond the margin, {100 * share:.0f} % of the box, x "
              f"{(xs.min() - bx) / bs:.2f}..{(xs.max() + 1 - bx) / bs:.2f}, y {(ys.min() - by) / bs:.2f}.."
              f"{(ys.max() + 1 - by) / bs:.2f} box sides from its corner")
    check(rows > 0 and centred >= 0.95 * rows, f"face_overlay: the ring on the nose root within 0.1 box sides of "
          f"the smoothed eye-line centre of the reference's box on {centred} of {rows} frames")
    check(rows > 0 and blurred >= 0.95 * rows, f"blur_face: pixels change only within the face's box and its margin, "
          f"and on at least half the box, on {blurred} of {rows} frames")

    # crop_face on the first half of the clip (zoom 0.6-1.4), following the
    # face at once (affinity 1; its output size follows the crop's): the
    # reference finds a face of at least a quarter of the crop's height.
    ok = run(host + ["--effects", 'crop_face={"width": 320, "height": 180, "affinity": 1.0}', "--frames",
                     str(n // 2), "--png", work("crop_%02d.png"), "--png-every", "1"])
    held, rows, sizes = 0, 0, set()
    for k in range(n // 2):
        path = work(f"crop_{k:02d}.png")
        if ref_boxes[k] is None or not ok or not os.path.isfile(path):
            continue
        rows += 1
        y = gray_of(path)
        h, w = y.shape
        sizes.add((w, h))
        faces = ref.detect(face_cascade, y, min_size=h / 4)
        held += any(f[0] >= 0 and f[1] >= 0 and f[0] + f[2] <= w and f[1] + f[2] <= h for f in faces)
        print(f"      frame {k:2d}: crop {w} x {h}, reference {[tuple(round(v) for v in f) for f in faces]}")
    check(rows >= 0.4 * n and held >= 0.95 * rows, f"crop_face: the reference finds the face in the crop on {held} of "
          f"{rows} frames (sizes {sorted(sizes)})")
    sys.exit(1 if failures else 0)

# ---------------------------------------------------------------- refusals
with open(EYE_XML) as f:
    eye_text = f.read()
cases = [
    ("tilted", eye_text.replace("</rects></_>", "</rects>\n      <tilted>1</tilted></_>", 1), "tilted"),
    ("tree", eye_text.replace("0 -1 0 1.2963959574699402e-01", "1 -1 0 1.2963959574699402e-01 0 -2 1 0.5", 1),
     "tree"),
    ("lbp", eye_text.replace("<featureType>HAAR</featureType>", "<featureType>LBP</featureType>", 1), "LBP"),
    ("old form", '<?xml version="1.0"?><opencv_storage><x type_id="opencv-haar-classifier"></x></opencv_storage>',
     "old"),
    ("feature index", eye_text.replace("0 -1 0 1.2963959574699402e-01", "0 -1 99999 1.2963959574699402e-01", 1),
     "beyond"),
    ("not xml", "<opencv_storage><cascade>", "not XML"),
]
with tempfile.TemporaryDirectory() as tmp:
    for name, text, word in cases:
        path = os.path.join(tmp, name.replace(" ", "_") + ".xml")
        with open(path, "w") as f:
            f.write(text)
        code, out, err = tool(["translate", path])
        check(code == 3 and word in err, f"refuses {name}: {err.strip()[:160]}")
    code, out, err = tool(["translate", os.path.join(tmp, "absent.xml")])
    check(code == 3 and "cannot open" in err, f"refuses a missing file: {err.strip()}")

for name, path, want_stages, want_atoms in (("frontal", FACE_XML, 25, 2913), ("profile", PROFILE_XML, 26, 2609)):
    code, out, err = tool(["translate", path])
    stages, atoms, inverted = (int(v) for v in out.split()[:3])
    check(code == 0 and stages == want_stages and atoms == want_atoms, f"{name} cascade: {stages} stages, {atoms} "
          f"stumps, {inverted} on inverted atoms")
    check("Intel License Agreement" in out.split("licence\n", 1)[-1], f"the {name} cascade's licence travels with it")
code, out, err = tool(["forms", FACE_XML])
words = out.split()
check(code == 0 and words[0] == "vde_TrackerModule" and words[3:6] == ["1", "1", "1"] and words[7] == "00030ef04100",
      f"stored forms: read -> write gives the same text and binary, binary -> text too, tag bytes: {out.strip()} {err}")

# ---------------------------------------------------------------- the photograph
face_cascade = ref.Cascade(FACE_XML)
eye_cascade = ref.Cascade(EYE_XML)
photo = gray_of(PHOTO)
min_side = MIN_EYES * 24.0 / WINDOW_EYES
ref_faces = ref.detect(face_cascade, photo, min_size=min_side)
check(len(ref_faces) == 1, f"reference: one face on the photograph {ref_faces}")
found = detect([photo])[0]
check(len(found) == 1 and abs(found[0][3]) <= 20, f"finder: one face on the photograph, frontal "
      f"{[(f[0], f[3]) for f in found]}")
if ref_faces and found:
    r = ref_faces[0]
    overlap = ref.iou(found[0][0], r)
    check(overlap >= 0.6, f"finder's box {tuple(round(v, 1) for v in found[0][0])} overlaps the reference's "
          f"{tuple(round(v, 1) for v in r)}: IoU {overlap:.3f}")
    # The eye cascade on the face's upper half: two eyes, the finder's eye
    # nodes near their centres.
    x, y, s = (int(round(v)) for v in r)
    upper = photo[y:y + s // 2 + s // 8, x:x + s]
    eyes = sorted(ref.detect(eye_cascade, upper, min_hits=2), key=lambda e: e[0])
    if len(eyes) == 2:
        centres = [(x + e[0] + e[2] / 2, y + e[1] + e[2] / 2) for e in eyes]
        dist = np.hypot(centres[1][0] - centres[0][0], centres[1][1] - centres[0][1])
        err = max(np.hypot(found[0][1 + k][0] - centres[k][0], found[0][1 + k][1] - centres[k][1]) for k in range(2))
        # The finder puts the eyes where they lie in the median face of its
        # calibration; this face's lie 1.25 times further apart in its box
        # (measured 9.5 px, 0.21 eye distances; 2.6 px when the photograph
        # alone set the geometry).
        check(err <= 0.25 * dist, f"finder's eyes within {err:.1f} px of the eye cascade's ({dist:.1f} px apart)")
    else:
        check(False, f"eye cascade: two eyes in the face's upper part {eyes}")

# ---------------------------------------------------------------- windows
rng = np.random.default_rng(4801)
pictures = [photo] + [gray_of(os.path.join(DATA, "images", n)) for n in FACE_FREE
                      if os.path.isfile(os.path.join(DATA, "images", n))]
windows, refpassed, cumpassed = [], [], []
for k, pic in enumerate(pictures):
    for factor in (1.0, 1.5, 2.0, 3.0, 4.0):
        level = pic if factor == 1.0 else ref.resize(pic, factor)
        lh, lw = level.shape
        n = 3000 if k == 0 else 1000
        xs = rng.integers(0, lw - 23, n)
        ys = rng.integers(0, lh - 23, n)
        if k == 0 and ref_faces:
            # Every window near the face at this level.
            fx, fy, fs = (v / factor for v in ref_faces[0])
            if abs(fs - 24) < 24 * 0.5:
                gy, gx = np.mgrid[-4:5, -4:5]
                xs = np.concatenate([xs, np.clip(np.round(fx + gx.ravel()), 0, lw - 24).astype(int)])
                ys = np.concatenate([ys, np.clip(np.round(fy + gy.ravel()), 0, lh - 24).astype(int)])
        windows += [level[yy:yy + 24, xx:xx + 24] for xx, yy in zip(xs, ys)]
        refpassed.append(ref.evaluate(face_cascade, level, xs, ys))
        cumpassed.append(ref.evaluate(face_cascade, level, xs, ys, cumulative=True))
refpassed = np.concatenate(refpassed)
cumpassed = np.concatenate(cumpassed)
data = np.stack(windows).tobytes()
n_stages = len(face_cascade.stages)


def tool_windows(command):
    code, out, err = tool([command, FACE_XML], data)
    assert code == 0, err
    v = np.array([[int(t) for t in line.split()] for line in out.splitlines()])
    return v[:, 0] == 1, v[:, 1]


accepted, reached = tool_windows("windows")
cum_accepted, _ = tool_windows("windows-cumulative")
ref_accepted = refpassed == n_stages
agree = np.mean(accepted == ref_accepted)
hard = refpassed >= 3
check(agree >= 0.99, f"accept/reject agrees on {100 * agree:.2f} % of {len(windows)} windows "
      f"(reference accepts {ref_accepted.sum()}, translation {accepted.sum()})")
print(f"      stages reached agree on {100 * np.mean(reached == refpassed):.2f} %; on the {hard.sum()} windows "
      f"passing 3+ stages, accept/reject agrees on {100 * np.mean(accepted[hard] == ref_accepted[hard]):.2f} %")
print(f"      cumulative thresholds: the reference's cascade so changed accepts {(cumpassed == n_stages).sum()} "
      f"windows, the cumulative translation {cum_accepted.sum()} (the exact form {accepted.sum()})")

# ---------------------------------------------------------------- turned faces
# Faces of Labeled Faces in the Wild that the reference's profile cascade
# finds in one orientation only are turned to one side (the cascade's faces
# look to the image's left, as the face renderer's do at negative pans).
# (The reference looks for faces of 64 px and more: these fill 100 px.)
# Composited 4-7 times on the pictures, each and its mirror: the finder
# finds them, and its turned channels give the pan the side's sign.
profile_cascade = ref.Cascade(PROFILE_XML)
lfw = np.load(os.path.join(DATA, "images", "lfw_subset.npy"))
turned_rng = np.random.default_rng(4803)
frames, signs, turned_faces = [], [], []
for i in range(40):
    big = np.full((120, 120), 128, np.uint8)
    big[10:110, 10:110] = np.round(np.kron(lfw[i] * 255.0, np.ones((4, 4))))
    seen = [bool(ref.detect(profile_cascade, b, min_hits=2, min_size=64)) for b in (big, big[:, ::-1].copy())]
    if seen[0] == seen[1]:
        continue
    turned_faces.append(big[:, ::-1].copy() if seen[1] else big)
    for mirror in (False, True):
        k = int(turned_rng.integers(4, 8))
        pic = pictures[1 + int(turned_rng.integers(0, len(pictures) - 1))]
        y0, x0 = turned_rng.integers(0, pic.shape[0] - 240), turned_rng.integers(0, pic.shape[1] - 320)
        frame = pic[y0:y0 + 240, x0:x0 + 320].copy()
        fy, fx = turned_rng.integers(0, 240 - 25 * k), turned_rng.integers(0, 320 - 25 * k)
        face = np.kron(lfw[i][:, ::-1] if mirror else lfw[i], np.ones((k, k)))
        frame[fy:fy + 25 * k, fx:fx + 25 * k] = np.round(face * 255.0)
        frames.append(frame)
        signs.append(-1 if seen[0] != mirror else 1)
pans = [max(f, key=lambda v: v[0][2])[3] if f else None for f in detect(frames)]
found = sum(p is not None for p in pans)
right = sum(p is not None and np.sign(p) == s for p, s in zip(pans, signs))
wrong = sum(p is not None and np.sign(p) == -s for p, s in zip(pans, signs))
print(f"      turned lfw faces: pans {[None if p is None else round(p, 1) for p in pans]}")
# Measured: 37 of 38 found, 22 of the side's sign, 3 of the other (the
# frontal channel finds these faces too, and the face's pan is its windows'
# pans weighted by their activities: 0 where no turned window joins).
check(len(frames) >= 10 and found >= 0.9 * len(frames) and right >= 0.35 * found and wrong <= 0.25 * right,
      f"turned lfw faces: found {found} of {len(frames)}, the pan of the side's sign on {right}, the other on {wrong}")

# The profile cascade the same way, on windows of its own 20 x 20 (the
# finder runs it placed in the middle of its 24 x 24 window): random ones of
# the pictures and every window of the turned faces above at five scales.
pwindows, ppassed = [], []
for k, pic in enumerate(pictures + turned_faces):
    for factor in ((1.0, 2.0, 4.0) if k < len(pictures) else (2.0, 2.5, 3.0, 3.5, 4.0)):
        level = pic if factor == 1.0 else ref.resize(pic, factor)
        lh, lw = level.shape
        if k < len(pictures):
            xs, ys = rng.integers(0, lw - 19, 1000), rng.integers(0, lh - 19, 1000)
        else:
            ys, xs = (g.ravel() for g in np.mgrid[0:lh - 19, 0:lw - 19])
        pwindows += [level[yy:yy + 20, xx:xx + 20] for xx, yy in zip(xs, ys)]
        ppassed.append(ref.evaluate(profile_cascade, level, xs, ys))
ppassed = np.concatenate(ppassed)
code, out, err = tool(["windows", PROFILE_XML], np.stack(pwindows).tobytes())
assert code == 0, err
v = np.array([[int(t) for t in line.split()] for line in out.splitlines()])
agree = np.mean((v[:, 0] == 1) == (ppassed == len(profile_cascade.stages)))
check(agree >= 0.99, f"profile cascade: accept/reject agrees on {100 * agree:.2f} % of {len(pwindows)} windows "
      f"(reference accepts {(ppassed == len(profile_cascade.stages)).sum()}, translation {(v[:, 0] == 1).sum()}; "
      f"stages reached agree on {100 * np.mean(v[:, 1] == ppassed):.1f} %)")

# ---------------------------------------------------------------- no faces
for name in FACE_FREE:
    path = os.path.join(DATA, "images", name)
    if not os.path.isfile(path):
        print(f"      (no {name} in the fetched data)")
        continue
    faces = detect([gray_of(path)])[0]
    check(not faces, f"no face on {name} {[f[0] for f in faces]}")


def clutter(rng, w, h):
    """A frame of shapes (boxes, ellipses, lines) over a sloped, noisy ground."""
    yy, xx = np.mgrid[0:h, 0:w]
    img = rng.uniform(40, 200) + rng.uniform(-0.3, 0.3) * xx + rng.uniform(-0.3, 0.3) * yy
    for _ in range(int(rng.integers(10, 30))):
        kind = rng.integers(0, 3)
        cx, cy, a, b, v = rng.uniform(0, w), rng.uniform(0, h), rng.uniform(3, 60), rng.uniform(3, 60), rng.uniform(0, 255)
        if kind == 0:
            img = np.where((abs(xx - cx) < a) & (abs(yy - cy) < b), v, img)
        elif kind == 1:
            img = np.where(((xx - cx) / a) ** 2 + ((yy - cy) / b) ** 2 < 1, v, img)
        else:
            t = rng.uniform(0, np.pi)
            img = np.where(abs((xx - cx) * np.sin(t) - (yy - cy) * np.cos(t)) < b / 15, v, img)
    img = img + rng.normal(0, rng.choice([0.0, 3.0, 6.0]), img.shape)
    return np.clip(np.round(img), 0, 255).astype(np.uint8)


clutter_rng = np.random.default_rng(4802)
frames = [clutter(clutter_rng, 320, 240) for _ in range(300)]
clutter_faces = [faces for faces in detect(frames) if faces]
check(len(clutter_faces) <= 3, f"clutter: {len(clutter_faces)} of 300 frames with a face {clutter_faces}")

if failures:
    print(f"{len(failures)} failed")
    sys.exit(1)
print("all passed")
