#!/usr/bin/python3
"""Cross-checks the cipher, escape and matching routines against independent
python models: RC4 from the cryptography package, hashlib's SHA-1, base64,
urllib.parse and fnmatch, plus a literal model of the recursive wildcard walk.
Usage: crosscheck.py path/to/cv_crosscheck"""
import base64
import fnmatch
import hashlib
import json
import random
import re
import subprocess
import sys
import urllib.parse

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms

SEED = 20261216
rng = random.Random(SEED)
requests = []  # (op, args, expected, description)


def add(op, args, expected, what):
    requests.append((op, args, expected, what))


def rc4(key, data):
    return Cipher(algorithms.ARC4(key), mode=None).encryptor().update(data)


def model_encrypt(plain, passtext):
    return base64.b64encode(rc4(hashlib.sha1(passtext).digest(), plain))


def model_decrypt(text, passtext):
    # Only canonical Base64 (padding where it belongs) is accepted.
    if not re.fullmatch(rb"([A-Za-z0-9+/]{4})*([A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?", text):
        return b""
    raw = base64.b64decode(text, validate=True)
    if not raw:
        return b""
    return rc4(hashlib.sha1(passtext).digest(), raw)


def model_escape(units, plus):
    out = []
    for u in units:
        c = chr(u) if u < 0xD800 or u > 0xDFFF else None
        if u == 0x20:
            out.append("+" if plus else "%20")
        elif u < 128 and (chr(u).isalnum() or chr(u) in "-._"):
            out.append(chr(u))
        elif u < 128:
            out.append(urllib.parse.quote(c, safe="").replace("~", "%7E"))
        else:
            out.append("%%u%04X" % u)
    return "".join(out).encode()


def model_unescape(text, trim):
    s = text.decode("latin-1")
    def hexval(h):
        return int(h, 16) if re.fullmatch(r"[0-9A-Fa-f]+", h) else 0
    out, i = [], 0
    while i < len(s):
        if s.startswith("%u", i):
            if i + 6 > len(s):
                return text.decode("cp1252").encode("utf-16-le")
            out.append(chr(hexval(s[i + 2:i + 6])))
            i += 6
        else:
            out.append(bytes([ord(s[i])]).decode("cp1252", errors="surrogateescape")
                       if ord(s[i]) not in (0x81, 0x8D, 0x8F, 0x90, 0x9D) else s[i])
            i += 1
    s = "".join(out)
    out, i = [], 0
    while i < len(s):
        if s[i] == "%":
            if i + 3 > len(s):
                return None
            out.append(chr(hexval(s[i + 1:i + 3]) if len(s[i + 1:i + 3]) == 2 else 0))
            i += 3
        else:
            out.append(s[i])
            i += 1
    r = "".join(out)
    if trim:
        r = r.strip("".join(chr(c) for c in range(33)))
    return r.encode("utf-16-le", errors="surrogatepass")


def model_encansi(data, plus):
    q = urllib.parse.quote_plus if plus else urllib.parse.quote
    return q(data, safe="").replace("~", "%7E").encode()


def model_decansi(data):
    out, i = bytearray(), 0
    while i < len(data):
        c = data[i:i + 1]
        if c == b"%" and i + 2 < len(data) and re.fullmatch(rb"[0-9A-Fa-f]{2}", data[i + 1:i + 3]):
            v = int(data[i + 1:i + 3], 16)
            if v:
                out.append(v)
                i += 3
                continue
            out += b"%"
        elif c == b"+":
            out += b" "
        else:
            out += c
        i += 1
    return bytes(out)


# The matcher as the recursive walk describes it (exponential, fine for
# short texts).
VALID, LONGER, END, RANGE, LITERAL, PATTERN = 1, 2, 3, 4, 5, 6


