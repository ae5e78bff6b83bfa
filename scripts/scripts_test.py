"""The helper scripts as a user meets them: scripts/unity-check refuses a
mistyped argument with one line and its usage (it ended in a traceback, or
ran on), and scripts/fetch-face-data says once that its folder is a file and
fails, while data it cannot download still leaves it exiting 0, with a word
on each picture it lacks (one that is optional says so).

fetch-face-data runs with stand-ins for apt-get first on PATH: one package
cannot be downloaded, the other is a small package made here, so nothing
reaches the network; then both are small packages made here. It writes each
file beside its name and renames it over the name: a link planted there is
replaced, not written through; a copy or an unpacking that fails (a stand-in
cp that fills the disk, the file size limit) fails the script with one line
and leaves nothing at the name; a file cut short since it was fetched is
fetched again, a rerun after a full disk downloads and copies only what is
missing, and a folder holding every file whole downloads nothing. A
download that the file size limit stops fails the script with one line
that says so (apt-get's stand-in words it as apt does). It takes
one folder ('', a second one or an unknown option is refused, --help gives
the usage) and refuses a link at its images or haarcascades folder; an
ending signal (sent by a stand-in cp) removes its unfinished copy and its
temporary folder.

Usage: scripts_test.py SCRIPTS_FOLDER WORK_FOLDER
"""
import json
import os
import resource
import re
import signal
import shutil
import struct
import subprocess
import sys

SCRIPTS, WORK = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
UNITY_USAGE = ("usage: scripts/unity-check [build folder] [parallel jobs] [--libs] | --names [configured build "
               "folder]\n")
failures = []


def check(ok, what):
    print(("ok    " if ok else "FAIL  ") + what)
    if not ok:
        failures.append(what)


def read(name):
    with open(name) as f:
        return f.read()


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
    # '' (an unset variable) was taken as the working folder, and a build
    # configured there.
    ([""], "the build folder is given as ''; name a folder, or leave it out for build/unity-check"),
    (["", "2", "--libs"], "the build folder is given as ''; name a folder, or leave it out for build/unity-check"),
    (["--names", build, a_file], "--names takes one build folder at most, not also " + a_file),
    (["--names", build], "the build folder " + build + " is not configured (no compile_commands.json); configure it "
                         "first (cmake --preset check)"),
]:
    status, out, err = run([unity] + args)
    check(status == 2 and err == "unity-check: " + line + "\n" + UNITY_USAGE and out == "",
          f"unity-check {' '.join(args)}: exit {status}, {err!r}")
check(not os.path.exists(build) and not os.path.exists(os.path.join(WORK, "CMakeCache.txt")),
      "unity-check configured nothing on a refused command line")

# unity-check --names reads the library units of a configured build, each
# library's taken together, and compiles nothing: a file-local constant or
# class that another file of the library defines in the same namespace (a
# redefinition once both share a unit, which the name check did not see),
# and a file-local function another file defines, are named; the same name
# in two named namespaces, or of external linkage, is not.
names = os.path.join(WORK, "names")
sources = {
    "a.cc": "namespace {\nconst char kGreeting[] = \"a\";\nstruct Helper { int x; };\nbool isDigitOf(char c) { return c; }\n}\n"
            "namespace one { constexpr int kLimit = 1; }\nconst char* kShared = \"a\";\n",
    "b.cc": "namespace {\nconst char kGreeting[] = \"b\";\nstruct Helper {};\n}\nbool isDigitOf(char c) { return !c; }\n"
            "namespace two { constexpr int kLimit = 2; }\nextern const char* kShared;\n",
}
entries = []
for number, (name, text) in enumerate(sorted(sources.items())):
    os.makedirs(os.path.join(names, "src"), exist_ok=True)
    with open(os.path.join(names, "src", name), "w") as f:
        f.write(text)
    unit = os.path.join(names, "build", "lib", "CMakeFiles", "fa_x.dir", "Unity", f"unity_{number}_cxx.cxx")
    os.makedirs(os.path.dirname(unit), exist_ok=True)
    with open(unit, "w") as f:
        f.write(f'#include "{os.path.join(names, "src", name)}"\n')
    entries.append({"directory": os.path.join(names, "build"), "command": "c++ -c " + unit, "file": unit})
