"""Independent checks of the carrier converters through one fa_api_tool process.

The binary forms of the copy, status, position correction and crop converters and
of the object finder are
built here with struct from their text forms' values and must equal what the
library writes byte for byte. The position correction is replayed with numpy:
the centre of gravity of the selected nodes (float32 sums) rounded half up,
then every selected node turned by R(-roll) about that centre; with every node
selected the corrected graph's roll is zero. The histogram equalisation is
replayed as (255 * C(g)) // N over the section's pixels, applied to the whole
image.
"""
import struct
import sys

import numpy as np
import toolproc

TOOL = sys.argv[1]
failures = []


def run(args, data=b""):
    done = toolproc.run([TOOL] + args, input=data, capture_output=True, check=False)
    return done.returncode, done.stdout


def check(what, ok, detail=""):
    if not ok:
        failures.append(f"{what} {detail}")


def tag(number):
    return struct.pack("<BBI", 0, 0, number)


def module_section(cls, module_id=0, approved_only=False):
    return tag(cls) + struct.pack("<iiB", 201, module_id, 1 if approved_only else 0)


def module_text(name, module_id=0, approved_only=False):
    return (f"{name}\nepi_Module version =    2.01 \nmodule id =             {module_id}\n"
            f"process approved only = {'true' if approved_only else 'false'}\n")


IDS = {"epi_MAIN_BYTE_IMAGE": 0xb001, "epi_MAIN_IMAGE_INFO": 0xb003, "epi_MAIN_SPATIAL_GRAPH": 0xb005,
       "epi_TEMP_IMAGE": 0xb201, "epi_USER1": 0xb009, "epi_UNUSED": 0xb000, "epi_MAIN_ROI": 0xb210}
CROP_KEYS = ("in image id =", "in image info id =", "in graph id =", "in poi cluster id =", "out image id =",
             "out image info id =", "out graph id =", "out poi cluster id =")


def crop_case(version, ids, lock, src, crop_only):
    """A crop converter's text of the given version and its binary form; fields the version lacks keep their
    defaults (lock aspect ratio true below 2.01, poi ids epi_UNUSED, src sizes 0, crop only false)."""
    keys = [k for k in CROP_KEYS if version >= 202 or "poi" not in k]
    text = (module_text("epi_CrpRszCnv", 7) + f"epi_CrpRszCnv version = {version // 100}.{version % 100:02d}\n"
            "action type = Waive\nimage section type = epi_POI_BOUNDING_BOX\ngroup id mask = 0X30\n"
            "sub bounding box: vecMin = ( 0.125, 0.25 ) vecMax = ( 0.875, 1 )\n"
            "width = 48\nheight = 40\nobject size ratio = 0.5\n")
    text += "".join(f"{k} {ids[k]}\n" for k in keys)
    if version >= 201:
        text += f"lock aspect ratio =  {'true' if lock else 'false'}\n"
    if version >= 203:
        text += f"src width = {src[0]}\nsrc height = {src[1]}\n"
    if version >= 202:
        text += f"crop only = {'true' if crop_only else 'false'}\n"
    full = {k: ids.get(k, "epi_UNUSED") if k in keys else "epi_UNUSED" for k in CROP_KEYS}
    binary = (module_section(0xb004, 7) + struct.pack("<iiiI4fiif", 203, 1, 6, 0x30, 0.125, 0.25, 0.875, 1.0, 48, 40,
                                                      0.5) +
              struct.pack("<8I", *(IDS[full[k]] for k in CROP_KEYS)) +
              struct.pack("<B2fB", lock if version >= 201 else 1, *(src if version >= 203 else (0, 0)),
                          crop_only if version >= 202 else 0))
    return text, binary


CROP_IDS = {"in image id =": "epi_TEMP_IMAGE", "in image info id =": "epi_MAIN_IMAGE_INFO",
            "in graph id =": "epi_USER1", "in poi cluster id =": "epi_MAIN_ROI", "out image id =": "epi_MAIN_BYTE_IMAGE",
            "out image info id =": "epi_UNUSED", "out graph id =": "epi_MAIN_SPATIAL_GRAPH",
            "out poi cluster id =": "epi_TEMP_IMAGE"}


