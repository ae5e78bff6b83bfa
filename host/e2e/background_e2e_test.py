#!/usr/bin/python3
"""End to end: "replace_background", "overlay_background" and "snapshot"
through `media_effects_host run` (and a script for two streams and for
@voice / @expect_notification), checked with numpy.
Usage: background_e2e_test.py HOST WORKDIR"""
import base64
import io
import json
import re
import subprocess
import sys
import time
import wave

import numpy as np
from scipy import ndimage

from e2echeck import check, finish, load, load_bytes, path, save, use_folder

HOST, WORK = sys.argv[1], sys.argv[2]
use_folder(WORK)
SCENE = "gen:320x180;scene=person"


def run(name, args):
    result = subprocess.run([HOST, "run", "--fast", "--quiet"] + args,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    check(result.returncode == 0,
          "%s: exit %d: %s" % (name, result.returncode, result.stderr.decode()[-400:]))
    return result.returncode == 0


def run_script(name, lines, extra=()):
    """The finished process, or None (a failure noted) when the script failed."""
    with open(path(name + ".script"), "w") as f:
        f.write("\n".join(lines) + "\n")
    result = subprocess.run([HOST, "script", path(name + ".script"), "--root", WORK,
                             "--timeout", str(Session.DEADLINE * 1000)] + list(extra),
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    check(result.returncode == 0, "%s script: exit %d: %s" % (
        name, result.returncode, result.stderr.decode()[-400:]))
    return result if result.returncode == 0 else None


class Session:
    """A script session whose lines are sent as the test goes, on a pipe, so
    that it waits for a result itself instead of for a count of frames: on
    a loaded machine (sanitizer builds' tests side by side) a worker's
    result came after the frames a script gave it. until() runs a step of
    lines again and again until a line it printed shows what is awaited, or
    a deadline far above the normal time passes."""
    DEADLINE = 300

    def __init__(self, name, extra=()):
        self.name = name
        self.stderr = open(path(name + ".err"), "w")
        self.process = subprocess.Popen(
            [HOST, "script", "-", "--root", WORK, "--timeout", str(self.DEADLINE * 1000)] + list(extra),
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self.stderr, text=True)
        self.printed = []

    def send(self, script_lines):
        self.process.stdin.write("\n".join(script_lines) + "\n")
        self.process.stdin.flush()

    def step(self, script_lines):
        """Runs script_lines and returns what they printed, once they ran (a
        get_info after them, its reply the one awaited, marks the end); None
        when the session ended."""
        self.send(script_lines + ["@drain", '{"message_type":"get_info"}',
                                  '@expect_text {"message_type":"info","version":11}'])
        printed = []
        for line in self.process.stdout:
            if '"message_type":"info"' in line:
                self.printed += printed
                return printed
            printed.append(line)
        return None

    def until(self, script_lines, done):
        """Steps until done(what the step printed) holds; its last result, or
        None at the deadline or the session's end."""
        started = time.monotonic()
        while time.monotonic() - started < self.DEADLINE:
            printed = self.step(script_lines)
            if printed is None:
                return None
            result = done(printed)
            if result:
                return result
        return None

    def finish(self):
        """The session's exit status after @quit, checked to be 0."""
        self.send(["@quit"])
        self.process.stdin.close()
        self.printed += self.process.stdout.readlines()
        status = self.process.wait()
        self.stderr.close()
        check(status == 0, "%s script: exit %d: %s" % (self.name, status, open(path(self.name + ".err")).read()[-400:]))
        return status


def write_wav(target, rate, samples):
    with wave.open(target, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(np.asarray(samples, np.int16).tobytes())


def detector_frames(log):
    with open(path(log)) as f:
        return [int(m.group(1)) for m in re.finditer(r"scene detector: frame (\d+)", f.read())]


# The background image, at the frame's size so that it shows as it is.
y, x = np.mgrid[0:180, 0:320]
background = np.stack([x * 3 // 4, y * 5 // 4, np.full_like(x, 200), np.full_like(x, 255)], -1)
save("bg.png", background)

# --- replace_background ------------------------------------------------------
# The input frames themselves: a run without effects.
run("scene", ["--effects", "copy", "--in", SCENE, "--frames", "300", "--png", path("in_%d.png"),
              "--png-every", "299"])
common = ["--in", SCENE, "--frames", "300", "--detector", "scene", "--seed", "1",
          "--resource", "bg=" + path("bg.png"), "--png-every", "299"]
if run("replace", ["--effects", 'replace_background={"resource": {"key": "bg"}}',
                   "--png", path("replaced_%d.png"), "--log", path("replace.log")] + common):
    frame, out = load("in_299.png"), load("replaced_299.png")
    person = frame[..., 0] >= 150  # the scene's person is the only strong red
    inside = ndimage.binary_erosion(person, iterations=6)
    outside = ~ndimage.binary_dilation(person, iterations=6)
    shows_frame = np.abs(out[..., :3] - frame[..., :3]).max(-1) <= 8
    shows_background = np.abs(out[..., :3] - background[..., :3]).max(-1) <= 8
    person_share = shows_frame[inside].mean()
    background_share = shows_background[outside].mean()
    print("replace_background, frame 299: person %.4f, background %.4f" %
          (person_share, background_share))
    # Measured 0.9962 and 0.8549 (seeds 2 and 3: 0.993/0.896, 0.998/0.885),
    # with the effect image's resizes filtering along rows only when growing.
    check(person_share >= 0.98, "person pixels showing the frame: %.4f" % person_share)
    check(background_share >= 0.84, "background pixels replaced: %.4f" % background_share)
    # Detection on every 15th frame only, including the job's closing frame.
    check(detector_frames("replace.log") == list(range(0, 301, 15)),
          "detector frames %s" % detector_frames("replace.log"))

if run("frozen", ["--effects", 'replace_background={"resource": {"key": "bg"}, '
                               '"update_model": false}',
                  "--png", path("frozen_%d.png"), "--log", path("frozen.log")] + common):
    # Nothing is learnt, so everything is foreground: the frames pass (within
    # the premultiplied round trip) and the detector never runs.
    for n in (0, 299):
        diff = np.abs(load("frozen_%d.png" % n) - load("in_%d.png" % n)).max()
        check(diff <= 1, "frozen models, frame %d differs by %d" % (n, diff))
    check(detector_frames("frozen.log") == [], "frozen models ran the detector")

# --- overlay_background ------------------------------------------------------
run("plain", ["--effects", "copy", "--in", "gen:320x180", "--frames", "2",
              "--png", path("plain_%d.png"), "--png-every", "1"])
if run("opaque", ["--effects", 'overlay_background={"resource": {"key": "bg"}}',
                  "--in", "gen:320x180", "--frames", "2", "--resource", "bg=" + path("bg.png"),
                  "--png", path("opaque_%d.png"), "--png-every", "1"]):
    for n in (0, 1):
        check(np.array_equal(load("opaque_%d.png" % n), load("plain_%d.png" % n)),
              "an opaque frame over the background is not the frame (frame %d)" % n)

# A foreground with every alpha over the opaque frame: premultiplied "over".
fg = np.zeros((180, 320, 4), np.int32)
fg[..., 0] = (x * 7) % 256
fg[..., 1] = 255 - y
fg[..., 2] = (x + y) % 256
fg[..., 3] = (x * 4 + y) % 256
save("fg.png", fg)
if run("foreground", ["--effects", 'overlay_background={"foreground_resource": {"key": "fg"}}',
                      "--in", "gen:320x180", "--frames", "2", "--resource", "fg=" + path("fg.png"),
                      "--png", path("over_%d.png"), "--png-every", "1"]):
    a = fg[..., 3:4]
    for n in (0, 1):
        frame = load("plain_%d.png" % n)[..., :3]
        got = load("over_%d.png" % n)[..., :3]
        # Premultiplied "over" in integers (colour × alpha / 255 and the frame
        # × (256 − alpha) / 256, each truncated), and the ideal in floats.
        model = fg[..., :3] * a // 255 + frame * (256 - a) // 256
        ideal = fg[..., :3] * (a / 255.0) + frame * (1 - a / 255.0)
        diff, ideal_diff = np.abs(got - model).max(), np.abs(got - ideal).max()
        print("overlay_background foreground over the frame: %d from the integer model, "
              "%.3f from the ideal" % (diff, ideal_diff))
        check(diff <= 1, "foreground over the frame differs by %d (frame %d)" % (diff, n))
        check(ideal_diff < 2, "foreground over the frame is %.3f from the ideal" % ideal_diff)

# Two streams of different sizes over one foreground image of a third size,
# then a stream of the image's own size: its frames show the stored image
# exactly, so the image was never resampled back and forth. (Frames the
# worker had no result for pass as the generated clip; those are skipped.)
small = np.zeros((45, 80, 4), np.int32)
small[..., 0] = np.mgrid[0:45, 0:80][1] * 3
small[..., 1] = np.mgrid[0:45, 0:80][0] * 5
small[..., 2] = 90
small[..., 3] = 255
save("small.png", small)
with open(path("small.png"), "rb") as f:
    uri = "data:image/png;base64," + base64.b64encode(f.read()).decode()
resource = {"message_type": "effect", "action": "manage_resource",
            "properties": {"load_resource": {"key": "fg", "data_uri": uri}}}
lines = [json.dumps(resource)]


def stream(ssrc, size):
    for action in ("init", "enable"):
        message = {"message_type": "effect", "action": action, "effect_handle": "o%d" % ssrc,
                   "id": "overlay_background", "video_ssrc": ssrc, "video_index": 0, "dir": "tx"}
        if action == "init":
            message["properties"] = {"foreground_resource": {"key": "fg"}}
        lines.append(json.dumps(message))
    lines.append(json.dumps({"message_type": "register", "src_url": "gen:%s" % size,
                             "dest_url": "mem:s%d" % ssrc, "ssrc": ssrc}))


stream(1, "320x180")
stream(2, "100x60")
lines.append("@frames 40")
stream(3, "80x45")
lines.append("@frames 12")
# The worker's first result for the new size comes when it comes: a frame
# at a time is saved until one shows the image (24 frames over about 2.4 s
# were saved, and on a loaded machine none did).
session = Session("streams")
session.send(lines)
diffs = []


def shows_image(printed):
    diffs.append(int(np.abs(load("own.png") - small).max()))
    return diffs[-1] == 0


session.until(["@frames 1", "@save 3 own.png"], shows_image)
session.finish()
print("stream of the image's size: %d frames saved, the largest differences of the last: %s" %
      (len(diffs), diffs[-5:]))
check(0 in diffs, "no frame of the image's own size shows the image (%d frames)" % len(diffs))
check(not [d for d in diffs if 0 < d <= 16], "the stored image changed: %s" % diffs)

# --- snapshot ----------------------------------------------------------------
notes = path("snapshot.jsonl")
if run("snapshot", ["--effects", 'snapshot={"get_snapshot": true}', "--capability",
                    "--in", "gen:64x48", "--frames", "3", "--notifications", notes]):
    with open(notes) as f:
        received = [json.loads(line) for line in f if line.strip()]
    check(len(received) == 1, "snapshot notifications: %d" % len(received))
    if received:
        uri = received[0].get("snapshot", {}).get("data_uri", "")
        prefix = "data:image/png;base64,"
        check(uri.startswith(prefix), "snapshot data URI %r" % uri[:40])
        shot = load_bytes(base64.b64decode(uri[len(prefix):]))
        run("snapshot_input", ["--effects", "copy", "--in", "gen:64x48", "--frames", "1",
                               "--png", path("shot_in_%d.png")])
        check(np.array_equal(shot, load("shot_in_0.png")), "the snapshot is not the first frame")

# Through a script: two requests before the first frame give one snapshot;
# a request withdrawn before the first frame gives none.
def snapshot_effect(handle, action, properties=None):
    message = {"message_type": "effect", "action": action, "effect_handle": handle,
               "id": "snapshot", "video_ssrc": 4, "video_index": 0, "dir": "tx"}
    if properties is not None:
        message["properties"] = properties
    return json.dumps(message)


lines = [
    snapshot_effect("twice", "init", {"get_snapshot": True}),
    snapshot_effect("twice", "modify", {"get_snapshot": True}),
    snapshot_effect("twice", "enable"),
    snapshot_effect("withdrawn", "init", {"get_snapshot": True}),
    snapshot_effect("withdrawn", "modify", {"get_snapshot": False}),
    snapshot_effect("withdrawn", "enable"),
    json.dumps({"message_type": "register", "src_url": "gen:32x24", "dest_url": "mem:s",
                "ssrc": 4}),
]


def snapshots(printed):
    shots = [json.loads(line[len("notification: "):]) for line in printed if line.startswith("notification: ")]
    return [shot["effect_handle"] for shot in shots if "snapshot" in shot]


# Frames until the first snapshot comes (8 frames, then @quit, and the
# worker's first result could come after them), then 8 more, where a
# second would come.
session = Session("snapshots", ["--capability"])
session.send(lines)
session.until(["@frames 1"], snapshots)
session.step(["@frames 8"])
if session.finish() == 0:
    check(snapshots(session.printed) == ["twice"], "snapshots from a script: %s" % snapshots(session.printed))

# --- script: @voice and @expect_notification ---------------------------------
rate = 16000
tone = np.round(8000 * np.sin(2 * np.pi * 440 * np.arange(rate // 10) / rate)).astype(np.int16)
buffer = io.BytesIO()
write_wav(buffer, rate, tone)
clip = "data:audio/wav;base64," + base64.b64encode(buffer.getvalue()).decode()
write_wav(path("voice_in.wav"), rate, np.zeros(rate // 5))
lines = [
    json.dumps({"message_type": "effect", "action": "manage_resource",
                "properties": {"load_resource": {"key": "tone", "data_uri": clip}}}),
    json.dumps({"message_type": "effect", "action": "init", "effect_handle": "p", "id": "play_audio",
                "properties": {"resource": {"key": "tone"}, "volume": 2}, "voice_ssrc": 3,
                "voice_index": 0, "dir": "tx"}),
    json.dumps({"message_type": "effect", "action": "enable", "effect_handle": "p",
                "id": "play_audio", "voice_ssrc": 3, "voice_index": 0, "dir": "tx"}),
    "@voice voice_in.wav voice_out.wav",
    '@expect_notification {"effect_handle": "p", "play_finished": {"loop": false}}',
    "@quit",
]
if run_script("voice", lines):
    with wave.open(path("voice_out.wav"), "rb") as w:
        mixed = np.frombuffer(w.readframes(w.getnframes()), np.int16)
    # The tone (0.1 s; the mix halves the volume) into 0.2 s of silence.
    check(np.array_equal(mixed[:len(tone)], tone) and not mixed[len(tone):].any(),
          "@voice output is not the tone followed by silence")

finish()
