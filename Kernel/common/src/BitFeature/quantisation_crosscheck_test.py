"""The bit features' create quantisation against float32 numpy replicas.

One fa_bf_tool process takes every case on stdin. Weights are scaled to a
unit sum of magnitudes (the sum accumulated in float32 in index order, the
scale 1/sum formed in double and rounded to float32), the value of one level
is the largest weight (or magnitude) times 1/levels formed in double, and
each weight over it is rounded half to even: numpy.rint on the float32
quotient. The dense 2x2 class first subtracts its smallest weight (its w
shift). Everything must agree exactly, including the votes of create's
worked example, (5, 10922) and (7, -32767).
"""
import subprocess
import sys

import numpy as np

F32 = np.float32


def normalise(weights):
    w = np.asarray(weights, dtype=F32)
    total = F32(0)
    for x in w:
        total = F32(total + abs(x))
    scale = F32(1.0 / float(total)) if total > 0 else F32(0)
    return (w * scale).astype(F32), scale


def level(largest, levels):
    return F32(float(largest) * (1.0 / levels))


def rounded(w, factor):
    if factor == 0:
        return np.zeros(len(w), dtype=np.int64)
    return np.rint((w / factor).astype(F32)).astype(np.int64)


def magnitude(w):
    return max(float(w.max()), -float(w.min())) if len(w) else 0.0


def order_of(i):
    """The level bit of tiled entry 32g + 8p + k: 32g + 4k + p."""
    return 32 * (i // 32) + 4 * (i % 8) + (i // 8) % 4


def expect(kind, weights):
    if kind == "l04":
        ordered = np.zeros(len(weights), dtype=F32)
        for i, x in enumerate(weights):
            ordered[order_of(i)] = x
        weights = ordered
    w, scale = normalise(weights)
    if kind in ("cover", "loose", "w16"):
        factor = level(F32(magnitude(w)), 32767.0)
        if factor == 0:
            q = np.zeros(len(w), dtype=np.int64)
        else:
            quotient = (w / factor).astype(F32)
            if kind == "loose":
                quotient = np.clip(quotient, F32(-32767), F32(32767)).astype(F32)
            q = np.rint(quotient).astype(np.int64)
        if kind == "w16":
            stored = -q
            return [F32(2 * factor), int(stored.sum()) >> 1] + list(stored)
        return [factor] + list(q)
    if kind == "dns2x2":
        shift = w.min()
        w = (w - shift).astype(F32)
        factor = level(w.max(), 15.0)
        return [shift, factor] + list(rounded(w, factor) & 15)
    if kind in ("l04", "l06"):
        factor = level(w.max() if len(w) else F32(0), 15.0 if kind == "l04" else 63.0)
        low = rounded(w, factor) & 0xFF
        q = low & (15 if kind == "l04" else 63)
        total = F32(1.0 / float(scale)) if scale != 0 else F32(1)
        offset = F32(F32(-0.5) * factor * F32(int((q if kind == "l04" else low).sum())))
        if kind == "l04":
            q = [q[order_of(i)] for i in range(len(weights))]
        return [F32(2 * total), offset, factor] + list(q)
    if kind == "table":
        values = []
        used = 0
        for group in range(8):
            g = [F32(0)] * 4
            for j in range(1 if group == 7 else 4):
                g[j] = w[used]
                used += 1
            for e in range(16):
                s = [g[k] if (e >> k) & 1 else -g[k] for k in range(4)]
                values.append(F32(F32(F32(s[0] + s[1]) + s[2]) + s[3]))
        values = np.asarray(values, dtype=F32)
        factor = level(F32(magnitude(values)), 32767.0)
        return [factor] + list(rounded(values, factor))
    raise ValueError(kind)


def cases():
    rng = np.random.default_rng(20261217)
    out = [("cover", [1.0, -3.0]), ("loose", [1.0, -3.0]), ("cover", [0.0, 0.0]), ("w16", [0.0] * 30),
           ("l04", [0.0] * 32), ("l06", [0.0] * 30), ("table", [0.0] * 29), ("cover", []),
           ("dns2x2", [0.5] * 31)]
    for _ in range(40):
        n = int(rng.integers(1, 12))
        scale = float(10.0 ** rng.integers(-3, 4))
        out.append(("cover", list((rng.standard_normal(n) * scale).astype(F32))))
        out.append(("loose", list((rng.standard_normal(n) * scale).astype(F32))))
        # Halves: integer multiples of a quarter of the largest weight.
        out.append(("loose", list(F32(rng.integers(-8, 9, n)) * F32(0.25))))
        out.append(("w16", list((rng.standard_normal(30) * scale).astype(F32))))
        out.append(("l04", list(np.abs(rng.standard_normal(32) * scale).astype(F32))))
        out.append(("l06", list(np.abs(rng.standard_normal(30) * scale).astype(F32))))
        out.append(("table", list((rng.standard_normal(29) * scale).astype(F32))))
        out.append(("dns2x2", list((rng.standard_normal(31) * scale).astype(F32))))
    return out


def main():
    tool = sys.argv[1]
    todo = cases()
    text = "".join("%s %d %s\n" % (k, len(w), " ".join("%.9g" % float(x) for x in w)) for k, w in todo)
    result = subprocess.run([tool], input=text, capture_output=True, text=True, check=True)
    lines = result.stdout.splitlines()
    assert len(lines) == len(todo), (len(lines), len(todo))
    failures = 0
    for (kind, weights), line in zip(todo, lines):
        got = line.split()[1:]
        want = expect(kind, weights)
        ok = len(got) == len(want)
        for g, w in zip(got, want):
            if isinstance(w, (np.floating, float)):
                ok = ok and F32(float(g)) == F32(w)
            else:
                ok = ok and int(g) == int(w)
        if not ok:
            failures += 1
            if failures <= 5:
                print("MISMATCH", kind, weights, "\n got ", got, "\n want", [str(x) for x in want])
    worked = lines[0].split()
    assert worked[2:] == ["10922", "-32767"], worked
    print("%d cases, %d mismatches" % (len(todo), failures))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
