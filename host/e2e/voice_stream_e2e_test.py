#!/usr/bin/python3
"""End to end: `media_effects_host run --in none --audio-in ...` streams the
sound. A pipe of minutes of audio whose header gives no length runs in flat
memory (the child's peak RSS, from wait4, against a short run's), the output
WAVE's sizes are written once the length is known (on a pipe, the known
length or 0xFFFFFFFF ahead, which the host reads back from a file to its
end), --frames limits the sound, and an audio-only run shows its progress
and keeps what was done on Ctrl-C. Usage: voice_stream_e2e_test.py HOST
WORKDIR"""
import os
import signal
import struct
import subprocess
import sys
import threading
import time
import wave

HOST, WORK = sys.argv[1], sys.argv[2]
os.makedirs(WORK, exist_ok=True)
failures = []
EFFECT = 'pitch_shift={"shift_amounts":[0]}'
UNKNOWN = 0xFFFFFFFF
# A sanitizer build keeps freed blocks for a while; a small quarantine lets
# the peak show what the program holds, not what it has let go.
ENV = dict(os.environ, ASAN_OPTIONS=(os.environ.get("ASAN_OPTIONS", "") +
                                     ":quarantine_size_mb=4:thread_local_quarantine_size_kb=64").lstrip(":"))


def check(ok, what):
    if not ok:
        failures.append(what)


def header(rate, channels, data_bytes):
    riff = UNKNOWN if data_bytes == UNKNOWN else 36 + data_bytes
    return (b"RIFF" + struct.pack("<I", riff) + b"WAVEfmt " +
            struct.pack("<IHHIIHH", 16, 1, channels, rate, rate * 2 * channels, 2 * channels, 16) +
            b"data" + struct.pack("<I", data_bytes))


def second_of_sound(rate, channels):
    return bytes(range(256)) * (rate * 2 * channels // 256)


def sizes(data):
    """The RIFF and data sizes a WAVE's header gives."""
    return struct.unpack("<I", data[4:8])[0], struct.unpack("<I", data[40:44])[0]


def stream(seconds, rate, channels, out, known=False, audio_in="/dev/stdin", extra=()):
    """Runs the host on a pipe of `seconds` of sound; returns (status, peak
    RSS in MiB, standard output, standard error)."""
    args = [HOST, "run", "--in", "none", "--quiet", "--effects", EFFECT, "--audio-in", audio_in,
            "--audio-out", out] + list(extra)
    child = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=ENV)
    block = second_of_sound(rate, channels)
    child.stdin.write(header(rate, channels, len(block) * seconds if known else UNKNOWN))
    for _ in range(seconds):
        child.stdin.write(block)
    child.stdin.close()
    output = child.stdout.read()
    errors = child.stderr.read().decode(errors="replace")
    _, status, usage = os.wait4(child.pid, 0)
    return os.waitstatus_to_exitcode(status), usage.ru_maxrss / 1024.0, output, errors


# --- A pipe that gives no length: memory stays flat, the file gets its sizes.
RATE, CHANNELS = 96000, 2
out_path = os.path.join(WORK, "long.wav")
status, short_peak, _, errors = stream(3, RATE, CHANNELS, out_path)
check(status == 0, "short stream: exit %d: %s" % (status, errors[-300:]))
status, long_peak, _, errors = stream(100, RATE, CHANNELS, out_path, audio_in="-")
check(status == 0, "long stream: exit %d: %s" % (status, errors[-300:]))
# 100 s here are 38 MB of samples; read whole, they were held several times.
check(long_peak - short_peak < 32, "100 s of sound raised the peak RSS from %.0f to %.0f MiB" % (short_peak, long_peak))
with open(out_path, "rb") as f:
    data = f.read()
body = len(second_of_sound(RATE, CHANNELS)) * 100
check(len(data) == 44 + body, "long stream: %d bytes written, not %d" % (len(data), 44 + body))
check(sizes(data) == (36 + body, body), "long stream: the header's sizes are %s, not %s" % (sizes(data), (36 + body, body)))

# --- Standard output that is a pipe cannot seek back: the length the input
# gives is written ahead, else the largest, 0xFFFFFFFF.
PIPE_BODY = 4 * len(second_of_sound(2000, 1))
piped = {}
for known, want, out in ((True, (36 + PIPE_BODY, PIPE_BODY), "/dev/stdout"), (False, (UNKNOWN, UNKNOWN), "-")):
    status, _, data, errors = stream(4, 2000, 1, out, known)
    check(status == 0, "pipe output (known=%s): exit %d: %s" % (known, status, errors[-300:]))
    check(len(data) == 44 + PIPE_BODY and sizes(data) == want,
          "pipe output (known=%s): %d bytes, sizes %s, not %s" % (known, len(data), sizes(data), want))
    piped[known] = data
