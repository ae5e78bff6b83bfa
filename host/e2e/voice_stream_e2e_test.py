#!/usr/bin/python3
"""End to end: `media_effects_host run --in none --audio-in ...` streams the
sound. A pipe of minutes of audio whose header gives no length runs in flat
memory (the child's peak RSS, from wait4, against a short run's), the output
WAVE's sizes are written once the length is known (on a pipe, the known
length or 0xFFFFFFFF ahead), and an audio-only run shows its progress and
keeps what was done on Ctrl-C. Usage: voice_stream_e2e_test.py HOST WORKDIR"""
import os
import signal
import struct
import subprocess
import sys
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


def stream(seconds, rate, channels, out, known=False):
    """Runs the host on a pipe of `seconds` of sound; returns (status, peak
    RSS in MiB, standard output, standard error)."""
    args = [HOST, "run", "--in", "none", "--quiet", "--effects", EFFECT, "--audio-in", "/dev/stdin",
            "--audio-out", out]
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
status, long_peak, _, errors = stream(100, RATE, CHANNELS, out_path)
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
for known, want in ((True, (36 + PIPE_BODY, PIPE_BODY)), (False, (UNKNOWN, UNKNOWN))):
    status, _, data, errors = stream(4, 2000, 1, "/dev/stdout", known)
    check(status == 0, "pipe output (known=%s): exit %d: %s" % (known, status, errors[-300:]))
    check(len(data) == 44 + PIPE_BODY and sizes(data) == want,
          "pipe output (known=%s): %d bytes, sizes %s, not %s" % (known, len(data), sizes(data), want))

# --- Progress of an audio-only run, and Ctrl-C keeps what was done.
in_path = os.path.join(WORK, "minutes.wav")
kept_path = os.path.join(WORK, "kept.wav")
with open(in_path, "wb") as f:
    block = second_of_sound(16000, 1)
    f.write(header(16000, 1, len(block) * 120))
    for _ in range(120):
        f.write(block)
if os.path.exists(kept_path):
    os.remove(kept_path)
child = subprocess.Popen([HOST, "run", "--in", "none", "--effects", EFFECT, "--audio-in", in_path,
                          "--audio-out", kept_path], stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=ENV)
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
check(progress.startswith("audio frame ") and "/12000  " in progress and " fps" in progress,
      "no progress line for the audio: %r" % progress)
if status == 0:
    print("note: the run ended before Ctrl-C reached it; the Ctrl-C case is not checked")
else:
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
