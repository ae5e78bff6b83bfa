"""Binary rectangle and compact features built with struct, read and evaluated.

Random vpf_RectFeature objects (sizes, terms of one to three rectangles,
weights, thresholds, tables, with and without cascades of stage ends and
non-ending rejection values) are packed here in the binary object form
(class tag, version 1.01, three sizes, the short and float arrays with
their own tags, the four rates); the driver reads each, writes it back (the
same bytes must come out) and evaluates it on every window of its LCG
image's summed-area table. numpy's model of the evaluation (wrapping uint32
corner sums, float32 steps in the stated order, halves-to-even rounding held
to 16 bits and clamped to the table, stage margins) must give the same
activities bit for bit; a cascade whose rejection values end no stage is
refused. A version-1.00 form (no rates) is read too.
Compact features (version 1.01, the packed cascade of q0, stages, terms,
rectangles x y w h weight, threshold and table entries) go the same way
against an integer model (s = q0 x invDev rounded to 16 bits, floor shifts,
stage rejections, the truncating mean times the adjustment). One served
tool process for all.
"""
import struct
import sys

import numpy as np

import toolproc

TOOL = sys.argv[1]
F = np.float32
rng = np.random.default_rng(32103)
failures = []
SIDE = 30


def tag(cid):
    return b"\x00\x00" + struct.pack("<I", cid)


def short_arr(vals):
    return tag(13) + struct.pack("<i", len(vals)) + struct.pack(f"<{len(vals)}h", *vals)


def float_arr(vals):
    return tag(7) + struct.pack("<i", len(vals)) + struct.pack(f"<{len(vals)}f", *vals)


def pack(f, version=101):
    out = tag(0x41C009) + struct.pack("<i", version) + struct.pack("<3i", f["w"], f["h"], f["tbl"])
    out += short_arr(f["idx"]) + short_arr(f["cnt"])
    for key in ("wgt", "thr", "act", "rej"):
        out += float_arr(f[key])
    if version > 100:
        out += struct.pack("<4f", 1.0, 0.0, 0.5, 0.25)
    return out


def random_feature(cascade):
    w, h = int(rng.integers(3, 11)), int(rng.integers(3, 11))
    terms, tbl = int(rng.integers(1, 7)), int(rng.integers(4, 11))
    f = {"w": w, "h": h, "tbl": tbl, "idx": [], "cnt": [], "wgt": [], "thr": [], "act": [], "rej": []}
    for _ in range(terms):
        n = int(rng.integers(1, 4))
        f["cnt"].append(n)
        for _ in range(n):
            x1, y1 = int(rng.integers(0, w)), int(rng.integers(0, h))
            x2, y2 = int(rng.integers(x1 + 1, w + 1)), int(rng.integers(y1 + 1, h + 1))
            f["idx"] += [y1 * (w + 1) + x1, y1 * (w + 1) + x2, y2 * (w + 1) + x1, y2 * (w + 1) + x2]
            f["wgt"].append(float(F(rng.uniform(-2, 2))))
        f["thr"].append(float(F(rng.uniform(-4, 4))))
        f["act"] += [float(F(v)) for v in rng.uniform(-1, 1, tbl)]
        if cascade:
            f["rej"].append(float(F(rng.uniform(-1.5, 0.5))) if rng.random() < 0.6 else -1e30)
    return f


def lcg_image(seed):
    vals = []
    for _ in range(SIDE * SIDE):
        seed = (seed * 1664525 + 1013904223) & 0xFFFFFFFF
        vals.append(seed >> 24)
    img = np.array(vals, dtype=np.uint32).reshape(SIDE, SIDE)
    t = np.zeros((SIDE + 1, SIDE + 1), dtype=np.uint32)
    t[1:, 1:] = img.cumsum(axis=0, dtype=np.uint32).cumsum(axis=1, dtype=np.uint32)
    return t.reshape(-1)


def index(d, tbl):
    d = F(d)
    q = 0 if np.isnan(d) else int(max(min(float(np.rint(d)), 32767.0), -32768.0))
    q = min(q, tbl - 1)
    return max(q, 0)


