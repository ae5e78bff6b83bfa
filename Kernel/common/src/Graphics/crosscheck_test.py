"""Cross-check of the picture codecs against files made independently.

Python's struct builds BMP, PGM/PPM and TIFF files byte by byte (odd widths,
top-down rows, gaps, short palettes, both byte orders, several strips, palette
colour maps, hostile headers) and the expected pixels; tifffile writes TIFF
files of its own (II/MM, strips, palette, planar, 16-bit) that are read or
refused; tifffile and the small BMP and PNM readers below (written from the
formats, apart from our codecs) read what our writers produce. The codecs are driven
through the graphicstool helper: argv[1].
"""
import io
import os
import struct
import sys
import tempfile
import unittest

import numpy as np
import tifffile
import toolproc

TOOL = sys.argv[1] if len(sys.argv) > 1 else None


def run(args):
    return toolproc.run([TOOL] + args, capture_output=True, text=True)


def parse(text):
    """(width, height, type name, pixel rows) from a text form, or the error."""
    if text.startswith("ERROR: "):
        return text.strip()
    fields = {}
    lines = text.split("\n")
    for line in lines[1:6]:
        key, _, value = line.partition("=")
        fields[key.strip()] = value.strip()
    w, h = int(fields["width"]), int(fields["height"])
    first = lines[5].partition("=")[2].split()
    values = [int(v) for v in first] + [int(v) for line in lines[6:] for v in line.split()]
    rows = [values[y * w:(y + 1) * w] for y in range(h)]
    return w, h, fields["pixel type"], rows


# ---- independent readers of what our writers produce -----------------------------

def read_bmp(data):
    """Rows of 0xRRGGBB colours from an uncompressed BMP of 1, 4, 8 or 24 bits,
    bottom-up or top-down; palette indices past the palette read as black."""
    offset, = struct.unpack_from("<I", data, 10)
    header, w, h, planes, bits, compression = struct.unpack_from("<IiiHHI", data, 14)
    assert header >= 40 and planes == 1 and compression == 0 and bits in (1, 4, 8, 24)
    stride = (w * bits + 31) // 32 * 4
    rows = np.frombuffer(data, np.uint8, stride * abs(h), offset).reshape(abs(h), stride)
    if h > 0:
        rows = rows[::-1]
    if bits == 24:
        bgr = rows[:, :3 * w].reshape(abs(h), w, 3).astype(np.uint32)
        return ((bgr[..., 2] << 16) | (bgr[..., 1] << 8) | bgr[..., 0]).tolist()
    index = np.unpackbits(rows, axis=1).reshape(abs(h), -1, bits)[:, :w] @ (1 << np.arange(bits)[::-1])
    used, = struct.unpack_from("<I", data, 46)
    bgr = np.frombuffer(data, np.uint8, 4 * (used or 1 << bits), 14 + header).reshape(-1, 4).astype(np.uint32)
    colours = np.zeros(1 << bits, np.uint32)
    colours[:len(bgr)] = (bgr[:, 2] << 16) | (bgr[:, 1] << 8) | bgr[:, 0]
    return colours[index].tolist()


def read_pnm(data):
    """Rows of gray values (P5) or of 0xRRGGBB colours (P6), maximum 255;
    comments run from '#' to the end of their line."""
    fields, at = [], 2
    while len(fields) < 3:
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
        elif data[at:at + 1].isspace():
            at += 1
        else:
            end = at
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(int(data[at:end]))
            at = end
    w, h, maximum = fields
    assert maximum == 255
    channels = 3 if data[:2] == b"P6" else 1
    pixels = np.frombuffer(data, np.uint8, w * h * channels, at + 1).reshape(h, w, channels).astype(np.uint32)
    if channels == 1:
        return pixels[..., 0].tolist()
    return ((pixels[..., 0] << 16) | (pixels[..., 1] << 8) | pixels[..., 2]).tolist()


def decode_many(kind, blobs):
    """Every file through one run of the tool (its start-up dominates)."""
    with tempfile.TemporaryDirectory() as d:
        paths = []
        for i, data in enumerate(blobs):
            paths.append(os.path.join(d, "f%04d" % i))
            with open(paths[-1], "wb") as f:
                f.write(data)
        r = run(["decode-many", kind] + paths)
    assert r.returncode == 0, r.stderr
    parts = r.stdout.split("== ")[1:]
    assert len(parts) == len(blobs)
    return [parse(part.partition("\n")[2]) for part in parts]


