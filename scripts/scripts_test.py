"""The helper scripts as a user meets them: scripts/unity-check refuses a
mistyped argument with one line and its usage (it ended in a traceback, or
ran on), and scripts/fetch-face-data says once that its folder is a file and
fails, while data it cannot download still leaves it exiting 0, with a word
on each picture it lacks (one that is optional says so).

fetch-face-data runs with stand-ins for apt-get first on PATH: one package
cannot be downloaded, the other is a small package made here, so nothing
reaches the network.

Usage: scripts_test.py SCRIPTS_FOLDER WORK_FOLDER
"""
import os
import re
import shutil
import struct
import subprocess
import sys

SCRIPTS, WORK = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
UNITY_USAGE = "usage: scripts/unity-check [build folder] [parallel jobs] [--libs]\n"
failures = []


def check(ok, what):
    print(("ok    " if ok else "FAIL  ") + what)
    if not ok:
        failures.append(what)


def run(args, env=None):
    # A refusal comes at once; one that runs on instead is a failure, not a
    # hang (unity-check would configure and compile).
    try:
        done = subprocess.run(args, capture_output=True, text=True, env=env, timeout=60, cwd=WORK)
        return done.returncode, done.stdout, done.stderr
    except subprocess.TimeoutExpired:
        return None, "", "(still running after 60 s)"


shutil.rmtree(WORK, ignore_errors=True)
os.makedirs(WORK)
a_file = os.path.join(WORK, "a_file")
with open(a_file, "w") as f:
    f.write("not a folder\n")
build = os.path.join(WORK, "unity-build")

unity = os.path.join(SCRIPTS, "unity-check")
for args, line in [
    ([build, "--bogus"], "unknown option --bogus"),
    ([build, "-j"], "unknown option -j"),
    ([build, "0"], "0 parallel jobs: give a whole number from 1"),
    ([build, "abc"], "abc parallel jobs: give a whole number from 1"),
    ([build, "-2"], "-2 parallel jobs: give a whole number from 1"),
    ([a_file], "the build folder " + a_file + " is a file"),
]:
    status, out, err = run([unity] + args)
    check(status == 2 and err == "unity-check: " + line + "\n" + UNITY_USAGE and out == "",
          f"unity-check {' '.join(args)}: exit {status}, {err!r}")
check(not os.path.exists(build), "unity-check configured nothing on a refused command line")

# The stand-ins: apt-get download of python3-skimage hands over a package
# without rocket.png; of anything else it fails, as without a network.
tools = os.path.join(WORK, "tools")
package = os.path.join(WORK, "skimage")
data = os.path.join(package, "usr/lib/python3/dist-packages/skimage/data")
os.makedirs(data)
os.makedirs(os.path.join(package, "DEBIAN"))
for name in ("astronaut.png", "coffee.png", "brick.png", "grass.png", "lfw_subset.npy"):
    with open(os.path.join(data, name), "w") as f:
        f.write(name)
with open(os.path.join(package, "DEBIAN", "control"), "w") as f:
    f.write("Package: python3-skimage\nVersion: 1\nArchitecture: all\nMaintainer: test <t@t>\n"
            "Description: stand-in\n")
deb = os.path.join(WORK, "python3-skimage_1_all.deb")
subprocess.run(["dpkg-deb", "--root-owner-group", "--build", package, deb], check=True, capture_output=True)
os.makedirs(tools)
with open(os.path.join(tools, "apt-get"), "w") as f:
    f.write('#!/bin/sh\n[ "$1" = download ] && [ "$2" = python3-skimage ] && exec cp "%s" .\nexit 100\n' % deb)
os.chmod(os.path.join(tools, "apt-get"), 0o755)
env = dict(os.environ, PATH=tools + os.pathsep + os.environ["PATH"])

fetch = os.path.join(SCRIPTS, "fetch-face-data")
status, out, err = run([fetch, a_file], env)
check(status == 2 and err == "fetch-face-data: " + a_file + " is a file, not a folder; name the folder the face "
      "data goes into\n", f"fetch-face-data FILE: exit {status}, {err!r}")