with open(os.path.join(names, "build", "compile_commands.json"), "w") as f:
    json.dump(entries, f)
status, out, err = run([unity, "--names", os.path.join(names, "build")])
found = sorted(set(re.findall(r"file-local (?:name|function) (\w+)", out)))
check(status == 1 and found == ["Helper", "isDigitOf", "kGreeting"] and out.endswith("1 libraries, 1 failing\n")
      and err == "", f"unity-check --names names the clashes of a library's units: exit {status}, {found}, {out!r}")

# The stand-ins: apt-get download of a package hands over the one made here
# in $DEBS, if any (of python3-skimage, a package without rocket.png), and
# logs its name in $DOWNLOADS; of anything else it fails, as without a
# network. cp fails on a file named $FAIL_COPY as on a full disk, after half
# of it; as it copies a file named $SIGNAL_COPY, the script (the outermost
# of its forks above the copy) is sent $SIGNAL.
tools = os.path.join(WORK, "tools")
os.makedirs(tools)


def make_package(name, data_dir, files):
    package = os.path.join(WORK, name)
    os.makedirs(os.path.join(package, data_dir))
    os.makedirs(os.path.join(package, "DEBIAN"))
    for file_name, content in files.items():
        with open(os.path.join(package, data_dir, file_name), "w") as f:
            f.write(content)
    with open(os.path.join(package, "DEBIAN", "control"), "w") as f:
        f.write("Package: %s\nVersion: 1\nArchitecture: all\nMaintainer: test <t@t>\nDescription: stand-in\n" % name)
    deb = os.path.join(WORK, "debs-" + name, name + ".deb")
    os.makedirs(os.path.dirname(deb))
    subprocess.run(["dpkg-deb", "--root-owner-group", "--build", package, deb], check=True, capture_output=True)
    return deb


# astronaut.png is 100 000 bytes (that pack into a small package) so that a
# file size limit can cut its unpacking short.
images = {name: name for name in ("coffee.png", "brick.png", "grass.png", "lfw_subset.npy")}
images["astronaut.png"] = "astronaut " * 10000
cascades = ["haarcascade_frontalface_default.xml", "haarcascade_eye.xml", "haarcascade_lefteye_2splits.xml",
            "haarcascade_righteye_2splits.xml", "haarcascade_profileface.xml", "haarcascade_smile.xml"]
skimage = make_package("python3-skimage", "usr/lib/python3/dist-packages/skimage/data", images)
opencv = make_package("opencv-data", "usr/share/opencv4/haarcascades", {name: name * 3 for name in cascades})
both = os.path.join(WORK, "debs-both")
os.makedirs(both)
for deb in (skimage, opencv):
    shutil.copy(deb, both)
downloads = os.path.join(WORK, "downloads.log")
with open(os.path.join(tools, "apt-get"), "w") as f:
    # A download that cannot be written fails as apt's does (the file size
    # limit: "Error writing to file - write (27: File too large)").
    f.write('#!/bin/sh\n[ "$1" = download ] && [ -f "$DEBS/$2.deb" ] || exit 100\n'
            'echo "$2" >> "$DOWNLOADS"\n'
            'if ! why=$(/bin/cp "$DEBS/$2.deb" "./$2_1_all.deb" 2>&1); then\n'
            '  echo "E: Failed to fetch http://deb.debian.org/debian/pool/main/$2_1_all.deb  Error writing to file - '
            'write (27: ${why##*: }) [IP: 192.0.2.1 80]" >&2\n'
            '  exit 100\n'
            'fi\n')
