// End-to-end: what an output keeps of the file at its path. A file its user
// may not write (read-only, as its own owner) is refused before the clip
// runs, with a line naming it, by every command that writes outputs; a file
// with other hard links or extended attributes keeps them; a file mounted on
// its own takes the new bytes in place, and gets its old ones back when that
// copy fails. Each case runs in a child process: as the unprivileged user
// where ownership matters (root may write any file), in a mount namespace of
// its own where it mounts.
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/e2e/hostcall.h"
#include "host/faceclipcommand.h"
#include "host/pngfile.h"
#include "host/wavefile.h"

namespace host {
namespace {

using e2e::Host;
using e2e::Outcome;

constexpr uid_t kNobody = 65534;
const char kOld[] = "the old bytes, which a refused or failed output keeps\n";

std::string Bytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return "(missing)";
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void Put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// Runs `body` in a child, its standard error to a file, and answers its exit
// status and that text; with `unprivileged`, as the user nobody where the
// test runs as root; with `mounts`, in a mount namespace of its own.
// "skipped: …" in `err` where the machine does not allow the switch.
Outcome InChild(const std::string& dir, bool unprivileged, bool mounts, const std::function<int()>& body) {
  const std::string err_path = dir + "/.child-err";
  const pid_t child = fork();
  if (child == 0) {
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (err < 0 || dup2(err, 2) < 0) _exit(120);
    if (mounts && (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)) {
      dprintf(2, "skipped: no mount namespace of its own: %s", std::strerror(errno));
      _exit(0);
    }
    if (unprivileged && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
      dprintf(2, "skipped: cannot become nobody: %s", std::strerror(errno));
      _exit(0);
    }
    _exit(body());
  }
  Outcome outcome;
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
  outcome.err = Bytes(err_path);
  std::filesystem::remove(err_path);
  return outcome;
}

// The host's command in the child: its lines on standard error, after its
// summary with `summary`.
int HostIn(const std::vector<std::string>& args, bool summary = false) {
  const Outcome o = Host(args);
  if (summary) (void)!write(2, o.out.data(), o.out.size());
  (void)!write(2, o.err.data(), o.err.size());
  return o.status;
}

int FaceClipIn(std::vector<std::string> args) {
  args.insert(args.begin(), "media_effects_faceclip");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return FaceClipMain(static_cast<int>(args.size()), argv.data());
}

bool HasLine(const std::string& err, const std::string& line) {
  return err.find(line + "\n") != std::string::npos;
}

TEST(Saves, WhatAnOutputKeepsOfTheFileAtItsPath) {
  const e2e::TestFolder folder("me_saves");
  const std::string dir = folder.path().string();
  // The folder the unprivileged user owns, as a user's own work folder.
  ASSERT_EQ(0, chmod(dir.c_str(), 0755));
  if (geteuid() == 0) {
    ASSERT_EQ(0, chown(dir.c_str(), kNobody, kNobody));
  }
  auto own = [&](const std::string& name, mode_t mode) {
    const std::string path = dir + "/" + name;
    Put(path, kOld);
    if (geteuid() == 0) {
      EXPECT_EQ(0, chown(path.c_str(), kNobody, kNobody));
    }
    EXPECT_EQ(0, chmod(path.c_str(), mode));
    return path;
  };
  HostFrame photo;
  photo.width = photo.height = 32;
  photo.pixels.assign(32 * 32, Rgba{180, 120, 90, 255});
  ASSERT_TRUE(WritePngFile(dir + "/face.png", photo));
  WaveData voice;
  voice.sample_rate = 16000;
  voice.channels = 1;
  voice.samples.assign(1600, 1000);
  ASSERT_TRUE(WriteWaveFile(dir + "/voice.wav", voice));
  for (const char* input : {"/face.png", "/voice.wav"}) {
    if (geteuid() == 0) {
      EXPECT_EQ(0, chown((dir + input).c_str(), kNobody, kNobody));
    }
  }
  const std::vector<std::string> clip = {"run", "--in", "gen:16x8", "--frames", "2", "--fast"};
  auto with = [&](std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  // A read-only file of the user's own at the output, the command run as
  // that user: the exit status, whether the refusing line came, whether the
  // file stayed.
  auto readOnly = [&](const std::string& name, const std::string& line,
                      const std::function<int(const std::string& path)>& command) {
    const std::string path = own(name, 0444);
    const std::set<std::string> before = Names(dir);
    const Outcome o = InChild(dir, true, false, [&] { return command(path); });
    if (o.err.rfind("skipped:", 0) == 0) return o.err;
    std::string said = line;
    const size_t at = said.find("PATH");
    if (at != std::string::npos) said.replace(at, 4, path);
    return "exit " + std::to_string(o.status) + (HasLine(o.err, said) ? ", the line" : ", no line: " + o.err) +
           (Bytes(path) == kOld && Names(dir) == before ? ", kept" : ", replaced");
  };
  const std::string refused = "exit 2, the line, kept";
  const std::string denied = ": Permission denied";
  const struct Row {
    const char* name;
    const char* before;
    std::string now;
    std::function<std::string()> run;
  } rows[] = {
      {"run --out, a read-only file", "exit 0, no line, replaced", refused,
       [&] {
         return readOnly("ro.y4m", "cannot write PATH" + denied,
                         [&](const std::string& p) { return HostIn(with(clip, {"--out", p})); });
       }},
      {"run --png, a read-only frame", "exit 0, no line, replaced", refused,
       [&] {
         return readOnly("ro_1.png", "cannot write PATH" + denied, [&](const std::string&) {
           return HostIn(with(clip, {"--png", dir + "/ro_%d.png", "--png-every", "1"}));
         });
       }},
      {"run --contact, a read-only file", "exit 0, no line, replaced", refused,
       [&] {
         return readOnly("ro_sheet.png", "cannot write the contact sheet PATH" + denied,
                         [&](const std::string& p) { return HostIn(with(clip, {"--contact", p})); });
       }},
      {"run --log, a read-only file", "exit 0, no line, replaced", refused,
       [&] {
         return readOnly("ro.log", "cannot write the log file PATH" + denied,
                         [&](const std::string& p) { return HostIn(with(clip, {"--log", p})); });
       }},
      {"run --truth, a read-only file", "exit 0, no line, replaced", refused,
       [&] {
         return readOnly("ro.truth", "cannot write the truth file PATH" + denied, [&](const std::string& p) {
           return HostIn({"run", "--in", "gen:64x48;scene=face", "--frames", "2", "--fast", "--truth", p});
         });
       }},
      {"run --audio-out, a read-only file", "exit 0, no line, replaced", refused,
       [&] {
         return readOnly("ro.wav", "cannot write PATH" + denied, [&](const std::string& p) {
           return HostIn({"run", "--in", "none", "--audio-in", dir + "/voice.wav", "--audio-out", p});
         });
       }},
      {"script, a y4m sink onto a read-only file", "the sink opened, the file replaced", "exit 0, the line, kept",
       [&] {
         Put(dir + "/sink.script",
             "{\"message_type\":\"register\",\"src_url\":\"gen:16x8\",\"dest_url\":\"y4m:ro_sink.y4m\",\"ssrc\":1}\n"
             "@expect {\"message_type\":\"error\",\"error_type\":\"stream_dest_failed\",\"ssrc\":1,\"result\":-4}\n"
             "@run 100\n");
         return readOnly("ro_sink.y4m", "line 1: cannot open the sink y4m:ro_sink.y4m: PATH" + denied,
                         [&](const std::string&) {
                           return HostIn({"script", dir + "/sink.script", "--root", dir, "--timeout", "100000"});
                         });
       }},
      {"media_effects_faceclip --out, a read-only file", "exit 0, no line, replaced", refused,
       [&] {
         return readOnly("ro_face.y4m", "media_effects_faceclip: cannot write PATH" + denied,
                         [&](const std::string& p) {
                           return FaceClipIn({dir + "/face.png", "--face", "16,16,10", "--frames", "1", "--out", p});
                         });
       }},
      {"media_effects_faceclip --truth, a read-only file", "exit 0, no line, replaced", refused,
       [&] {
         return readOnly("ro_face.truth", "media_effects_faceclip: cannot write the truth file PATH" + denied,
                         [&](const std::string& p) {
                           return FaceClipIn({dir + "/face.png", "--face", "16,16,10", "--frames", "1", "--out",
                                              dir + "/face_ok.y4m", "--truth", p});
                         });
       }},
      // Guards of what the host already did as the library's save now does.
      {"run --out, a link to /dev/stdout and /proc/self/fd/1, standard output appended to a file", "(so already)",
       "the earlier line kept, the clip after it, twice",
       [&] {
         const std::string app = own("app.txt", 0644), link = dir + "/so.lnk";
         Put(app, "earlier\n");
         EXPECT_EQ(0, symlink("/dev/stdout", link.c_str()));
         std::string outcome;
         for (const std::string& name : {link, std::string("/proc/self/fd/1")}) {
           const Outcome o = InChild(dir, false, false, [&] {
             const int fd = open(app.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
             if (fd < 0 || dup2(fd, 1) != 1) return 120;
             return HostIn(with(clip, {"--out", name}));
           });
           const std::string bytes = Bytes(app);
           outcome =
               bytes.rfind("earlier\n", 0) == 0 && o.status == 0 ? "the earlier line kept" : "the earlier line lost";
           outcome += bytes.find("YUV4MPEG2", 8) != std::string::npos ? ", the clip after it" : ", no clip";
           if (outcome != "the earlier line kept, the clip after it") return outcome + " (" + name + ")";
           Put(app, "earlier\n");
         }
         return outcome + ", twice";
       }},
      {"run --out through h1 of two hard links h1, h2", "h1 the clip, h2 old, 1 link",
       "h1 the clip, h2 the clip, 2 links, nothing beside",
       [&] {
         const std::string h1 = dir + "/h1.y4m", h2 = dir + "/h2.y4m";
         Put(h1, kOld);
         EXPECT_EQ(0, link(h1.c_str(), h2.c_str()));
         const std::set<std::string> before = Names(dir);
         const Outcome o = InChild(dir, false, false, [&] { return HostIn(with(clip, {"--out", h1})); });
         struct stat st {};
         stat(h1.c_str(), &st);
         const bool made = o.status == 0 && Bytes(h1).rfind("YUV4MPEG2", 0) == 0;
         return std::string(made ? "h1 the clip" : "h1 not the clip: " + o.err) +
                (Bytes(h2) == Bytes(h1) ? ", h2 the clip" : ", h2 old") + ", " + std::to_string(st.st_nlink) +
                (st.st_nlink == 1 ? " link" : " links") + (Names(dir) == before ? ", nothing beside" : ", files left");
       }},
      {"run --out, as root, onto a file of another user's", "the clip, now root's", "the clip, still nobody's",
       [&]() -> std::string {
         if (geteuid() != 0) return "skipped: only root writes another user's file";
         const std::string path = own("theirs.y4m", 0644);
         const Outcome o = InChild(dir, false, false, [&] { return HostIn(with(clip, {"--out", path})); });
         struct stat st {};
         stat(path.c_str(), &st);
         return std::string(o.status == 0 && Bytes(path).rfind("YUV4MPEG2", 0) == 0 ? "the clip" : "not the clip") +
                (st.st_uid == kNobody ? ", still nobody's" : ", now root's");
       }},
      {"run --out onto a file with an extended attribute", "the attribute dropped", "the clip, the attribute kept",
       [&]() -> std::string {
         const std::string path = dir + "/attr.y4m";
         Put(path, kOld);
         if (setxattr(path.c_str(), "user.origin", "camera", 6, 0) != 0) {
           return std::string("skipped: the file system takes no user attributes: ") + std::strerror(errno);
         }
         const Outcome o = InChild(dir, false, false, [&] { return HostIn(with(clip, {"--out", path})); });
         char value[16] = {};
         const bool kept = getxattr(path.c_str(), "user.origin", value, sizeof value) == 6;
         if (!kept) return "the attribute dropped";
         return std::string(o.status == 0 && Bytes(path).rfind("YUV4MPEG2", 0) == 0 ? "the clip" : "not the clip") +
                ", the attribute kept";
       }},
      // A file bind-mounted over the output, as into a container: the rename
      // over it fails (EBUSY).
      {"run --out onto a file mounted on its own", "exit 2, the old bytes", "exit 0, the clip in the mounted file",
       [&]() -> std::string {
         const std::string path = dir + "/bound.y4m", source = dir + "/bound.src";
         Put(path, kOld);
         Put(source, kOld);
         const Outcome o = InChild(dir, false, true, [&] {
           if (mount(source.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0) {
             dprintf(2, "skipped: no bind mount: %s", std::strerror(errno));
             return 0;
           }
           return HostIn(with(clip, {"--out", path}));
         });
         if (o.err.rfind("skipped:", 0) == 0) return o.err;
         return "exit " + std::to_string(o.status) +
                (Bytes(source).rfind("YUV4MPEG2", 0) == 0 ? ", the clip in the mounted file" : ", the old bytes");
       }},
      // The mounted file on a file system of 64 KiB, and a clip of more: the
      // copy over it fails part-way.
      // The summary says what was saved once it is in place: it said "saved
      // the clip" before the copy failed.
      {"run --out onto a mounted file of a full small file system",
       "renamed: exit 2, the rename's EBUSY; in place, not put back: exit 102, not the old bytes, files left; "
       "said saved",
       "exit 2, the line, the old bytes, nothing beside, not said saved",
       [&]() -> std::string {
         const std::string path = dir + "/small.y4m", mnt = dir + "/small.fs";
         Put(path, kOld);
         std::filesystem::create_directory(mnt);
         const std::set<std::string> before = Names(dir);
         const Outcome o = InChild(dir, false, true, [&] {
           if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0) {
             dprintf(2, "skipped: no tmpfs: %s", std::strerror(errno));
             return 0;
           }
           const std::string inside = mnt + "/file";
           Put(inside, kOld);
           if (mount(inside.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0) {
             dprintf(2, "skipped: no bind mount: %s", std::strerror(errno));
             return 0;
           }
           const int status =
               HostIn({"run", "--in", "gen:256x128", "--frames", "4", "--fast", "--out", path}, true);
           // Read while the mount stands: the child's own namespace.
           return status == 2 && Bytes(path) == kOld ? 2 : 100 + status;
         });
         if (o.err.rfind("skipped:", 0) == 0) return o.err;
         const bool line = o.err.find(path + " in place: No space left on device") != std::string::npos;
         return "exit " + std::to_string(o.status) + (line ? ", the line" : ", no line: " + o.err) +
                (o.status == 2 ? ", the old bytes" : ", not the old bytes") +
                (Names(dir) == before ? ", nothing beside" : ", files left") +
                (o.err.find("saved the clip") != std::string::npos ? ", said saved" : ", not said saved");
       }},
      // A hard-linked file in a full folder: its old bytes cannot be kept
      // aside, and the line names that copy as the output was typed (it
      // named the absolute path), under a summary that says nothing saved.
      {"run --out tiny/x.y4m, hard-linked, in a full small folder",
       "exit 2, the copy named by its absolute path, the old bytes, said saved",
       "exit 2, the copy named as typed, the old bytes, not said saved",
       [&]() -> std::string {
         const std::string tiny = dir + "/tiny";
         const std::string old(40000, 'o');
         std::filesystem::create_directory(tiny);
         const Outcome o = InChild(dir, false, true, [&] {
           if (mount("tmpfs", tiny.c_str(), "tmpfs", 0, "size=64k") != 0) {
             dprintf(2, "skipped: no tmpfs: %s", std::strerror(errno));
             return 0;
           }
           Put(tiny + "/x.y4m", old);
           if (link((tiny + "/x.y4m").c_str(), (tiny + "/x2.y4m").c_str()) != 0 || chdir(dir.c_str()) != 0) return 120;
           const int status =
               HostIn({"run", "--in", "gen:16x8", "--frames", "2", "--fast", "--out", "tiny/x.y4m"}, true);
           const std::set<std::string> both = {"x.y4m", "x2.y4m"};
           return status == 2 && Bytes(tiny + "/x2.y4m") == old && Names(tiny) == both ? 2 : 100 + status;
         });
         if (o.err.rfind("skipped:", 0) == 0) return o.err;
         const std::string named = "cannot put tiny/x.y4m in place: its old bytes cannot be kept aside in tiny/.x.y4m.";
         const std::string absolute = "its old bytes cannot be kept aside in " + tiny + "/.x.y4m.";
         return "exit " + std::to_string(o.status) +
                (o.err.find(named) != std::string::npos      ? ", the copy named as typed"
                 : o.err.find(absolute) != std::string::npos ? ", the copy named by its absolute path"
                                                             : ", no line: " + o.err) +
                (o.status == 2 ? ", the old bytes" : ", not the old bytes") +
                (o.err.find("saved the clip") != std::string::npos ? ", said saved" : ", not said saved");
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " (before: " + row.before + ")");
    const std::string outcome = row.run();
    if (outcome.rfind("skipped:", 0) == 0) {
      std::printf("[  SKIP    ] %s: %s\n", row.name, outcome.c_str());
      continue;
    }
    EXPECT_EQ(row.now, outcome);
  }
}

// Two outputs that do not exist yet, in one folder reached by two paths (a
// bind mount of it, a link to the mount), are one file, as two names of a
// file that exists are by device and inode: `run --out bA/z.y4m --contact
// bB/z.y4m` said both were saved and left the contact sheet in bA/z.y4m,
// the clip lost; so for --png against --contact, --out against --log
// through a link to the mount, two script sinks and the face-clip tool's
// --out and --truth. Each mounting row runs in a child of its own mount
// namespace; a folder reached through a link was one already.
TEST(Saves, OutputsInOneFolderByTwoPathsAreOneFile) {
  const e2e::TestFolder folder("me_two_paths");
  const std::string dir = folder.path().string();
  for (const char* sub : {"bA", "bB", "real"}) std::filesystem::create_directory(dir + "/" + sub);
  ASSERT_EQ(0, symlink((dir + "/bB").c_str(), (dir + "/toB").c_str()));
  ASSERT_EQ(0, symlink((dir + "/real").c_str(), (dir + "/lnk").c_str()));
  HostFrame photo;
  photo.width = photo.height = 32;
  photo.pixels.assign(32 * 32, Rgba{180, 120, 90, 255});
  ASSERT_TRUE(WritePngFile(dir + "/face.png", photo));
  const std::vector<std::string> clip = {"run", "--in", "gen:16x8", "--frames", "2", "--fast", "--quiet"};
  auto run = [&clip](const std::vector<std::string>& more) {
    std::vector<std::string> args = clip;
    args.insert(args.end(), more.begin(), more.end());
    return HostIn(args);
  };
  auto script = [&dir](const std::string& first, const std::string& second) {
    Put(dir + "/two.script",
        "{\"message_type\":\"register\",\"src_url\":\"gen:16x8\",\"dest_url\":\"" + first + "\",\"ssrc\":1}\n"
        "@expect {\"message_type\":\"register_success\",\"ssrc\":1}\n"
        "{\"message_type\":\"register\",\"src_url\":\"gen:16x8\",\"dest_url\":\"" + second + "\",\"ssrc\":2}\n"
        "@expect {\"message_type\":\"error\",\"error_type\":\"stream_dest_failed\",\"ssrc\":2,\"result\":-4}\n"
        "@frames 2\n@quit\n");
    return HostIn({"script", dir + "/two.script", "--root", dir, "--timeout", "100000"});
  };
  const std::string a = dir + "/bA/", b = dir + "/bB/";
  const struct {
    const char* name;
    bool mounts;  // bB is bA, bind-mounted
    std::function<int()> command;
    int status;        // once refused
    std::string line;  // once refused
    std::set<std::string> left;  // in bA (or real), once refused
  } rows[] = {
      {"--out and --contact", true, [&] { return run({"--out", a + "z.y4m", "--contact", b + "z.y4m"}); }, 2,
       "cannot write the contact sheet " + b + "z.y4m: it is also the clip " + a + "z.y4m, which the job writes", {}},
      {"--png and --contact", true,
       [&] { return run({"--png", a + "p%d.png", "--png-every", "1", "--contact", b + "p1.png"}); }, 2,
       "cannot write the contact sheet " + b + "p1.png: it is also the PNG file " + a + "p1.png", {}},
      {"--out and --log through a link to the mount", true,
       [&] { return run({"--out", a + "o.y4m", "--log", dir + "/toB/o.y4m"}); }, 2,
       "cannot write the log file " + dir + "/toB/o.y4m: it is also the clip " + a + "o.y4m", {}},
      {"two y4m: sinks", true, [&] { return script("y4m:bA/s.y4m", "y4m:bB/s.y4m"); }, 0,
       "it is also the sink " + a + "s.y4m", {"s.y4m"}},
      {"two png: sinks", true, [&] { return script("png:bA/f%d.png", "png:bB/f%d.png"); }, 0,
       "cannot write " + b + "f0.png: it is also the PNG sink " + a + "f0.png", {"f0.png", "f1.png"}},
      {"the face-clip tool's --out and --truth", true,
       [&] {
         return FaceClipIn({dir + "/face.png", "--face", "16,16,10", "--frames", "1", "--out", a + "c.y4m", "--truth",
                            b + "c.y4m"});
       },
       2, "media_effects_faceclip: cannot write the truth file " + b + "c.y4m: it is also the clip " + a + "c.y4m", {}},
      {"a folder through a link (so already)", false,
       [&] { return run({"--out", dir + "/real/z.y4m", "--contact", dir + "/lnk/z.y4m"}); }, 2,
       "cannot write the contact sheet " + dir + "/lnk/z.y4m: it is also the clip " + dir + "/real/z.y4m", {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    for (const char* sub : {"/bA", "/real"}) {
      std::filesystem::remove_all(dir + sub);
      std::filesystem::create_directory(dir + sub);
    }
    const Outcome o = InChild(dir, false, row.mounts, [&] {
      if (row.mounts && mount((dir + "/bA").c_str(), (dir + "/bB").c_str(), nullptr, MS_BIND, nullptr) != 0) {
        dprintf(2, "skipped: no bind mount: %s", std::strerror(errno));
        return 0;
      }
      return row.command();
    });
    if (o.err.rfind("skipped:", 0) == 0) {
      std::printf("[  SKIP    ] %s: %s\n", row.name, o.err.c_str());
      continue;
    }
    EXPECT_EQ(row.status, o.status) << o.err;
    EXPECT_NE(std::string::npos, o.err.find(row.line)) << o.err;
    EXPECT_EQ(row.left, Names(dir + (row.mounts ? "/bA" : "/real")));
    EXPECT_TRUE(Names(dir + "/bB").empty());
  }
}

// A job killed (SIGKILL) while it wrote a hard-linked output in place left
// the old bytes only in the hidden .NAME.PID.N.old beside it, which the
// next job neither named nor restored: the next job that writes that output
// (run's, a frame of its --png, a script's sink, the face-clip tool's)
// names it in a warning line and leaves it; one of a process still running
// is its own. The kill is stood in for by the file it leaves.
TEST(Saves, TheOldBytesAKilledJobLeftAreNamed) {
  const e2e::TestFolder folder("me_old_bytes");
  const std::string dir = folder.path().string();
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  ASSERT_EQ(gone, waitpid(gone, nullptr, 0));
  HostFrame photo;
  photo.width = photo.height = 32;
  photo.pixels.assign(32 * 32, Rgba{180, 120, 90, 255});
  ASSERT_TRUE(WritePngFile(dir + "/face.png", photo));
  const std::string old = "the old bytes of a job that was killed\n";
  const std::vector<std::string> clip = {"run", "--in", "gen:16x8", "--frames", "2", "--fast", "--quiet"};
  const struct {
    const char* name;
    std::string file;  // the output, which the killed job wrote in place
    std::function<Outcome()> command;
    std::string warning;  // before the file's path
  } rows[] = {
      {"run --out", "x.y4m",
       [&] {
         std::vector<std::string> args = clip;
         args.insert(args.end(), {"--out", dir + "/x.y4m"});
         return InChild(dir, false, false, [&] { return HostIn(args); });
       },
       "media_effects_host run: warning: "},
      {"run --png, frame 1", "f1.png",
       [&] {
         std::vector<std::string> args = clip;
         args.insert(args.end(), {"--png", dir + "/f%d.png", "--png-every", "1"});
         return InChild(dir, false, false, [&] { return HostIn(args); });
       },
       "media_effects_host run: warning: "},
      {"a script's y4m: sink", "s.y4m",
       [&] {
         Put(dir + "/sink.script",
             "{\"message_type\":\"register\",\"src_url\":\"gen:16x8\",\"dest_url\":\"y4m:s.y4m\",\"ssrc\":1}\n"
             "@frames 2\n@quit\n");
         return InChild(dir, false, false, [&] {
           return HostIn({"script", dir + "/sink.script", "--root", dir, "--timeout", "100000"});
         });
       },
       "media_effects_host script: warning: "},
      {"the face-clip tool's --truth", "t.txt",
       [&] {
         return InChild(dir, false, false, [&] {
           return FaceClipIn({dir + "/face.png", "--face", "16,16,10", "--frames", "1", "--out", dir + "/c.y4m",
                              "--truth", dir + "/t.txt"});
         });
       },
       "media_effects_faceclip: warning: "},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = dir + "/" + row.file;
    const std::string left = dir + "/." + row.file + "." + std::to_string(gone) + ".3.old";
    const std::string own = dir + "/." + row.file + "." + std::to_string(getpid()) + ".0.old";
    Put(path, "cut");
    ASSERT_EQ(0, link(path.c_str(), (path + ".link").c_str()));
    Put(left, old);
    Put(own, old);
    const Outcome o = row.command();
    EXPECT_EQ(0, o.status) << o.err;
    EXPECT_TRUE(HasLine(o.err, row.warning + path + " was being written in place when its job was killed: the old "
                                             "bytes it held then are kept in " + left +
                                             " (this job leaves that file as it is)"))
        << o.err;
    EXPECT_EQ(std::string::npos, o.err.find(own)) << o.err;
    EXPECT_EQ(old, Bytes(left));
    EXPECT_NE("cut", Bytes(path));
    EXPECT_EQ(Bytes(path), Bytes(path + ".link"));
  }
}

}  // namespace
}  // namespace host