def match_pattern(p, t):
    pi = ti = 0
    while pi < len(p):
        if ti >= len(t):
            return VALID if p[pi] == "*" and pi == len(p) - 1 else END
        c = p[pi]
        if c == "*":
            return match_after_star(p[pi:], t[ti:])
        if c == "[":
            pi += 1
            neg = pi < len(p) and p[pi] in "!^"
            if neg:
                pi += 1
            if pi < len(p) and p[pi] == "]":
                return PATTERN
            hit = False
            while True:
                if pi >= len(p):
                    return PATTERN
                if p[pi] == "]":
                    break
                lo = p[pi]
                hi = lo
                pi += 1
                if pi < len(p) and p[pi] == "-":
                    if pi + 1 >= len(p) or p[pi + 1] == "]":
                        return PATTERN
                    hi = p[pi + 1]
                    pi += 2
                if lo <= t[ti] <= hi:
                    hit = True
            if hit == neg:
                return RANGE
        elif c != "?" and c != t[ti]:
            return LITERAL
        pi += 1
        ti += 1
    return VALID if ti >= len(t) else LONGER


def match_after_star(p, t):
    pi, ti = 0, 0
    while pi < len(p) and p[pi] in "*?":
        if p[pi] == "?":
            if ti >= len(t):
                return END
            ti += 1
        pi += 1
    if ti >= len(t):
        return END
    if pi >= len(p):
        return VALID
    r = END
    while ti < len(t):
        if p[pi] == "[" or p[pi] == t[ti]:
            r = match_pattern(p[pi:], t[ti:])
            if r == VALID:
                return VALID
        ti += 1
    return r


def model_match(p, t):
    return match_pattern(p.lower(), t.lower()) == VALID


def unscramble(hexs, start, mul=52845, add=22719):
    out, r = bytearray(), start
    data = bytes(int(hexs[i:i + 2], 16) if re.fullmatch(r"[0-9A-Fa-f]{2}", hexs[i:i + 2]) else 0
                 for i in range(0, len(hexs) - 1, 2))
    for b in data:
        out.append(b ^ (r >> 8))
        r = ((b + r) * mul + add) & 0xFFFF
    return bytes(out)


def rand_bytes(n):
    return bytes(rng.randrange(256) for _ in range(n))


# ---- cases ----------------------------------------------------------------
for n in [0, 1, 55, 56, 63, 64, 65, 200]:
    d = rand_bytes(n)
    add("sha1", [d], hashlib.sha1(d).digest(), "sha1 of %d bytes" % n)
for _ in range(60):
    plain, pw = rand_bytes(rng.randrange(1, 80)), rand_bytes(rng.randrange(1, 30))
    enc = model_encrypt(plain, pw)
    add("enc", [pw, plain], enc, "encrypt")
    add("dec", [pw, enc], plain, "decrypt")
for bad in [b"not base64!", b"QUJD=", b"QU=D", b"Q", b""]:
    add("dec", [b"k", bad], model_decrypt(bad, b"k"), "decrypt of %r" % bad)
alphabet = [0x20, 0x41, 0x7A, 0x30, 0x2D, 0x2E, 0x5F, 0x7E, 0x25, 0x2B, 0x2F, 0xE9, 0x20AC,
            0x4E2D, 0x01, 0x7F, 0x80]
for _ in range(80):
    units = [rng.choice(alphabet) for _ in range(rng.randrange(0, 12))]
    raw = b"".join(u.to_bytes(2, "little") for u in units)
    for plus in (0, 1):
        esc = model_escape(units, plus)
        add("escape", [raw, b"%d" % plus], esc, "escape %r" % units)
    esc = model_escape(units, 0)
    add("unescape", [esc, b"0"], raw, "unescape round trip %r" % units)
for text in [b"%u00E9%41+", b"%zz", b"%u00e9x%2", b"a%u12", b"  %41  ", b"%u0025%41"]:
    expect = model_unescape(text, True)
    if expect is None:
        expect = text.decode("cp1252").encode("utf-16-le")
    add("unescape", [text, b"1"], expect, "unescape %r" % text)
for _ in range(80):
    data = bytes(rng.choice(b"ab Z09-._~/%+\x00\xe9\xff") for _ in range(rng.randrange(0, 12)))
    for plus in (0, 1):
        add("encansi", [data, b"%d" % plus], model_encansi(data, plus), "encode %r" % data)
    add("decansi", [data], model_decansi(data), "decode %r" % data)
    enc = model_encansi(data, 1)
    add("decansi", [enc], urllib.parse.unquote_to_bytes(enc.replace(b"+", b" "))
        if b"\x00" not in data else model_decansi(enc), "decode of encoded %r" % data)