def decode(kind, data):
    return decode_many(kind, [data])[0]


def encode(kind, w, h, ptype, rows, exponent=2):
    text = ("egr_Bitmap version = 1.00 \nwidth = %d\nheight = %d\npixel type = %s\nalignment exponent = %d\n"
            "array = " % (w, h, ptype, exponent))
    text += "\n".join(" ".join(str(v) for v in row) for row in rows) + "\n"
    with tempfile.TemporaryDirectory() as d:
        src, dst = os.path.join(d, "in.txt"), os.path.join(d, "out")
        with open(src, "w") as f:
            f.write(text)
        r = run(["encode", kind, src, dst])
        assert r.returncode == 0, r.stdout + r.stderr
        with open(dst, "rb") as f:
            return f.read()


RNG = np.random.default_rng(20261217)


# ---- BMP ---------------------------------------------------------------------

def bmp_file(bits, w, h, indices, palette, top_down=False, colors_used=0, gap=0, offset=None,
             magic=b"BM", header=40, planes=1, compression=0):
    """indices: h rows top first; 24-bit rows hold (r, g, b) tuples."""
    row_bytes = ((bits * w + 31) // 32) * 4
    body = b""
    order = range(h) if top_down else range(h - 1, -1, -1)
    for y in order:
        row = bytearray(row_bytes)
        for x in range(w):
            v = indices[y][x]
            if bits == 24:
                row[3 * x:3 * x + 3] = bytes((v[2], v[1], v[0]))
            elif bits == 8:
                row[x] = v
            elif bits == 4:
                row[x // 2] |= v << (4 if x % 2 == 0 else 0)
            else:
                row[x // 8] |= v << (7 - x % 8)
        body += bytes(row)
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    pix = 54 + len(pal) + gap if offset is None else offset
    head = magic + struct.pack("<IHHI", 54 + len(pal) + gap + len(body), 0, 0, pix)
    head += struct.pack("<IiiHHIIiiII", header, w, -h if top_down else h, planes, bits, compression, 0, 0, 0,
                        colors_used, 0)
    return head + pal + b"\xAA" * gap + body


def rgb(c):
    return (c[0] << 16) | (c[1] << 8) | c[2]


class Bmp(unittest.TestCase):
    def test_reader_matrix(self):
        cases = []
        for bits in (1, 4, 8, 24):
            for w in (1, 3, 5, 8, 10, 13):
                for top_down in (False, True):
                    for short in ((False, True) if bits < 24 else (False,)):
                        h = 3
                        n = 1 << bits if bits < 24 else 0
                        used = max(1, n // 2) if short else 0
                        entries = used or n
                        palette = [tuple(int(c) for c in RNG.integers(0, 256, 3)) for _ in range(entries)]
                        if bits == 24:
                            idx = [[tuple(int(c) for c in RNG.integers(0, 256, 3)) for _ in range(w)]
                                   for _ in range(h)]
                        else:
                            idx = [[int(v) for v in RNG.integers(0, n, w)] for _ in range(h)]
                        data = bmp_file(bits, w, h, idx, palette, top_down, used, gap=6 if short else 0)
                        want = [[rgb(v) if bits == 24 else (rgb(palette[v]) if v < entries else 0)
                                 for v in row] for row in idx]
                        cases.append(((bits, w, top_down, short), data, want))
        for (key, data, want), got in zip(cases, decode_many("bmp", [c[1] for c in cases])):
            bits, w, top_down, short = key
            with self.subTest(bits=bits, w=w, top_down=top_down, short=short):
                self.assertEqual((w, 3, "egr_LONG_RGB"), got[:3], got)
                self.assertEqual(want, got[3])
                self.assertEqual(want, read_bmp(data))

    def test_gray_palette_gives_gray_bitmap(self):
        ramp = [(v, v, v) for v in RNG.permutation(256).tolist()]
        idx = [[int(v) for v in RNG.integers(0, 256, 7)] for _ in range(2)]
        got = decode("bmp", bmp_file(8, 7, 2, idx, ramp))
        self.assertEqual("egr_BYTE_GRAY", got[2])
        self.assertEqual([[ramp[v][0] for v in row] for row in idx], got[3])
        ramp[17] = (1, 2, 3)
        self.assertEqual("egr_LONG_RGB", decode("bmp", bmp_file(8, 7, 2, idx, ramp))[2])

    def test_hostile_headers(self):
        idx = [[(1, 2, 3)] * 2] * 2
        sig = "ERROR: ert_Error void egr_Bmp::read( esm_InStream& inA, egr_Bitmap& bitmapA ): "
        cases = {
            "magic": (bmp_file(24, 2, 2, idx, [], magic=b"MB"), sig + "wrong magic number, file is not bmp type"),
            "header": (bmp_file(24, 2, 2, idx, [], header=108), sig + "wrong size of info header (108 != 40)"),
            "planes": (bmp_file(24, 2, 2, idx, [], planes=3), sig + "more than one color plane (3)"),
            "rle": (bmp_file(24, 2, 2, idx, [], compression=1), sig + "compressed bitmaps are not supported"),
            "depth32": (bmp_file(24, 2, 2, idx, [])[:28] + struct.pack("<H", 32) + bmp_file(24, 2, 2, idx, [])[30:],
                        "ERROR: ert_Error esm_InStream& egr_Bmp::read24Bit( esm_InStream& inA, egr_Bitmap& bitmapA ): "
                        "wrong color depth (32)"),
            "offsetInHeader": (bmp_file(24, 2, 2, idx, [], offset=20), sig + "pixel offset 20 lies within"),
            "truncated": (bmp_file(24, 2, 2, idx, [])[:-3], "exceeds the"),
            "huge": (bmp_file(24, 2, 2, idx, [])[:18] + struct.pack("<ii", 1 << 20, 1 << 20)
                     + bmp_file(24, 2, 2, idx, [])[26:], "need more than"),
        }
        for name, (data, message) in cases.items():
            with self.subTest(name):
                got = decode("bmp", data)
                self.assertIsInstance(got, str)
                self.assertIn(message, got)

    def test_writer_bytes_and_independent_reader(self):
        for w in (1, 4, 5, 6):
            gray = [[int(v) for v in RNG.integers(0, 256, w)] for _ in range(3)]
            data = encode("bmp", w, 3, "egr_BYTE_GRAY", gray)
            pad = (4 - w % 4) % 4
            want = b"BM" + struct.pack("<IHHIIiiHHIIiiII", 1078 + 3 * (w + pad), 0, 0, 1078, 40, w, 3, 1, 8, 0, 0, 0, 0,
                                       0, 0)
            want += b"".join(bytes((i, i, i, 0)) for i in range(256))
            want += b"".join(bytes(gray[y]) + b"\0" * pad for y in (2, 1, 0))
            self.assertEqual(want, data)
            self.assertEqual([[v * 0x010101 for v in row] for row in gray], read_bmp(data))
            colour = [[int(v) for v in RNG.integers(0, 1 << 24, w)] for _ in range(2)]
            data = encode("bmp", w, 2, "egr_LONG_RGB", colour)
            self.assertEqual(54 + 2 * ((3 * w + 3) // 4 * 4), len(data))
            self.assertEqual(colour, read_bmp(data))


# ---- PGM / PPM ----------------------------------------------------------------

class Pnm(unittest.TestCase):
    def test_headers(self):
        samples = bytes(range(6))
        cases = {
            "plain": b"P5\n3 2\n255\n",
            "comments": b"P5\n# made by hand\n3 2\n# max next\n255\n",
            "crlf": b"P5\r\n# c\r\n3 2\r\n255\r\n",
            "lower": b"p5 3 2 255\n",
            "max15": b"P5 3 2 15\n",
            "max1": b"P5 3 2 1\n",
            "commentAfterNumber": b"P5 3#w\n2 255\n",
        }
        for name, head in cases.items():
            with self.subTest(name):
                self.assertEqual((3, 2, "egr_BYTE_GRAY", [[0, 1, 2], [3, 4, 5]]), decode("pgm", head + samples))
        got = decode("ppm", b"P6\n# c\n2 1\n255\n" + bytes((1, 2, 3, 250, 251, 252)))
        self.assertEqual((2, 1, "egr_LONG_RGB", [[0x010203, 0xFAFBFC]]), got)

    def test_refusals(self):
        sig = "ERROR: ert_NotImplementedError esm_InStream& egr_Pgm::read( esm_InStream& inA, egr_Bitmap& bitmapA ) const ): "
        cases = {
            "P2": (b"P2 1 1 255\n1", "not implemented for io type esm_IO_PGM"),
            "P6": (b"P6 1 1 255\n123", "not implemented for io type esm_IO_PGM"),
            "digits1024": (b"P5 " + b"1" * 1024 + b" 1 255\n", sig + "Corrupt PGM header"),
            "digits1023": (b"P5 " + b"0" * 1022 + b"1 1 255\n\x05", None),
            "overflow": (b"P5 4294967297 1 255\n", sig + "Corrupt PGM header"),
            "letter": (b"P5 3 2x 255\n", sig + "Corrupt PGM header"),
            "truncated": (b"P5 3 2 255\n\x00\x01\x02", "exceeds the 3 bytes left"),
        }
        # Any maximum value is taken and ignored: the bytes are read as they
        # stand, one a pixel, unscaled.
        for name, data in {"max0": b"P5 1 1 0\n\x01", "max15": b"P5 1 1 15\n\x01",
                           "max256": b"P5 1 1 256\n\x01", "max65535": b"P5 1 1 65535\n\x01\x00"}.items():
            with self.subTest(name):
                self.assertEqual((1, 1, "egr_BYTE_GRAY", [[1]]), decode("pgm", data))
        for name, (data, message) in cases.items():
            with self.subTest(name):
                got = decode("pgm", data)
                if message is None:
                    self.assertEqual((1, 1, "egr_BYTE_GRAY", [[5]]), got)
                else:
                    self.assertIsInstance(got, str)
                    self.assertIn(message, got)

    def test_writers_read_independently(self):
        gray = [[int(v) for v in RNG.integers(0, 256, 5)] for _ in range(3)]
        data = encode("pgm", 5, 3, "egr_BYTE_GRAY", gray)
        self.assertEqual(b"P5\n#\n5 3\n255\n" + b"".join(bytes(r) for r in gray), data)
        self.assertEqual(gray, read_pnm(data))
        colour = [[int(v) for v in RNG.integers(0, 1 << 24, 4)] for _ in range(2)]
        data = encode("ppm", 4, 2, "egr_LONG_RGB", colour)
        self.assertEqual(colour, read_pnm(data))


# ---- TIFF ----------------------------------------------------------------------

def tiff_file(big, w, h, samples_per_pixel, pixels, rows_per_strip=None, photometric=None, colormap=None,
              data_end=True, directory_last=False, drop=(), extra=(), strip_type=4):
    """pixels: bytes, rows top first, samples_per_pixel bytes a pixel."""
    e = ">" if big else "<"
    rps = rows_per_strip or h
    strips = [pixels[i * rps * w * samples_per_pixel:(i + 1) * rps * w * samples_per_pixel]
              for i in range((h + rps - 1) // rps)]
    photometric = photometric or (2 if samples_per_pixel == 3 else 1)
    blobs = []  # (key, bytes) placed before or after the directory

    def entry(tag, typ, count, value):
        if typ == 3 and count == 1:
            return struct.pack(e + "HHIHH", tag, typ, count, value, 0)
        return struct.pack(e + "HHII", tag, typ, count, value)

    tags = {256: (4, 1, w), 257: (4, 1, h), 259: (3, 1, 1), 262: (3, 1, photometric), 278: (4, 1, rps)}
    tags[258] = (3, 1, 8) if samples_per_pixel == 1 else (3, 3, "bits")
    if samples_per_pixel == 3:
        tags[277] = (3, 1, 3)
    tags[273] = (strip_type, len(strips), "offsets" if len(strips) > 1 else "strip0")
    tags[279] = (4, len(strips), "counts" if len(strips) > 1 else len(strips[0]))
    if colormap is not None:
        tags[320] = (3, 768, "cmap")
    for tag, spec in extra:
        tags[tag] = spec
    for tag in drop:
        tags.pop(tag, None)
    n = len(tags) + (1 if data_end else 0)
    directory_size = 2 + 12 * n + 4
    payload = [("bits", struct.pack(e + "HHH", 8, 8, 8))]
    if colormap is not None:
        payload.append(("cmap", struct.pack(e + "768H", *colormap)))
    payload += [("strip%d" % i, s) for i, s in enumerate(strips)]
    if len(strips) > 1:
        payload.append(("offsets", None))
        payload.append(("counts", struct.pack(e + "%dI" % len(strips), *[len(s) for s in strips])))
    # Lay out the payload before (directory last) or after the directory.
    pos = 8 if directory_last else 8 + directory_size
    where = {}
    for key, blob in payload:
        where[key] = pos
        pos += 4 * len(strips) if blob is None else len(blob)
    offsets_blob = struct.pack(e + "%dI" % len(strips), *[where["strip%d" % i] for i in range(len(strips))])
    body = b"".join(offsets_blob if blob is None else blob for _, blob in payload)
    dir_offset = pos if directory_last else 8
    end = (pos + directory_size) if directory_last else pos
    entries = b""
    for tag in sorted(tags):
        typ, count, value = tags[tag]
        entries += entry(tag, typ, count, where[value] if isinstance(value, str) else value)
    if data_end:
        entries += entry(37502, 4, 1, end)
    directory = struct.pack(e + "H", n) + entries + struct.pack(e + "I", 0)
    head = (b"MM" if big else b"II") + struct.pack(e + "HI", 42, dir_offset)
    return head + (body + directory if directory_last else directory + body)


class Tiff(unittest.TestCase):
    def test_reader_matrix(self):
        w, h = 5, 4
        cases = []
        for big in (False, True):
            for spp in (1, 3):
                for rps in (None, 1, 2, 4):
                    for last in (False, True):
                        for end in (False, True):
                            pix = RNG.integers(0, 256, w * h * spp, dtype=np.uint8)
                            data = tiff_file(big, w, h, spp, pix.tobytes(), rps, data_end=end, directory_last=last)
                            cases.append(((big, spp, rps, last, end), data, pix))
        for (key, data, pix), got in zip(cases, decode_many("tiff", [c[1] for c in cases])):
            big, spp, rps, last, end = key
            with self.subTest(big=big, spp=spp, rps=rps, last=last, end=end):
                self.assertEqual((w, h), got[:2], got)
                if spp == 1:
                    want = pix.reshape(h, w).astype(int).tolist()
                else:
                    p = pix.reshape(h, w, 3).astype(np.uint32)
                    want = ((p[..., 0] << 16) | (p[..., 1] << 8) | p[..., 2]).tolist()
                self.assertEqual(want, got[3])
                np.testing.assert_array_equal(tifffile.imread(io.BytesIO(data)).reshape(pix.shape[0]), pix)

    def test_palette_high_bytes(self):
        for scale in (256, 257):
            with self.subTest(scale=scale):
                cmap = [int(v) * scale for v in RNG.integers(0, 256, 768)]
                pix = RNG.integers(0, 256, 12, dtype=np.uint8)
                got = decode("tiff", tiff_file(False, 4, 3, 1, pix.tobytes(), photometric=3, colormap=cmap))
                self.assertEqual("egr_LONG_RGB", got[2])
                want = [[((cmap[i] >> 8) << 16) | ((cmap[256 + i] >> 8) << 8) | (cmap[512 + i] >> 8)
                         for i in row] for row in pix.reshape(3, 4).tolist()]
                self.assertEqual(want, got[3])

    def test_refusals(self):
        pix = bytes(range(20))
        good = tiff_file(False, 5, 4, 1, pix)
        next_at = 8 + 2 + 12 * struct.unpack("<H", good[8:10])[0]
        cases = {
            "lzw": (tiff_file(False, 5, 4, 1, pix, extra=[(259, (3, 1, 5))]), "compressed using compression type 5"),
            "white0": (tiff_file(False, 5, 4, 1, pix, photometric=4), "photometric interpretation type (4)"),
            "sixteen": (tiff_file(False, 5, 4, 1, pix, extra=[(258, (3, 1, 16))]), "different color depth, 16 != 8"),
            "shortOffsets": (tiff_file(False, 5, 4, 1, pix, strip_type=3), "only LONG is supported"),
            "spp4": (tiff_file(False, 5, 4, 1, pix, extra=[(277, (3, 1, 4))]), "4 samples per pixel"),
            "planar2": (tiff_file(False, 5, 4, 1, pix, extra=[(284, (3, 1, 2))]), "planar configuration 2"),
            "no262": (tiff_file(False, 5, 4, 1, pix, drop=[262]), "has no entry 262"),
            "no273": (tiff_file(False, 5, 4, 1, pix, drop=[273]), "has no entry 273"),
            "no279": (tiff_file(False, 5, 4, 1, pix, drop=[279]), "has no entry 279"),
            "rps0": (tiff_file(False, 5, 4, 1, pix, extra=[(278, (4, 1, 0))]), "rows per strip is 0"),
            "fewStrips": (tiff_file(False, 5, 4, 1, pix, rows_per_strip=2, extra=[(278, (4, 1, 1))]),
                          "hold 2 of the image's 4 rows"),
            "endBeyond": (tiff_file(False, 5, 4, 1, pix, extra=[(257, (4, 1, 40))]), "needs more samples"),
            "secondIfd": (good[:next_at] + struct.pack("<I", 8) + good[next_at + 4:],
                          "more than one image file directory (8)"),
        }
        for name, (data, message) in cases.items():
            with self.subTest(name):
                got = decode("tiff", data)
                self.assertIsInstance(got, str, got)
                self.assertIn(message, got)
        # Without bits per sample the samples are read as the 8 bits they are.
        got = decode("tiff", tiff_file(False, 5, 4, 1, pix, drop=[258]))
        self.assertEqual((5, 4, "egr_BYTE_GRAY", np.frombuffer(pix, np.uint8).reshape(4, 5).tolist()), got)

    def test_tifffile_files(self):
        gray = RNG.integers(0, 256, (7, 5), dtype=np.uint8)
        colour = RNG.integers(0, 256, (6, 3, 3), dtype=np.uint8)
        for byteorder in ("<", ">"):
            for rps in (1, 3, None):
                with self.subTest(byteorder=byteorder, rps=rps):
                    buf = io.BytesIO()
                    tifffile.imwrite(buf, gray, byteorder=byteorder, rowsperstrip=rps, photometric="minisblack")
                    self.assertEqual(gray.tolist(), decode("tiff", buf.getvalue())[3])
                    buf = io.BytesIO()
                    tifffile.imwrite(buf, colour, byteorder=byteorder, rowsperstrip=rps, photometric="rgb")
                    c = colour.astype(np.uint32)
                    self.assertEqual(((c[..., 0] << 16) | (c[..., 1] << 8) | c[..., 2]).tolist(),
                                     decode("tiff", buf.getvalue())[3])
        cmap = (RNG.integers(0, 256, (3, 256)) * 257).astype(np.uint16)
        buf = io.BytesIO()
        tifffile.imwrite(buf, gray, photometric="palette", colormap=cmap)
        got = decode("tiff", buf.getvalue())
        want = [[(int(cmap[0, i] >> 8) << 16) | (int(cmap[1, i] >> 8) << 8) | int(cmap[2, i] >> 8) for i in row]
                for row in gray.tolist()]
        self.assertEqual(want, got[3])
        buf = io.BytesIO()
        tifffile.imwrite(buf, np.moveaxis(colour, 2, 0), photometric="rgb", planarconfig="separate")
        self.assertIn("planar configuration 2", decode("tiff", buf.getvalue()))
        buf = io.BytesIO()
        tifffile.imwrite(buf, gray.astype(np.uint16) * 200, photometric="minisblack")
        self.assertIn("different color depth, 16 != 8", decode("tiff", buf.getvalue()))

    def test_writer_read_by_tifffile(self):
        gray = [[int(v) for v in RNG.integers(0, 256, 5)] for _ in range(3)]
        data = encode("tiff", 5, 3, "egr_BYTE_GRAY", gray)
        self.assertEqual(122 + 15, len(data))
        self.assertEqual(b"II*\0\x08\0\0\0\x09\0", data[:10])
        self.assertEqual(gray, tifffile.imread(io.BytesIO(data)).tolist())
        colour = [[int(v) for v in RNG.integers(0, 1 << 24, 4)] for _ in range(3)]
        data = encode("tiff", 4, 3, "egr_LONG_RGB", colour)
        self.assertEqual(140 + 36, len(data))
        self.assertEqual(struct.pack("<HHHII", 10, 256, 4, 1, 4), data[8:22])
        t = tifffile.imread(io.BytesIO(data)).astype(np.uint32)
        self.assertEqual(colour, ((t[..., 0] << 16) | (t[..., 1] << 8) | t[..., 2]).tolist())


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=1)
