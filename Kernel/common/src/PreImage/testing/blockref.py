"""The integer 8-point transforms written from their formulas, for the cross-checks.

Exact integers, wrapped to 32 bits before each arithmetic shift as the
transforms compute modulo 2^32; the 8x8 forms write each row's result into a
column, then transform the rows in place.
"""


def wrap(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v >= 1 << 31 else v


def sh(v):
    return wrap(v) >> 8


def dct8(x):
    x = [wrap(v) for v in x]
    b = (x[0] + x[7]) + (x[3] + x[4])
    a = (x[0] + x[7]) - (x[3] + x[4])
    d = (x[1] + x[6]) + (x[2] + x[5])
    c = (x[1] + x[6]) - (x[2] + x[5])
    e = [x[0] - x[7], x[1] - x[6], x[2] - x[5], x[3] - x[4]]
    out = [0] * 8
    out[0] = wrap(b + d)
    out[4] = sh((b - d) * 181 + 128)
    out[2] = sh(236 * a + 98 * c + 128)
    out[6] = sh(98 * a - 236 * c + 128)
    for k, w in ((1, (251, 213, 142, 50)), (3, (213, -50, -251, -142)), (5, (142, -251, 50, 213)),
                 (7, (50, -142, 213, -251))):
        out[k] = sh(sum(wi * ei for wi, ei in zip(w, e)) + 128)
    return out


def idct8(big_x):
    X = [wrap(v) for v in big_x]
    p = 32 * X[0] + 45 * X[4]
    m = 32 * X[0] - 45 * X[4]
    q = 59 * X[2] + 24 * X[6]
    r = 24 * X[2] - 59 * X[6]
    o0 = 62 * X[1] + 53 * X[3] + 35 * X[5] + 12 * X[7]
    o1 = 53 * X[1] - 12 * X[3] - 62 * X[5] - 35 * X[7]
    o2 = 35 * X[1] - 62 * X[3] + 12 * X[5] + 53 * X[7]
    o3 = 12 * X[1] - 35 * X[3] + 53 * X[5] - 62 * X[7]
    out = [0] * 8
    out[0], out[7] = sh(p + q + 128 + o0), sh(p + q + 128 - o0)
    out[1], out[6] = sh(m + r + 128 + o1), sh(m + r + 128 - o1)
    out[2], out[5] = sh(m - r + 128 + o2), sh(m - r + 128 - o2)
    out[3], out[4] = sh(p - q + 128 + o3), sh(p - q + 128 - o3)
    return out


def two_passes(point, block):
    out = [0] * 64
    for r in range(8):
        row = point(block[8 * r:8 * r + 8])
        for c in range(8):
            out[8 * c + r] = row[c]
    for r in range(8):
        out[8 * r:8 * r + 8] = point(out[8 * r:8 * r + 8])
    return out