pat_chars = list("ab*?") + ["[ab]", "[!a]", "[a-c]", "[b-a]", "[^b]", "[]", "[a", "[a-]"]
for _ in range(1500):
    p = "".join(rng.choice(pat_chars) for _ in range(rng.randrange(0, 6)))
    t = "".join(rng.choice("abcAB") for _ in range(rng.randrange(0, 7)))
    add("match", [p.encode(), t.encode()], b"1" if model_match(p, t) else b"0",
        "match %r %r" % (p, t))
# Where the two rule sets agree (no star followed by a star or a question
# mark, well-formed sets without "^"), fnmatch is a second model.
plain_chars = list("ab*?") + ["[ab]", "[!a]", "[a-c]"]
for _ in range(800):
    p = "".join(rng.choice(plain_chars) for _ in range(rng.randrange(0, 6)))
    if re.search(r"\*[*?]", p):
        continue
    t = "".join(rng.choice("abcAB") for _ in range(rng.randrange(0, 7)))
    f = fnmatch.fnmatchcase(t.lower(), p.lower())
    add("match", [p.encode(), t.encode()], b"1" if f else b"0", "fnmatch %r %r" % (p, t))
# A pattern that drives the recursive walk exponentially must still finish.
add("match", [(b"*a" * 30) + b"b", b"a" * 60], b"0", "pathological pattern")
for hexs in ["8B3F6D02A9C4E71B5D08F6", "3C91E4A7520FD86B1E9A47", "zz10", "abc"]:
    add("unscramble", [hexs.encode(), b"23100"], unscramble(hexs, 23100), "unscramble " + hexs)

# ---- store formats ----------------------------------------------------------------
import os
import tempfile

EXCHANGE_HEX = "8B3F6D02A9C4E71B5D08F6"
LOGIN_HEX = "3C91E4A7520FD86B1E9A47"
START = 0x5A3C
PASS_A = unscramble(LOGIN_HEX, START)
PASS_B = unscramble(EXCHANGE_HEX, START)
workdir = tempfile.mkdtemp(prefix="cvxcheck")

# Exchange values (temp\p and the add-on's "ieplugin" values): escaped, then
# enciphered with the built-in exchange key (its hex text is the pass text),
# as the add-on deciphers them.
for _ in range(20):
    units = [rng.choice(alphabet) for _ in range(rng.randrange(1, 12))]
    raw = b"".join(u.to_bytes(2, "little") for u in units)
    add("exchange", [raw], model_encrypt(model_escape(units, 0), EXCHANGE_HEX.encode()), "exchange value %r" % units)


def write_login_file(path, records, lock=None, marker="\x02"):
    """autologin.dat as the format describes it: UTF-16 LE with a BOM, CR LF,
    record lines in reverse list order, each RC4+Base64 of cp1252 text."""
    lines = []
    passtext = PASS_A if lock is not None else PASS_B
    if lock is not None:
        lines.append(marker + model_encrypt(lock.encode("cp1252"), PASS_A).decode())
    for site, uid, pw, dflt, last in reversed(records):
        plain = "\t".join([site, uid, pw, "-1" if dflt else "0", "-1" if last else "0"])
        lines.append(model_encrypt(plain.encode("cp1252"), passtext).decode())
    with open(path, "wb") as f:
        f.write(b"\xff\xfe" + "".join(l + "\r\n" for l in lines).encode("utf-16-le"))


def read_login_file(path):
    data = open(path, "rb").read()
    assert data[:2] == b"\xff\xfe", "no byte-order mark"
    lines = data[2:].decode("utf-16-le").split("\r\n")
    assert lines[-1] == "", "last line without CR LF"
    lines = lines[:-1]
    lock, passtext = None, PASS_B
    if lines and lines[0][:1] == "\x02":
        lock = model_decrypt(lines[0][1:].encode(), PASS_A).decode("cp1252")
        passtext = PASS_A
        lines = lines[1:]
    recs = []
    for l in reversed(lines):
        c = model_decrypt(l.encode(), passtext).decode("cp1252").split("\t")
        recs.append((c[0], c[1], c[2], c[3] == "-1", c[4] == "-1"))
    return lock, recs


