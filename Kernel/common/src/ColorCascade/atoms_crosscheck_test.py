"""The staged colour features' atoms and stage loops against numpy.

Binary quad, rect and wave features are built here with struct (class tags,
versions, arrays, the pose specification and the 47-, 28- and 52-byte atom
records), read by the driver and evaluated on the window at (0, 0) of its
LCG image. numpy gives each atom's response from box sums of the pixels
(quad: signed cell sums over the deviation, float32 steps as stored; rect:
weighted cell sums in wrapping int32; wave: the block energy, to float
tolerance), the bin by searchsorted over the thresholds, the contribution
from the activity table and exponent (255: 2^-17, rect: a halving), and the
stage loop's status, counts, activity and confidence. One driver process.
"""
import math
import struct
import sys

import numpy as np

from cf_crosscheck_util import ask, channels

TOOL = sys.argv[1]
rng = np.random.default_rng(2024)
F = np.float32


def tag(cid):
    return b"\x00\x00" + struct.pack("<I", cid)


def short_arr(vals):
    return tag(13) + struct.pack("<i", len(vals)) + struct.pack(f"<{len(vals)}h", *vals)


def float_arr(vals):
    return tag(7) + struct.pack("<i", len(vals)) + struct.pack(f"<{len(vals)}f", *vals)


def specs():
    return tag(0x427008) + struct.pack("<i8fi", 100, 0, 0, 0, 5, 5, 20, 1, 0, 1)


def box(ch, x, y, w, h, c, square=False):
    v = ch[y:y + h, x:x + w, c]
    return int((v * v).sum() if square else v.sum())


def u32f(v):
    return F(v & 0xFFFFFFFF)