with open(os.path.join(tools, "cp"), "w") as f:
    f.write('#!/bin/sh\nfor a; do src=$dest; dest=$a; done\n'
            'if [ -n "$FAIL_COPY" ] && [ "${src##*/}" = "$FAIL_COPY" ]; then\n'
            '  head -c 5 "$src" > "$dest"; echo "cp: error writing \'$dest\': No space left on device" >&2; exit 1\n'
            'fi\n'
            'if [ -n "$SIGNAL_COPY" ] && [ "${src##*/}" = "$SIGNAL_COPY" ]; then\n'
            '  p=$PPID; script=\n'
            '  while [ "$p" -gt 1 ]; do\n'
            '    case $(tr "\\000" " " < /proc/$p/cmdline) in\n'
            '      *fetch-face-data*) script=$p ;;\n'
            '      *) [ -n "$script" ] && break ;;\n'
            '    esac\n'
            '    p=$(sed -n "s/^PPid:[[:space:]]*//p" /proc/$p/status)\n'
            '  done\n'
            '  kill -s "$SIGNAL" "$script"\n'
            'fi\n'
            'exec /bin/cp "$@"\n')
for tool in ("apt-get", "cp"):
    os.chmod(os.path.join(tools, tool), 0o755)
env = dict(os.environ, PATH=tools + os.pathsep + os.environ["PATH"], DEBS=os.path.dirname(skimage),
           DOWNLOADS=downloads, FAIL_COPY="", SIGNAL_COPY="")
env_both = dict(env, DEBS=both)

fetch = os.path.join(SCRIPTS, "fetch-face-data")
status, out, err = run([fetch, a_file], env)
check(status == 2 and err == "fetch-face-data: " + a_file + " is a file, not a folder; name the folder the face "
      "data goes into\n", f"fetch-face-data FILE: exit {status}, {err!r}")

# The command line: --help gives the usage; '', a second folder or an
# unknown option is refused with one line and the usage (each was taken as a
# folder, or ignored: '' fetched into build/face-data, a second folder was
# left aside, --help made a folder of that name).
FETCH_USAGE = "usage: scripts/fetch-face-data [--] [folder]   (default build/face-data)\n"
one, two = os.path.join(WORK, "one"), os.path.join(WORK, "two")
for args, code, line in [
    (["--help"], 0, None),
    (["-h"], 0, None),
    ([""], 2, "the folder is given as ''; name the folder the face data goes into, or leave it out for "
              "build/face-data"),
    ([one, two], 2, "one folder only, not also " + two),
    (["--bogus"], 2, "unknown option --bogus"),
    ([one, "--help"], 0, None),
    # "--" ends the options: what follows is the folder (it was refused as
    # a second one).
    (["--", one, two], 2, "one folder only, not also " + two),
    (["--", ""], 2, "the folder is given as ''; name the folder the face data goes into, or leave it out for "
                    "build/face-data"),
]:
    status, out, err = run([fetch] + args, env)
    if line is None:
        ok = status == 0 and out == FETCH_USAGE and err == ""
    else:
        ok = status == 2 and out == "" and err == "fetch-face-data: " + line + "\n" + FETCH_USAGE
    made = [name for name in ("build", "one", "two", "--help", "--bogus", "-h") if os.path.lexists(os.path.join(WORK, name))]
    check(ok and not made, f"fetch-face-data {args}: exit {status}, {out!r}, {err!r}, made {made}")
    for name in made:
        shutil.rmtree(os.path.join(WORK, name), ignore_errors=True)