def loaded_text(records, lock=None):
    head = "locked:%s\n" % lock if lock is not None else ""
    return (head + "".join("%s\t%s\t%s\t%d\t%d\n" % (s, i, p, d, l)
                           for s, i, p, d, l in records)).encode()


login_sets = [
    ([("a.com", "user", "pw", True, False), ("b.org", "x y", "p\u00e9ss", False, True)], None),
    ([("s.kr", "id", "", False, False)], "lockpw"),
    ([], None),
]
for n, (recs, lock) in enumerate(login_sets):
    path = os.path.join(workdir, "login%d.dat" % n)
    write_login_file(path, recs, lock)
    add("loadlogin", [path.encode()], loaded_text(recs, lock), "python-written autologin %d" % n)
# Marker 1 loads unlocked with the records of pass A.
path = os.path.join(workdir, "marker1.dat")
write_login_file(path, login_sets[0][0], "pw1", marker="\x01")
add("loadlogin", [path.encode()], loaded_text(login_sets[0][0]), "marker 1 autologin")
saved_checks = []
for n, (recs, lock) in enumerate(login_sets):
    path = os.path.join(workdir, "saved%d.dat" % n)
    body = "".join("%s\t%s\t%s\t%d\t%d\n" % (s, i, p, d, l) for s, i, p, d, l in recs)
    add("savelogin", [path.encode(), (lock or "").encode(), body.encode()], b"ok", "save %d" % n)
    saved_checks.append((path, recs, lock))

closed = ["http://s/%d\x01T%d" % (i, i) for i in range(20)] + ["bad line", "a\x01b\x01c"]
expect = "".join("%s | %s\n" % tuple(l.split("\x01")) for l in closed
                 if l.count("\x01") == 1)
expect_lines = expect.splitlines(True)[-16:]
add("closewb", ["\r\n".join(closed).encode()], "".join(expect_lines).encode(),
    "closed tabs keep the newest 16")

# Shortcuts: records split at LF, fields at U+0001; the menu text gives the
# virtual key plus 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt.
VK = {"F%d" % n: 0x6F + n for n in range(1, 13)}
VK.update({"Space": 0x20, "Enter": 0x0D, "Esc": 0x1B, "Del": 0x2E, "Home": 0x24, "Left": 0x25})


def shortcut_value(text):
    mods, rest = 0, text
    changed = True
    while changed:
        changed = False
        for name, bit in (("Shift+", 0x2000), ("Ctrl+", 0x4000), ("Alt+", 0x8000)):
            if len(rest) > len(name) and rest[:len(name)].lower() == name.lower():
                mods |= bit
                rest = rest[len(name):]
                changed = True
    key = 0
    if len(rest) == 1 and rest.upper() in "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789":
        key = ord(rest.upper())
    else:
        key = next((v for k, v in VK.items() if k.lower() == rest.lower()), 0)
    return key | mods if key else 0


commands = ["msg_back", "msg_go", "msg_refresh"]
keys = ["Ctrl+K", "Shift+F5", "Alt+Ctrl+Del", "Ctrl+Shift+1", "Bogus", "F12", "Alt+Space"]
for _ in range(40):
    recs = []
    for _ in range(rng.randrange(0, 5)):
        fields = [rng.choice(commands), rng.choice(keys)]
        if rng.random() < 0.5:
            fields.append(rng.choice(["", "http://a/", "x y"]))
        if rng.random() < 0.1:
            fields = [rng.choice(commands)]  # too short: skipped
        recs.append("\x01".join(fields))
    data = "\n".join(recs)
    expect = ""
    for r in data.split("\n") if data else []:
        f = r.split("\x01")
        if len(f) < 2:
            continue
        expect += "%s|%04x|%s\n" % (f[0], shortcut_value(f[1]), f[2] if len(f) > 2 else "")
    add("hotkeys", [data.encode()], expect.encode(), "hotkeys %r" % data)