# --frames limits the sound too, and the length written ahead is the part run.
status, _, data, errors = stream(4, 2000, 1, "-", True, extra=["--frames", "150"])
check(status == 0 and len(data) == 44 + 150 * 20 * 2 and sizes(data) == (36 + 6000, 6000),
      "--frames 150 on a pipe: exit %d, %d bytes, sizes %s: %s" % (status, len(data), sizes(data), errors[-300:]))

# --- That output saved to a file reads back whole, to the file's end, with a
# warning line (and so does a data size of 0 with samples after it).
samples = piped[False][44:]
for name, size in (("all_ones", UNKNOWN), ("zero", 0)):
    saved, back = os.path.join(WORK, name + ".wav"), os.path.join(WORK, name + "_back.wav")
    with open(saved, "wb") as f:
        f.write(piped[False][:40] + struct.pack("<I", size) + samples)
    result = subprocess.run([HOST, "run", "--in", "none", "--quiet", "--effects", EFFECT, "--audio-in", saved,
                             "--audio-out", back], capture_output=True, env=ENV)
    errors = result.stderr.decode(errors="replace")
    warned = [line for line in errors.splitlines() if "the samples are read to the end of the file" in line]
    check(result.returncode == 0, "%s: exit %d: %s" % (name, result.returncode, errors[-300:]))
    check(len(warned) == 1 and warned[0].startswith("media_effects_host run: warning: " + saved + ": "),
          "%s: not one warning line: %r" % (name, errors[-300:]))
    if os.path.exists(back):
        with open(back, "rb") as f:
            data = f.read()
        check(len(data) == 44 + len(samples) and sizes(data) == (36 + len(samples), len(samples)),
              "%s: read back as %d bytes, sizes %s" % (name, len(data), sizes(data)))
    else:
        failures.append("%s: no sound written" % name)

# --- Progress of an audio-only run, and Ctrl-C keeps what was done. The sound
# comes through a pipe at a bounded pace (two minutes of it take at least 12
# s to arrive), so the run is still going when the signal comes, however fast
# the chain is.
kept_path = os.path.join(WORK, "kept.wav")
if os.path.exists(kept_path):
    os.remove(kept_path)
child = subprocess.Popen([HOST, "run", "--in", "none", "--effects", EFFECT, "--audio-in", "-",
                          "--audio-out", kept_path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, env=ENV)


def feed():
    block = second_of_sound(16000, 1)
    tenth = len(block) // 10
    try:
        child.stdin.write(header(16000, 1, len(block) * 120))
        for i in range(1200):
            child.stdin.write(block[(i % 10) * tenth:(i % 10 + 1) * tenth])
            child.stdin.flush()
            time.sleep(0.01)
        child.stdin.close()
    except (BrokenPipeError, OSError):
        pass  # the run ended, as the signal asked


feeder = threading.Thread(target=feed)
feeder.start()
progress = ""
for raw in child.stderr:
    line = raw.decode(errors="replace")
    if line.startswith("audio frame "):
        progress = line
        break
child.send_signal(signal.SIGINT)
rest = child.stderr.read().decode(errors="replace")
summary = child.stdout.read().decode(errors="replace")
status = child.wait()
feeder.join()
check(progress.startswith("audio frame ") and "/12000  " in progress and " fps" in progress,
      "no progress line for the audio: %r" % progress)
check(status == 130, "Ctrl-C during the audio: exit %d: %s" % (status, rest[-300:]))
check("interrupted after" in rest and "what was done is kept" in rest, "Ctrl-C: no word of it: %r" % rest[-300:])
check("saved the audio " + kept_path in summary, "Ctrl-C: the summary does not name the audio: %r" % summary)
try:
    with wave.open(kept_path, "rb") as w:
        frames = w.getnframes()
    with open(kept_path, "rb") as f:
        data = f.read()
    check(0 < frames < 16000 * 120 and frames % 160 == 0,
          "Ctrl-C: %d sample frames kept, not whole 10 ms frames short of the whole" % frames)
    check(sizes(data) == (len(data) - 8, len(data) - 44), "Ctrl-C: the header's sizes %s do not fit %d bytes"
          % (sizes(data), len(data)))
except (OSError, wave.Error) as e:
    failures.append("Ctrl-C: the audio kept cannot be read: %s" % e)

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("ok")
