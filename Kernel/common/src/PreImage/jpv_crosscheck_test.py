"""The block image codec's plane streams against a Python reference.

The reference encodePlane is written from the codec's description: the block
grid with its ellipse shift (32-bit formulas in exact integers), DC
prediction from the exact neighbour DCs, per-frequency steps rounded in
float32 with ties to even, 16-bit reciprocals, the zig-zag scan, words
v + 0x8080 split into high and low runs without their trailing 0x80 bytes,
and the 8-byte header. Random gray images from 0 x 0 to 70 x 50 under
several parameter sets must give identical bytes; the library must decode
the Python-made streams to the image size, and smooth images keep >= 25 dB
(numpy) with the default set. All in one batch through fa_pi_tool.
"""
import os
import random
import struct
import subprocess
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "testing"))
from blockref import dct8, two_passes  # noqa: E402

TOOL = sys.argv[1]

ZIGZAG = [0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7,
          14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39,
          46, 53, 60, 61, 54, 47, 55, 62, 63]


def steps(floor, factor, base):
    f32 = np.float32
    out = [int(np.rint(f32(base) + f32(floor)))]
    for n in range(1, 64):
        out.append(int(np.rint(f32(f32((n >> 3) + (n & 7)) * f32(factor)) + f32(floor))))
    return out


def encode_plane(param, width, height, pixels):
    floor, factor, base, radius, exp = param
    inv = [65536 // s for s in steps(floor, factor, base)]
    bw, bh = (width + 7) // 8, (height + 7) // 8
    aspect = (width << 8) // height if height > 0 else 0
    r2 = (radius * radius * width) // 10000 * width
    above = [0] * bw
    out = bytearray(struct.pack("<II", width, height))
    for by in range(bh):
        y = ((8 - height) * aspect + 128 + 16 * aspect * by) >> 8
        inner = r2 - y * y
        left = 0
        for bx in range(bw):
            x = 8 - width + 16 * bx
            s = exp if inner < x * x else 0
            p = (left + 1 + above[bx]) >> 1
            cols, rows = min(8, width - 8 * bx), min(8, height - 8 * by)
            block = []
            for r in range(8):
                rr = min(r, rows - 1)
                block += [pixels[(8 * by + rr) * width + 8 * bx + min(c, cols - 1)] - 128 for c in range(8)]
            coeffs = two_passes(dct8, block)
            d = coeffs[0]
            coeffs[0] -= p
            rnd = 1 << (s - 1) if s > 0 else 0
            words = []
            for k in range(64):
                n = ZIGZAG[k]
                mult = inv[0] if k == 0 else (inv[n] + rnd) >> s
                words.append(((mult * coeffs[n] + 0x8000) >> 16) + 0x8080)
            high = max([k + 1 for k in range(64) if (words[k] >> 8) != 0x80] or [0])
            low = max([k + 1 for k in range(64) if (words[k] & 0xFF) != 0x80] or [0])
            out += bytes([0x80 + high, (0x80 - low) & 0xFF])
            out += bytes((words[k] >> 8) & 0xFF for k in range(high - 1, -1, -1))
            out += bytes(words[k] & 0xFF for k in range(low - 1, -1, -1))
            above[bx] = left = d
    return bytes(out)


def smooth(rng, width, height):
    yy, xx = np.mgrid[0:height, 0:width]
    cx, cy = rng.uniform(0, width), rng.uniform(0, height)
    img = 90 + 60 * np.exp(-((xx - cx) ** 2 + (yy - cy) ** 2) / (2 * (0.3 * (width + height)) ** 2)) + 0.8 * xx
    return np.clip(np.rint(img), 0, 255).astype(np.uint8)


def main():
    rng = random.Random(49104)
    params = [(10.0, 7.0, 40.0, 100, 0), (4.0, 2.5, 12.0, 60, 2), (1.0, 0.5, 0.0, 30, 5), (20.0, 11.0, 3.0, 0, 16)]
    cases = []
    for (w, h) in [(0, 0), (0, 5), (8, 8), (21, 13), (70, 50), (1, 1), (9, 17)]:
        for param in params:
            pixels = [rng.randrange(256) for _ in range(w * h)]
            cases.append((param, w, h, pixels, False))
    for _ in range(8):
        w, h = rng.randrange(1, 71), rng.randrange(1, 51)
        cases.append((params[rng.randrange(len(params))], w, h, [rng.randrange(256) for _ in range(w * h)], False))
    for w, h in [(64, 48), (70, 50), (40, 40)]:
        cases.append((params[0], w, h, [int(v) for v in smooth(rng, w, h).ravel()], True))
    requests, streams = [], []
    for param, w, h, pixels, _ in cases:
        head = " ".join(repr(v) if isinstance(v, float) else str(v) for v in param)
        stream = encode_plane(param, w, h, pixels)
        streams.append(stream)
        requests.append("plane %s %d %d %s" % (head, w, h, bytes(pixels).hex() or "-"))
        requests.append("planedec %s %s" % (head, stream.hex()))
    done = subprocess.run([TOOL], input="\n".join(requests) + "\n", capture_output=True, text=True, check=True)
    replies = done.stdout.splitlines()
    assert len(replies) == len(requests)
    failures = 0
    for i, (param, w, h, pixels, is_smooth) in enumerate(cases):
        got = replies[2 * i]
        if got != "ok " + (streams[i].hex() or "-"):
            failures += 1
            print("encode %s %dx%d\n  got  %s\n  want %s" % (param, w, h, got[:120], streams[i].hex()[:120]))
        parts = replies[2 * i + 1].split()
        if parts[:3] != ["ok", str(w), str(h)]:
            failures += 1
            print("decode %s %dx%d: %s" % (param, w, h, replies[2 * i + 1][:120]))
            continue
        if is_smooth:
            back = np.frombuffer(bytes.fromhex(parts[3]), dtype=np.uint8).astype(float)
            mse = np.mean((back - np.array(pixels, dtype=float)) ** 2)
            psnr = 99.0 if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)
            if psnr < 25.0:
                failures += 1
                print("smooth %dx%d: %.1f dB" % (w, h, psnr))
    print("%d planes, %d failures" % (len(cases), failures))
    sys.exit(1 if failures else 0)


main()