# Pattern lists: one pattern a line; a match needs a pattern and no exclusion.
hosts = ["a.com", "b.a.com", "bad.org", "x.net"]
plain = ["*", "http://*.a.com/*", "*bad*", "https://*", "*.net/*", "http://a.com/?"]
for _ in range(150):
    pats = [rng.choice(plain) for _ in range(rng.randrange(0, 3))]
    excl = [rng.choice(plain) for _ in range(rng.randrange(0, 2))]
    addr = rng.choice(["http://", "https://"]) + rng.choice(hosts) + rng.choice(["/", "/p", "/q?x"])
    hit = any(fnmatch.fnmatchcase(addr.lower(), p.lower()) for p in pats) and not any(
        fnmatch.fnmatchcase(addr.lower(), p.lower()) for p in excl)
    add("cookiematch", ["\r\n".join(pats).encode(), "\n".join(excl).encode(), addr.encode()],
        b"1" if hit else b"0", "cookie pattern %r %r %r" % (pats, excl, addr))

# Channel unescaping of arbitrary 8-bit text against the two-pass model.
def cp1252(b):
    return "".join(bytes([c]).decode("cp1252") if c not in (0x81, 0x8D, 0x8F, 0x90, 0x9D)
                   else chr(c) for c in b)


def model_unescape_any(raw, trim):
    s = cp1252(raw)
    out, i = [], 0
    while i < len(s):
        if s.startswith("%u", i):
            if i + 6 > len(s):
                return cp1252(raw)
            h = s[i + 2:i + 6]
            out.append(chr(int(h, 16) if re.fullmatch(r"[0-9A-Fa-f]{4}", h) else 0))
            i += 6
        else:
            out.append(s[i])
            i += 1
    s, out, i = "".join(out), [], 0
    while i < len(s):
        if s[i] == "%":
            if i + 3 > len(s):
                return cp1252(raw)
            h = s[i + 1:i + 3]
            out.append(chr(int(h, 16) if re.fullmatch(r"[0-9A-Fa-f]{2}", h) else 0))
            i += 3
        else:
            out.append(s[i])
            i += 1
    r = "".join(out)
    return r.strip("".join(chr(c) for c in range(33))) if trim else r


for _ in range(300):
    raw = bytes(rng.choice(b"%u0aF9gz +\x80\xe9 ") for _ in range(rng.randrange(0, 14)))
    trim = rng.randrange(2)
    add("unescape", [raw, b"%d" % trim],
        model_unescape_any(raw, trim).encode("utf-16-le", errors="surrogatepass"),
        "unescape any %r" % raw)

# ---- cookie domains by the label rule ----------------------------------------------
# The registrable part a cookie line names: two labels under a generic
# top-level domain, three under a pair of two-letter labels, else all but the
# first; a host made only of digits and dots is its own domain.
GTLDS = {"com", "net", "org", "biz", "info", "name", "pro", "museum", "aero", "coop", "edu", "gov", "mil",
         "int"}


def model_cookie_domain(url):
    host = url.split("://", 1)[1].split("/", 1)[0].lower() if "://" in url else url.lower()
    if host.startswith("www."):
        host = host[4:]
    if all(c.isdigit() or c == "." for c in host):
        return host
    labels = host.split(".")
    if len(labels) <= 2:
        return host
    if labels[-1] in GTLDS:
        kept = labels[-2:]
    elif len(labels[-1]) == 2 and len(labels[-2]) == 2:
        kept = labels[-3:]
    else:
        kept = labels[1:]
    return ".".join(kept)


hosts = ["shop.example.com", "news.bbc.co.uk", "a.b.c.de", "192.168.10.20", "10.10.10.10", "10.0.0.1",
         "www.site.test", "a.blogspot.com", "x.y.github.io", "WWW.Example.COM", "deep.a.b.example.co.jp",
         "foo.bar.ck", "www.ck", "a.www.ck", "one.two.three.s3.amazonaws.com", "host", "1.2.3.x"]
for _ in range(120):
    labels = ["".join(rng.choice("ab1") for _ in range(rng.randrange(1, 4))) for _ in range(rng.randrange(1, 6))]
    if rng.randrange(3) == 0:
        labels[-1] = rng.choice(sorted(GTLDS))
    hosts.append(("www." if rng.randrange(4) == 0 else "") + ".".join(labels))