# A link planted at DIR/images or DIR/haarcascades is refused, one line and
# exit 2, before anything is downloaded: the files went through it, over
# the files of the folder it names (exit 0).
for sub, name in [("images", "coffee.png"), ("haarcascades", "haarcascade_eye.xml")]:
    target, outside = os.path.join(WORK, "linked-" + sub), os.path.join(WORK, "outside-" + sub)
    os.makedirs(target)
    os.makedirs(outside)
    with open(os.path.join(outside, name), "w") as f:
        f.write("precious\n")
    os.symlink(outside, os.path.join(target, sub))
    if os.path.exists(downloads):
        os.remove(downloads)
    status, out, err = run([fetch, target], env_both)
    check(status == 2 and err == "fetch-face-data: " + os.path.join(target, sub) + " is a link; the face data goes "
          "into folders of the folder's own: remove it, or name another folder\n" and
          os.listdir(outside) == [name] and read(os.path.join(outside, name)) == "precious\n" and
          not os.path.exists(downloads),
          f"a link at {sub} is refused: exit {status}, {err!r}, outside holds {os.listdir(outside)}")

folder = os.path.join(WORK, "face-data")
status, out, err = run([fetch, folder], env)
check(status == 0, f"fetch-face-data exits 0 when a package cannot be downloaded: exit {status}, {err!r}")
check("fetch-face-data: cannot download opencv-data" in err, f"the package not downloaded is named: {err!r}")
check(os.path.isfile(os.path.join(folder, "images", "astronaut.png")), "the package downloaded is unpacked")
check("fetch-face-data: python3-skimage holds no rocket.png, an optional picture (the tests do without it)\n"
      in err, f"the optional picture missing is said to be optional: {err!r}")


def stray_files(target):
    """Files of the script's own left in target's folders (new copies)."""
    return [name for sub in ("haarcascades", "images") if os.path.isdir(os.path.join(target, sub))
            for name in os.listdir(os.path.join(target, sub)) if name.startswith(".")]


def whole(target):
    return all(os.path.isfile(os.path.join(target, "images", name)) and
               not os.path.islink(os.path.join(target, "images", name)) and
               read(os.path.join(target, "images", name)) == content for name, content in images.items())


def fetch_into(name, plant=None, environment=env_both, limit=None):
    target = os.path.join(WORK, name)
    os.makedirs(os.path.join(target, "images"))
    if plant:
        plant(target)
    if os.path.exists(downloads):
        os.remove(downloads)
    preexec = None
    if limit is not None:
        preexec = lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    done = subprocess.run([fetch, target], capture_output=True, text=True, env=environment, timeout=60,
                          cwd=WORK, preexec_fn=preexec)
    return target, done.returncode, done.stderr


# A link planted at a name is replaced by the file, not written through
# (victim.txt was overwritten, exit 0).
victim = os.path.join(WORK, "victim.txt")
with open(victim, "w") as f:
    f.write("precious\n")
target, status, err = fetch_into("linked", lambda t: os.symlink("../../victim.txt",
                                                                os.path.join(t, "images", "coffee.png")))
check(status == 0 and read(victim) == "precious\n" and whole(target),
      f"a link planted at a name is replaced, not followed: exit {status}, victim {read(victim)!r}, {err!r}")

# A copy that fails (the disk fills) fails the script with one line and
# leaves no file at the name and no new copy (it left half a file, exit 0).
target, status, err = fetch_into("full", environment=dict(env_both, FAIL_COPY="coffee.png"))
coffee = os.path.join(target, "images", "coffee.png")
check(status == 2 and err == "fetch-face-data: cannot write " + coffee + ": No space left on device; its name is "
      "left as it was\n" and not os.path.lexists(coffee) and not stray_files(target),
      f"a copy that fails: exit {status}, {err!r}, left {os.listdir(os.path.dirname(coffee))}")
# The next run, with room for what is missing only, fetches that, and
# downloads only the package that holds it: it copied every file again, and
# the copy of astronaut.png, whole since the first run, filled the disk
# before coffee.png was reached.
if os.path.exists(downloads):
    os.remove(downloads)
