"""Crosschecks of the perceptron against numpy float32 models.

Fermi: a dense sweep over [-12, 12] and every segment border +-1 ulp give the
same bits from the library's table, the node and the fast net, and equal a
float32/float64 replica of the 40 chords; every value lies within the chord
bound (max |f''| h^2 / 8 for h = 0.5, plus the six-digit constants) of the
exact logistic 1 / (1 + e^-x).
Nets: hand-written text nets (layered, and the same as a fast net) recall
the replica's forward pass (the float dot product in its lane order, the
table) bit for bit, and within 1e-6 of numpy's float32 forward pass.
Generator: the 16-shift register (taps 0x8013) from seed 1 and from the
layer seed 0x1234 in Python gives the library's weights and states.
Update: for a table of (learn, decay, momentum) three updates equal the
numpy replica of the node's rule bit for bit.
"""
import os
import subprocess
import sys
import tempfile

import numpy as np

TOOL = sys.argv[1]
failures = []
f32 = np.float32

LEVEL = [4.53979e-05, 7.48462e-05, 0.000123395, 0.000203427, 0.00033535, 0.000552779, 0.000911051, 0.00150118,
         0.00247262, 0.00407014, 0.00669285, 0.0109869, 0.0179862, 0.0293122, 0.0474259, 0.0758582, 0.119203,
         0.182426, 0.268941, 0.377541, 0.5, 0.622459, 0.731059, 0.817575, 0.880797, 0.924142, 0.952574, 0.970688,
         0.982014, 0.989013, 0.993307, 0.99593, 0.997527, 0.998499, 0.999089, 0.999447, 0.999665, 0.999797,
         0.999877, 0.999925]
SLOPE = [5.88967e-05, 9.70967e-05, 0.000160065, 0.000263846, 0.000434857, 0.000716545, 0.00118026, 0.00194288,
         0.00319503, 0.00524543, 0.00858818, 0.0139985, 0.022652, 0.0362273, 0.0568646, 0.0866895, 0.126445,
         0.173032, 0.217198, 0.244919, 0.244919, 0.217198, 0.173032, 0.126445, 0.0866895, 0.0568646, 0.0362272,
         0.022652, 0.0139986, 0.00858819, 0.00524533, 0.00319505, 0.00194287, 0.00118029, 0.000716567, 0.000434875,
         0.00026381, 0.000160098, 9.70364e-05, 5.88894e-05]
LEVEL32 = [f32(v) for v in LEVEL]
SLOPE32 = [f32(v) for v in SLOPE]


def ask(lines):
    done = subprocess.run([TOOL], input="\n".join(lines) + "\n", capture_output=True, text=True, check=True)
    answers = done.stdout.splitlines()
    if len(answers) != len(lines):
        failures.append(f"{len(lines)} requests, {len(answers)} answers")
    return answers


def floats(values):
    return " ".join("%.9g" % float(v) for v in values)


def fermi(x):
    x = f32(x)
    t = f32(f32(x + x) - f32(0.49999))
    if not (t >= f32(-20.5) and t < f32(19.5)):
        return f32(1e-05) if (x < 0 or np.isnan(x)) else f32(0.99999)
    i = int(np.rint(t)) + 20
    x0 = f32(-10.0 + i * 0.5)
    if i % 2 == 0:
        return f32(f32(f32(x - x0) * SLOPE32[i]) + LEVEL32[i])
    return f32((float(x) - float(x0)) * float(SLOPE32[i]) + float(LEVEL32[i]))


def dot(a, b):
    n = len(b)
    a = np.asarray(a[:n], dtype=f32)
    b = np.asarray(b, dtype=f32)
    result = f32(0)
    i = 0
    if n > 7:
        sums = np.zeros(4, dtype=f32)
        while i + 8 <= n:
            sums = (sums + a[i:i + 4] * b[i:i + 4]).astype(f32)
            sums = (sums + a[i + 4:i + 8] * b[i + 4:i + 8]).astype(f32)
            i += 8
        result = f32(f32(sums[0] + sums[2]) + f32(sums[1] + sums[3]))
    while i < n:
        result = f32(result + f32(a[i] * b[i]))
        i += 1
    return result


