// Saves that fail part-way: every save of the library writes through the file
// output stream, which puts a new file in place only after every write and
// the platform's close succeeded; and what the save keeps of the in-place
// open that callers relied on. The binary is linked with the platform's
// write, close and rename wrapped (-Wl,--wrap), and the creation of a file
// (open with O_CREAT, mkostemp), so that a test can make them fail as a full
// disk, a network file system or a file mounted on its own does; unarmed, they pass through. vsnprintf is wrapped too, so that a test
// can have it measure a message at INT_MAX characters without formatting it.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/bitfield.h"
#include "Kernel/common/src/Basic/classid.h"
#include "Kernel/common/src/Basic/complex.h"
#include "Kernel/common/src/Basic/filesystem.h"
#include "Kernel/common/src/Basic/fstream.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Basic/phase.h"
#include "Kernel/common/src/Basic/stringlist.h"
#include "Kernel/common/src/Basic/stringobj.h"
#include "Kernel/common/src/Basic/testobject.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Basic/timevalue.h"
#include "Kernel/common/src/Basic/version.h"

namespace {

// Armed faults of the wrapped platform calls; they touch only descriptors of
// regular files open for writing, so the test's own reads are left alone.
std::atomic<bool> closeFails{false};
// Stays armed until a test clears it, whereas closeFails and renameFails disarm themselves after
// the one failure they cause.
std::atomic<bool> writeFails{false};
// Bytes a failing write still takes before it refuses (a disk filling up).
std::atomic<long> writeBudget{0};
// The errno the next rename fails with; 0 passes it through.
std::atomic<int> renameFails{0};
// The errno every creation of a file fails with while set (a full disk or
// quota that takes no new file); 0 passes them through.
std::atomic<int> createFails{0};
// The format that vsnprintf measures at INT_MAX characters (what the C
// library answers for a width of INT_MAX), and how often it did.
std::atomic<const char*> longFormat{nullptr};
// The death test reads this to learn whether ebs_Test::print reached the wrapper at all; 0 means
// the plain C function ran and there is nothing to judge.
std::atomic<int> longFormatSeen{0};

// The access mode is a small number under O_ACCMODE, not a single bit, so it is masked before the
// comparison. Pipes, FIFOs and terminals fail the S_ISREG test and keep working while a fault is
// armed. A descriptor that is not open makes fcntl answer -1 and counts as not writable.
bool writableRegular(int fdA) {
  struct stat status;
  int flags = fcntl(fdA, F_GETFL);
  return flags != -1 && (flags & O_ACCMODE) != O_RDONLY && fstat(fdA, &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

extern "C" {
// With --wrap the linker sends calls of close to __wrap_close and resolves __real_close to the
// platform's own function; the same holds for the other pairs. Calling the plain name inside a
// wrapper would therefore recurse.
int __real_close(int fdA);
ssize_t __real_write(int fdA, const void* bufA, size_t sizeA);
int __real_rename(const char* fromA, const char* toA);
int __real_vsnprintf(char* bufA, size_t sizeA, const char* formatA, va_list argsA);
int __real_open(const char* pathA, int flagsA, ...);
int __real_mkostemp(char* templateA, int flagsA);

// Looks only at O_CREAT: while createFails is set, an open with that flag is refused even if the
// name exists already, and an open without it still works. The refusal comes before the real call,
// so the disk is left untouched.
int __wrap_open(const char* pathA, int flagsA, ...) {
  mode_t mode = 0;
  // The mode is fetched only with O_CREAT. Without the flag a caller may have passed no third
  // argument, and va_arg would then be undefined.
  if ((flagsA & O_CREAT) != 0) {
    va_list args;
    va_start(args, flagsA);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
    if (int fail = createFails.load(); fail != 0) {
      errno = fail;
      return -1;
    }
  }
  return __real_open(pathA, flagsA, mode);
}

// The other way a file gets created, under a made-up name. It obeys the same createFails value as
// open, so a full disk refuses both, and it answers before the template is filled in.
int __wrap_mkostemp(char* templateA, int flagsA) {
  if (int fail = createFails.load(); fail != 0) {
    errno = fail;
    return -1;
  }
  return __real_mkostemp(templateA, flagsA);
}

// Matches the format by its address, not its text, so a test has to store the very pointer it
// later prints with. The match leaves an empty string in a buffer that has room and claims INT_MAX
// characters, without touching the argument list.
int __wrap_vsnprintf(char* bufA, size_t sizeA, const char* formatA, va_list argsA) {
  if (formatA != nullptr && formatA == longFormat.load()) {
    ++longFormatSeen;
    if (sizeA > 0) bufA[0] = 0;
    return INT_MAX;
  }
  return __real_vsnprintf(bufA, sizeA, formatA, argsA);
}

int __wrap_rename(const char* fromA, const char* toA) {
  // The exchange reads and clears the errno in one step, so just the next rename fails; a second
  // attempt within the same save goes through to the platform.
  int fail = renameFails.exchange(0);
  if (fail != 0) {
    errno = fail;
    return -1;
  }
  return __real_rename(fromA, toA);
}

int __wrap_close(int fdA) {
  // The descriptor has to be examined before the real close, since afterwards fcntl could no
  // longer tell what it was.
  bool fail = closeFails.load() && writableRegular(fdA);
  int result = __real_close(fdA);
  // The descriptor really is closed and only the answer is changed, as when a network file system
  // reports a late write error. The fault clears itself here, so closes that follow, such as those
  // of a save putting old bytes back, succeed.
  if (result == 0 && fail) {
    closeFails = false;
    errno = EIO;
    return -1;
  }
  return result;
}

// Models a disk filling up with a short write followed by a refusal. With writeBudget 3, a write
// of 40000 bytes is cut to 3 and answers 3; the next call finds 0 left and fails with ENOSPC. The
// budget is one for the whole process, so a save's new file, its copy of the old bytes and the
// target all draw on it.
ssize_t __wrap_write(int fdA, const void* bufA, size_t sizeA) {
  if (writeFails.load() && writableRegular(fdA)) {
    long budget = writeBudget.load();
    if (budget <= 0) {
      errno = ENOSPC;
      return -1;
    }
    if (static_cast<long>(sizeA) > budget) sizeA = static_cast<size_t>(budget);
    writeBudget = budget - static_cast<long>(sizeA);
  }
  return __real_write(fdA, bufA, sizeA);
}
}

namespace {

using fa_test::errorOf;

// Contains no digit 9. Several rows below take a '9' in the file as the sign that ebs_Version(9)
// was written there, which would prove nothing if the old text had one.
const char kOld[] = "the old contents, which a failed save must keep\n";

// One way of saving to a name, as the library's callers save.
struct Save {
  const char* name;
  // Takes the full path and raises when the save fails, so that errorOf can turn the outcome of
  // each way of saving into one comparable message.
  std::function<void(const std::string&)> save;
};

// A large object: its binary form spans several buffers, so a failure can
// strike after the first ones reached the file.
ebs_StringObj bigObject() { return ebs_StringObj(ebs_String(std::string(40000, 'n').c_str())); }

// Each call writes the file "source" anew, so it has to be made while no fault is armed. names()
// leaves that file out, which keeps the comparisons of the folder's contents the same for the copy
// row as for the others.
std::vector<Save> saves(const std::string& dirA) {
  // The copy's source is written here, before any fault is armed.
  std::string source = dirA + "source";
  FILE* s = fopen(source.c_str(), "wb");
  fputs(std::string(40000, 's').c_str(), s);
  fclose(s);
  return {
      {"ebs_Object::save", [](const std::string& f) { bigObject().save(f.c_str(), esm_IO_BINARY); }},
      {"ebs_Object::save text", [](const std::string& f) { ebs_StringObj(ebs_String("new")).save(f.c_str(), esm_IO_ASCII); }},
      {"ebs_ObjectRef::save",
       [](const std::string& f) {
         ebs_ObjectRef ref(bigObject());
         ref.save(f.c_str(), esm_IO_BINARY);
       }},
      {"ebs_Version::save", [](const std::string& f) { ebs_Version(7).save(f.c_str(), esm_IO_BINARY); }},
      {"ebs_Time::save", [](const std::string& f) { ebs_Time().save(f.c_str(), esm_IO_ASCII); }},
      {"ebs_AbsPhase::save", [](const std::string& f) { ebs_AbsPhase(2.0f, ebs_Phase()).save(f.c_str(), esm_IO_BINARY); }},
      {"ebs_BitField::save", [](const std::string& f) { ebs_BitField(0x1234).save(f.c_str(), esm_IO_BINARY); }},
      {"ebs_ClassId::save",
       [](const std::string& f) { ebs_basicClassId(ebs_CID_Object).save(f.c_str(), esm_IO_ASCII); }},
      {"ebs_Complex::save", [](const std::string& f) { ebs_Complex(1.0f, 2.0f).save(f.c_str(), esm_IO_BINARY); }},
      {"ert_String::save", [](const std::string& f) { ert_String("new text").save(f.c_str(), esm_IO_ASCII); }},
      {"ebs_StringList::saveLines",
       [](const std::string& f) {
         ebs_StringList lines;
         lines.append(ebs_String("one"));
         lines.append(ebs_String("two"));
         lines.saveLines(f.c_str(), esm_IO_ASCII);
       }},
      {"esm_copyFile",
       [source](const std::string& f) {
         // The null answer is turned into an error so that this row reports like the rest. Its
         // text matches none of the beginnings the fault rows expect, so in those rows
         // esm_copyFile has to raise the stream's own error to pass.
         if (esm_copyFile(source.c_str(), f.c_str()) == nullptr) throw ert_Error("copy refused");
       }},
  };
}

// Each test works in the scratch folder dir, whose name ends with a slash because file names are
// appended to it directly. writeFile and readFile take names relative to that folder, while the
// save calls are given full paths.
class SaveTest : public fa_test::ScratchDir {
 protected:
  // Runs once before the first test of the suite, ahead of any use of the library's class ids and
  // object loading.
  static void SetUpTestSuite() { ebs_init(); }
  void TearDown() override {
    // The faults are cleared before the base class tears down, so a test that an ASSERT ended
    // early cannot pass its fault on to the next one. writeBudget needs no reset, since it is
    // ignored while writeFails is false.
    closeFails = false;
    writeFails = false;
    renameFails = 0;
    createFails = 0;
    fa_test::ScratchDir::TearDown();
  }
  // The names in the scratch folder, but for those a row made itself.
  std::set<std::string> names() {
    // A set compares equal whatever order the folder lists its entries in, so a snapshot taken
    // before a save and one taken after it can be compared directly. A folder that cannot be
    // opened gives an empty set.
    std::set<std::string> result;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return result;
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != ".." && n != "source") result.insert(n);
    }
    closedir(d);
    return result;
  }
  mode_t modeOf(const std::string& nameA) {
    struct stat status;
    // The mask drops the file type and keeps the permission, set-id and sticky bits. stat follows
    // links, so for a link this is its target's mode; a name that cannot be examined gives 0.
    return stat((dir + nameA).c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
  }
};

// Runs fA with the process's file-size limit at limitA bytes and SIGXFSZ
// ignored (so a write past the limit fails with EFBIG instead of ending the
// process); both are restored afterwards.
void withFileSizeLimit(rlim_t limitA, const std::function<void()>& fA) {
  struct rlimit saved;
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
  struct sigaction ignore = {}, previous = {};
  ignore.sa_handler = SIG_IGN;
  // The signal is ignored before the limit is lowered. In the other order, a write past the limit
  // in between would end the whole test process.
  ASSERT_EQ(0, sigaction(SIGXFSZ, &ignore, &previous));
  struct rlimit limited = saved;
  // Only the soft limit is lowered. The hard limit stays as it was, because a process without
  // privileges could not raise it again afterwards.
  limited.rlim_cur = limitA;
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limited));
  try {
    fA();
  } catch (...) {
    // An error out of fA must not leave the tiny limit behind, or later writes of the test process
    // would fail too. The limit goes back before the signal's action, so the limit is not in force
    // with the default action, which kills.
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &previous, nullptr);
    throw;
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &previous, nullptr);
}

