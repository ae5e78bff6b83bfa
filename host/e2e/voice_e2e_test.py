#!/usr/bin/python3
"""End to end: the voice effects through `media_effects_host run --in none
--audio-in IN --audio-out OUT`, checked with numpy: pitch_shift's spectral
peaks (beside sox and rubberband as peers), play_audio against an exact
float32 model of the mix. Usage: voice_e2e_test.py HOST WORKDIR"""
import json
import os
import shutil
import subprocess
import sys
import wave

import numpy as np

HOST, WORK = sys.argv[1], sys.argv[2]
os.makedirs(WORK, exist_ok=True)
F = np.float32
failures = []


def write_wav(path, rate, samples):
    samples = np.asarray(samples, np.int16)
    with wave.open(path, "wb") as w:
        w.setnchannels(1 if samples.ndim == 1 else samples.shape[1])
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(samples.tobytes())


def read_wav(path):
    with wave.open(path, "rb") as w:
        data = np.frombuffer(w.readframes(w.getnframes()), np.int16)
        if w.getnchannels() == 2:
            data = data.reshape(-1, 2)
        return w.getframerate(), data


def run(effects, samples, rate, extra=(), name="clip"):
    src = os.path.join(WORK, name + "_in.wav")
    dst = os.path.join(WORK, name + "_out.wav")
    notes = os.path.join(WORK, name + "_notes.jsonl")
    write_wav(src, rate, samples)
    result = subprocess.run([HOST, "run", "--in", "none", "--quiet", "--effects", effects,
                             "--audio-in", src, "--audio-out", dst, "--notifications", notes]
                            + list(extra), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if result.returncode != 0:
        # Both streams: under --quiet a job's reason may be on either.
        failures.append("%s: exit %d: %s%s" % (name, result.returncode, result.stderr.decode()[-300:],
                                               result.stdout.decode()[-300:]))
        return None, []
    out_rate, out = read_wav(dst)
    if out_rate != rate or out.shape != np.asarray(samples).shape:
        failures.append("%s: output %d Hz %s, input %d Hz %s" % (
            name, out_rate, out.shape, rate, np.asarray(samples).shape))
    with open(notes) as f:
        return out, [json.loads(line) for line in f if line.strip()]


def sine(rate, freq, seconds, amplitude):
    t = np.arange(int(rate * seconds))
    return np.round(amplitude * np.sin(2 * np.pi * freq * t / rate)).astype(np.int16)


def peaks(signal, rate, count=1):
    """The `count` strongest spectral peaks (Hz), at least 50 Hz apart."""
    x = signal.astype(np.float64) * np.hanning(len(signal))
    mag = np.abs(np.fft.rfft(x))
    freqs = np.fft.rfftfreq(len(signal), 1.0 / rate)
    found = []
    for i in np.argsort(mag)[::-1]:
        if all(abs(freqs[i] - f) > 50 for f in found):
            found.append(freqs[i])
        if len(found) == count:
            break
    return sorted(found)


def near(got, want, tolerance=0.01):
    return abs(got - want) <= tolerance * want


# --- pitch_shift: peaks at 1000 x 2^amount (after the first two frames).
for rate in (16000, 32000, 48000):
    tone = sine(rate, 1000, 1.0, 12000)
    for amounts, want in (([1], [2000]), ([-1], [500]), ([0.5], [1414.2]), ([1, -1], [500, 2000])):
        name = "pitch_%d_%s" % (rate, "_".join(str(a) for a in amounts))
        out, _ = run("pitch_shift=" + json.dumps({"shift_amounts": amounts}), tone, rate, name=name)
        if out is None:
            continue
        got = peaks(out[2 * rate // 100:], rate, len(want))
        if not all(near(g, w) for g, w in zip(got, want)):
            failures.append("%s: peaks %s, want %s" % (name, got, want))

# [0]: the input one frame late at 1.5 times its level (the shifter's gain),
# once the overlap has filled; within 48 LSB of the 12,000 there, what the
# doubled bin 0 adds of the tone's leakage.
for rate in (16000, 32000, 48000):
    n = rate // 100
    tone = sine(rate, 1000, 0.5, 8000)
    out, _ = run('pitch_shift={"shift_amounts": [0]}', tone, rate, name="identity_%d" % rate)
    if out is not None:
        if np.any(out[:n]):
            failures.append("identity %d: the first frame is not silent" % rate)
        diff = np.abs(out[2 * n:].astype(float) - 1.5 * tone[n:-n].astype(float)).max()
        if diff > 48:
            failures.append("identity %d: differs from 1.5 x the input by %g" % (rate, diff))

# An octave up adds no DC: a loud low tone at 48 kHz leaks into the lowest
# bin, which a shifted voice must not turn into an offset.
for rate in (32000, 48000):
    tone = sine(rate, 440, 0.5, 32000)
    out, _ = run('pitch_shift={"shift_amounts": [1]}', tone, rate, name="dc_%d" % rate)
    if out is not None:
        mean = out[2 * rate // 100:].astype(np.float64).mean() / 32767
        if abs(mean) > 0.01:
            failures.append("dc %d: a shifted 440 Hz tone has a mean of %.3f" % (rate, mean))

# Stereo: each channel is shifted as a stream of its own. 300 Hz on the left
# and 500 Hz on the right come out at 300 and 500 x 2^amount, and neither
# channel carries the other's tone, shifted or not, within 40 dB of its peak.
rate = 48000
stereo = np.stack([sine(rate, 300, 2.0, 9800), sine(rate, 500, 2.0, 9800)], 1)


def level(signal, freq):
    """The Hann-windowed spectrum's largest magnitude within 10 Hz of freq."""
    x = signal.astype(np.float64) * np.hanning(len(signal))
    mag = np.abs(np.fft.rfft(x))
    freqs = np.fft.rfftfreq(len(signal), 1.0 / rate)
    return mag[np.abs(freqs - freq) <= 10].max()


for amount in (1, 0):
    name = "stereo_%d" % amount
    out, _ = run('pitch_shift={"shift_amounts": [%d]}' % amount, stereo, rate, name=name)
    if out is None:
        continue
    for ch, (own, other) in enumerate(((300, 500), (500, 300))):
        signal = out[2 * rate // 100:, ch]
        got = peaks(signal, rate)[0]
        if not near(got, own * 2 ** amount):
            failures.append("%s channel %d: peak at %g Hz, want %g" % (name, ch, got,
                                                                      own * 2 ** amount))
        peak = level(signal, own * 2 ** amount)
        for f in {other, other * 2 ** amount}:
            if level(signal, f) > peak / 100:
                failures.append("%s channel %d: the other channel's %g Hz is %.1f dB below the "
                                "peak" % (name, ch, f, 20 * np.log10(peak / level(signal, f))))

# Peers: sox and rubberband shift the same tone an octave up; the peaks agree.
rate = 48000
tone = sine(rate, 1000, 1.0, 12000)
ours, _ = run('pitch_shift={"shift_amounts": [1]}', tone, rate, name="peer")
src = os.path.join(WORK, "peer_in.wav")
for tool, args in (("sox", ["sox", src, os.path.join(WORK, "sox.wav"), "pitch", "1200"]),
                   ("rubberband", ["rubberband", "-q", "-p", "12", src,
                                   os.path.join(WORK, "rubberband.wav")])):
    peer_file = os.path.join(WORK, tool + ".wav")
    if shutil.which(args[0]) is None:
        failures.append("%s is not installed (scripts/packages.txt)" % tool)
        continue
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    peer_rate, peer = read_wav(peer_file)
    if peer.ndim == 2:
        peer = peer[:, 0]
    p, o = peaks(peer[peer_rate // 10:], peer_rate)[0], peaks(ours[2 * rate // 100:], rate)[0]
    if not near(o, p):
        failures.append("peer %s peaks at %.1f Hz, ours at %.1f Hz" % (tool, p, o))


# --- play_audio: the mix against a float32 model, exactly.
def mix_model(voice, stereo, frame_rate, sound, sound_rate, volume):
    n = frame_rate // 100
    ratio = F(sound_rate) / F(frame_rate)
    gain = F(0.5) * F(volume)
    out = voice.astype(np.int64).copy()
    frames = len(voice) // n
    for c in range(frames):
        base = int(F(n) * ratio * F(c))
        idx = (np.arange(n).astype(F) * ratio).astype(np.int64) + base
        ok = idx < len(sound)
        v = np.zeros(n, np.int64)
        v[ok] = (sound[idx[ok]].astype(F) * gain).astype(np.int64)
        rows = slice(c * n, (c + 1) * n)
        out[rows] += v[:, None] if stereo else v
    return np.clip(out, -32768, 32767).astype(np.int16)


rng = np.random.default_rng(17)
sound_rate = 22050
sound = rng.integers(-32768, 32768, sound_rate // 2).astype(np.int16)
sound_file = os.path.join(WORK, "sound.wav")
write_wav(sound_file, sound_rate, sound)
for frame_rate, stereo, volume in ((16000, False, 1.0), (48000, True, 1.7), (8000, False, 0.3)):
    shape = (frame_rate, 2) if stereo else (frame_rate,)
    voice = rng.integers(-20000, 20000, shape).astype(np.int16)
    props = {"resource": {"key": "snd"}, "volume": volume}
    name = "mix_%d_%s" % (frame_rate, "stereo" if stereo else "mono")
    out, notes = run("play_audio=" + json.dumps(props), voice, frame_rate,
                     extra=["--resource", "snd=" + sound_file], name=name)
    if out is None:
        continue
    want = mix_model(voice, stereo, frame_rate, sound, sound_rate, volume)
    if not np.array_equal(out, want):
        bad = np.argwhere(out != want)[0]
        failures.append("%s: differs from the model at %s: %d, model %d" % (
            name, tuple(bad), out[tuple(bad)], want[tuple(bad)]))
    finished = [m for m in notes if "play_finished" in m]
    if len(finished) != 1 or finished[0]["play_finished"] != {"loop": False}:
        failures.append("%s: play_finished notes %s" % (name, finished))

# Looped at a ratio below 1: one play_finished per pass through the sound.
voice = np.zeros(int(48000 * 2.1), np.int16)
out, notes = run('play_audio={"resource": {"key": "snd"}, "loop": true}', voice, 48000,
                 extra=["--resource", "snd=" + sound_file], name="mix_loop")
if out is not None:
    passes = len([m for m in notes if m.get("play_finished") == {"loop": True}])
    if passes != 4:  # 2.1 s of frames over a 0.5 s sound
        failures.append("mix_loop: %d play_finished for 4 passes" % passes)

# A WAVE file the voice path cannot take stops the job with a reason, exit 2.
bad = os.path.join(WORK, "eight_bit.wav")
with wave.open(bad, "wb") as w:
    w.setnchannels(1)
    w.setsampwidth(1)
    w.setframerate(8000)
    w.writeframes(bytes(800))
result = subprocess.run([HOST, "run", "--in", "none", "--quiet", "--effects", "pitch_shift",
                         "--audio-in", bad], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
if result.returncode != 2 or b"only 16-bit PCM" not in result.stderr:
    failures.append("8-bit WAVE: exit %d, %s" % (result.returncode, result.stderr.decode()))

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("ok")
