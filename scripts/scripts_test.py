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
import shutil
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

if failures:
    print(f"{len(failures)} failed")
    sys.exit(1)
print("all passed")