// Every save over an existing file, with each way a save fails: the save
// raises, the old file keeps its contents and mode, and no new file is left
// beside it. Without a fault the save replaces the contents and keeps the
// old file's mode.
TEST_F(SaveTest, FailedSavesKeepTheOldFile) {
  enum Fault { kNone, kFileSizeLimit, kWriteFails, kWriteFailsLater, kCloseFails };
  struct Row {
    const char* name;
    Fault fault;
    // Null means that the save has to succeed. A text starting with ')' is only the tail of the
    // message: the check below puts each of three function signatures in front of it. Other texts
    // are compared as they stand.
    const char* error;  // what the save raises, as the message begins
  } rows[] = {
      {"no fault", kNone, nullptr},
      {"file-size limit", kFileSizeLimit, "): could not write"},
      {"write refused at once", kWriteFails, "): could not write"},
      {"write refused after 3 bytes", kWriteFailsLater, "): could not write"},
      {"close reports EIO", kCloseFails,
       "esm_Error void esm_OutFStream::close(): could not write file '"},
  };
  // Runs each way of saving under each fault. The list is built again for each row, at a point
  // where the previous row's faults are already cleared, so the copy's source can be written.
  for (const Row& row : rows) {
    for (const Save& save : saves(dir)) {
      SCOPED_TRACE(std::string(row.name) + " / " + save.name);
      writeFile("target", kOld);
      // A mode of 0640 differs from the 0600 at most that a newly created file gets, as the test
      // of new names shows. Finding 0640 at the end therefore proves that the mode was carried
      // over and did not come about by default.
      ASSERT_EQ(0, chmod((dir + "target").c_str(), 0640));
      std::string message;
      auto run = [&] { message = errorOf([&] { save.save(dir + "target"); }); };
      switch (row.fault) {
        case kNone:
          run();
          break;
        case kFileSizeLimit:
          // At a limit of 1 byte the first byte of a file still fits and the rest is refused with
          // EFBIG, so even the shortest saves of the table fail here, through the kernel and not
          // through the wrapper.
          withFileSizeLimit(1, run);
          break;
        case kWriteFails:
        case kWriteFailsLater:
          // The budget is set before the flag, so the first write already sees the right value.
          // With 0 nothing reaches the new file; with 3 it holds a broken beginning that must not
          // be put in place.
          writeBudget = row.fault == kWriteFails ? 0 : 3;
          writeFails = true;
          run();
          writeFails = false;
          break;
        case kCloseFails:
          closeFails = true;
          run();
          // The wrapper clears the flag when it strikes. This line covers a save that closed no
          // writable file, which would otherwise leave the fault armed for the next row.
          closeFails = false;
          break;
      }
      if (row.error == nullptr) {
        EXPECT_EQ("(no error)", message);
        EXPECT_NE(kOld, readFile("target"));
      } else if (row.error[0] == ')') {
        // A failed write names the call that flushed the buffer: close(),
        // the write that filled it, or sync() (a text line's end).
        std::string atClose = std::string("esm_Error void esm_OutFStream::close(") + row.error;
        // The signature stops before its end because the tail in row.error begins with the closing
        // parenthesis: "sizeA " and "): could not write" join to the text that the message has to
        // start with.
        std::string atWrite =
            std::string("esm_Error int64 esm_OutFStream::_write( const void* bufA, int64 sizeA ") + row.error;
        std::string atSync = std::string("esm_Error void esm_OutFStream::sync(") + row.error;
        // Compares beginnings only, since the file name and the reason follow. Which of the three
        // calls raises depends on how much the save writes and whether it ends text lines, so any
        // of them is accepted.
        EXPECT_TRUE(message.compare(0, atClose.size(), atClose) == 0 ||
                    message.compare(0, atWrite.size(), atWrite) == 0 || message.compare(0, atSync.size(), atSync) == 0)
            << message;
        EXPECT_EQ(kOld, readFile("target"));
      } else {
        EXPECT_EQ(row.error, message.substr(0, strlen(row.error)));
        EXPECT_EQ(kOld, readFile("target"));
      }
      // Both checks hold for success and failure alike: the mode survives a replacement as well as
      // a refused save, and no working file stays beside the target.
      EXPECT_EQ(0640u, modeOf("target"));
      EXPECT_EQ(std::set<std::string>{"target"}, names());
    }
  }
}