def i32(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v >= 1 << 31 else v


def nearest(v):
    v = F(v)
    if math.isnan(v):
        return 0
    r = float(np.rint(v))
    return int(max(min(r, 2147483647.0), -2147483648.0))


def table_activity(entry, shift):
    if shift == 255:
        return F(F(entry) * F(2.0 ** -17))
    return F(F(i32(entry << shift)) * F(2.0 ** -16))


def binned(q, thr):
    return int(np.searchsorted(np.array(thr), q, side="right"))


def random_tables(fine):
    thr = sorted(int(t) for t in rng.integers(0, 256, 15))
    act = [int(a) for a in rng.integers(-128, 128, 16)]
    shift = 255 if fine else int(rng.integers(0, 17))
    return thr, act, shift


def stage_loop(contribs, sizes, rej, acc=None, rect=False):
    """status, stage, stages, activity, confidence of a fresh opinion."""
    a, conf, k = F(0), F(0), 0
    n = len(sizes)
    for s, size in enumerate(sizes):
        part = contribs[k:k + size]
        k += size
        if rect:
            a = F(float(a) + i32(sum(part)) * 2.0 ** -16)
        else:
            for c in part:
                a = F(a + c)
        if not a >= F(rej[s]):
            return -1, s, n, a, conf
        conf = F(conf + F(a - F(rej[s])))
        if acc is not None and a > F(acc[s]):
            return 1, s, n, a, conf
    return 0, n, n, a, conf


def quad_case(w, h, fmt, seed):
    ch = channels(w, h, fmt, seed)
    sizes = [int(s) for s in rng.integers(0, 4, int(rng.integers(1, 4)))]
    minvar = F(rng.choice([0.0, 50.0, 400.0]))
    recs, contribs = [], []
    for _ in range(sum(sizes)):
        qw, qh = int(rng.integers(1, w // 4 + 1)), int(rng.integers(1, h // 4 + 1))
        x, y = int(rng.integers(0, w - 4 * qw + 1)), int(rng.integers(0, h - 4 * qh + 1))
        sig, color = int(rng.integers(0, 65536)), int(rng.integers(0, 4))
        weight, offset = F(rng.uniform(50, 400)), F(rng.uniform(-0.5, 0.5))
        thr, act, shift = random_tables(rng.random() < 0.1)
        recs.append(struct.pack("<4BHB2f", x, y, qw, qh, sig, color, weight, offset) + bytes(thr)
                    + struct.pack("<16b", *act) + bytes([shift]))
        s = u32f(box(ch, x, y, 4 * qw, 4 * qh, color))
        ss = u32f(box(ch, x, y, 4 * qw, 4 * qh, color, True))
        n = F(16 * qw * qh)
        v = F(F(ss * n) - F(s * s))
        if v > F(F(n * n) * minvar) and v > 0:
            r = 0
            for row in range(4):
                for col in range(4):
                    cell = box(ch, x + col * qw, y + row * qh, qw, qh, color)
                    r += cell if (sig >> (col + 4 * row)) & 1 else -cell
            resp = F(float(F(i32(r))) / math.sqrt(float(v)))
        else:
            resp = F(0)
        contrib = table_activity(act[binned(nearest(F(resp + offset) * weight), thr)], shift)
        contribs.append((resp, contrib))
    rej = [float(t) for t in rng.uniform(-1.5, 0.5, len(sizes))]
    blob = (tag(0x42700A) + struct.pack("<iiif", 100, w, h, minvar) + short_arr(sizes) + float_arr(rej)
            + float_arr([0.5]) + specs() + struct.pack("<i", len(sizes)) + b"".join(recs))
    want = stage_loop([c for _, c in contribs], sizes, rej)
    return blob, contribs, want


RECT_SHAPES = [(2, 1, [1, -1]), (3, 1, [1, -2, 1]), (4, 1, [1, -1, -1, 1]), (1, 2, [1, -1]), (1, 3, [1, -2, 1]),
               (1, 4, [1, -1, -1, 1]), (3, 3, [1, 1, 1, 1, -8, 1, 1, 1, 1]), (2, 2, [1, -1, -1, 1]),
               (2, 2, [1, -3, 1, 1]), (2, 2, [1, 1, 1, -3]), (2, 2, [1, 1, -3, 1]), (2, 2, [-3, 1, 1, 1]),
               (3, 2, [1, -5, 1, 1, 1, 1]), (3, 2, [1, 1, 1, 1, -5, 1]), (2, 3, [1, 1, 1, -5, 1, 1]),
               (2, 3, [1, 1, -5, 1, 1, 1]), (3, 2, [1, -1, 1, -1, 1, -1]), (2, 3, [1, -1, -1, 1, 1, -1]),
               (1, 1, [1])]


def rect_case(w, h, fmt, seed):
    ch = channels(w, h, fmt, seed)
    sizes = [int(s) for s in rng.integers(0, 5, int(rng.integers(1, 4)))]
    recs, contribs = [], []
    for _ in range(sum(sizes)):
        shape = int(rng.integers(0, 19))
        fx, fy, weights = RECT_SHAPES[shape]
        cw, chh = int(rng.integers(1, w // fx + 1)), int(rng.integers(1, h // fy + 1))
        x, y = int(rng.integers(0, w - fx * cw + 1)), int(rng.integers(0, h - fy * chh + 1))
        color = int(rng.integers(0, 4))
        weight, offset = int(rng.integers(0, 65536)), int(rng.integers(-2 ** 31, 2 ** 31))
        _, act, shift = random_tables(rng.random() < 0.1)
        recs.append(struct.pack("<5BiH", x, y, cw, chh, shape * 4 + color, offset, weight)
                    + struct.pack("<16b", *act) + bytes([shift]))
        total = 0
        for j in range(fy):
            for i in range(fx):
                total += weights[j * fx + i] * box(ch, x + i * cw, y + j * chh, cw, chh, color)
        resp = i32(i32(total) * weight)
        b = min(max(i32(resp * 1000 + offset) >> 24, 0), 15)
        contrib = act[b] >> 1 if shift == 255 else i32(act[b] << shift)
        contribs.append((resp, contrib))
    rej = [float(t) for t in rng.uniform(-3.0, 0.5, len(sizes))]
    inv_area = F(1.0 / (w * h))
    blob = (tag(0x427009) + struct.pack("<iiiff", 100, w, h, inv_area, 0.0) + short_arr(sizes) + float_arr(rej)
            + float_arr([]) + specs() + struct.pack("<i", len(sizes)) + b"".join(recs))
    # The evaluation's own norm: the window's luma deviation.
    s, q = u32f(box(ch, 0, 0, w, h, 0)), u32f(box(ch, 0, 0, w, h, 0, True))
    mean = F(s * inv_area)
    v = F(F(q * inv_area) - F(mean * mean))
    norm = nearest(F(16384.0 / math.sqrt(float(v)))) if v > 0 else 0
    evaluated = []
    k = 0
    for (resp, _), rec in zip(contribs, recs):
        offset = struct.unpack("<i", rec[5:9])[0]
        act = list(struct.unpack("<16b", rec[11:27]))
        shift = rec[27]
        b = min(max(i32(resp * norm + offset) >> 24, 0), 15)
        evaluated.append(act[b] >> 1 if shift == 255 else i32(act[b] << shift))
        k += 1
    want = stage_loop(evaluated, sizes, rej, rect=True)
    return blob, contribs, want


def wave_case(w, h, fmt, seed):
    ch = channels(w, h, fmt, seed)
    cols = int(rng.integers(2, 5))
    sizes = [int(s) for s in rng.integers(0, 3, int(rng.integers(1, 3)))]
    recs, atoms = [], []
    sine = np.sin(2 * np.pi * np.arange(256) / 256).astype(F)
    gauss = np.exp(-(((np.arange(257) - 128) * 3.0 / 128) ** 2)).astype(F)
    for _ in range(sum(sizes)):
        cw, chh = int(rng.integers(1, w // cols + 1)), int(rng.integers(1, h // cols + 1))
        x, y = int(rng.integers(0, w - cols * cw + 1)), int(rng.integers(0, h - cols * chh + 1))
        kx, ky = int(rng.integers(-128, 128)), int(rng.integers(-128, 128))
        gstep = int(rng.integers(0, 256 // cols))
        gstart = int(rng.integers(0, 257 - (cols - 1) * gstep))
        gstart = min(gstart, 255)
        color = int(rng.integers(0, 4))
        weight, offset = F(rng.uniform(50, 400)), F(rng.uniform(-0.5, 0.5))
        thr, act, shift = random_tables(rng.random() < 0.1)
        recs.append(struct.pack("<4B2b2B2f", x, y, cw, chh, kx, ky, gstart, gstep, weight, offset) + bytes(thr)
                    + struct.pack("<16b", *act) + bytes([shift]) + struct.pack("<I", color))
        s = u32f(box(ch, x, y, cols * cw, cols * chh, color))
        ss = u32f(box(ch, x, y, cols * cw, cols * chh, color, True))
        n = F(cw * chh * cols * cols)
        v = F(F(ss * n) - F(s * s))
        resp = F(0)
        if v > F(F(n * n) * F(5.0)) and v > 0:
            m = F(F(1.0 / (cols * cols)) * s)
            ex = 1 if cols % 2 == 0 else 0
            p0 = ex * (kx >> 1) - (cols >> 1) * kx + ex * (ky >> 1) - (cols >> 1) * ky
            st, ct = F(0), F(0)
            for j in range(cols):
                sr, cr = F(0), F(0)
                for i in range(cols):
                    p = (p0 + j * ky + i * kx) & 255
                    val = F(F(box(ch, x + i * cw, y + j * chh, cw, chh, color)) - m)
                    if gstep:
                        val = F(val * gauss[gstart + i * gstep])
                    sr = F(sr + F(val * sine[p]))
                    cr = F(cr + F(val * sine[(p + 64) & 255]))
                if gstep:
                    sr, cr = F(sr * gauss[gstart + j * gstep]), F(cr * gauss[gstart + j * gstep])
                st, ct = F(st + sr), F(ct + cr)
            resp = F(F(F(ct * ct) + F(st * st)) / v)
        atoms.append((resp, weight, offset, thr, act, shift))
    rej = [float(t) for t in rng.uniform(-1.0, 0.2, len(sizes))]
    acc = [float(t) for t in rng.uniform(0.2, 2.0, len(sizes))]
    blob = (tag(0x42700B) + struct.pack("<iiifi", 100, w, h, 5.0, cols) + short_arr(sizes) + float_arr(acc)
            + float_arr(rej) + float_arr([]) + specs() + struct.pack("<i", len(sizes)) + b"".join(recs))
    return blob, atoms, (sizes, rej, acc)


def parse(answer):
    atoms, _, tail = answer.partition("|")
    vals = atoms.split()
    st = tail.split()
    return vals, (int(st[0]), int(st[1]), int(st[2]), F(float.fromhex(st[3])), F(float.fromhex(st[4])))


failures = []
cases = []
for n in range(60):
    w, h, fmt = int(rng.integers(8, 30)), int(rng.integers(8, 30)), n % 2
    seed = n * 7919 + 11
    kind = ("quad", "rect", "wave")[n % 3]
    maker = {"quad": quad_case, "rect": rect_case, "wave": wave_case}[kind]
    blob, atoms, want = maker(w, h, fmt, seed)
    cases.append((kind, f"feature {w} {h} {fmt} {seed} {blob.hex()}", atoms, want))
answers = ask(TOOL, [c[1] for c in cases], failures)
for (kind, line, atoms, want), answer in zip(cases, answers):
    name = f"{kind} case {line.split()[1:5]}"
    if answer == "error":
        failures.append(f"{name}: the driver refused the struct-built feature")
        continue
    vals, got = parse(answer)
    if len(vals) != 2 * len(atoms):
        failures.append(f"{name}: {len(vals) // 2} atoms answered, {len(atoms)} built")
        continue
    if kind == "wave":
        contribs = []
        for i, (resp, weight, offset, thr, act, shift) in enumerate(atoms):
            r = F(float.fromhex(vals[2 * i]))
            if not math.isclose(float(r), float(resp), rel_tol=1e-5, abs_tol=1e-6):
                failures.append(f"{name}: atom {i} response {r} != {resp}")
            # The bin and contribution of the driver's own response, exactly.
            c = table_activity(act[binned(nearest(F(r + offset) * weight), thr)], shift)
            if F(float.fromhex(vals[2 * i + 1])) != c:
                failures.append(f"{name}: atom {i} contribution {vals[2 * i + 1]} != {c}")
            contribs.append(c)
        sizes, rej, acc = want
        want = stage_loop(contribs, sizes, rej, acc)
    else:
        for i, (resp, contrib) in enumerate(atoms):
            if kind == "quad":
                r, c = F(float.fromhex(vals[2 * i])), F(float.fromhex(vals[2 * i + 1]))
            else:
                r, c = int(vals[2 * i]), int(vals[2 * i + 1])
            if r != resp or c != contrib:
                failures.append(f"{name}: atom {i} gives {r}, {c}; numpy {resp}, {contrib}")
    status, stage, stages, act_sum, conf = want
    if got[:3] != (status, stage if status != 0 else stages, stages) or got[3] != act_sum or got[4] != conf:
        failures.append(f"{name}: evaluation {got} != numpy {(status, stage, stages, act_sum, conf)}")
if failures:
    print("\n".join(failures[:20]))
    sys.exit(1)
print(f"{len(cases)} features agree")