folder = os.path.join(WORK, "face-data")
status, out, err = run([fetch, folder], env)
check(status == 0, f"fetch-face-data exits 0 when a package cannot be downloaded: exit {status}, {err!r}")
check("fetch-face-data: cannot download opencv-data" in err, f"the package not downloaded is named: {err!r}")
check(os.path.isfile(os.path.join(folder, "images", "astronaut.png")), "the package downloaded is unpacked")
check("fetch-face-data: python3-skimage holds no rocket.png, an optional picture (the tests do without it)\n"
      in err, f"the optional picture missing is said to be optional: {err!r}")

# Every fuzz target declared in fuzz/*.cmake has its dictionary beside it,
# lines libFuzzer reads, holding each extreme value in one of the spellings
# the forms use (text, JSON, or the little- or big-endian bytes of an int32,
# uint32, int64, float or double); run-fuzzers hands it to the target (a
# stand-in target records its command line).
FUZZ = os.path.join(os.path.dirname(SCRIPTS), "fuzz")
declared = ""
for name in sorted(os.listdir(FUZZ)):
    if name.endswith(".cmake"):
        with open(os.path.join(FUZZ, name)) as f:
            declared += f.read()
targets = sorted(set(re.findall(r"me_fuzz(?:_if)?\(\s*([a-z0-9_]+_fuzz)\b", declared)))
check(len(targets) >= 40, f"the fuzz targets are found in fuzz/*.cmake: {len(targets)}")


def spellings(text, number):
    forms = {text.encode()}
    for order in "<>":
        for code in ("i", "I", "q", "f", "d"):
            try:
                forms.add(struct.pack(order + code, number if code in "iIq" else float(number)))
            except (struct.error, TypeError, ValueError):
                pass
    return forms


EXTREMES = [("nan", float("nan"), {b"NaN"}), ("inf", float("inf"), {b"Infinity"}),
            ("-inf", float("-inf"), {b"-Infinity"}), ("1e20", 1e20, set()), ("-1e20", -1e20, set()),
            ("1e-30", 1e-30, set()), ("2147483647", 2147483647, set()), ("-2147483648", -2147483648, set()),
            ("4294967296", 4294967296, set()), ("0", 0, set()), ("-1", -1, set())]
ENTRY = re.compile(r'^[A-Za-z0-9_]*="((?:\\x[0-9a-fA-F]{2}|\\\\|\\"|[^"\\])*)"$')
for target in targets:
    path = os.path.join(FUZZ, target + ".dict")
    if not os.path.isfile(path):
        check(False, f"{target} has its dictionary {path}")
        continue
    values, bad = set(), []
    with open(path) as f:
        for line in f.read().splitlines():
            if not line or line.startswith("#"):
                continue
            m = ENTRY.match(line)
            if m is None:
                bad.append(line)
                continue
            values.add(re.sub(rb"\\(x[0-9a-fA-F]{2}|.)",
                              lambda e: bytes([int(e.group(1)[1:], 16)]) if e.group(1)[:1] == b"x" else e.group(1),
                              m.group(1).encode("latin-1")))
    check(not bad, f"{target}.dict holds only lines libFuzzer reads: {bad[:3]}")
    missing = [text for text, number, extra in EXTREMES
               if not values & (spellings(text, number) | extra | ({struct.pack(o + c, number) for o in "<>" for c in "fd"}
                                                                   if isinstance(number, float) else set()))]
    check(not missing, f"{target}.dict holds every extreme value in some spelling: lacks {missing}")

fuzzbuild = os.path.join(WORK, "fuzzbuild")
os.makedirs(os.path.join(fuzzbuild, "fuzz"))
argsfile = os.path.join(WORK, "fuzz-args")
stand_in = os.path.join(fuzzbuild, "fuzz", "object_stream_fuzz")
with open(stand_in, "w") as f:
    f.write('#!/bin/sh\nfor a in "$@"; do echo "$a"; done > "%s"\n' % argsfile)
os.chmod(stand_in, 0o755)
status, out, err = run([os.path.join(SCRIPTS, "run-fuzzers"), fuzzbuild, "1", "1"])
given = open(argsfile).read().splitlines() if os.path.exists(argsfile) else []
check(status == 0 and "-dict=" + os.path.join(FUZZ, "object_stream_fuzz.dict") in given,
      f"run-fuzzers gives a target its dictionary: exit {status}, {given}, {err!r}")

if failures:
    print(f"{len(failures)} failed")
    sys.exit(1)
print("all passed")