// A writer that raises part-way (its own error, after whole buffers reached
// the new file), and a failed write whose error the caller caught before it
// closed: neither puts the new file in place.
TEST_F(SaveTest, RaisedAndCaughtErrorsKeepTheOldFile) {
  // Large enough that part of it is written to the file before the stream is closed, so there is
  // something to discard when the save is abandoned.
  std::vector<uint8> block(40000, 'x');
  struct Row {
    const char* name;
    std::function<std::string(const std::string&)> save;
  } rows[] = {
      {"save stream on the stack unwinds",
       [&](const std::string& f) {
         // No close() is reached here. The stream's destructor runs while the error unwinds and
         // has to discard the new file, since putting it in place would replace the old contents
         // with an unfinished save.
         return errorOf([&] {
           esm_SaveFStream out(ert_String(f.c_str()), esm_IO_BINARY);
           out._write(block.data(), 40000);
           throw ert_Error("the writer's own error");
         });
       }},
      {"save stream held by a counted pointer unwinds",
       [&](const std::string& f) {
         return errorOf([&] {
           esm_OutStreamPtr out;
           // The same unwinding, but the stream is destroyed when the pointer that adopted it lets
           // go, so the outcome may not depend on the stream being a local variable.
           out.adopt(new esm_SaveFStream(ert_String(f.c_str()), esm_IO_BINARY));
           out->_write(block.data(), 40000);
           throw ert_Error("the writer's own error");
         });
       }},
      {"caught write error, then close",
       [&](const std::string& f) {
         esm_SaveFStream out(ert_String(f.c_str()), esm_IO_BINARY);
         // The disk takes 16384 of the 40000 bytes and then refuses, so the new file is left
         // incomplete when the caller swallows the error.
         writeBudget = 16384;
         writeFails = true;
         std::string first = errorOf([&] { out._write(block.data(), 40000); });
         // The fault is removed before close(), so closing would meet no new error of its own. It
         // still has to raise, which it can do only if the stream remembers the earlier failure.
         writeFails = false;
         EXPECT_NE("(no error)", first);
         return errorOf([&] { out.close(); });
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    writeFile("target", kOld);
    // Every row has to report an error; the two checks after it show that the report was not made
    // after the old file had been touched.
    EXPECT_NE("(no error)", row.save(dir + "target"));
    EXPECT_EQ(kOld, readFile("target"));
    EXPECT_EQ(std::set<std::string>{"target"}, names());
  }
}

// Names that are no regular file are written in place, as before: a FIFO
// stays a FIFO and its reader gets the bytes; a symbolic link stays a link
// and its file is replaced; a new name gets the mode of a created file.
TEST_F(SaveTest, FifosLinksAndNewNames) {
  std::string fifo = dir + "fifo";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  // A reader that is there already lets the write side open without waiting.
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_NE(-1, reader);
  EXPECT_EQ("(no error)", errorOf([&] { ebs_Version(9).save(fifo.c_str(), esm_IO_ASCII); }));
  char got[64] = {};
  // The save is finished by now, but its bytes wait in the pipe because this end was open all
  // along. One byte of the buffer is kept free for a terminating zero.
  ssize_t n = ::read(reader, got, sizeof got - 1);
  ::close(reader);
  // The same object saved to a plain file gives the bytes to expect, so the test need not spell
  // out the text form of a version.
  ebs_Version(9).save((dir + "ref").c_str(), esm_IO_ASCII);
  // Checked before n is used as a length: a failed read answers -1, which would turn into a huge
  // size_t in the next line.
  ASSERT_GT(n, 0);
  EXPECT_EQ(readFile("ref"), std::string(got, static_cast<size_t>(n)));
  struct stat status;
  // lstat looks at the name itself, so a FIFO replaced by a regular file would show up here.
  ASSERT_EQ(0, lstat(fifo.c_str(), &status));
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
  EXPECT_EQ((std::set<std::string>{"fifo", "ref"}), names());

  writeFile("real", kOld);
  // The link's text is relative and resolves inside the scratch folder. A save that renamed its
  // new file over "link" would make that name a regular file and leave "real" with its old text,
  // which the checks below would show.
  ASSERT_EQ(0, symlink("real", (dir + "link").c_str()));
  EXPECT_EQ("(no error)", errorOf([&] { ebs_Version(9).save((dir + "link").c_str(), esm_IO_ASCII); }));
  ASSERT_EQ(0, lstat((dir + "link").c_str(), &status));
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  EXPECT_NE(kOld, readFile("real"));
  EXPECT_EQ(readFile("real"), readFile("link"));

  // The mask can be read only by setting another one, so it is set to 0 and put back at once.
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ("(no error)", errorOf([&] { ebs_Version(9).save((dir + "fresh").c_str(), esm_IO_ASCII); }));
  // A new file asks for 0600 and the mask takes bits away: with a mask of 022 the mode stays 0600,
  // with 0277 it becomes 0400.
  EXPECT_EQ(0600u & ~mask, modeOf("fresh"));
  EXPECT_EQ((std::set<std::string>{"fifo", "fresh", "link", "real", "ref"}), names());
}

// Runs fA in a child process as the user nobody where the test runs as root
// (as the test's own user otherwise) and answers what fA answered; "skipped:"
// and the reason where the child cannot switch.
std::string asNonRoot(const std::function<std::string()>& fA) {
  int channel[2];
  if (pipe(channel) != 0) return "skipped: no pipe";
  pid_t child = fork();
  if (child == 0) {
    ::close(channel[0]);
    std::string result;
    // The order matters: the groups and the group id go first, because after setuid the process no
    // longer has the right to change them. A test user other than root skips the switch and runs
    // fA as itself.
    if (getuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
      result = std::string("skipped: cannot become nobody: ") + strerror(errno);
    } else {
      try {
        result = fA();
      } catch (const ert_Error& errorA) {
        result = std::string("raised ") + errorA.message;
      }
    }
    ssize_t ignored = ::write(channel[1], result.data(), result.size());
    (void)ignored;
    // Leaves without running exit handlers or flushing the stdio buffers copied from the parent,
    // which would print pending test output twice. Only the string written to the pipe reaches the
    // parent.
    _exit(0);
  }
  ::close(channel[1]);
  // The parent has closed its own write end by now. Otherwise the read loop would wait forever,
  // because a pipe reports its end only when no writer is left.
  std::string result;
  char block[256];
  ssize_t n;
  while ((n = ::read(channel[0], block, sizeof block)) > 0) result.append(block, static_cast<size_t>(n));
  ::close(channel[0]);
  int status = 0;
  // The wait comes after the pipe is drained, so a child with a long answer cannot block on a full
  // pipe while the parent waits for it. If the fork failed, no writer exists, the loop ends at
  // once and this line reports the failure.
  if (child == -1 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return "the child process failed";
  return result;
}

// The error's class (the first word of its message), "(no error)" for none.
std::string errorClass(const std::string& messageA) {
  // "(no error)" contains a space itself and would be cut to "(no", hence the separate case.
  // "esm_AccessError void ..." becomes "esm_AccessError"; a message without a space is returned
  // whole.
  return messageA == "(no error)" ? messageA : messageA.substr(0, messageA.find(' '));
}

ino_t inodeOf(const std::string& pathA) {
  struct stat status;
  // The inode tells the two ways of saving apart: a file written in place keeps its number, while
  // one renamed over the name brings another. A failed stat gives 0.
  return stat(pathA.c_str(), &status) == 0 ? status.st_ino : 0;
}

// What a save keeps of the in-place open that its callers relied on, and
// what it now does where the rename cannot be made or a save was killed.
// The cases of a user who may not write the file run as a non-root user
// (root may write any file).
TEST_F(SaveTest, WhatCallersRelyOn) {
  const uid_t kNobody = 65534;
  // A folder of the non-root user, and the scratch folder passable to it.
  const std::string own = dir + "own/";
  // With 0711 other users can pass through the folder to names they know but cannot list it. The
  // child running as nobody needs this to reach own/ and to read the files back.
  ASSERT_EQ(0, chmod(dir.c_str(), 0711));
  ASSERT_EQ(0, mkdir(own.c_str(), 0700));
  if (getuid() == 0) {
    ASSERT_EQ(0, chown(own.c_str(), kNobody, kNobody));
  }
  // The mode is set last. With 0444 in place first, a test user other than root could no longer
  // write the old contents into the file.
  auto ownFile = [&](const std::string& nameA, mode_t modeA) {
    writeFile("own/" + nameA, kOld);
    if (getuid() == 0) {
      EXPECT_EQ(0, chown((own + nameA).c_str(), kNobody, kNobody));
    }
    EXPECT_EQ(0, chmod((own + nameA).c_str(), modeA));
  };
  // The save's error class and whether the old contents stayed.
  auto saveOutcome = [&](const std::string& nameA, const std::string& fileA) {
    std::string message = errorOf([&] { ebs_Version(9).save(nameA.c_str(), esm_IO_ASCII); });
    // nameA is the full path that is saved to and fileA the name, relative to the scratch folder,
    // of the file that should be affected; they differ where the save goes through a link. A
    // typical answer is "esm_AccessError, kept".
    return errorClass(message) + ", " + (readFile(fileA) == kOld ? "kept" : "replaced");
  };
  // A save to nameA in a child whose standard output is appended to a file
  // that already holds a line; then one more line on standard output.
  auto appendedStdout = [&](const std::string& nameA) {
    writeFile("app.txt", "earlier\n");
    // A child process is used because its descriptor 1 is redirected, which must not happen to the
    // test's own output.
    pid_t child = fork();
    if (child == 0) {
      int log = ::open((dir + "app.txt").c_str(), O_WRONLY | O_APPEND);
      // The exit codes tell the stages apart: 2 for the redirection, 3 for a save that raised, 4
      // for the line after it. The parent treats each of them as a failed child.
      if (log == -1 || dup2(log, 1) != 1) _exit(2);
      try {
        ebs_Version(9).save(nameA.c_str(), esm_IO_ASCII);
      } catch (const ert_Error&) {
        _exit(3);
      }
      _exit(::write(1, "later\n", 6) == 6 ? 0 : 4);
    }
    int status = 0;
    if (child == -1 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      return std::string("the child process failed");
    }
    std::string log = readFile("app.txt");
    // The first 8 characters are exactly "earlier\n". They are lost if the save truncates the file
    // that standard output is appended to, which is the outcome the rows guard against.
    bool earlier = log.compare(0, 8, "earlier\n") == 0;
    bool saved = log.find('9') != std::string::npos;
    // The later line has to be the very end of the file. If the save had put another file at the
    // name, descriptor 1 would still write to the old one and the line would be missing here.
    bool later = log.size() >= 6 && log.substr(log.size() - 6) == "later\n";
    if (!earlier) return std::string("the earlier line lost");
    return std::string(saved && later ? "the earlier line kept, the save and the later line after it"
                                      : "the earlier line kept, the save or the later line missing");
  };
  // A save through nameA over fileA (holding kOld) on a disk so full that
  // no file can be made beside it, nor any byte written.
  auto fullFolderSave = [&](const std::string& nameA, const std::string& fileA) {
    // Where nameA is a link, the caller has already made the file and its links, so writing here
    // is left to the case in which both names are the same.
    if (nameA == fileA) writeFile(fileA, kOld);
    std::set<std::string> start = names();
    // Creation and writing are both refused with ENOSPC, so whichever the save tries first, the
    // reason looked for in the message is the same. The snapshot was taken before, so a stray file
    // would be noticed.
    createFails = ENOSPC;
    writeBudget = 0;
    writeFails = true;
    std::string message = errorOf([&] { bigObject().save((dir + nameA).c_str(), esm_IO_BINARY); });
    writeFails = false;
    createFails = 0;
    bool reason = message.find(strerror(ENOSPC)) != std::string::npos;
    return errorClass(message) + (reason ? " giving the reason" : " without the reason") +
           (readFile(fileA) == kOld ? ", the old file kept" : ", the old file cut") +
           (names() == start ? ", nothing beside" : ", files left");
  };
  // A save of bytesA over nameA (holding oldA) whose rename is refused with
  // EBUSY, on a disk that is full once the new file has taken the bytes and
  // roomA more: the error, and in leftA the files left beside the name.
  auto busySave = [&](const std::string& nameA, const std::string& oldA, const std::string& bytesA, long roomA,
                      std::vector<std::string>& leftA) {
    writeFile(nameA, oldA);
    std::set<std::string> start = names();
    std::string message = errorOf([&] {
      esm_SaveFStream out(ert_String((dir + nameA).c_str()), esm_IO_BINARY);
      // Written before the faults are armed, so that the stream opens and takes the bytes normally
      // and the failures strike within close().
      out._write(bytesA.data(), static_cast<int64>(bytesA.size()));
      renameFails = EBUSY;
      // The save's own bytes are counted in the budget because a small save still waits in the
      // stream's buffer until close() writes it. What remains, roomA, is all that the steps after
      // the refused rename can use.
      writeBudget = static_cast<long>(bytesA.size()) + roomA;
      writeFails = true;
      out.close();
    });
    writeFails = false;
    leftA.clear();
    for (const std::string& n : names()) {
      // The files come in the order of their names, which says nothing about their roles; a caller
      // expecting two of them has to tell them apart by their contents.
      if (start.count(n) == 0) leftA.push_back(n);
    }
    return message;
  };
  // Whether messageA names the file leftA that keeps the bytes bytesA, as
  // "its <whatA> contents are kept in" or "its <whatA> contents in".
  auto namesKept = [&](const std::string& messageA, const std::string& whatA, const std::string& leftA,
                       const std::string& bytesA) {
    // Both halves are needed: the file has to hold exactly these bytes, and the message has to
    // give its full path in quotes, or the user could not find what was kept.
    return readFile(leftA) == bytesA &&
           (messageA.find("its " + whatA + " contents are kept in '" + dir + leftA + "'") != std::string::npos ||
            messageA.find("its " + whatA + " contents in '" + dir + leftA + "'") != std::string::npos);
  };
  // The rows share one scratch folder, and some of them leave kept files behind on purpose. Each
  // row therefore uses names of its own and judges "nothing beside" against a snapshot it took
  // itself, not against an empty folder.
  struct Row {
    const char* name;
    // Shown in the trace of a failure and not compared with anything.
    const char* before;
    // The exact text that run() has to answer, unless its answer starts with "skipped:".
    const char* now;
    std::function<std::string()> run;
  } rows[] = {
      {"/dev/stdout, standard output appended to a file (>>)", "the earlier line lost",
       "the earlier line kept, the save and the later line after it", [&] { return appendedStdout("/dev/stdout"); }},
      {"/proc/self/fd/1, standard output appended", "the earlier line lost",
       "the earlier line kept, the save and the later line after it",
       [&] { return appendedStdout("/proc/self/fd/1"); }},
      {"/dev/fd/1, standard output appended", "the earlier line lost",
       "the earlier line kept, the save and the later line after it", [&] { return appendedStdout("/dev/fd/1"); }},
      {"a link to /dev/stdout, standard output appended", "the earlier line lost",
       "the earlier line kept, the save and the later line after it",
       [&] {
         // /dev/stdout leads to descriptor 1 of whichever process opens it. The link is made in
         // the parent, yet the save in the child reaches the child's redirected output.
         EXPECT_EQ(0, symlink("/dev/stdout", (dir + "so.lnk").c_str()));
         return appendedStdout(dir + "so.lnk");
       }},
      {"a link to a link to /proc/self/fd/1, standard output appended", "the earlier line lost",
       "the earlier line kept, the save and the later line after it",
       [&] {
         EXPECT_EQ(0, symlink("/proc/self/fd/1", (dir + "fd.lnk").c_str()));
         // Two steps, the first of them relative: fd2.lnk leads to fd.lnk beside it, and that to
         // /proc/self/fd/1. Following a single link would not be enough to see that the target is
         // an open descriptor.
         EXPECT_EQ(0, symlink("fd.lnk", (dir + "fd2.lnk").c_str()));
         return appendedStdout(dir + "fd2.lnk");
       }},
      {"read-only file (0444), its owner saves", "(no error), replaced", "esm_AccessError, kept",
       [&] {
         // A rename needs write permission on the folder only, which the owner has, so it would
         // replace a read-only file without complaint. The row asks for the refusal that opening
         // the file for writing would give.
         ownFile("ro", 0444);
         return asNonRoot([&] { return saveOutcome(own + "ro", "own/ro"); });
       }},
      {"link to a read-only file", "(no error), replaced", "esm_AccessError, kept",
       [&] {
         ownFile("ro2", 0444);
         EXPECT_EQ(0, symlink("ro2", (own + "ro-link").c_str()));
         if (getuid() == 0) {
           // lchown changes the link itself; chown would follow it to the file, which ownFile has
           // already given away.
           EXPECT_EQ(0, lchown((own + "ro-link").c_str(), kNobody, kNobody));
         }
         return asNonRoot([&] { return saveOutcome(own + "ro-link", "own/ro2"); });
       }},
      {"another user's link in a sticky world-writable folder (fs.protected_symlinks)", "(no error), replaced",
       "esm_AccessError, kept",
       [&]() -> std::string {
         FILE* setting = fopen("/proc/sys/fs/protected_symlinks", "r");
         int on = 0;
         if (setting != nullptr) {
           if (fscanf(setting, "%d", &on) != 1) on = 0;
           fclose(setting);
         }
         // Without this kernel setting the link may be followed by anyone and no refusal is to be
         // expected, so the row is skipped. A setting that cannot be read counts as off.
         if (on != 1) return "skipped: fs.protected_symlinks is not 1 on this machine";
         if (getuid() != 0) return "skipped: only root can make another user's link";
         ownFile("mine", 0644);
         const std::string sticky = dir + "sticky/";
         EXPECT_EQ(0, mkdir(sticky.c_str(), 0777));
         // mkdir's mode is reduced by the umask, so chmod sets the world-writable and sticky bits
         // exactly; the kernel's rule applies only to folders that have both.
         EXPECT_EQ(0, chmod(sticky.c_str(), 01777));
         EXPECT_EQ(0, symlink((own + "mine").c_str(), (sticky + "planted").c_str()));
         // The kernel refuses to follow such a link unless its owner is the user following it or
         // the folder's owner. User 1 is neither nobody nor root. The file behind the link is
         // nobody's own and writable, so only the link can cause the refusal.
         EXPECT_EQ(0, lchown((sticky + "planted").c_str(), 1, 1));  // daemon's
         return asNonRoot([&] { return saveOutcome(sticky + "planted", "own/mine"); });
       }},
      {"rename refused with EBUSY (a file mounted on its own)", "esm_Error, not in place, no new file left",
       "(no error), written in place, no new file left",
       [&] {
         writeFile("mounted", kOld);
         std::set<std::string> start = names();
         ino_t before = inodeOf(dir + "mounted");
         renameFails = EBUSY;
         std::string message = errorOf([&] { bigObject().save((dir + "mounted").c_str(), esm_IO_BINARY); });
         ebs_ObjectPtr back;
         errorOf([&] { back.load((dir + "mounted").c_str()); });
         // The unchanged inode shows that the file was not replaced, and loading it back shows
         // that the whole object arrived. errorOf around the load keeps a damaged file from ending
         // the test, and isNull() guards the comparison.
         bool inPlace = inodeOf(dir + "mounted") == before && !back.isNull() && *back == bigObject();
         return errorClass(message) + (inPlace ? ", written in place" : ", not in place") +
                (names() == start ? ", no new file left" : ", files left");
       }},
      {"rename refused with EXDEV", "esm_Error, not in place", "(no error), written in place",
       [&] {
         writeFile("crossed", kOld);
         ino_t before = inodeOf(dir + "crossed");
         // A rename across file systems is refused with EXDEV. The fault strikes once, and the
         // save is expected to fall back to writing into the existing file, as with EBUSY.
         renameFails = EXDEV;
         std::string message = errorOf([&] { ebs_Version(9).save((dir + "crossed").c_str(), esm_IO_ASCII); });
         bool inPlace = inodeOf(dir + "crossed") == before && readFile("crossed") != kOld &&
                        readFile("crossed").find('9') != std::string::npos;
         return errorClass(message) + (inPlace ? ", written in place" : ", not in place");
       }},
      {"plain output stream: a log synced, then an unrelated error unwinds",
       "not at its name after sync, gone after the unwind", "at its name after sync, kept after the unwind",
       [&] {
         writeFile("log", kOld);
         std::string synced;
         errorOf([&] {
           // The plain stream, unlike esm_SaveFStream, has to write at its own name from the
           // start. A log must be readable after sync() while it is still open, and must survive
           // an error that has nothing to do with it.
           esm_OutFStream log(ert_String((dir + "log").c_str()), esm_IO_ASCII);
           log.write("line one");
           log.sync();
           synced = readFile("log");
           throw ert_Error("unrelated");
         });
         return std::string(synced == "line one" ? "at its name after sync" : "not at its name after sync") +
                (readFile("log") == "line one" ? ", kept after the unwind" : ", gone after the unwind");
       }},
      {"the user's link to /dev/stdout, standard output appended to a file",
       "the file replaced: later output lost", "written through the link: later output follows",
       [&] {
         writeFile("stdout.log", "earlier\n");
         EXPECT_EQ(0, symlink("/dev/stdout", (dir + "out").c_str()));
         pid_t child = fork();
         if (child == 0) {
           int log = ::open((dir + "stdout.log").c_str(), O_WRONLY | O_APPEND);
           if (log == -1 || dup2(log, 1) != 1) _exit(2);
           try {
             ebs_Version(9).save((dir + "out").c_str(), esm_IO_ASCII);
           } catch (const ert_Error&) {
             _exit(3);
           }
           _exit(::write(1, "later\n", 6) == 6 ? 0 : 4);
         }
         int status = 0;
         if (child == -1 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
           return std::string("the child process failed");
         }
         std::string log = readFile("stdout.log");
         bool saved = log.find('9') != std::string::npos;
         // The save's text alone is not enough: the last line has to follow it, which shows that
         // descriptor 1 and the name still mean the same file.
         bool later = log.size() >= 6 && log.substr(log.size() - 6) == "later\n";
         return std::string(saved && later ? "written through the link: later output follows"
                                           : "the file replaced: later output lost");
       }},
      {"a save killed part-way, then the name saved again", "its new file left beside the name",
       "removed by the next save",
       [&] {
         writeFile("killed", kOld);
         std::set<std::string> start = names();
         pid_t child = fork();
         if (child == 0) {
           esm_SaveFStream out(ert_String((dir + "killed").c_str()), esm_IO_BINARY);
           out._write("partial", 7);
           // sync() makes sure that the unfinished file holds bytes on disk before the process
           // dies. SIGKILL runs no destructor, so nothing in the child can remove that file.
           out.sync();
           raise(SIGKILL);
           _exit(0);
         }
         int status = 0;
         // Only death by a signal counts; an ordinary exit would mean that the kill did not happen
         // and the row had tested nothing.
         if (child == -1 || waitpid(child, &status, 0) != child || !WIFSIGNALED(status)) {
           return std::string("the child process failed");
         }
         size_t left = names().size();
         ebs_Version(9).save((dir + "killed").c_str(), esm_IO_ASCII);
         // First there has to be exactly one extra file, then none. Without the first half the row
         // would also pass if the killed save had left nothing to remove.
         return std::string(left == start.size() + 1 && names() == start ? "removed by the next save"
                                                                          : "its new file left beside the name");
       }},
      {"a save running while the name is saved again", "(no error), its new file kept, it replaces the other",
       "(no error), its new file kept, its close raises, the other stays",
       [&] {
         writeFile("busy", kOld);
         std::set<std::string> before = names();
         esm_SaveFStream running(ert_String((dir + "busy").c_str()), esm_IO_ASCII);
         running.write("the running save");
         // This snapshot includes the running save's new file. If the second save took it for a
         // leftover of a killed one and removed it, the comparison after that save would show it.
         std::set<std::string> during = names();
         std::string message = errorOf([&] { ebs_Version(9).save((dir + "busy").c_str(), esm_IO_ASCII); });
         bool kept = names() == during;
         std::string other = readFile("busy");
         // The name has been replaced since this stream was opened, so its close has to raise and
         // leave the other save's contents in place. The folder then has to look as it did before
         // either save.
         std::string closed = errorOf([&] { running.close(); });
         std::string outcome = errorClass(message) + (kept ? ", its new file kept" : ", its new file removed");
         if (closed == "(no error)") {
           return outcome + (readFile("busy") == "the running save" ? ", it replaces the other" : ", it is lost");
         }
         return outcome + ", its close raises" +
                (readFile("busy") == other && names() == before ? ", the other stays" : ", files left");
       }},
      {"hard links h1 and h2, a save through h1", "h1 new, h2 old, 1 link", "h1 new, h2 new, 2 links, nothing beside",
       [&] {
         writeFile("h1", kOld);
         EXPECT_EQ(0, link((dir + "h1").c_str(), (dir + "h2").c_str()));
         std::set<std::string> start = names();
         ebs_Version(9).save((dir + "h1").c_str(), esm_IO_ASCII);
         struct stat status = {};
         stat((dir + "h1").c_str(), &status);
         // A rename would give h1 a new file and leave h2 with the old text, each with a link
         // count of 1. Both names showing the new bytes with a count of 2 means that the shared
         // file was written in place.
         return std::string(readFile("h1") != kOld ? "h1 new" : "h1 old") +
                (readFile("h2") == readFile("h1") ? ", h2 new" : ", h2 old") + ", " +
                std::to_string(status.st_nlink) + (status.st_nlink == 1 ? " link" : " links") +
                (names() == start ? ", nothing beside" : ", files left");
       }},
      {"hard links, the save's writes refused part-way", "written in place, not put back: esm_Error, h1 lost, h2 lost",
       "esm_Error, h1 kept, h2 kept, 2 links, nothing beside",
       [&] {
         writeFile("f1", kOld);
         EXPECT_EQ(0, link((dir + "f1").c_str(), (dir + "f2").c_str()));
         std::set<std::string> start = names();
         std::string message = errorOf([&] {
           esm_SaveFStream out(ert_String((dir + "f1").c_str()), esm_IO_BINARY);
           writeBudget = 3;
           writeFails = true;
           EXPECT_NE("(no error)", errorOf([&] { out._write(std::string(40000, 'n').data(), 40000); }));
           // The disk has room again before close(), so the old bytes can be put back into the
           // shared file. The call still has to raise, because the save itself was lost.
           writeFails = false;
           out.close();
         });
         writeFails = false;
         struct stat status = {};
         stat((dir + "f1").c_str(), &status);
         return errorClass(message) + (readFile("f1") == kOld ? ", h1 kept" : ", h1 lost") +
                (readFile("f2") == kOld ? ", h2 kept" : ", h2 lost") + ", " + std::to_string(status.st_nlink) +
                (status.st_nlink == 1 ? " link" : " links") + (names() == start ? ", nothing beside" : ", files left");
       }},
      {"hard links, the close reports EIO", "written in place, not put back: esm_Error, lost",
       "esm_Error, kept, 2 links",
       [&] {
         writeFile("c1", kOld);
         EXPECT_EQ(0, link((dir + "c1").c_str(), (dir + "c2").c_str()));
         // Strikes at the first close of a regular file open for writing and then disarms, so the
         // closes needed to restore the old contents are not affected.
         closeFails = true;
         std::string message = errorOf([&] { ebs_Version(9).save((dir + "c1").c_str(), esm_IO_ASCII); });
         closeFails = false;
         struct stat status = {};
         stat((dir + "c1").c_str(), &status);
         bool kept = readFile("c1") == kOld && readFile("c2") == kOld;
         return errorClass(message) + (kept ? ", kept" : ", lost") + ", " + std::to_string(status.st_nlink) +
                (status.st_nlink == 1 ? " link" : " links");
       }},
      {"hard links, an error unwinds the save", "written in place, not put back: lost", "kept, 2 links",
       [&] {
         writeFile("u1", kOld);
         EXPECT_EQ(0, link((dir + "u1").c_str(), (dir + "u2").c_str()));
         errorOf([&] {
           esm_SaveFStream out(ert_String((dir + "u1").c_str()), esm_IO_BINARY);
           // More than the stream buffers, so new bytes may already be written when the error
           // unwinds. The destructor alone has to see to it that both names show the old contents,
           // since no close() is reached.
           out._write(std::string(40000, 'n').data(), 40000);
           throw ert_Error("the writer's own error");
         });
         struct stat status = {};
         stat((dir + "u1").c_str(), &status);
         bool kept = readFile("u1") == kOld && readFile("u2") == kOld;
         return std::string(kept ? "kept" : "lost") + ", " + std::to_string(status.st_nlink) +
                (status.st_nlink == 1 ? " link" : " links");
       }},
      {"hard links, the writes and the putting back refused (a full disk)", "h1 lost, no copy of the old bytes",
       "the error names the file that keeps the old bytes",
       [&] {
         writeFile("p1", kOld);
         EXPECT_EQ(0, link((dir + "p1").c_str(), (dir + "p2").c_str()));
         std::set<std::string> start = names();
         std::string message = errorOf([&] {
           esm_SaveFStream out(ert_String((dir + "p1").c_str()), esm_IO_BINARY);
           // Armed after the stream is opened. With a budget of 0 no byte can be written from here
           // on, so the complete copy of the old bytes that the row expects has to exist once the
           // constructor has returned.
           writeBudget = 0;
           writeFails = true;
           out._write("new", 3);
           out.close();
         });
         writeFails = false;
         std::set<std::string> now = names();
         std::string kept;
         for (const std::string& n : now) {
           if (start.count(n) == 0) kept = n;
         }
         bool named = !kept.empty() && message.find("its old contents are kept in '" + dir + kept + "'") !=
                                           std::string::npos;
         // The extra file is found by comparing folder contents and then has to match in three
         // ways: the error names it, it holds the old bytes, and it is the only one.
         return std::string(named && readFile(kept) == kOld && now.size() == start.size() + 1
                                ? "the error names the file that keeps the old bytes"
                                : "h1 lost, no copy of the old bytes");
       }},
      {"another user's writable file (0666), its writes refused part-way", "(no error), the file lost",
       "esm_Error, the file kept, its owner kept, nothing beside",
       [&]() -> std::string {
         if (getuid() != 0) return "skipped: only root can make another user's file";
         writeFile("own/theirs", kOld);
         EXPECT_EQ(0, chown((own + "theirs").c_str(), 1, 1));  // daemon's
         EXPECT_EQ(0, chmod((own + "theirs").c_str(), 0666));
         std::set<std::string> start;
         // The child lists own/ itself, since names() covers only the scratch folder above it.
         // Replacing the file by a rename would make nobody its owner, and a process without
         // privileges could not give it back, so the owner's id is checked as well as the
         // contents.
         return asNonRoot([&] {
           DIR* d = opendir(own.c_str());
           while (dirent* e = d == nullptr ? nullptr : readdir(d)) start.insert(e->d_name);
           if (d != nullptr) closedir(d);
           std::string message = errorOf([&] {
             esm_SaveFStream out(ert_String((own + "theirs").c_str()), esm_IO_BINARY);
             writeBudget = 3;
             writeFails = true;
             EXPECT_NE("(no error)", errorOf([&] { out._write(std::string(40000, 'n').data(), 40000); }));
             // Writing works again from here, so that close() can restore the file; what is tested
             // is the refused save, not a refused restoration.
             writeFails = false;
             out.close();
           });
           std::set<std::string> now;
           d = opendir(own.c_str());
           while (dirent* e = d == nullptr ? nullptr : readdir(d)) now.insert(e->d_name);
           if (d != nullptr) closedir(d);
           struct stat status = {};
           stat((own + "theirs").c_str(), &status);
           return errorClass(message) + (readFile("own/theirs") == kOld ? ", the file kept" : ", the file lost") +
                  (status.st_uid == 1 ? ", its owner kept" : ", its owner lost") +
                  (now == start ? ", nothing beside" : ", files left");
         });
       }},
      {"a link to a link to a file, the save's writes refused part-way", "(no error), the file lost",
       "esm_Error, the file kept, nothing beside",
       [&] {
         writeFile("chained", kOld);
         EXPECT_EQ(0, symlink("chained", (dir + "chain1").c_str()));
         EXPECT_EQ(0, symlink("chain1", (dir + "chain2").c_str()));
         std::set<std::string> start = names();
         std::string message = errorOf([&] {
           // The name is two links away from the file. Following only the first would lead to
           // chain1, another link, so the old contents are protected only if the chain is followed
           // to its end.
           esm_SaveFStream out(ert_String((dir + "chain2").c_str()), esm_IO_BINARY);
           writeBudget = 3;
           writeFails = true;
           EXPECT_NE("(no error)", errorOf([&] { out._write(std::string(40000, 'n').data(), 40000); }));
           writeFails = false;
           out.close();
         });
         return errorClass(message) + (readFile("chained") == kOld ? ", the file kept" : ", the file lost") +
                (names() == start ? ", nothing beside" : ", files left");
       }},
      {"extended attribute user.* and an ACL on the target", "both dropped", "both kept, the new bytes in",
       [&]() -> std::string {
         writeFile("attr", kOld);
         const std::string file = dir + "attr";
         if (setxattr(file.c_str(), "user.origin", "camera", 6, 0) != 0) {
           return std::string("skipped: the file system takes no user attributes: ") + strerror(errno);
         }
         // A minimal access ACL: the owner, user 65534 and the group read or
         // write, as the kernel's binary form has it.
         struct Entry {
           uint16_t tag, perm;
           uint32_t id;
         };
         // The kernel reads this as raw bytes, so the layout matters: 4 bytes of version and five
         // entries of 2 + 2 + 4 bytes, 44 in all with no padding between them.
         struct {
           uint32_t version;
           Entry entries[5];
         } acl = {2, {{0x01, 6, 0xFFFFFFFFu}, {0x02, 4, 65534}, {0x04, 4, 0xFFFFFFFFu}, {0x10, 4, 0xFFFFFFFFu},
                      {0x20, 4, 0xFFFFFFFFu}}};
         // Many file systems take user attributes but no ACL. In that case the ACL half counts as
         // kept and the row still checks the attribute.
         bool withAcl = setxattr(file.c_str(), "system.posix_acl_access", &acl, sizeof acl, 0) == 0;
         ebs_Version(9).save(file.c_str(), esm_IO_ASCII);
         char value[16] = {};
         ssize_t n = getxattr(file.c_str(), "user.origin", value, sizeof value);
         bool attribute = n == 6 && std::string(value, 6) == "camera";
         // A size of 0 makes getxattr answer the length of the value without copying it, which is
         // enough to see that the ACL is still there.
         bool aclKept = !withAcl || getxattr(file.c_str(), "system.posix_acl_access", nullptr, 0) > 0;
         if (!attribute && !aclKept) return "both dropped";
         return std::string(attribute && aclKept ? "both kept" : "one dropped") +
                (readFile("attr") != kOld && readFile("attr").find('9') != std::string::npos ? ", the new bytes in"
                                                                                          : ", the old bytes");
       }},
      {"a 64 KiB file system's file bind-mounted over the target, a 200 000-byte save",
       "esm_Error, the old text gone, nothing kept",
       "esm_Error, the old text back, the new bytes kept in the named file",
       [&]() -> std::string {
         writeFile("mounted.txt", kOld);
         const std::string mnt = dir + "small.fs";
         EXPECT_EQ(0, mkdir(mnt.c_str(), 0700));
         const std::string report = dir + "report";
         pid_t child = fork();
         if (child == 0) {
           std::string outcome;
           // The mounts are made in a namespace of the child's own. Marking the whole tree private
           // keeps them from spreading back to the machine, and they vanish when the child ends.
           if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
             outcome = std::string("skipped: no mount namespace of its own: ") + strerror(errno);
           } else if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0) {
             outcome = std::string("skipped: no tmpfs: ") + strerror(errno);
           } else {
             writeFile("small.fs/file", kOld);
             // A name that is a mount point cannot be renamed over, so here the refusal comes from
             // the kernel and not from an armed fault.
             if (mount((mnt + "/file").c_str(), (dir + "mounted.txt").c_str(), nullptr, MS_BIND, nullptr) != 0) {
               outcome = std::string("skipped: no bind mount: ") + strerror(errno);
             } else {
               // The new file is made beside the target in the scratch folder, which has room for
               // it, but 200000 bytes cannot fit into the 65536 of the mounted file system.
               // Copying into the target therefore runs out part-way.
               std::string bytes(200000, 'm');
               std::string message = errorOf([&] {
                 esm_SaveFStream out(ert_String((dir + "mounted.txt").c_str()), esm_IO_BINARY);
                 out._write(bytes.data(), static_cast<int64>(bytes.size()));
                 out.close();
               });
               size_t at = message.find("its new contents are kept in '");
               // 30 is the length of the phrase searched for, including its opening quote, so the
               // rest starts with the path; the next line cuts it at the closing quote.
               std::string kept = at == std::string::npos ? "" : message.substr(at + 30);
               kept = kept.substr(0, kept.find('\''));
               FILE* f = kept.empty() ? nullptr : fopen(kept.c_str(), "rb");
               std::string got;
               if (f != nullptr) {
                 char block[4096];
                 size_t n;
                 while ((n = fread(block, 1, sizeof block, f)) > 0) got.append(block, n);
                 fclose(f);
                 ::unlink(kept.c_str());
               }
               outcome = errorClass(message) +
                         (readFile("mounted.txt") == kOld ? ", the old text back" : ", the old text gone") +
                         (got == bytes ? ", the new bytes kept in the named file" : ", nothing kept");
             }
           }
           // The outcome goes into a file of the scratch folder, which parent and child both see;
           // the child's mounts cover only small.fs and mounted.txt.
           FILE* r = fopen(report.c_str(), "wb");
           if (r != nullptr) {
             fputs(outcome.c_str(), r);
             fclose(r);
           }
           _exit(0);
         }
         int status = 0;
         if (child == -1 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
           return std::string("the child process failed");
         }
         std::string outcome = readFile("report");
         ::unlink(report.c_str());
         ::rmdir(mnt.c_str());
         return outcome;
       }},
      {"rename refused with EBUSY, the old bytes kept aside, then the copy in place and their putting back refused "
       "(a full target)",
       "esm_Error, the new file removed too", "esm_Error naming the files that keep the new and the old bytes",
       [&] {
         std::string bytes(200, 'b');
         std::vector<std::string> left;
         // kOld is 48 bytes long, so the budget is 200 + 48 = 248: the new file takes 200, the
         // copy of the old bytes takes 48, and nothing is left for writing into the target or
         // putting it back.
         std::string message = busySave("bound", kOld, bytes, static_cast<long>(strlen(kOld)), left);
         // Exactly two files are expected, one with the new bytes and one with the old. Any other
         // number leaves both names empty, and the row reports the new file as gone.
         std::string kept = left.size() == 2 ? (readFile(left[0]) == bytes ? left[0] : left[1]) : "";
         std::string old = left.size() == 2 ? (kept == left[0] ? left[1] : left[0]) : "";
         if (kept.empty() || !namesKept(message, "new", kept, bytes)) {
           return errorClass(message) + ", the new file removed too";
         }
         if (!namesKept(message, "old", old, kOld)) return errorClass(message) + ", the old bytes lost";
         // A later save of the name leaves them.
         ebs_Version(9).save((dir + "bound").c_str(), esm_IO_ASCII);
         // Both files have to outlive a further save of the same name, unlike the leftover of a
         // killed save, because an error message has promised them to the user.
         return errorClass(message) + (readFile(kept) == bytes && readFile(old) == kOld
                                           ? " naming the files that keep the new and the old bytes"
                                           : " naming files the next save removed");
       }},
      {"rename refused with EBUSY, the old bytes' copy aside refused (a full disk)", "esm_Error, the old file cut",
       "esm_Error giving the reason and the file that keeps the new bytes, the old file kept",
       [&] {
         const std::string old(20000, 'o');
         std::string bytes(300, 'f');
         std::vector<std::string> left;
         // With no room beyond the save's own 300 bytes, the new file is complete but the 20000
         // old bytes cannot be copied aside. The target then has to stay untouched, since nothing
         // could restore it.
         std::string message = busySave("full", old, bytes, 0, left);
         bool named = left.size() == 1 && namesKept(message, "new", left[0], bytes);
         bool reason = message.find(strerror(ENOSPC)) != std::string::npos;
         return errorClass(message) + (named && reason ? " giving the reason and the file that keeps the new bytes"
                                       : named         ? " naming the new bytes' file without the reason"
                                                       : "") +
                (readFile("full") == old ? ", the old file kept" : ", the old file cut");
       }},
      {"no file can be made beside the target (a full disk), the save's writes refused",
       "esm_Error, the old file cut", "esm_Error giving the reason, the old file kept, nothing beside",
       [&] { return fullFolderSave("plain", "plain"); }},
      {"a link to a link to a file, no copy can be made beside (a full disk), the save's writes refused",
       "esm_Error, the old file cut", "esm_Error giving the reason, the old file kept, nothing beside",
       [&] {
         writeFile("chainfull", kOld);
         EXPECT_EQ(0, symlink("chainfull", (dir + "cf1").c_str()));
         EXPECT_EQ(0, symlink("cf1", (dir + "cf2").c_str()));
         // The names differ, so fullFolderSave does not write the file itself; the old contents
         // written above are what it compares with.
         return fullFolderSave("cf2", "chainfull");
       }},
      {"hard links, the old bytes' copy aside refused (a full disk)",
       "esm_Error without the reason, kept, nothing beside", "esm_Error giving the reason, kept, nothing beside",
       [&] {
         writeFile("n1", kOld);
         EXPECT_EQ(0, link((dir + "n1").c_str(), (dir + "n2").c_str()));
         std::set<std::string> start = names();
         // Armed before the stream is opened, unlike in the row on putting back, so here it is the
         // copy of the old bytes that is refused. The save has to stop before it touches the
         // shared file.
         writeBudget = 0;
         writeFails = true;
         std::string message = errorOf([&] { ebs_Version(9).save((dir + "n1").c_str(), esm_IO_ASCII); });
         writeFails = false;
         bool reason = message.find(strerror(ENOSPC)) != std::string::npos;
         return errorClass(message) + (reason ? " giving the reason" : " without the reason") +
                (readFile("n1") == kOld && readFile("n2") == kOld ? ", kept" : ", lost") +
                (names() == start ? ", nothing beside" : ", files left");
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " (before: " + row.before + ")");
    std::string outcome = row.run();
    // The prefix is 8 characters long. A row that the machine or the user's rights do not allow is
    // printed and passed over, not counted as a failure.
    if (outcome.compare(0, 8, "skipped:") == 0) {
      printf("[  SKIP    ] %s: %s\n", row.name, outcome.c_str());
      continue;
    }
    EXPECT_EQ(row.now, outcome);
  }
}

// A test's report line that the C library measures at INT_MAX characters has
// no room for its terminating zero in a buffer sized by int32: refused with
// the print's error, nothing written. In a child: undone, needed + 1
// overflowed.
TEST(LongMessageDeathTest, TestPrintRefusesAMessageOfIntMaxCharacters) {
  // A named array gives the format one address. The wrapper compares pointers, so a second literal
  // with the same text might not be recognised.
  static const char kFormat[] = "objects = %i\n";
  struct Probe : ebs_Test {
    void run() const override {}
  };
  // Runs the statement in a child process. It exits with 0 when the message is refused with the
  // expected error and the report stays empty, and with 1 otherwise.
  EXPECT_EXIT(
      {
        Probe probe;
        esm_OutMemStream report(esm_IO_ASCII);
        probe.reportStream = &report;
        longFormat = kFormat;
        std::string error = errorOf([&] { probe.print(kFormat, 3); });
        longFormat = nullptr;
        // A build whose print does not reach the wrapper (a fortified
        // vsnprintf) printed the short line: nothing to see there.
        if (longFormatSeen.load() == 0) {
          fprintf(stderr, "[  SKIP    ] vsnprintf is not wrapped in this build\n");
          // Without the wrapper the line is short and has to print without an error: that exits
          // with 2, which the predicate accepts, while an error exits with 3 and fails the test.
          exit(error == "(no error)" ? 2 : 3);
        }
        exit(error == "ert_Error void ebs_Test::print( const char* formatA, ... ) const: could not format 'objects = "
                          "%i\n'" &&
                     fa_test::bytesOf(report).empty()
                 ? 0
                 : 1);
      },
      [](int statusA) { return WIFEXITED(statusA) && (WEXITSTATUS(statusA) == 0 || WEXITSTATUS(statusA) == 2); }, "");
}

}  // namespace