def int_arr(values):
    return tag(0x0a) + struct.pack(f"<i{len(values)}i", len(values), *values)


def null_ref():
    return tag(23) + b"\x00"


def finder_case(version):
    """An object finder's text of the given version and its binary form (always 1.03); fields the version lacks
    keep their defaults (mirror arr empty, dense search false, border fraction 0)."""
    text = (module_text("epi_RFObjectFinder", 5, True) + f"epi_RFObjectFinder version = {version // 100}.{version % 100:02d}\n"
            "feature ref = ebs_ObjectRef to NULL \nscan param = erf_ScanParam erf_ScanParam version = 1.00\n"
            "ref grid base = 0.125\nmin ref distance = 20\nmax ref distance = 200\nscale step factor = 1.25\n")
    mirror = [0, 3] if version >= 102 else []
    if version >= 102:
        text += "mirror arr = ebs_IntArr size = 2 ( 0, 3 )\n"
    text += "slant detector ref = ebs_ObjectRef to NULL \n"
    dense, border = (1, 0.25) if version >= 103 else (0, 0.0)
    if version >= 103:
        text += "dense search if no detection = true\nimage border fraction = 0.25\n"
    binary = (module_section(0xb015, 5, True) + struct.pack("<i", 103) + null_ref() + tag(0x1f004) +
              struct.pack("<i4f", 100, 0.125, 20, 200, 1.25) + int_arr(mirror) + null_ref() +
              struct.pack("<Bf", dense, border))
    return text, binary


BINARY_CASES = [
    ("copy converter",
     module_text("epi_CopyCnv", 3) + "epi_CopyCnv version = 2.00\ncopy epi_MAIN_BYTE_IMAGE to epi_TEMP_IMAGE\n"
     "reference MainRoi epi_USER1\nremove epi_TEMP_IMAGE\nend_of_list\n",
     module_section(0xb003, 3) + struct.pack("<ii", 200, 3) + int_arr([1, 0xb001, 0xb201]) +
     int_arr([2, 0xb210, 0xb009]) + int_arr([1, 0xb201, 0xb000])),
    ("status converter",
     module_text("epi_StatusCnv", 0, True) + "epi_StatusCnv version = 2.00\nstatus AND = 0X7FFFFFFF\n"
     "status XOR = 2147483648\n",
     module_section(0xb017, 0, True) + struct.pack("<iII", 200, 0x7fffffff, 0x80000000)),
    ("position correction converter",
     module_text("epi_PosCorCnv", -2) + "epi_PosCorCnv version = 2.00\nin image id = epi_TEMP_IMAGE\n"
     "in image info id = epi_MAIN_IMAGE_INFO\nin spatial graph id = epi_MAIN_SPATIAL_GRAPH\n"
     "out image id = epi_MAIN_BYTE_IMAGE\nout image info id = epi_USER1\nout spatial graph id = MainRoi\n",
     module_section(0xb013, -2) + struct.pack("<i6I", 200, 0xb201, 0xb003, 0xb005, 0xb001, 0xb009, 0xb210)),
    ("crop converter 2.03", *crop_case(203, CROP_IDS, False, (0.25, 1.5), True)),
    ("crop converter 2.02", *crop_case(202, CROP_IDS, False, (0.25, 1.5), True)),
    ("crop converter 2.01", *crop_case(201, CROP_IDS, False, (0.25, 1.5), True)),
    ("crop converter 2.00", *crop_case(200, CROP_IDS, False, (0.25, 1.5), True)),
    ("object finder 1.03", *finder_case(103)),
    ("object finder 1.01", *finder_case(101)),
]
for name, text, expected in BINARY_CASES:
    code, out = run(["binary"], text.encode())
    check(f"{name} exit", code == 0, out[:200])
    check(f"{name} binary form", out == expected, f"got {out.hex()} expected {expected.hex()}")


