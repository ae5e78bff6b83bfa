"""Cross-check of the clusterers against Python replicas.

The sow-and-grow clusterer, its image-stamp variant and the deprecated
sow-and-grow cluster relator are replayed here step by step (links, sowing,
growing, fusing, dissolving, splitting, blocks of free cues; the matrix
sowing, growing, dropping, dealing and renumbering of the cluster relator;
greedy assignment) in float32 where the library works in single precision.
Random similarity tables of 20 to 60 cues with planted groups, near
duplicates, image stamps, present ids (also negative ones other than -1)
and pair caps that cut the free cues into several blocks go through the
library via a table relator (one served tool process); the id arrays and
counts must be identical; so must the representatives the clusterer picks. Ties of cluster size in fusing follow the
library's heap sort (left child wins a tie, an equal child stays below),
replayed below.
"""
import math
import sys

import numpy as np

import toolproc

TOOL = sys.argv[1]
f32 = np.float32
FLT_MAX = f32(3.4028235e38)
rng = np.random.default_rng(4912)
failures = []


# ---- the library's heap sort with index (descending), for fusing ties
def heap_sort_desc_with_index(values):
    b = list(values)
    x = list(range(len(b)))
    m = len(b) - 1
    if m < 1:
        return x

    def sift(h, length, v, iv):
        while True:
            c = 2 * h + 1
            if c >= length:
                break
            if c + 1 < length and b[c] > b[c + 1]:
                c += 1
            if b[c] >= v:
                break
            b[h], x[h] = b[c], x[c]
            h = c
        b[h], x[h] = v, iv

    n = m + 1
    for p in range(m // 2, -1, -1):
        sift(p, n, b[p], x[p])
    for last in range(m, 0, -1):
        v, iv = b[last], x[last]
        b[last], x[last] = b[0], x[0]
        sift(0, last, v, iv)
    # descending: the sift above builds a min-heap and moves minima to the end
    return x


# ---- sow-and-grow clusterer (and its stamp variant) on one block
class SowGrowBlock:
    def __init__(self, sim, stamps, ids, t, max_sim, fuse, use_stamps):
        self.sim, self.stamp, self.ids = sim, stamps, ids
        self.t, self.max_sim, self.fuse_thr, self.use_stamps = f32(t), f32(max_sim), f32(fuse), use_stamps
        self.n = len(ids)
        self.links = [[] for _ in range(self.n)]

    def weight(self, s):
        d = max(f32(s - self.t), f32(0))
        fac = max(f32(f32(1) - s), f32(0.01)) if s > self.max_sim else f32(1)
        return f32(float(d) * float(fac))

    def link(self):
        for i in range(self.n):
            for j in range(i + 1, self.n):
                s = self.sim[i][j]
                if self.ids[i] != -1 and self.ids[j] != -1:
                    continue
                if not s > self.t:
                    continue
                if self.use_stamps and self.stamp[i] == self.stamp[j] and self.stamp[i] != 0 and not s > self.max_sim:
                    continue
                self.links[i].append((j, s))
                self.links[j].append((i, s))

    def near(self, i, j):
        return any(p == j and s > self.max_sim for p, s in self.links[i])

    def sow(self):
        score = []
        for i in range(self.n):
            if not self.links[i]:
                score.append(f32(-1))
                continue
            acc = f32(0)
            for _, s in self.links[i]:
                acc = f32(acc + self.weight(s))
            score.append(acc)
        c = 0
        while True:
            m = -1
            for i in range(self.n):
                if m < 0 or score[i] > score[m]:
                    m = i
            if m < 0 or not score[m] > f32(0.0001):
                break
            self.ids[m] = c
            c += 1
            for j, _ in self.links[m]:
                if score[j] < 0:
                    continue
                for u, s in self.links[j]:
                    score[u] = f32(score[u] - self.weight(s))
            for j, _ in self.links[m]:
                score[j] = f32(-1)
            score[m] = f32(-1)
        return c > 0

    def grow(self):
        n, ids = self.n, self.ids
        order = list(range(n))
        f = 0
        for i in range(n):
            if ids[order[i]] != -1:
                order[f], order[i] = order[i], order[f]
                f += 1
        if f == 0:
            return
        barred = [set() for _ in range(n)]
        best, bsim = [-1] * n, [f32(0)] * n

        def allowed(u, c):
            return not self.use_stamps or c not in barred[u]

        def find_best(e):
            best[e], bsim[e] = -1, -FLT_MAX
            for p, s in self.links[e]:
                if ids[p] != -1 and allowed(e, ids[p]) and s > bsim[e]:
                    best[e], bsim[e] = p, s

        for pos in range(f, n):
            e = order[pos]
            if self.use_stamps and self.stamp[e] != 0:
                for j in range(n):
                    if ids[j] != -1 and self.stamp[j] == self.stamp[e] and not self.near(e, j):
                        barred[e].add(ids[j])
            find_best(e)
        for p in range(f, n):
            q, top = -1, self.t
            for k in range(p, n):
                if bsim[order[k]] > top:
                    q, top = k, bsim[order[k]]
            if q < 0:
                break
            e = order[q]
            c = ids[best[e]]
            ids[e] = c
            order[q], order[p] = order[p], order[q]
            for u, s in self.links[e]:
                if s > bsim[u] and allowed(u, c):
                    best[u], bsim[u] = e, s
            if self.use_stamps and self.stamp[e] != 0:
                for j in range(n):
                    if j == e or self.stamp[j] != self.stamp[e] or self.near(e, j):
                        continue
                    barred[j].add(c)
                    if best[j] != -1 and ids[best[j]] == c:
                        find_best(j)

    def fusing(self):
        if not self.fuse_thr < f32(1):
            return
        k = max(self.ids) + 1
        links = [[0] * k for _ in range(k)]
        size = [0] * k
        for i in range(self.n):
            a = self.ids[i]
            if a < 0:
                continue
            size[a] += 1
            for j, _ in self.links[i]:
                if self.ids[j] >= 0:
                    links[a][self.ids[j]] += 1
        order = heap_sort_desc_with_index(size)
        for x in range(k):
            for y in range(x + 1, k):
                a, b = order[x], order[y]
                if f32(links[a][b]) > f32(f32(size[b]) * self.fuse_thr):
                    self.ids = [a if v == b else v for v in self.ids]

    def dissolve(self):
        for x in range(max(self.ids), -1, -1):
            holders = [i for i in range(self.n) if self.ids[i] == x]
            if len(holders) > 1:
                continue
            if holders:
                i = holders[0]
                barred = set()
                if self.use_stamps:
                    for j in range(self.n):
                        if j != i and self.ids[j] != -1 and self.stamp[j] == self.stamp[i] and not self.near(i, j):
                            barred.add(self.ids[j])
                partner, top = -1, self.t
                for p, s in self.links[i]:
                    if self.ids[p] != -1 and self.ids[p] not in barred and s > top:
                        partner, top = p, s
                self.ids[i] = -1 if partner < 0 else self.ids[partner]
            self.ids = [v - 1 if v > x else v for v in self.ids]

    def split(self, max_size):
        if max_size <= 0:
            return
        for x in range(max(self.ids), -1, -1):
            count = self.ids.count(x)
            if count <= max_size:
                continue
            parts = -(-count // max_size)
            self.ids = [v + parts - 1 if v > x else v for v in self.ids]
            k = 0
            for i in range(self.n):
                if self.ids[i] == x:
                    self.ids[i] = x + k % parts
                    k += 1


def cut(count, blocks):
    length = count // blocks
    return [(b * length, count if b == blocks - 1 else (b + 1) * length) for b in range(blocks)]


def sg_create(table, stamps, ids, thr, max_size, sim_thr, max_sim, fuse, cap, use_stamps):
    ids = list(ids)
    n = len(ids)
    if n == 0:
        return ids, 0
    t = thr if thr >= 0 else sim_thr
    free = [i for i in range(n) if ids[i] < 0]
    if not free:
        return ids, 0
    base = max(max(ids) + 1, 0)
    made = 0
    blocks = 1 if cap < 0 else -(-len(free) // int(math.sqrt(cap)))
    for lo, hi in reversed(cut(len(free), blocks)):
        pos = free[lo:hi]
        sub = [[table[a][b] for b in pos] for a in pos]
        blk = SowGrowBlock(sub, [stamps[p] for p in pos], [-1] * len(pos), t, max_sim, fuse, use_stamps)
        blk.link()
        if not blk.sow():
            continue
        blk.grow()
        blk.fusing()
        blk.dissolve()
        blk.split(max_size)
        m = max(blk.ids)
        for j, p in enumerate(pos):
            if blk.ids[j] >= 0:
                ids[p] = base + blk.ids[j]
        base += m + 1
        made += m + 1
    return ids, made


def sg_assign(table, stamps, ids, thr, sim_thr, max_sim, cap, use_stamps):
    ids = list(ids)
    n = len(ids)
    free = [i for i in range(n) if ids[i] < 0]
    assigned = [i for i in range(n) if ids[i] >= 0]
    a = float(len(assigned))
    if cap == -1:
        b = len(free)
    else:
        b = int(math.sqrt(0.25 * a * a + cap) - 0.5 * a) if cap >= 0 else 0
    if not assigned or b <= 0 or not free:
        return ids, 0
    t = thr if thr >= 0 else sim_thr

    def run(pos):
        sub = [[table[x][y] for y in pos] for x in pos]
        blk = SowGrowBlock(sub, [stamps[p] for p in pos], [ids[p] if ids[p] >= 0 else -1 for p in pos],
                           t, max_sim, 1.0, use_stamps)
        blk.link()
        blk.grow()
        for k, p in enumerate(pos):
            if ids[p] < 0 and blk.ids[k] >= 0:
                ids[p] = blk.ids[k]

    if b >= len(free):
        run(list(range(n)))
    else:
        for lo, hi in reversed(cut(len(free), -(-len(free) // b))):
            run(assigned + free[lo:hi])
    return ids, len(free) - sum(1 for v in ids if v < 0)


def select_representatives(table, count):
    n = len(table)
    if n == 0:
        return [], 0
    if n <= count:
        return list(range(n)), n
    if count <= 0:
        return [], 0
    acc = [f32(0)] * n
    for i in range(n):
        for j in range(i + 1, n):
            s2 = f32(table[i][j] * table[i][j])
            acc[i] = f32(acc[i] + s2)
            acc[j] = f32(acc[j] + s2)
    m = 0
    for i in range(1, n):
        if acc[i] > acc[m]:
            m = i
    if count == 1:
        return [m], 1
    order = list(range(n))
    order[0], order[m] = order[m], order[0]
    val = [f32(0)] + [table[m][order[p]] for p in range(1, n)]
    for p in range(1, count):
        mean = f32(f32(sum(float(v) for v in val)) / f32(n - p))
        q, smallest = -1, FLT_MAX
        for k in range(p, n):
            d = f32(val[k] - mean)
            if f32(d * d) < smallest:
                q, smallest = k, f32(d * d)
        val[q] = val[p]
        val[p] = f32(0)
        order[q], order[p] = order[p], order[q]
        for r in range(p + 1, n):
            s = table[order[p]][order[r]]
            if s > val[r]:
                val[r] = s
    return order[:count], count


# ---- sow-and-grow cluster relator (matrix form)
def remove_at(lst, p):
    lst[p] = lst[-1]
    lst.pop()


def sgr_create(table, ids, thr, max_size, min_sow, max_sow, grow_thr):
    ids = list(ids)
    t_sow = f32(thr if thr >= 0 else min_sow)
    t_grow = f32(thr if thr >= 0 else grow_thr)
    t_top = f32(max_sow)
    w = [i for i in range(len(ids)) if ids[i] < 0]
    k = len(w)
    if k == 0:
        return ids, 0
    m = [[f32(1) if a == b else table[w[a]][w[b]] for b in range(k)] for a in range(k)]

    def weight(s):
        d = max(f32(s - t_sow), f32(0))
        return f32(d * max(f32(f32(1) - s), f32(0.01))) if s > t_top else d

    r, u, p, c = list(range(k)), list(range(k)), [], []
    while True:
        best, top = -1, f32(0)
        for a in range(len(r)):
            score = f32(0)
            for b in range(len(r)):
                if b != a:
                    score = f32(score + weight(m[r[a]][r[b]]))
            if score > top:
                best, top = a, score
        if best < 0:
            break
        seed = r[best]
        p.append(seed)
        c.append(len(c))
        remove_at(u, u.index(seed))
        for q in range(len(r) - 1, -1, -1):
            if m[seed][r[q]] > t_sow:
                remove_at(r, q)
    r = list(u)
    while True:
        bp, bq, top = -1, -1, f32(-1)
        for a in range(len(p)):
            for b in range(len(r)):
                if m[p[a]][r[b]] > top:
                    bp, bq, top = a, b, m[p[a]][r[b]]
        if bp < 0 or not top > t_grow:
            break
        p.append(r[bq])
        c.append(c[bp])
        remove_at(r, bq)
    for i in range(len(c) - 1, -1, -1):
        if c.count(c[i]) == 1:
            remove_at(c, i)
            remove_at(p, i)
    if not p:
        return ids, 0
    if max_size > 0:
        kk = max(c) + 1
        nxt = kk
        for number in range(kk):
            count = c.count(number)
            if count <= max_size:
                c = [nxt if v == number else v for v in c]
                nxt += 1
            else:
                parts = -(-count // max_size)
                j = 0
                for i in range(len(c)):
                    if c[i] == number:
                        c[i] = nxt + j % parts
                        j += 1
                nxt += parts
        c = [v - kk for v in c]
    labels = {v: i for i, v in enumerate(sorted(set(c)))}
    c = [labels[v] for v in c]
    base = max(max(ids) + 1, 0)
    for i in range(len(p)):
        ids[w[p[i]]] = base + c[i]
    return ids, max(c) + 1


def sgr_assign(table, ids, thr, grow_thr):
    ids = list(ids)
    n = len(ids)
    t = f32(thr if thr >= 0 else grow_thr)
    f, a = list(range(n)), []
    for q in range(n - 1, -1, -1):
        if ids[f[q]] >= 0:
            a.append(f[q])
            remove_at(f, q)
    count = 0
    while f and a:
        bf, ba, top = -1, -1, f32(-1)
        for x in range(len(f)):
            for y in range(len(a)):
                if table[f[x]][a[y]] > top:
                    bf, ba, top = x, y, table[f[x]][a[y]]
        if bf < 0 or top < t:
            break
        ids[f[bf]] = ids[a[ba]]
        a.append(f[bf])
        remove_at(f, bf)
        count += 1
    return ids, count


# ---- random cases
def random_table(n):
    groups = rng.integers(0, max(2, n // 5), n)
    sim = np.empty((n, n), dtype=f32)
    for i in range(n):
        for j in range(i, n):
            if i == j:
                s = 1.0
            elif groups[i] == groups[j]:
                s = rng.choice([rng.uniform(0.55, 0.97), rng.uniform(0.975, 1.0)], p=[0.85, 0.15])
            else:
                s = rng.uniform(0.0, 0.78)
            sim[i, j] = sim[j, i] = f32(round(float(s), 4))
    return sim


cases = []
for trial in range(90):
    n = int(rng.integers(20, 61))
    kind = ["sg", "st", "sgr"][trial % 3]
    op = "create" if trial % 2 == 0 else "assign"
    if trial % 10 == 7:
        kind, op = "sg", "select"
    table = random_table(n)
    stamps = [int(v) for v in rng.integers(0, 6, n)] if kind == "st" else [0] * n
    if trial % 9 == 4 and kind == "st":
        stamps = [0] * n
    if op == "create":
        ids = [int(rng.choice([-1, -1, -1, -1, -1, -3, 0, 2, 7])) for _ in range(n)]
    else:
        ids = [int(rng.choice([-1, -1, -2, 0, 1, 2, 3, 4, 5])) for _ in range(n)]
    thr = float(rng.choice([-1.0, -1.0, 0.6, 0.75]))
    max_size = int(rng.choice([0, 0, 3, 5])) if op != "select" else int(rng.integers(1, 12))
    sim_thr = float(f32(rng.choice([0.7, 0.65, 0.8])))
    max_sim = float(f32(rng.choice([0.98, 0.98, 0.95])))
    fuse = float(rng.choice([1.0, 1.0, 0.5, 0.3]))
    create_cap = int(rng.choice([-1, 49, 100, 225, 400]))
    assign_cap = int(rng.choice([-1, 150, 400, 900, 2000]))
    grow_thr = float(f32(rng.choice([0.7, 0.75])))
    cases.append((kind, op, thr, max_size, sim_thr, max_sim, fuse, create_cap, assign_cap, grow_thr, stamps, ids, table))


def request(case):
    kind, op, thr, max_size, sim_thr, max_sim, fuse, ccap, acap, grow, stamps, ids, table = case
    head = f"clus {kind} {op} {thr!r} {max_size} {sim_thr!r} {max_sim!r} {fuse!r} {ccap} {acap} {grow!r} {len(ids)}"
    return " ".join([head] + [str(s) for s in stamps] + [str(i) for i in ids] +
                    ["%.9g" % v for v in table.ravel()])


def expected(case):
    kind, op, thr, max_size, sim_thr, max_sim, fuse, ccap, acap, grow, stamps, ids, table = case
    t = [[f32(v) for v in row] for row in table]
    if op == "select":
        return select_representatives(t, max_size)
    if kind == "sgr":
        if op == "create":
            return sgr_create(t, ids, thr, max_size, sim_thr, max_sim, grow)
        return sgr_assign(t, ids, thr, grow)
    if op == "create":
        return sg_create(t, stamps, ids, thr, max_size, sim_thr, max_sim, fuse, ccap, kind == "st")
    return sg_assign(t, stamps, ids, thr, sim_thr, max_sim, acap, kind == "st")


done = toolproc.run([TOOL], input="\n".join(request(c) for c in cases) + "\n", text=True, check=True)
answers = done.stdout.splitlines()
if len(answers) != len(cases):
    failures.append(f"{len(cases)} requests, {len(answers)} answers")
made_some = 0
for case, got in zip(cases, answers):
    if got.startswith("error"):
        failures.append(f"{case[0]} {case[1]}: {got}")
        continue
    values = [int(v) for v in got.split()]
    want_ids, want_count = expected(case)
    made_some += want_count > 0
    if values[:-1] != want_ids or values[-1] != want_count:
        failures.append(f"{case[0]} {case[1]} n={len(case[11])} thr={case[2]} max={case[3]} caps={case[7]}/{case[8]} "
                        f"fuse={case[6]}:\n got  {values}\n want {want_ids + [want_count]}")
if made_some < len(cases) // 2:
    failures.append(f"only {made_some} of {len(cases)} cases made or assigned anything")

if failures:
    for f in failures[:10]:
        print("FAIL", f)
    sys.exit(1)
print(f"all {len(cases)} clustering cross-checks passed")