for host in hosts:
    url = "http://" + host + "/p"
    add("cookiedomain", [url.encode()], model_cookie_domain(url).encode(), "cookie domain " + host)

# ---- program-data export: python's json and a short decoder of %XX / %uXXXX --
def decode_escapes(text):
    out, i = [], 0
    while i < len(text):
        if text[i] == "%" and text[i + 1:i + 2] == "u":
            out.append(chr(int(text[i + 2:i + 6], 16)))
            i += 6
        elif text[i] == "%":
            out.append(chr(int(text[i + 1:i + 3], 16)))
            i += 3
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


export_cases = [
    ([("D", "c_zoomvalue", 120), ("S", "c_theme_sub", "blue")], "", ""),
    ([("S", "c_externalname", 'Fire "fox" \u00e9\u4e2d & 100%'), ("D", "c_maxtabsize", 4294967295),
      ("S", "c_empty", ""), ("S", "name with blanks", "a\rb")],
     "line one\r\nline \u4e8c", '{"k":"v w","n":[1,2]}'),
    ([], "x", "kestrel data \u00fc"),
]
export_checks = []
for values, login, ext in export_cases:
    reg = "\n".join("%s\t%s\t%s" % v for v in values)
    add("export", [reg.encode(), login.encode(), ext.encode()], None, "export %r" % (values,))
    export_checks.append((len(requests) - 1, values, login, ext))


def check_export(got, values, login, ext):
    parts = json.loads(got.decode("ascii"))
    assert [p["name"] for p in parts] == ["registry", "configfiles", "kestreldata"], parts
    reg = json.loads(parts[0]["data"])
    want = [{"name": n, "type": 3 if t == "D" else 1, "data": str(v)} for t, n, v in values]
    assert [{"name": decode_escapes(e["name"]), "type": e["type"], "data": decode_escapes(e["data"])}
            for e in reg] == want, reg
    files = json.loads(parts[1]["data"])
    if login:
        text = "".join(line + "\r\n" for line in login.split("\r\n"))
        assert [(f["name"], f["type"], decode_escapes(f["data"])) for f in files] == [("autologin.dat", 0, text)], files
    else:
        assert files == [], files
    assert decode_escapes(parts[2]["data"]) == ext


# ---- capture bitmaps read with struct and `file`; size labels ----------------
import struct
import tempfile

bitmap_checks = {}
for w, h in [(1, 1), (2, 3), (3, 2), (4, 4), (5, 7), (201, 3)]:
    add("bitmap", [("%d %d" % (w, h)).encode()], None, "bitmap %dx%d" % (w, h))
    bitmap_checks[len(requests) - 1] = (w, h)


def check_bitmap(got, w, h):
    magic, size, _, offset = struct.unpack_from("<2sIIi", got, 0)
    hsize, width, height, planes, bpp, comp, image = struct.unpack_from("<IiiHHII", got, 14)
    row = (w * 3 + 3) // 4 * 4
    assert (magic, size, offset, hsize) == (b"BM", len(got), 54, 40), (magic, size, offset)
    assert (width, height, planes, bpp, comp, image) == (w, h, 1, 24, 0, row * h)
    for y in range(h):
        start = offset + (h - 1 - y) * row  # bottom-up
        for x in range(w):
            assert tuple(got[start + 3 * x:start + 3 * x + 3]) == (x % 256, y % 256, (x + y) % 256), (x, y)
        assert got[start + 3 * w:start + row] == b"\0" * (row - 3 * w)
    with tempfile.NamedTemporaryFile(suffix=".bmp") as f:
        f.write(got)
        f.flush()
        kind = subprocess.run(["file", "-b", f.name], capture_output=True, text=True).stdout
        assert "PC bitmap" in kind, kind


for n in [0, 7, 999, 1000, 232000, 1234567, 10 ** 10, 10 ** 14, 2 ** 64 - 1]:
    add("thousands", [str(n).encode()], format(n, ",").encode(), "thousands %d" % n)

import time