status, out, err = run([fetch, target], dict(env_both, FAIL_COPY="astronaut.png"))
check(status == 0 and whole(target) and err == "fetch-face-data: python3-skimage holds no rocket.png, an optional "
      "picture (the tests do without it)\n" and os.path.exists(downloads) and read(downloads) == "python3-skimage\n",
      f"after a failed copy, the next run: exit {status}, {err!r}")

# An ending signal removes the new copy beside its name and the folder the
# packages were unpacked in, and the script ends by that signal: the copy
# was left hidden beside its name, and the unpacked packages in the
# temporary folder while a tool ran.
for signal_name in ("TERM", "INT", "HUP", "USR1", "ALRM"):
    number = getattr(signal, "SIG" + signal_name)
    temporary = os.path.join(WORK, "tmp-" + signal_name)
    os.makedirs(temporary)
    done = subprocess.run([fetch, os.path.join(WORK, "signalled-" + signal_name)], capture_output=True, text=True,
                          timeout=60, cwd=WORK, env=dict(env_both, SIGNAL_COPY="coffee.png", SIGNAL=signal_name,
                                                         TMPDIR=temporary),
                          preexec_fn=lambda: [signal.signal(s, signal.SIG_DFL) for s in (
                              signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGUSR1,
                              signal.SIGALRM)])
    target = os.path.join(WORK, "signalled-" + signal_name)
    check(done.returncode == -number and not stray_files(target) and not os.listdir(temporary) and
          not os.path.lexists(os.path.join(target, "images", "coffee.png")),
          f"SIG{signal_name} as a file is copied: exit {done.returncode}, left {stray_files(target)} and "
          f"{os.listdir(temporary)}, {done.stderr!r}")

# An unpacking cut short by the file size limit fails alike: the truncated
# file was copied as whole (exit 0).
target, status, err = fetch_into("limited", limit=50000)
check(status == 2 and err.startswith("fetch-face-data: cannot unpack python3-skimage (dpkg-deb -x): ") and
      err.count("\n") == 1 and not os.path.lexists(os.path.join(target, "images", "astronaut.png")) and
      not stray_files(target), f"an unpacking cut short: exit {status}, {err!r}")

# A download that the file size limit cuts short fails alike, saying so: it
# was told as a package that cannot be downloaded (no network), exit 0.
target, status, err = fetch_into("limited-download", limit=200)
check(status == 2 and err == "fetch-face-data: cannot write the package opencv-data as it is downloaded (apt-get "
      "download): File too large (the file size limit, ulimit -f)\n" and
      not os.listdir(os.path.join(target, "images")) and not stray_files(target),
      f"a download cut short by the file size limit: exit {status}, {err!r}")

# A file cut short since it was fetched is fetched again (it was taken as
# present); a folder holding every file whole downloads nothing.
target, status, err = fetch_into("cut")
check(status == 0 and whole(target), f"fetched whole: exit {status}, {err!r}")
astronaut = os.path.join(target, "images", "astronaut.png")
with open(astronaut, "r+") as f:
    f.truncate(42000)
status, out, err = run([fetch, target], env_both)
check(status == 0 and whole(target) and os.path.exists(downloads),
      f"a file cut short is fetched again: exit {status}, {os.path.getsize(astronaut)} bytes, {err!r}")
os.remove(downloads)
status, out, err = run([fetch, target], env_both)
check(status == 0 and err == "" and not os.path.exists(downloads),
      f"every file whole: exit {status}, downloaded {os.path.exists(downloads)}, {err!r}")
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
            ("4294967296", 4294967296, set()), ("0", 0, set()), ("-1", -1, set()),
            # beside the bounds the forms check: just above and below 1, int32's largest but one, uint16's and
            # int16's edges, and the first integer a float cannot hold
            ("1.0000001", 1.0000001, set()), ("0.9999999", 0.9999999, set()), ("2147483646", 2147483646, set()),
            ("65535", 65535, set()), ("32767", 32767, set()), ("-32768", -32768, set()),
            ("16777217", 16777217, set())]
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
