"""The run-length byte code written from its stream format, for the cross-checks.

Length (little-endian 32 bits), escape byte (the least frequent value, the
smallest among equals), literals and escape, count - 1, value runs of at most
256, and the byte sum of the decoded bytes last.
"""
import struct


def rl_encode(data):
    counts = [0] * 256
    for b in data:
        counts[b] += 1
    esc = min(range(256), key=lambda v: (counts[v], v))
    out = bytearray(struct.pack("<I", len(data)) + bytes([esc]))
    i = 0
    while i < len(data):
        v = data[i]
        j = i
        while j < len(data) and j - i < 256 and data[j] == v:
            j += 1
        n = j - i
        if n >= 3 or v == esc:
            out += bytes([esc, n - 1, v])
        else:
            out += bytes([v]) * n
        i = j
    return bytes(out + struct.pack("<I", sum(data) & 0xFFFFFFFF))


def rl_decode(s):
    (n,) = struct.unpack_from("<I", s, 0)
    esc = s[4]
    out = bytearray()
    p = 5
    while len(out) < n:
        if s[p] != esc:
            out.append(s[p])
            p += 1
        else:
            out += bytes([s[p + 2]]) * (s[p + 1] + 1)
            p += 3
    assert len(out) == n
    assert struct.unpack_from("<I", s, p)[0] == sum(out) & 0xFFFFFFFF
    assert p + 4 == len(s)
    return bytes(out)