# ---- favourites order: folders first, then by name or by the FAT time of the
# last write (a dangling link has none: -1, first); ties keep the name order.
def dos_time(path):
    try:
        t = time.localtime(os.stat(path).st_mtime)
    except OSError:
        return -1
    v = ((t.tm_year - 1980) << 25) | (t.tm_mon << 21) | (t.tm_mday << 16) | \
        (t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec // 2)
    return v - (1 << 32) if v >= (1 << 31) else v


fav_root = os.path.join(workdir, "fav")
fav = os.path.join(fav_root, "C", "Fav")
os.makedirs(fav)
rng_fav = random.Random(SEED + 7)
base_time = time.mktime((2023, 3, 14, 9, 26, 52, 0, 0, -1))
for i in range(14):
    name = "%s%02d" % (rng_fav.choice(["alpha", "Beta", "gamma", "delta"]), i)
    if i % 5 == 0:
        path = os.path.join(fav, name)
        os.makedirs(path)
    else:
        path = os.path.join(fav, name + ".url")
        with open(path, "w") as f:
            f.write("[InternetShortcut]\nURL=http://%d.test/\n" % i)
    # Some share one FAT time (two-second steps): the name decides.
    stamp = base_time + rng_fav.choice([0, 1, 2, 3600, 86400 * 40, 86400 * 400])
    os.utime(path, (stamp, stamp))
os.symlink(os.path.join(fav, "missing-target"), os.path.join(fav, "zz-dangling.url"))
fav_items = []
for name in os.listdir(fav):
    path = os.path.join(fav, name)
    folder = os.path.isdir(path)
    shown = name[:-4] if name.endswith(".url") and not folder else name
    fav_items.append((folder, dos_time(path), shown))
by_name = sorted(fav_items, key=lambda e: e[2].lower())
orders = {
    0: sorted(by_name, key=lambda e: (not e[0], e[2].lower())),
    1: sorted(by_name, key=lambda e: (not e[0], [-ord(c) for c in e[2].lower()] + [1])),
    2: sorted(by_name, key=lambda e: (not e[0], e[1])),
    3: sorted(by_name, key=lambda e: (not e[0], -e[1])),
}
for order, items in orders.items():
    add("favorder", [fav_root.encode(), str(order).encode()], "\n".join(e[2] for e in items).encode(),
        "favourites order %d" % order)

# ---- run ---------------------------------------------------------------------
stdin = "".join(op + "".join("\t" + a.hex() for a in args) + "\n"
                for op, args, _, _ in requests)
res = subprocess.run([sys.argv[1]], input=stdin.encode(), capture_output=True, timeout=120)
lines = res.stdout.decode().split("\n")
passed = failed = 0
export_at = {index: (values, login, ext) for index, values, login, ext in export_checks}
for index, ((op, args, expected, what), got) in enumerate(zip(requests, lines)):
    if index in bitmap_checks:
        try:
            check_bitmap(bytes.fromhex(got), *bitmap_checks[index])
            passed += 1
        except Exception as e:  # noqa: BLE001 - any mismatch is a failure
            failed += 1
            print("FAIL %s: %s" % (what, e))
        continue
    if index in export_at:
        try:
            check_export(bytes.fromhex(got), *export_at[index])
            passed += 1
        except Exception as e:  # noqa: BLE001 - any mismatch or parse error is a failure
            failed += 1
            print("FAIL %s: %r (%s)" % (what, bytes.fromhex(got)[:200], e))
        continue
    if bytes.fromhex(got) == expected:
        passed += 1
    else:
        failed += 1
        if failed <= 20:
            print("FAIL %s: got %r want %r" % (what, bytes.fromhex(got), expected))
for path, recs, lock in saved_checks:
    try:
        got_lock, got = read_login_file(path)
        if got_lock != lock or got != recs:
            raise ValueError("%r %r" % (got_lock, got))
        passed += 1
    except Exception as e:  # noqa: BLE001 - any decoding trouble is a failure
        failed += 1
        print("FAIL autologin written by the store does not read back: %s" % e)
if len(lines) - 1 != len(requests):
    failed += 1
    print("runner answered %d of %d requests" % (len(lines) - 1, len(requests)))
print("seed %d" % SEED)
print("%d passed, %d failed" % (passed, failed))
import shutil
shutil.rmtree(workdir, ignore_errors=True)
sys.exit(1 if failed else 0)