def next_state(r):
    r &= 0xFFFF
    for _ in range(16):
        bit = bin(r & 0x8013).count("1") & 1
        r = (r >> 1) | (bit << 15)
    return r


def randomize(n, seed):
    r = seed & 0xFFFF or 1
    weights = []
    for _ in range(n):
        r = next_state(r)
        weights.append(f32((r - 32768) / 32768.0))
    return r, weights


def check_fermi():
    xs = list(np.arange(-12, 12, 0.00731, dtype=np.float64).astype(f32))
    for k in range(41):
        border = f32(-10.0 + 0.5 * k - 0.000005)
        xs += [np.nextafter(border, f32(-20)), border, np.nextafter(border, f32(20)), f32(-10.0 + 0.5 * k)]
    xs += [f32(1e9), f32(-1e9), f32(0.499994), f32(9.99)]
    answers = []
    for start in range(0, len(xs), 500):
        chunk = xs[start:start + 500]
        answers += ask([f"fermi {len(chunk)} {floats(chunk)}"])[0].split()
    if "differ" in answers:
        failures.append("fermi: table, node and fast net differ")
        return
    worst = 0.0
    for x, got in zip(xs, answers):
        want = fermi(x)
        if f32(float(got)) != want:
            failures.append(f"fermi({x!r}) = {got}, replica {want!r}")
        exact = 1.0 / (1.0 + np.exp(min(-float(x), 700.0)))
        worst = max(worst, abs(exact - float(got)))
    # max |f''| of the logistic is 1/(6 sqrt 3); chords of width 0.5.
    bound = (1.0 / (6.0 * np.sqrt(3.0))) * 0.25 / 8.0 + 2e-6
    if worst > bound:
        failures.append(f"fermi: distance {worst} to the logistic above the chord bound {bound}")


def node_text(weights, threshold):
    return ("enn_MlpNode 1.01\nthreshold = %.9g\nweight arr = ebs_FloatArr size = %d ( %s )\n"
            % (threshold, len(weights), ", ".join("%.9g" % w for w in weights)))


def net_text(n_in, layers):
    lines = ["enn_MlpNet 1.01\n1.01\ninnodes = %d\n" % n_in]
    inputs = n_in
    for li, nodes in enumerate(layers):
        lines.append("layer %d: enn_MlpLayer 1.02 innodes = %d outnodes = %d\n" % (li, inputs, len(nodes)))
        for ni, (w, t) in enumerate(nodes):
            lines.append("node %d: %s\n" % (ni, node_text(w, t)))
        inputs = len(nodes)
    lines.append("end_of_list\n")
    return "".join(lines)


def forward(x, layers, plain=False):
    """The library's order of additions, or (plain) numpy's own float32 dot."""
    values = [f32(v) for v in x]
    for nodes in layers:
        if plain:
            vec = np.asarray(values, dtype=f32)
            values = [fermi(f32(np.dot(np.asarray(w, dtype=f32), vec) - f32(t))) for w, t in nodes]
        else:
            values = [fermi(f32(dot(values, w) - f32(t))) for w, t in nodes]
    return values


def check_nets():
    rng = np.random.default_rng(7)
    with tempfile.TemporaryDirectory() as folder:
        requests, expected = [], []
        for case, (n_in, hidden, n_out) in enumerate([(3, 2, 1), (11, 9, 3), (17, 5, 2), (1, 1, 1)]):
            layers = []
            inputs = n_in
            for size in (hidden, n_out):
                layers.append([(list(rng.uniform(-1.5, 1.5, inputs).astype(f32)), f32(rng.uniform(-1, 1)))
                               for _ in range(size)])
                inputs = size
            path = os.path.join(folder, f"net{case}.txt")
            with open(path, "w") as out:
                out.write(net_text(n_in, layers))
            fast_path = os.path.join(folder, f"fast{case}.txt")
            with open(fast_path, "w") as out:
                flat = []
                for nodes in layers:
                    for w, t in nodes:
                        flat += list(w) + [t]
                out.write("enn_FastMlpNet 1.01\nenn_FastMlpNet version = 1.00\nin nodes = %d\nhidden nodes = %d\n"
                          "out nodes = %d\nweight arr = ebs_FloatArr size = %d ( %s )\n"
                          % (n_in, hidden, n_out, len(flat), ", ".join("%.9g" % v for v in flat)))
            for _ in range(20):
                x = rng.uniform(-4, 4, n_in).astype(f32)
                for p in (path, fast_path):
                    requests.append(f"recall {p} {n_in} {floats(x)}")
                    expected.append((forward(x, layers), layers, x))
        answers = ask(requests)
        for request, answer, (want, layers, x) in zip(requests, answers, expected):
            got = [f32(float(v)) for v in answer.split()] if not answer.startswith("error") else None
            if got != want:
                failures.append(f"{request[:60]}: {answer} != replica {want}")
                continue
            plain = [float(v) for v in forward(x, layers, plain=True)]
            if max(abs(a - b) for a, b in zip(plain, [float(v) for v in got])) > 1e-6:
                failures.append(f"{request[:60]}: beyond 1e-6 of numpy's forward pass")