def replay(width, height, theta, nodes):
    """nodes: (x, y, z, bits); returns (centre, nodes after, turned)."""
    pos = np.array([n[:3] for n in nodes], dtype=np.float32)
    selected = np.array([n[3] != 0 for n in nodes])
    total = np.zeros(3, dtype=np.float32)
    for p in pos[selected]:
        total = (total + p).astype(np.float32)
    count = int(selected.sum())
    mean = total * np.float32(1.0 / np.float32(count)) if count else total
    cx, cy = (int(np.floor(np.float64(v) + 0.5)) for v in mean[:2])
    turned = abs(theta) >= 1e-20 and 0 <= cx < width and 0 <= cy < height
    out = pos.astype(np.float64)
    if turned:
        c, s = np.cos(-theta), np.sin(-theta)
        rot = np.array([[c, -s], [s, c]])
        d = out[selected, :2] - [cx, cy]
        out[selected, :2] = d @ rot.T + [cx, cy]
    return (cx, cy, float(mean[2])), out, turned


rng = np.random.default_rng(20261217)
cases = []
for k in range(12):
    n = int(rng.integers(3, 12))
    nodes = [(float(x), float(y), float(z), 1) for x, y, z in
             zip(rng.uniform(0, 64, n).astype(np.float32), rng.uniform(0, 48, n).astype(np.float32),
                 rng.uniform(-5, 5, n).astype(np.float32))]
    cases.append((f"random graph {k}", float(np.float32(rng.uniform(-1.3, 1.3))), nodes))
cases.append(("unselected nodes", 0.4, [(10, 10, 0, 1), (20, 12, 0, 1), (30, 30, 0, 0), (12, 25, 0, 2)]))
cases.append(("centre outside", 0.4, [(70, 10, 0, 1), (80, 12, 0, 1)]))
cases.append(("no roll", 0.0, [(10, 10, 0, 1), (20, 12, 0, 1)]))
for name, theta, nodes in cases:
    request = f"{theta!r}\n" + "".join(f"{x!r} {y!r} {z!r} {b}\n" for x, y, z, b in nodes)
    code, out = run(["poscor", "64", "48"], request.encode())
    check(f"{name} exit", code == 0, out[:200])
    if code != 0:
        continue
    lines = out.decode().splitlines()
    roll = float(lines[0].split()[1])
    centre = tuple(float(v) for v in lines[1].split()[1:])
    got = np.array([[float(v) for v in line.split()] for line in lines[2:]])
    (cx, cy, cz), expected, turned = replay(64, 48, theta, nodes)
    check(f"{name} centre", centre[:2] == (cx, cy) and abs(centre[2] - cz) <= 1e-6, f"{centre} vs {(cx, cy, cz)}")
    check(f"{name} nodes", np.allclose(got, expected, atol=1e-3), f"max error {np.abs(got - expected).max()}")
    every = all(b != 0 for *_, b in nodes)
    expected_roll = 0.0 if turned and every else theta
    check(f"{name} roll", abs(roll - expected_roll) <= 1e-5, f"{roll} vs {expected_roll}")


def equalised(pixels, box):
    x1, y1, x2, y2 = box
    section = pixels[y1:y2, x1:x2].ravel()
    counts = np.cumsum(np.bincount(section, minlength=256)).astype(np.int64)
    mapping = (255 * counts) // max(len(section), 1)
    return mapping[pixels].astype(np.uint8)


equalise_cases = 0
for k in range(8):
    width, height = int(rng.integers(1, 40)), int(rng.integers(1, 30))
    pixels = rng.integers(0, 256 if k % 2 else 32, (height, width)).astype(np.uint8)
    args = ["hsteq", str(width), str(height)]
    box = (0, 0, width, height)
    if k >= 4 and width > 2 and height > 2:
        x1, y1 = int(rng.integers(0, width - 2)), int(rng.integers(0, height - 2))
        box = (x1, y1, int(rng.integers(x1 + 1, width - 1)), int(rng.integers(y1 + 1, height - 1)))
        args += [f"{v}.75" for v in box]  # truncated toward zero
    code, out = run(args, pixels.tobytes())
    equalise_cases += 1
    got = np.frombuffer(out, dtype=np.uint8).reshape(height, width) if code == 0 else None
    check(f"equalisation {k}", got is not None and np.array_equal(got, equalised(pixels, box)), out[:100])

if failures:
    print("\n".join(failures))
    sys.exit(1)
print(f"{len(BINARY_CASES) + len(cases) + equalise_cases} cases passed")
