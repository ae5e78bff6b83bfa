#!/usr/bin/python3
"""End to end: the face and hand effects through `media_effects_host run` on
the generated face and hand scenes (gen:WxH;scene=face|hand), checked against
the scenes' truth (`run --truth`) with numpy.
Usage: face_e2e_test.py HOST MODELS_DIR WORKDIR
MODELS_DIR holds the model builder's .emd files (for --face-models none)."""
import json
import os
import subprocess
import sys

import numpy as np

from e2echeck import check, finish, load, path, save, shrink, use_folder

HOST, MODELS, WORK = sys.argv[1], sys.argv[2], sys.argv[3]
use_folder(WORK)
FACE = "gen:320x240;scene=face"


LAST = [None]  # the last run's subprocess result


def run(name, args, env_path=None, status=0):
    """Runs the host; the log lines go to NAME.log. True when it ended with
    STATUS (1: the module logged errors while frames ran, and the summary
    says so). The face detector has the synthetic models, made for the
    generated scene (the embedded default is the real-face pair), unless
    the args name the models."""
    if "--face-models" not in args:
        args = ["--face-models", "synthetic"] + args
    env = dict(os.environ)
    env.pop("ORN_PATH", None)
    if env_path is not None:
        env["ORN_PATH"] = env_path
    result = subprocess.run([HOST, "run", "--fast", "--quiet", "--clock", "frames",
                             "--log", path(name + ".log")] + args,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    LAST[0] = result
    ok = result.returncode == status
    if ok and status == 1:
        ok = b"error line(s) in the module's log while frames ran" in result.stdout
    check(ok, "%s: exit %d: %s%s" % (name, result.returncode, result.stdout.decode()[-200:],
                                     result.stderr.decode()[-400:]))
    return ok


def lines(name):
    with open(path(name)) as f:
        return [json.loads(line) for line in f if line.strip()]


def reports(name, key):
    """The effect reports of one kind, in order (one per input frame)."""
    return [n[key] for n in lines(name) if key in n]


def log_lines(name, text):
    with open(path(name + ".log")) as f:
        return [line for line in f if text in line]


def point(report, name):
    """A landmark of a face_data report in pixels, or None."""
    if name not in report:
        return None
    return np.array([report[name]["x"] * report["image_width"],
                     report[name]["y"] * report["image_height"]])


LANDMARKS = ["left_eye_center", "right_eye_center", "left_eyebrow_left", "left_eyebrow_right",
             "right_eyebrow_left", "right_eyebrow_right", "mouth_left", "mouth_right",
             "mouth_center", "lip_lower", "lip_upper", "nose_root", "nose_tip"]

def gray(frame):
    return frame[..., 0] * 0.299 + frame[..., 1] * 0.587 + frame[..., 2] * 0.114


def skin(frame):
    """The skin colour rule on R, G, B, in integers."""
    r, g, b = frame[..., 0], frame[..., 1], frame[..., 2]
    s = r + g + b
    return (r > 55) & (95 * s < 256 * r) & (256 * r < 154 * s) & (72 * s < 256 * g) & (256 * g < 103 * s)


def face_box(truth, n, scale, aspect, width, height):
    """The box a face-box effect works on (a 320-pixel-wide picture of the
    aspect ratio, times the face scale and the effect's scale, centred on the
    nose tip), from the truth: left, top, right, bottom in pixels."""
    t = truth[n]
    w = 320 * t["scale"] * scale
    h = int(320 / aspect) * t["scale"] * scale
    x, y = t["nose_tip"]
    return x - w / 2, y - h / 2, x + w / 2, y + h / 2


def high_frequency(plane):
    lap = 4 * plane[1:-1, 1:-1] - plane[:-2, 1:-1] - plane[2:, 1:-1] - plane[1:-1, :-2] - plane[1:-1, 2:]
    return float((lap ** 2).sum())


# The overlay: a magenta square, a colour the scenes never show.
marker = np.zeros((16, 16, 4), np.int32)
marker[...] = (255, 0, 255, 255)
save("marker.png", marker)


def magenta(frame):
    return (frame[..., 0] > 200) & (frame[..., 2] > 200) & (frame[..., 1] < 80)


# --- face_overlay and face_data -----------------------------------------------
# 120 frames: the face is there for 0-59, gone for 60-109 and back from 110.
OVERLAY = ('face_data;face_overlay={"resource": {"key": "m"}, "location": "nose_tip", '
           '"scale_reference_frame": "face", "scale": 20, "use_face_rotation": true, '
           '"affinity": "immediate", "timeout": 500}')
if run("overlay", ["--effects", OVERLAY, "--in", FACE, "--frames", "120", "--resource",
                   "m=" + path("marker.png"), "--truth", path("overlay.truth"),
                   "--each-frame", '{"get_face_data": true}', "--notifications",
                   path("overlay.notes"), "--png", path("overlay_%03d.png"), "--png-every", "1"]):
    truth = lines("overlay.truth")
    data = reports("overlay.notes", "face_data")
    check(len(data) == 120 and len(truth) == 120, "face_data reports %d, truth %d" % (len(data), len(truth)))
    found = [n for n in range(min(len(data), 60)) if "nose_tip" in data[n]]
    # face_data: every landmark of a found face within 2 px of the truth.
    worst = {}
    for n in found:
        for name in LANDMARKS:
            d = np.linalg.norm(point(data[n], name) - np.array(truth[n][name]))
            worst[name] = max(worst.get(name, 0.0), d)
    print("face_data: face found on %d of 60 frames; worst landmark error (px): %s" %
          (len(found), ", ".join("%s %.2f" % kv for kv in sorted(worst.items()))))
    # Measured 60 of 60 (49 with the finder of four main classes, whose misses
    # came in runs of one to three frames).
    check(len(found) >= 57, "face found on %d of 60 frames" % len(found))
    # Every landmark within 2 px (measured 1.30 px at worst, the nose tip).
    far = {k: v for k, v in worst.items() if v > 2.0}
    check(not far, "face_data landmarks beyond 2 px: %s" % far)
    phantom = [n for n in range(60, 110) if n < len(data) and "nose_tip" in data[n]]
    check(not phantom, "a face reported while none is shown: frames %s" % phantom)
    # face_overlay: the marker's centre on the nose tip of frames with a face.
    errors = []
    for n in found:
        mask = magenta(load("overlay_%03d.png" % n))
        if not mask.any():
            errors.append((n, 99.0))
            continue
        ys, xs = np.nonzero(mask)
        centre = np.array([xs.mean() + 0.5, ys.mean() + 0.5])
        errors.append((n, float(np.linalg.norm(centre - np.array(truth[n]["nose_tip"])))))
    worst_overlay = max(e for _, e in errors) if errors else 99.0
    print("face_overlay: worst marker centre error %.2f px over %d frames" % (worst_overlay, len(errors)))
    check(worst_overlay <= 3.0, "face_overlay marker beyond 3 px: %s" %
          [(n, round(e, 2)) for n, e in errors if e > 3.0])
    # Visibility on the frame clock (33 ms a frame): hidden once 500 ms pass
    # without the face, shown again when it returns at frame 110.
    # (frame, visible): the overlay starts hidden and shows with the first face.
    # A change raised while frame n ran comes after the n reports before it.
    changes, frame = [], 0
    for n in lines("overlay.notes"):
        frame += "face_data" in n
        if "overlay_visibility_changed" in n:
            changes.append((frame, n["overlay_visibility_changed"]["visible"]))
    print("face_overlay: visibility changes (frame, visible) %s" % changes)
    # When the finder has the face on frame 0 already, the overlay never
    # hides before it: the first two changes are not raised.
    start = [(0, False), (min(found + [99]), True)] if min(found + [99]) > 0 else []
    check([v for _, v in changes] == [v for _, v in start] + [False, True] and
          changes[:len(start)] == start and changes[len(start)][0] - max(found + [0]) in (15, 16) and
          changes[len(start) + 1][0] >= 110, "visibility changes %s" % changes)
    shown = [bool(magenta(load("overlay_%03d.png" % n)).any()) for n in range(120)]
    last_seen = max(found) if found else 0
    hidden = [n for n in range(60, 120) if not shown[n]]
    print("face_overlay: last face frame %d, hidden on frames %s..%s" %
          (last_seen, hidden[:1], hidden[-1:]))
    check(hidden and hidden[0] - last_seen in (15, 16), "hidden from frame %s" % hidden[:1])
    check(shown[119], "the overlay did not return with the face")

# static_overlay: the same image at a fixed place, and no detector at all.
if run("static", ["--effects", 'static_overlay={"resource": {"key": "m"}, "location": "top_left"}',
                  "--in", FACE, "--frames", "3", "--resource", "m=" + path("marker.png"),
                  "--png", path("static_%d.png"), "--png-every", "1"]):
    check(magenta(load("static_2.png")).any(), "static_overlay drew nothing")
    check(not log_lines("static", "Updated Image"), "static_overlay ran the face detector")


# --- input: the frames of the face scene, for the effects that change pixels
run("input", ["--effects", "copy", "--in", FACE, "--frames", "120", "--truth", path("input.truth"),
              "--png", path("input_%03d.png"), "--png-every", "1"])
truth = lines("input.truth")

# --- blur_face -----------------------------------------------------------------
# Frames 10 and 40 (a face, and the blur settled), 100 (none for over 1000 ms).
if run("blur", ["--effects", "blur_face", "--in", FACE, "--frames", "101", "--png",
                path("blur_%03d.png"), "--png-every", "1"]):
    for n in (10, 40):
        before, after = load("input_%03d.png" % n), load("blur_%03d.png" % n)
        left, top, right, bottom = face_box(truth, n, 6.0, 0.7, 320, 240)
        # Outside the box grown by half the 33-pixel window (and 4 px for the
        # detector and the placement's smoothing) nothing changes.
        changed = np.abs(after - before).max(-1) > 1
        ys, xs = np.nonzero(changed)
        reach = 16 + 4 + 0.15 * (right - left)
        inside = (xs >= left - reach).all() and (xs <= right + reach).all() and \
            (ys >= top - reach).all() and (ys <= bottom + reach).all()
        check(changed.any() and inside, "blur_face frame %d: changes outside the face box" % n)
        # The box's high-frequency energy down by 80 % or more.
        box = np.s_[max(0, int(top) + 4):int(bottom) - 4, max(0, int(left) + 4):int(right) - 4]
        kept = high_frequency(gray(after)[box]) / max(1.0, high_frequency(gray(before)[box]))
        print("blur_face frame %d: high-frequency energy kept in the box %.3f" % (n, kept))
        check(kept <= 0.2, "blur_face frame %d keeps %.3f of the energy" % (n, kept))
    # The face gone for over 1000 ms: the whole frame is blurred.
    before, after = load("input_100.png"), load("blur_100.png")
    kept = high_frequency(gray(after)) / high_frequency(gray(before))
    check(kept <= 0.2, "blur_face without a face keeps %.3f of the frame's energy" % kept)

# --- skin_detect ---------------------------------------------------------------
if run("skin", ["--effects", "skin_detect", "--in", FACE, "--frames", "41", "--png",
                path("skin_%03d.png"), "--png-every", "10"]):
    for n in (10, 40):
        before, after = load("input_%03d.png" % n), load("skin_%03d.png" % n)
        cleared = after[..., 3] == 0
        ys, xs = np.nonzero(cleared)
        if not cleared.any():
            check(False, "skin_detect frame %d cleared nothing" % n)
            continue
        window = np.s_[ys.min():ys.max() + 1, xs.min():xs.max() + 1]
        # Inside its window the output is the numpy rule exactly; outside, the frame.
        expected = np.where(skin(before)[..., None], before, 0)
        outside = np.ones(cleared.shape, bool)
        outside[window] = False
        check(np.array_equal(after[window], expected[window]), "skin_detect frame %d differs from the rule" % n)
        check(np.array_equal(after[outside], before[outside]), "skin_detect frame %d changed outside its window" % n)
        nose = truth[n]["nose_tip"]
        check(xs.min() <= nose[0] <= xs.max() and ys.min() <= nose[1] <= ys.max(),
              "skin_detect frame %d: the window misses the nose" % n)
        # The rendered face is skin, its surroundings not.
        head = truth[n]["box"]
        core = np.s_[int(head[1] + 0.3 * (head[3] - head[1])):int(head[3] - 0.3 * (head[3] - head[1])),
                     int(head[0] + 0.3 * (head[2] - head[0])):int(head[2] - 0.3 * (head[2] - head[0]))]
        share = skin(before)[core].mean()
        check(share >= 0.8, "skin_detect frame %d: only %.2f of the face is skin" % (n, share))

# --- crop_face -------------------------------------------------------------------
def crop_error(frame, out, t, width):
    """Where the nose tip lands in a crop (pixels from the output's centre):
    the crop box found by matching the output against the frame around the
    truth, then the truth's nose mapped into it."""
    from scipy import ndimage
    plane, target = gray(frame), gray(out)
    oh, ow = target.shape
    gy, gx = np.mgrid[0:oh, 0:ow]
    nose = np.array(t["nose_tip"])
    base = 2.0 * t["scale"] * width  # guess: the crop's width, 2 face scales of the frame width

    def cost(cx, cy, w):
        h = w * oh / ow
        xs = cx - w / 2 + (gx + 0.5) * w / ow - 0.5
        ys = cy - h / 2 + (gy + 0.5) * h / oh - 0.5
        sample = ndimage.map_coordinates(plane, [ys, xs], order=1, mode="nearest")
        return float(((sample - target) ** 2).mean())

    best = None
    for w in base * np.arange(0.5, 2.6, 0.1):
        for dy in range(-16, 17, 4):
            for dx in range(-16, 17, 4):
                c = cost(nose[0] + dx, nose[1] + dy, w)
                if best is None or c < best[0]:
                    best = (c, nose[0] + dx, nose[1] + dy, w)
    for step in (2.0, 1.0, 0.5):
        improved = True
        while improved:
            improved = False
            _, cx, cy, w = best
            for ddx, ddy, dw in ((step, 0, 0), (-step, 0, 0), (0, step, 0), (0, -step, 0),
                                 (0, 0, step * 2), (0, 0, -step * 2)):
                c = cost(cx + ddx, cy + ddy, w + dw)
                if c < best[0]:
                    best = (c, cx + ddx, cy + ddy, w + dw)
                    improved = True
    _, cx, cy, w = best
    return float(np.linalg.norm((nose - np.array([cx, cy])) * ow / w)), w


BIG = "gen:1280x720;scene=face"
# At its own scale (4) the crop is as wide as most of the frame and is shifted
# back inside whenever the face is off centre; at 2 it stays around the nose.
if run("crop", ["--effects", 'face_data;crop_face={"affinity": 1, "scale": 2}', "--in", BIG, "--frames", "8",
                "--truth", path("crop.truth"), "--each-frame", '{"get_face_data": true}',
                "--notifications", path("crop.notes"), "--png", path("crop_%03d.png"),
                "--png-every", "1"]) and \
        run("big", ["--effects", "copy", "--in", BIG, "--frames", "8", "--png", path("big_%03d.png"),
                    "--png-every", "1"]):
    big_truth = lines("crop.truth")
    data = reports("crop.notes", "face_data")
    errors = []
    for n in range(4, 8):
        out = load("crop_%03d.png" % n)
        check(out.shape[:2] == (90, 160), "crop_face frame %d is %s" % (n, out.shape[:2]))
        if out.shape[:2] != (90, 160) or "nose_tip" not in data[n]:
            continue
        errors.append(crop_error(load("big_%03d.png" % n), out, big_truth[n], 1280))
    print("crop_face 1280x720 -> 160x90: nose from the centre (px), crop width: %s" %
          [(round(e, 2), round(w)) for e, w in errors])
    errors = [e for e, _ in errors]
    check(errors and max(errors) <= 4.0, "crop_face: nose from the centre %s" % errors)
# After the face has been gone 1000 ms (frame 60 + 30), the whole frame at
# 160x90 (a 16:9 clip: the whole frame keeps its own aspect ratio).
WIDE = "gen:320x180;scene=face"
if run("cropgone", ["--effects", "crop_face", "--in", WIDE, "--frames", "100", "--png",
                    path("cropgone_%03d.png"), "--png-every", "99"]) and \
        run("wide", ["--effects", "copy", "--in", WIDE, "--frames", "100", "--png",
                     path("wide_%03d.png"), "--png-every", "99"]):
    out = load("cropgone_099.png")
    whole = shrink(load("wide_099.png"), 160, 90)
    diff = np.abs(out - whole)[..., :3].mean()
    check(out.shape[:2] == (90, 160) and diff < 6, "crop_face without a face: not the whole frame (%.1f)" % diff)

# A clip of crop_face: its box follows the face and keeps the box's own aspect
# ratio, so the frames change size (160x90, then 158x91 from frame 58 on this
# clip, the whole 4:3 frame once the face has gone). The clip holds them all
# at the first frame's size, with one warning, or at --size; the PNG files
# keep each frame's own size.
def clip_sizes(name):
    """The header of a 4:2:0 YUV4MPEG2 clip, its frame size and frame count
    (None when the frames do not fill the file exactly)."""
    with open(path(name), "rb") as f:
        header, body = f.read().split(b"\n", 1)
    tags = {t[:1]: t[1:] for t in header.split()[1:]}
    w, h = int(tags[b"W"]), int(tags[b"H"])
    frame = len(b"FRAME\n") + w * h + 2 * ((w + 1) // 2) * ((h + 1) // 2)
    return header.decode(), (w, h), len(body) // frame if len(body) % frame == 0 else None


WARNING = b"warning: the chain changed the frame size"
for size in (None, "96x54"):
    name = "cropclip" if size is None else "cropsized"
    args = ["--effects", "crop_face", "--in", FACE, "--frames", "100", "--out", path(name + ".y4m"),
            "--png", path(name + "_%03d.png"), "--png-every", "1"]
    if run(name, args + (["--size", size] if size else [])):
        header, (w, h), frames = clip_sizes(name + ".y4m")
        check(header.startswith("YUV4MPEG2 W%d H%d F30:1 Ip A1:1 " % (w, h)), "%s: header %s" % (name, header))
        check((w, h) == ((160, 90) if size is None else (96, 54)) and frames == 100,
              "%s: %s frames of %dx%d" % (name, frames, w, h))
        pngs = [load(name + "_%03d.png" % n).shape[1::-1] for n in range(100)]
        check(pngs[0] == (160, 90) and len(set(pngs)) >= 2, "%s: PNG sizes %s" % (name, sorted(set(pngs))))
        warnings = LAST[0].stderr.count(WARNING)
        check(warnings == (1 if size is None else 0), "%s: %d size warnings: %s" % (name, warnings, LAST[0].stderr))
        if size is None:
            changed = next(n for n in range(100) if pngs[n] != pngs[0])
            text = "(frame %d is %dx%d, the first 160x90)" % ((changed,) + pngs[changed])
            check(text.encode() in LAST[0].stderr, "%s: the warning does not say %s" % (name, text))

# --- auto_bcs ------------------------------------------------------------------
def face_mean(frame, t):
    head = t["box"]
    h, w = head[3] - head[1], head[2] - head[0]
    core = np.s_[int(head[1] + 0.3 * h):int(head[3] - 0.3 * h), int(head[0] + 0.3 * w):int(head[2] - 0.3 * w)]
    return float(gray(frame)[core].mean())


# A dark scene (light 40), and one too dark to find the face in (light 10).
for light in (40, 10):
    dark = FACE + ";light=%d" % light
    name = "bcs%d" % light
    if run(name, ["--effects", "auto_bcs", "--in", dark, "--frames", "60", "--png", path(name + "_%03d.png"),
                  "--png-every", "1"]) and \
            run(name + "in", ["--effects", "copy", "--in", dark, "--frames", "60", "--png",
                              path(name + "in_%03d.png"), "--png-every", "1"]):
        means = [(face_mean(load(name + "in_%03d.png" % n), truth[n]), face_mean(load(name + "_%03d.png" % n), truth[n]))
                 for n in range(0, 60)]
        print("auto_bcs light %d: face mean in/out %s" % (light, [(round(a), round(b)) for a, b in means[::6]]))
        if light == 40:
            # Toward 127 frame by frame, then held where the automatic
            # brightness reaches its bound (measured 63 -> 89, flat from frame 30).
            gains = [b - a for a, b in means]
            check(abs(means[-1][1] - 127) < abs(means[-1][0] - 127) - 15,
                  "auto_bcs did not bring the dark face toward 127: %s" % (means[-1],))
            check(all(later >= earlier - 1 for earlier, later in zip(gains, gains[1:])),
                  "auto_bcs brightened, then darkened again")
            check(max(gains[40:]) - min(gains[40:]) <= 2, "auto_bcs did not stop: %s" % gains[40:])
            # The stop is the bound "max_auto_brightness" (0.6 by default): with
            # 1.0 the same face gets brighter, nearer 127 (measured 146).
            if run("bcsmax", ["--effects", 'auto_bcs={"max_auto_brightness": 1.0}', "--in", dark,
                              "--frames", "60", "--png", path("bcsmax_%03d.png"), "--png-every", "59"]):
                free = face_mean(load("bcsmax_059.png"), truth[59])
                print("auto_bcs light 40: face mean %.1f at the bound 0.6, %.1f at 1.0" % (means[-1][1], free))
                check(free > means[-1][1] + 5 and abs(free - 127) < abs(means[-1][1] - 127),
                      "auto_bcs: the bound 0.6 is not what stops it (%.1f, %.1f)" % (means[-1][1], free))
        else:
            # Too dark for the detector: no measurement, so no change
            # beyond the fixed contrast and saturation.
            check(max(b for _, b in means) <= 20, "auto_bcs brightened a scene without a face")

# --- detect_face_test ------------------------------------------------------------
# Green 11x11 squares on the landmarks that face_data reports (their accuracy
# is face_data's, above), and nothing else changed.
if run("markers", ["--effects", "face_data;detect_face_test", "--in", FACE, "--frames", "12",
                   "--each-frame", '{"get_face_data": true}', "--notifications", path("markers.notes"),
                   "--png", path("markers_%03d.png"), "--png-every", "1"]):
    data = reports("markers.notes", "face_data")
    drawn = 0
    for n in range(12):
        if "nose_tip" not in data[n]:
            continue
        before, after = load("input_%03d.png" % n), load("markers_%03d.png" % n)
        near = np.zeros(before.shape[:2], bool)
        for name in LANDMARKS:
            x, y = np.floor(point(data[n], name) + 0.5).astype(int)
            square = np.s_[max(0, y - 5):y + 6, max(0, x - 5):x + 6]
            near[square] = True
            check((after[square] == (0, 255, 0, 255)).all(), "frame %d: no green square on %s" % (n, name))
        check(np.array_equal(after[~near], before[~near]), "frame %d: pixels changed off the markers" % n)
        drawn += 1
    # Measured 12 (7 with the finder of four main classes).
    check(drawn >= 11, "markers on %d of 12 frames" % drawn)

# --- the face models from files ---------------------------------------------------
# Along ORN_PATH the builder's files give the very frames of the embedded models.
if run("files", ["--effects", OVERLAY, "--in", FACE, "--frames", "30", "--face-models", "none",
                 "--resource", "m=" + path("marker.png"), "--png", path("files_%03d.png"),
                 "--png-every", "1"], env_path=MODELS):
    same = [n for n in range(30) if np.array_equal(load("files_%03d.png" % n), load("overlay_%03d.png" % n))]
    check(len(same) == 30, "models from files: %d of 30 frames as with the embedded models" % len(same))
# Without them: one log line, and each effect as without a face; the job
# exits 1 for the detector's error line.
NONE = ["--face-models", "none", "--frames", "4"]
if run("nomodels", ["--effects", OVERLAY, "--in", FACE, "--resource", "m=" + path("marker.png"),
                    "--each-frame", '{"get_face_data": true}', "--notifications", path("nomodels.notes"),
                    "--png", path("nomodels_%03d.png"), "--png-every", "1"] + NONE, status=1):
    check(len(log_lines("nomodels", "did not initialize successfully")) == 1,
          "no models: %d init failure lines" % len(log_lines("nomodels", "did not initialize successfully")))
    # The size alone: the detector that never initialised never took a
    # frame's size either, so it reports 0 x 0.
    sizes = [n["face_data"] for n in lines("nomodels.notes") if "face_data" in n]
    check(sizes == [{"image_width": 0, "image_height": 0}] * 4, "no models: face_data %s" % sizes[:1])
    changes = [n["overlay_visibility_changed"]["visible"] for n in lines("nomodels.notes")
               if "overlay_visibility_changed" in n]
    check(changes == [False], "no models: visibility changes %s" % changes)
    check(not any(magenta(load("nomodels_%03d.png" % n)).any() for n in range(4)), "no models: overlay shown")
if run("nocrop", ["--effects", "crop_face", "--in", WIDE, "--png", path("nocrop_%d.png"), "--png-every", "1"] + NONE,
       status=1):
    out = load("nocrop_3.png")
    whole = shrink(load("wide_000.png"), 160, 90)
    check(out.shape[:2] == (90, 160), "no models: crop_face gives %s" % (out.shape[:2],))
if run("noblur", ["--effects", "blur_face", "--in", FACE, "--png", path("noblur_%d.png"), "--png-every", "1"] + NONE,
       status=1):
    kept = high_frequency(gray(load("noblur_3.png"))) / high_frequency(gray(load("input_003.png")))
    check(kept <= 0.2, "no models: blur_face keeps %.3f of the frame's energy" % kept)
if run("noskin", ["--effects", "skin_detect", "--in", FACE, "--png", path("noskin_%d.png"), "--png-every", "1"] + NONE,
       status=1):
    before = load("input_003.png")
    check(np.array_equal(load("noskin_3.png"), np.where(skin(before)[..., None], before, 0)),
          "no models: skin_detect is not the rule over the whole frame")
if run("nobcs", ["--effects", "auto_bcs", "--in", FACE + ";light=40", "--png", path("nobcs_%d.png"),
                 "--png-every", "1"] + NONE, status=1):
    # No measurement: the brightness stays where it starts, so every frame
    # gets the first frame's adjustment (the fixed contrast and saturation).
    check(np.array_equal(load("nobcs_0.png"), load("bcs40_000.png")), "no models: auto_bcs frame 0 differs")
    mapping = {}
    for n in (0, 3):
        pairs = np.concatenate([load("bcs40in_%03d.png" % n)[..., :3].reshape(-1, 3),
                                load("nobcs_%d.png" % n)[..., :3].reshape(-1, 3)], 1)
        for row in np.unique(pairs, axis=0):
            mapping.setdefault(tuple(row[:3]), set()).add(tuple(row[3:]))
    check(all(len(v) == 1 for v in mapping.values()), "no models: auto_bcs adjusted frame 3 differently")

# --- the hand effects ---------------------------------------------------------------
HAND = "gen:320x240;scene=hand"
if run("hands", ["--effects", "hand_data;detect_hand_test", "--in", HAND, "--frames", "120",
                 "--truth", path("hands.truth"), "--each-frame", '{"get_hand_data": true}',
                 "--notifications", path("hands.notes"), "--png", path("hands_%03d.png"),
                 "--png-every", "10"]):
    hand_truth = lines("hands.truth")
    data = reports("hands.notes", "hand_data")
    ious, phantoms = [], 0
    for n, report in enumerate(data[:len(hand_truth)]):
        hands = (report or {}).get("hands", [])  # null: no hand on the frame
        if not hand_truth[n]["hands"]:
            phantoms += bool(hands)
            continue
        x, y, w, h = hand_truth[n]["hands"][0]["box"]
        best = 0.0
        for hand in hands:
            cx, cy = hand["hand_center"]["x"] * 320, hand["hand_center"]["y"] * 240
            hw, hh = hand["hand_width"] * 320, hand["hand_height"] * 240
            ix = max(0.0, min(x + w, cx + hw / 2) - max(x, cx - hw / 2))
            iy = max(0.0, min(y + h, cy + hh / 2) - max(y, cy - hh / 2))
            best = max(best, ix * iy / (w * h + hw * hh - ix * iy))
        ious.append(best)
    found = sum(i >= 0.5 for i in ious)
    print("hand_data: IoU >= 0.5 on %d of %d hand frames (median IoU %.2f); hands reported on %d of %d "
          "frames without one" % (found, len(ious), float(np.median(ious)) if ious else 0, phantoms,
                                  len(data) - len(ious)))
    # The aim is IoU >= 0.5 on every hand. The synthetic classifiers trained
    # against hard backgrounds reach it on 100 of 100 frames here (median IoU
    # 0.81) and see no phantom hand on the 20 frames without one (the earlier
    # averaged templates: 98, 0.54 and 20 of 20): held to 95.
    check(len(ious) == 100 and found >= 95, "hand_data: IoU >= 0.5 on %d of %d" % (found, len(ious)))
    # detect_hand_test: a red square on every hand centre that hand_data reports.
    for n in range(0, 120, 10):
        frame = load("hands_%03d.png" % n)
        for hand in (data[n] or {}).get("hands", []):
            x = int(np.floor(hand["hand_center"]["x"] * 320 + 0.5))
            y = int(np.floor(hand["hand_center"]["y"] * 240 + 0.5))
            if 0 <= x < 320 and 0 <= y < 240:
                check(tuple(frame[y, x]) == (255, 0, 0, 255), "frame %d: no red marker on a hand centre" % n)
# hand_overlay: the marker follows the hand centre.
if run("handover", ["--effects", 'hand_data;hand_overlay={"resource": {"key": "m"}, "location": "hand_center", '
                                 '"affinity": "immediate"}', "--in", HAND, "--frames", "30",
                    "--resource", "m=" + path("marker.png"), "--each-frame", '{"get_hand_data": true}',
                    "--notifications", path("handover.notes"), "--png", path("handover_%03d.png"),
                    "--png-every", "1"]):
    data = reports("handover.notes", "hand_data")
    shown, errors = 0, []
    for n in range(1, 30):
        mask = magenta(load("handover_%03d.png" % n))
        hands = (data[n] or {}).get("hands", [])
        if not mask.any() or not hands:
            continue
        ys, xs = np.nonzero(mask)
        centre = np.array([xs.mean() + 0.5, ys.mean() + 0.5])
        # On the strongest hand (phantoms in the clutter come after it).
        target = np.array([hands[0]["hand_center"]["x"] * 320, hands[0]["hand_center"]["y"] * 240])
        shown += 1
        errors.append(float(np.linalg.norm(centre - target)))
    print("hand_overlay: marker from the reported hand centre (px): %s" % [round(e, 1) for e in errors])
    check(shown >= 10, "hand_overlay drawn on %d frames with a hand" % shown)
    # On the centre, but the detected centre moves in steps of the hand
    # detector's grid and the placement's smoothing takes a few frames to
    # follow a step (measured: median 1.0 px, 15.6 px right after a step).
    check(errors and np.median(errors) <= 2.0 and max(errors) <= 18.0,
          "hand_overlay marker from the hand centre: %s" % [round(e, 1) for e in errors])

finish()