def check_generator():
    cases = [(3, 1), (3, 0), (3, 65536), (5, 0x1234), (7, 12345), (2, -3)]
    answers = ask([f"random {n} {seed}" for n, seed in cases])
    for (n, seed), answer in zip(cases, answers):
        state, weights = randomize(n, seed)
        parts = answer.split()
        if int(parts[0]) != state or [f32(float(v)) for v in parts[1:]] != weights:
            failures.append(f"random {n} {seed}: {answer} != {state} {weights}")
    state, weights = randomize(3, 1)
    if state != 42249 or weights != [f32(-0.625030517578125), f32(0.299468994140625), f32(0.289337158203125)]:
        failures.append("generator replica misses the listed seed-1 weights")


def adapt_replica(w, t, learn, decay, mom, steps):
    w = [f32(v) for v in w]
    t = f32(t)
    learn, decay, mom = f32(learn), f32(decay), f32(mom)
    prev = None
    prev_t = f32(0)
    for x, bp in steps:
        x = [f32(v) for v in x]
        y = fermi(f32(dot(x, w) - t))
        delta = f32(float(f32(f32(bp) * y)) * (1.0 - float(y)))
        s = f32(learn * delta)
        if mom != 0:
            if prev is None:
                prev = [f32(0)] * len(w)
                prev_t = f32(0)
            for i in range(len(w)):
                p = f32(s * x[i])
                v = w[i]
                if decay != 0:
                    v = f32(v - f32(decay * v))
                v = f32(v + p)
                w[i] = f32(v + f32(mom * prev[i]))
                prev[i] = p
            tt = t
            if decay != 0:
                tt = f32(tt - f32(decay * tt))
            tt = f32(tt - s)
            t = f32(tt - f32(mom * prev_t))
            prev_t = s
        else:
            for i in range(len(w)):
                v = w[i]
                if decay != 0:
                    v = f32(v - f32(decay * v))
                w[i] = f32(v + f32(s * x[i]))
            tt = t
            if decay != 0:
                tt = f32(tt - f32(decay * tt))
            t = f32(tt - s)
    return w + [t]


def check_adapt():
    rng = np.random.default_rng(11)
    table = [(0.01, 0, 0), (0.5, 0, 0), (0.5, 0.01, 0), (0.5, 0, 0.9), (0.25, 0.001, 0.5), (2.0, 0.1, 0.3)]
    requests, wants = [], []
    for learn, decay, mom in table:
        for n in (1, 5, 9):
            w = list(rng.uniform(-1, 1, n).astype(f32))
            t = f32(rng.uniform(-1, 1))
            steps = [(list(rng.uniform(-2, 2, n).astype(f32)), f32(rng.uniform(-1, 1))) for _ in range(3)]
            body = " ".join(f"{floats(x)} {float(bp):.9g}" for x, bp in steps)
            requests.append(f"adapt {n} {learn} {decay} {mom} 3 {floats(w)} {float(t):.9g} {body}")
            wants.append(adapt_replica(w, t, learn, decay, mom, steps))
    for request, answer, want in zip(requests, ask(requests), wants):
        if [f32(float(v)) for v in answer.split()] != want:
            failures.append(f"{request[:50]}: {answer} != {want}")


check_fermi()
check_nets()
check_generator()
check_adapt()
if failures:
    print("\n".join(failures[:30]))
    sys.exit(1)
print("ok")