def activity(f, table, x, y, inv):
    w1, row = f["w"] + 1, SIDE + 1
    base = y * row + x
    terms = len(f["cnt"])
    if terms == 0:
        return F(0)

    def rect(r):
        o = [base + (v // w1) * row + (v % w1) for v in f["idx"][4 * r : 4 * r + 4]]
        return F((int(table[o[0]]) - int(table[o[1]]) - int(table[o[2]]) + int(table[o[3]])) & 0xFFFFFFFF)

    starts = np.concatenate([[0], np.cumsum(f["cnt"])]).astype(int)
    tbl = f["tbl"]
    if not f["rej"]:
        a = F(0)
        for t in range(terms):
            s = F(0)
            for r in range(starts[t], starts[t + 1]):
                s = F(s + F(F(F(f["wgt"][r]) * inv) * rect(r)))
            a = F(a + F(f["act"][t * tbl + index(F(s - F(f["thr"][t])), tbl)]))
        return a
    ends = [t for t in range(terms) if f["rej"][t] > -1e20]
    c, m, t = F(0), F(0), 0
    for k, end in enumerate(ends):
        while t <= end:
            s = F(0)
            for r in range(starts[t], starts[t + 1]):
                s = F(s + F(F(f["wgt"][r]) * rect(r)))
            s = F(inv * s)
            c = F(c + F(f["act"][t * tbl + index(F(s - F(f["thr"][t])), tbl)]))
            t += 1
        theta = F(f["rej"][end])
        if not c >= theta:
            return F(-1.0 / (k + 1))
        m = F(m + F(c - theta))
    return F(m / F(len(ends)))


def random_compact():
    w, h = int(rng.integers(3, 11)), int(rng.integers(3, 11))
    tbl = int(rng.integers(2, 9))
    data = [16384, int(rng.integers(1, 5))]
    stages = []
    for _ in range(data[1]):
        m = int(rng.integers(1, 4))
        data.append(m)
        terms = []
        for _ in range(m):
            c = int(rng.integers(0, 4))
            data.append(c)
            rects = []
            for _ in range(c):
                x, y = int(rng.integers(0, w)), int(rng.integers(0, h))
                rw, rh = int(rng.integers(1, w - x + 1)), int(rng.integers(1, h - y + 1))
                wq = int(rng.integers(-2000, 2001))
                rects.append((x, y, rw, rh, wq))
                data += [x, y, rw, rh, wq]
            tq = int(rng.integers(-3000, 3001))
            table = [int(v) for v in rng.integers(-500, 501, tbl)]
            data += [tq] + table
            terms.append((rects, tq, table))
        stages.append(terms)
    adjust = float(F(rng.uniform(0.001, 0.01)))
    return {"w": w, "h": h, "tbl": tbl, "data": data, "stages": stages, "adjust": adjust}


def pack_compact(f):
    return (tag(0x41C012) + struct.pack("<i", 101) + struct.pack("<3i", f["w"], f["h"], f["tbl"]) +
            short_arr(f["data"]) + struct.pack("<f", f["adjust"]))


def compact_activity(f, table, x, y, inv):
    row = SIDE + 1

    def at(i, j):
        return int(table[(y + j) * row + x + i])

    s = int(np.rint(F(F(16384) * inv)))
    s = ((s + 32768) & 0xFFFF) - 32768
    acc = total = 0
    for k, terms in enumerate(f["stages"]):
        for rects, tq, tab in terms:
            v = 0
            for (rx, ry, rw, rh, wq) in rects:
                r = (at(rx, ry) - at(rx + rw, ry) - at(rx, ry + rh) + at(rx + rw, ry + rh)) & 0xFFFFFFFF
                r = r - (1 << 32) if r >= 1 << 31 else r
                v += wq * r
            if rects:
                v *= s
            v -= tq * 16384
            acc += tab[min(max(v >> 24, 0), f["tbl"] - 1)]
        if terms and acc < 0:
            return F(-1.0 / (k + 1))
        total += acc
    n = len(f["stages"])
    q = abs(total) // n * (1 if total >= 0 else -1)
    return F(F(q) * F(f["adjust"]))


inv = F(0.05)
cases = [(random_feature(n % 2 == 1), 101, n * 7919 + 5) for n in range(30)]
cases.append((random_feature(True), 100, 17))
for n, (f, version, seed) in enumerate(cases):
    data = pack(f, version)
    done = toolproc.run([TOOL, "rect", seed], input=data)
    if f["rej"] and not [v for v in f["rej"] if v > -1e20]:
        # A cascade without a stage end is refused by the reader.
        if done.returncode == 0 or b"rej arr ends no stage" not in done.stdout:
            failures.append(f"case {n}: a cascade without a stage end was not refused")
        continue
    if done.returncode != 0:
        failures.append(f"case {n}: tool failed {done.returncode} {done.stdout[:120]!r} {done.stderr[:200]!r}")
        continue
    lines = done.stdout.decode().split("\n")
    if version == 101 and bytes.fromhex(lines[0]) != data:
        failures.append(f"case {n}: written back differently")
    table = lcg_image(seed)
    got = [F(v) for v in lines[1].split()]
    want = [activity(f, table, x, y, inv) for y in range(SIDE - f["h"] + 1) for x in range(SIDE - f["w"] + 1)]
    bad = [i for i, (a, b) in enumerate(zip(got, want)) if not (a == b or (np.isnan(a) and np.isnan(b)))]
    if len(got) != len(want) or bad:
        failures.append(f"case {n}: {len(bad)} of {len(want)} windows differ, first {bad[:3]}")

for n in range(20):
    f = random_compact()
    data = pack_compact(f)
    seed = n * 104729 + 3
    done = toolproc.run([TOOL, "rect", seed], input=data)
    if done.returncode != 0:
        failures.append(f"compact {n}: tool failed {done.returncode} {done.stdout[:120]!r} {done.stderr[:200]!r}")
        continue
    lines = done.stdout.decode().split("\n")
    if bytes.fromhex(lines[0]) != data:
        failures.append(f"compact {n}: written back differently")
    table = lcg_image(seed)
    got = [F(v) for v in lines[1].split()]
    want = [compact_activity(f, table, x, y, inv) for y in range(SIDE - f["h"] + 1) for x in range(SIDE - f["w"] + 1)]
    bad = [i for i, (a, b) in enumerate(zip(got, want)) if a != b]
    if len(got) != len(want) or bad:
        failures.append(f"compact {n}: {len(bad)} of {len(want)} windows differ, first {bad[:3]}")

if failures:
    print("\n".join(failures[:20]))
    sys.exit(1)
print(f"{len(cases)} rectangle and 20 compact features agree")
