/*
 * Checks phases, polar values, times, stream references, file operations, path searches and random
 * steps against exact results. Stream forms go out to a memory stream, are compared byte for byte,
 * and in many cases are read back through a second stream. Failures are compared as one string
 * from errorOf: the error's class, a blank and its message, or "(no error)" when the call returns
 * normally, so rewording a message breaks a test here. Several tests change state of the whole
 * process (the time zone, the locale, a search-path variable, the access test, the warning hook)
 * and put it back or clear it at their end, because later tests run in the same process.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <clocale>
#include <cstring>
#include <functional>
#include <string>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/filesearch.h"
#include "Kernel/common/src/Basic/filesystem.h"
#include "Kernel/common/src/Basic/fstream.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/phase.h"
#include "Kernel/common/src/Basic/random.h"
#include "Kernel/common/src/Basic/streamerror.h"
#include "Kernel/common/src/Basic/streamref.h"
#include "Kernel/common/src/Basic/timevalue.h"
#include "Kernel/common/src/Basic/test_util.h"

namespace {

using fa_test::bytesOf;
using fa_test::errorOf;



// Fixture for the tests that need the library set up but no scratch folder; ebs_init runs once,
// before the first of them.
class ValuesTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ebs_init(); }
};

// The arc tangent table maps a ratio scaled by 16384 to a phase code, where 65536 codes make a
// full turn. Index 8192 is the ratio 0.5: atan(0.5) is about 0.4636 rad, and 0.4636 / 2PI * 65536
// gives 4836. Index 16384 is the ratio 1, an eighth of a turn, so 8192.
TEST_F(ValuesTest, PhaseTables) {
  EXPECT_EQ(0, ebs_atanTable()[0]);
  EXPECT_EQ(4836, ebs_atanTable()[8192]);
  EXPECT_EQ(8192, ebs_atanTable()[16384]);
  // The tables are not exact at the axes: the cosine of code 0 is expected slightly above 1, and
  // the sine of code 0 slightly above 0. Code that relies on a value of at most 1, such as an acos
  // of the result, has to allow for that.
  EXPECT_FLOAT_EQ(1.0000188f, ebs_cosOfPhaseCode(ebs_Phase(0)));
  EXPECT_FLOAT_EQ(1.0000188f, ebs_sinOfPhaseCode(ebs_Phase(0x4000)));
  EXPECT_NEAR(7.7e-08, ebs_sinOfPhaseCode(ebs_Phase(0)), 1e-9);
  EXPECT_NEAR(1.0, ebs_tanOfPhaseCode(ebs_Phase(0x2000)), 1e-4);
}

// Covers the axes, the diagonals and vectors on either side of a diagonal. (2, 1) gives the
// table's 4836 = 0x12E4, and (1, 2) mirrors it about the diagonal: 0x4000 - 4836 = 0x2D1C. The
// zero vector has code 0, also with a negative zero as x, where atan2 would give half a turn.
TEST_F(ValuesTest, PhaseOfVectors) {
  struct Row {
    float x, y;
    uint16 code;
  } rows[] = {{1, 0, 0},       {0, 1, 0x4000},  {-1, 0, 0x8000}, {0, -1, 0xC000}, {1, 1, 0x2000},
              {-1, 1, 0x6000}, {-1, -1, 0xA000}, {1, -1, 0xE000}, {0, 0, 0},       {2, 1, 0x12E4},
              {1, 2, 0x2D1C},  {3, -4, 0xDA38},  {-0.0f, 0, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.x << "," << row.y);
    EXPECT_EQ(row.code, ebs_phaseCode(row.x, row.y).code);
  }
  (void)ebs_phaseCode(NAN, 1);  // no table read outside (ASan would tell)
}

TEST_F(ValuesTest, PhaseInterpolationAndText) {
  ebs_Phase p;
  // Interpolation takes the shorter way round: from 0xF000 to 0x1000 it passes through 0 and not
  // back through 0x8000. Exactly half a turn apart the way is ambiguous, and the next line fixes
  // it as the negative one: 0 to 0x8000 at 0.5 gives 0xC000, not 0x4000.
  EXPECT_EQ(0, p.interpolate(ebs_Phase(0xF000), ebs_Phase(0x1000), 0.5f).code);
  EXPECT_EQ(0xC000, p.interpolate(ebs_Phase(0), ebs_Phase(0x8000), 0.5f).code);
  // The offsets 0 and 1 belong to the range and give the end phases exactly.
  EXPECT_EQ(0x1234, p.interpolate(ebs_Phase(0x1234), ebs_Phase(0x2000), 0.0f).code);
  EXPECT_EQ(0x2000, p.interpolate(ebs_Phase(0x1234), ebs_Phase(0x2000), 1.0f).code);
  EXPECT_EQ("ert_RangeError ebs_Phase& ebs_Phase::interpolate( const ebs_Phase& phase1A, const ebs_Phase& phase2A, float "
            "offsetA ): offsetA = 1.500000 must be in intervall [0,1]",
            errorOf([&] { p.interpolate(ebs_Phase(1), ebs_Phase(2), 1.5f); }));
  // The refused offset left p as the call before it had set it.
  EXPECT_EQ(0x2000, p.code);

  // The text shows the code as a signed 16-bit number over 32768, in units of PI. So 0x8000 is
  // -32768 and prints as -1PI, 0x2000 is 8192 / 32768 = 0.25, and code 1 is 1 / 32768 =
  // 3.05176e-05.
  struct Row {
    uint16 code;
    const char* text;
  } rows[] = {{1, "3.05176e-05PI "}, {0x8000, "-1PI "}, {0x2000, "0.25PI "}, {0x4000, "0.5PI "}};
  for (const Row& row : rows) {
    esm_OutMemStream out(esm_IO_ASCII);
    out << ebs_Phase(row.code);
    EXPECT_EQ(row.text, bytesOf(out));
    esm_InMemStream in(out.data(), out.size(), esm_IO_ASCII);
    ebs_Phase back;
    in >> back;
    EXPECT_EQ(row.code, back.code);
  }
  // The six digits printed must be enough to find the same code again. Steps of 97 sample the
  // whole 16-bit range; the counter is wider than 16 bits, since a uint16 would wrap before it
  // reached the limit 65536.
  for (uint32 code = 0; code < 65536; code += 97) {
    esm_OutMemStream out(esm_IO_ASCII);
    out << ebs_Phase(static_cast<uint16>(code));
    esm_InMemStream in(out.data(), out.size(), esm_IO_ASCII);
    ebs_Phase back;
    in >> back;
    ASSERT_EQ(code, back.code) << bytesOf(out);
  }
  // Read values wrap to one turn: 2PI is 65536 codes, which is 0 in 16 bits, and -0.5PI is -16384,
  // which is 0xC000. A blank before PI is accepted.
  for (auto [text, code] : {std::pair<const char*, uint16>{"2PI", 0}, {"-0.5PI", 0xC000}, {"0.5 PI", 0x4000}}) {
    esm_InMemStream in(text, static_cast<int64>(strlen(text)), esm_IO_ASCII);
    ebs_Phase back;
    in >> back;
    EXPECT_EQ(code, back.code) << text;
  }
}

TEST_F(ValuesTest, PolarValueForms) {
  ebs_AbsPhase value(2.5f, ebs_Phase(0x4000));
  esm_OutMemStream text(esm_IO_ASCII);
  text << value;
  EXPECT_EQ("2.5 exp( 0.5PI i ) ", bytesOf(text));
  esm_OutMemStream bin(esm_IO_BINARY);
  bin << value;
  // Six bytes without padding: the float 2.5 (0x40200000) and then the code 0x4000, each with its
  // low byte first. The length is given to the string because the bytes contain zeros, at which a
  // plain literal would end.
  EXPECT_EQ(std::string("\0\0\x20\x40\0\x40", 6), bytesOf(bin));
  // Line ends, extra blanks and a comment up to the end of its line may stand between the parts of
  // the text.
  for (const char* accepted : {"2.5 exp( 0.5PI i )", "2.5\nexp( # c\n 0.5 PI\ni )"}) {
    esm_InMemStream in(accepted, static_cast<int64>(strlen(accepted)), esm_IO_ASCII);
    ebs_AbsPhase back;
    in >> back;
    EXPECT_EQ(2.5f, back.abs);
    EXPECT_EQ(0x4000, back.phase.code);
  }
  // The blank after "exp(" is part of the expected word, so the text without it is refused.
  const char* rejected = "2.5 exp(0.5PI i )";
  esm_InMemStream in(rejected, static_cast<int64>(strlen(rejected)), esm_IO_ASCII);
  ebs_AbsPhase back;
  EXPECT_EQ("ert_Error esm_InStream parse error in line 1:\nreading  'exp(0.5PI i )'\nexpected 'exp( '\n",
            errorOf([&] { in >> back; }));
}

TEST_F(ValuesTest, TimeTextForms) {
  // getenv may return a pointer into the environment, which setenv can change, so the value is
  // copied first. Whether TZ was set at all is kept in oldZone being null or not, as an unset TZ
  // differs from an empty one.
  const char* oldZone = getenv("TZ");
  std::string saved = oldZone != nullptr ? oldZone : "";
  // The expected texts are in UTC. The C library takes up a changed TZ reliably only after tzset,
  // hence the pair here and again at the end.
  setenv("TZ", "UTC", 1);
  tzset();
  ebs_Time t(1700000000.25);
  EXPECT_STREQ("Tue Nov 14 22:13:20.250 +0h 2023\n", t.toString().cStr());
  ebs_Time parsed(0.0);
  parsed.time("Tue Nov 14 22:13:20.250 +0h 2023\n");
  EXPECT_DOUBLE_EQ(1700000000.25, parsed.seconds);
  // The name of the weekday is not compared with the date: "Mon" in place of "Tue" gives the same
  // seconds. The line end may be missing too.
  parsed.time("Mon Nov 14 22:13:20.250 +0h 2023");
  EXPECT_DOUBLE_EQ(1700000000.25, parsed.seconds);
  // Month names are matched with their case, so "nov" is refused.
  EXPECT_EQ("ert_Error ebs_Time& ebs_Time::time( const char* timeA ): could not parse month of 'Tue nov 14 22:13:20.250 +0h 2023'",
            errorOf([&] { parsed.time("Tue nov 14 22:13:20.250 +0h 2023"); }));
  EXPECT_EQ("ert_Error ebs_Time& ebs_Time::time( const char* timeA ): could not parse daylight savings time indicator "
            "of 'Tue Nov 14 22:13:20.250 +2h 2023'",
            errorOf([&] { parsed.time("Tue Nov 14 22:13:20.250 +2h 2023"); }));
  EXPECT_EQ("ert_Error ebs_Time& ebs_Time::time( const char* timeA ): could not parse daylight savings time indicator "
            "of 'Tue Nov 14 22:13:20.250'",
            errorOf([&] { parsed.time("Tue Nov 14 22:13:20.250"); }));
  // A null text is reported as the empty one and not dereferenced.
  EXPECT_EQ("ert_Error ebs_Time& ebs_Time::time( const char* timeA ): could not parse month of ''",
            errorOf([&] { parsed.time(nullptr); }));
  // Cut before or inside its year, a stored time read as another year.
  for (const char* cut : {"Tue Nov 14 22:13:20.250 +0h ", "Tue Nov 14 22:13:20.250 +0h 20"}) {
    EXPECT_EQ("ert_Error ebs_Time& ebs_Time::time( const char* timeA ): could not parse year of '" + std::string(cut) +
                  "'",
              errorOf([&] { parsed.time(cut); }));
  }
  // The failed parses above left the value as it was; time() stores a result only once the whole
  // text has been read.
  EXPECT_DOUBLE_EQ(1700000000.25, parsed.seconds);
  // A day past the end of its month carries over as in mktime: November 31 becomes December 1. The
  // weekday is worked out anew when the text is written.
  parsed.time("Fri Nov 31 00:00:00.000 +0h 2023");
  EXPECT_STREQ("Fri Dec  1 00:00:00.000 +0h 2023\n", parsed.toString().cStr());
  EXPECT_STREQ("Thu Jan  1 00:00:00.000 +0h 1970\n", ebs_Time(0.0).toString().cStr());
  // Every millisecond's text reads back and writes the same text again.
  for (int32 ms = 0; ms < 1000; ++ms) {
    ebs_Time parsedMs(0.0);
    // Milliseconds take three digits, so 7 is written as "007" and 42 as "042". The loop would
    // catch a conversion that cuts off instead of rounding, since most of these fractions have no
    // exact double.
    const std::string text = "Tue Dec 29 06:32:33." + std::string(ms < 100 ? (ms < 10 ? "00" : "0") : "") +
                             std::to_string(ms) + " +0h 2026\n";
    parsedMs.time(text.c_str());
    ASSERT_STREQ(text.c_str(), parsedMs.toString().cStr()) << ms;
  }
  // Whole seconds outside 0 ... 2^32 - 1 wrap around modulo 2^32, however
  // far out; their milliseconds show as 000.
  struct Wrapped {
    // Worked out: -1 becomes 4294967295, the last second of the range, and 4294967301 - 4294967296
    // = 5. The two values of 9.3e18 in size also lie outside int64, which ends near 9.22e18, so a
    // plain cast to a 64-bit integer could not do the wrapping.
    double seconds;
    const char* text;
  } wrapped[] = {
      {-1.0, "Sun Feb  7 06:28:15.000 +0h 2106\n"},
      {4294967301.0, "Thu Jan  1 00:00:05.000 +0h 1970\n"},
      {9.3e18, "Sun Jul  8 03:44:00.000 +0h 2103\n"},
      {-9.3e18, "Thu Aug  3 02:44:16.000 +0h 1972\n"},
  };
  for (const Wrapped& row : wrapped) {
    SCOPED_TRACE(row.seconds);
    EXPECT_STREQ(row.text, ebs_Time(row.seconds).toString().cStr());
  }

  esm_OutMemStream out(esm_IO_ASCII);
  t.write(out);
  // More text follows the time in the same stream, so read has to find the end of the time itself
  // and cannot simply take all that is left.
  out.write("next");
  esm_InMemStream in(out.data(), out.size(), esm_IO_ASCII);
  ebs_Time back(0.0);
  back.read(in);
  EXPECT_DOUBLE_EQ(1700000000.25, back.seconds);
  esm_OutMemStream bin(esm_IO_BINARY);
  t.write(bin);
  // The binary form is the bare double.
  EXPECT_EQ(8, bin.size());
  EXPECT_EQ(ebs_CID_Time, static_cast<int32>(t.classId().number));
  ebs_Time now;
  EXPECT_EQ(std::floor(now.seconds), now.seconds);  // whole seconds
  // Puts TZ back as it was found, removing it if it was not set before.
  if (oldZone != nullptr) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

// Output references share one counted stream, so text and indentation set through one of them show
// through the others. Input references behave differently when copied, as the second half shows.
TEST_F(ValuesTest, StandardStreamReferences) {
  EXPECT_EQ(0, esm_stdOut.handle());
  EXPECT_EQ(nullptr, esm_stdOut.fileName());
  esm_OutStreamRef shared;
  // The plain pointer stays usable only while a reference holds the stream. It is not touched
  // after the assignment of the empty reference below, which gives up the last one.
  esm_OutMemStream* target = new esm_OutMemStream(esm_IO_ASCII);
  shared.attachNew(target);
  EXPECT_EQ(1, target->refCount);
  {
    esm_OutStreamRef second(shared);
    EXPECT_EQ(2, target->refCount);
    second.write("a");
  }
  shared.write("b");
  EXPECT_EQ("ab", bytesOf(*target));
  // One indent through the reference and one directly on the stream add up to two tabs, because
  // both act on the same object.
  shared.indent();
  target->indent();
  shared.write("\nline");
  EXPECT_EQ("ab\n\t\tline", bytesOf(*target));
  esm_OutStreamRef empty;
  shared = empty;  // releases the stream
  EXPECT_EQ("esm_Error void esm_OutStreamRef::sync(): no output stream attached (forgot to initialize library ?)",
            errorOf([&] { shared.flush(); }));

  esm_InStreamRef inRef;
  EXPECT_FALSE(inRef.open());
  EXPECT_EQ("esm_Error uint8 esm_InStreamRef::_get(): no input stream attached (forgot to initialize library ?)",
            errorOf([&] { inRef.get(); }));
  const char text[] = "x\ny";
  // The length 3 leaves out the literal's closing zero byte, which would otherwise be read as
  // data.
  inRef.attachNew(new esm_InMemStream(text, 3, esm_IO_ASCII));
  EXPECT_TRUE(inRef.open());
  // Copying an input reference does not share its stream: the copy is not open, while the original
  // goes on reading.
  esm_InStreamRef copy(inRef);
  EXPECT_FALSE(copy.open());
  EXPECT_EQ('x', inRef.get());
  EXPECT_EQ('\n', inRef.get());
  // The line count went up as the line end was read through the reference.
  EXPECT_EQ(1, inRef.attached()->lineCount());
}

// Fixture for tests on real files, which work below the scratch folder dir. That path ends in '/',
// so names are appended to it directly.
class FileSystemTest : public fa_test::ScratchDir {
 protected:
  static void SetUpTestSuite() { ebs_init(); }
  void write(const std::string& nameA, const std::string& bytesA) { writeFile(nameA, bytesA); }
  std::string read(const std::string& nameA) { return readFile(nameA); }
};

TEST_F(FileSystemTest, CreateCopyRenameAndRemove) {
  // None of these four names leaves a folder to make, and each call has to return without an
  // error.
  esm_createDir(static_cast<const char*>(nullptr), 0700);
  esm_createDir("", 0700);
  esm_createDir(".", 0700);
  esm_createDir("///", 0700);
  // The walk stops at the existing scratch folder and makes new, then new/sub.
  esm_createDir((dir + "new\\sub//").c_str(), 0700);
  struct stat made;
  EXPECT_EQ(0, stat((dir + "new/sub").c_str(), &made));
  EXPECT_TRUE(S_ISDIR(made.st_mode));
  write("new/file", "x");
  // A level that exists as a plain file cannot hold a folder; the message gives the whole path
  // asked for, not the level that failed.
  EXPECT_EQ("ert_Error esm_createDir( const char* dirA ): could not create directory '" + dir + "new/file/sub'",
            errorOf([&] { esm_createDir((dir + "new/file/sub").c_str(), 0700); }));
  // Levels that name a folder made just before them are no failure.
  for (const char* path : {"twice//sub", "dot/./sub", "up/../sub2"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ("(no error)", errorOf([&] { esm_createDir((dir + path).c_str(), 0700); }));
    EXPECT_EQ(0, stat((dir + path).c_str(), &made));
    EXPECT_TRUE(S_ISDIR(made.st_mode));
  }
  EXPECT_EQ(0, esm_makeDir((dir + "made").c_str(), 0700));
  // esm_makeDir makes a single level and reports a folder that is already there by -1, where
  // esm_createDir accepts it.
  EXPECT_EQ(-1, esm_makeDir((dir + "made").c_str(), 0700));

  std::string big(40000, 'z');
  // As 31 is odd, the pattern runs through all 256 byte values, zero bytes and line ends included,
  // so a copy that treated the data as text would show.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31);
  write("src.bin", big);
  write("dst.bin", "old contents that are longer than nothing");
  std::string src = dir + "src.bin";
  std::string dst = dir + "dst.bin";
  // Both sides are char pointers, so this compares addresses: the call returns the very pointer it
  // was given as the destination, not a copy of the name.
  EXPECT_EQ(dst.c_str(), esm_copyFile(src.c_str(), dst.c_str()));
  EXPECT_EQ(big, read("dst.bin"));
  EXPECT_EQ(40000, esm_fileLength(ert_String(src.c_str())));

  // From here the source is copied onto itself under other names: through "./", a symbolic link, a
  // hard link and a back-slash. Opening the destination for writing would empty the source before
  // it was read, and comparing the names as text would not notice, so the files themselves have to
  // be compared.
  std::string same = dir + "./src.bin";
  EXPECT_EQ(same.c_str(), esm_copyFile(src.c_str(), same.c_str()));
  ASSERT_EQ(0, symlink(src.c_str(), (dir + "link.bin").c_str()));
  std::string link = dir + "link.bin";
  EXPECT_EQ(link.c_str(), esm_copyFile(src.c_str(), link.c_str()));
  EXPECT_EQ(big, read("src.bin"));  // the source survives a copy onto itself
  ASSERT_EQ(0, ::link(src.c_str(), (dir + "hard.bin").c_str()));
  esm_copyFile((dir + "hard.bin").c_str(), src.c_str());
  EXPECT_EQ(big, read("src.bin"));
  std::string hardBack = dir.substr(0, dir.size() - 1) + "\\hard.bin";  // the name with a back-slash
  EXPECT_EQ("(no error)", errorOf([&] { esm_copyFile(hardBack.c_str(), src.c_str()); }));
  EXPECT_EQ(big, read("src.bin"));
  // Names equal once ".." is cut away are other files where the folder
  // before the ".." is a link into another folder: the copy is made.
  ASSERT_EQ(0, mkdir((dir + "real").c_str(), 0700));
  ASSERT_EQ(0, mkdir((dir + "real/in").c_str(), 0700));
  ASSERT_EQ(0, symlink((dir + "real/in").c_str(), (dir + "jump").c_str()));
  write("real/f", "the source");
  write("f", "the destination");
  // Through the link, "jump/../f" is real/f, whereas cutting the ".." out of the text would give
  // f, the destination itself, and the copy would be skipped. The left side is a std::string here,
  // so the contents of the names are compared.
  EXPECT_EQ(dir + "f", esm_copyFile((dir + "jump/../f").c_str(), (dir + "f").c_str()));
  EXPECT_EQ("the source", read("f"));
  EXPECT_EQ("the source", read("real/f"));

  write("old.bin", "moved");
  const std::string renamed = dir + "renamed";
  EXPECT_EQ(renamed.c_str(), esm_rename((dir + "old.bin").c_str(), renamed.c_str()));
  EXPECT_EQ("moved", read("renamed"));
  EXPECT_EQ("(missing)", read("old.bin"));
  // The source is gone after the first rename; a failed rename is told by a null return and not by
  // an error.
  EXPECT_EQ(nullptr, esm_rename((dir + "old.bin").c_str(), renamed.c_str()));
  EXPECT_EQ(nullptr, esm_rename(L"a", L"b"));
  EXPECT_TRUE(esm_access(src.c_str(), 0));
  EXPECT_FALSE(esm_access((dir + "none").c_str(), 0));
  // Creating a file that exists empties it. The read below tells an empty file, "", from an absent
  // one, "(missing)".
  esm_createFile(dst.c_str());
  EXPECT_EQ("", read("dst.bin"));
  esm_remove(dst.c_str());
  EXPECT_EQ("(missing)", read("dst.bin"));
  EXPECT_EQ("esm_NotFoundError void esm_InFStream::open( const ert_String& fileA, esm_IOType ioTypeA ): (File '" + dir +
                "none') File not found",
            errorOf([&] { esm_fileLength(ert_String((dir + "none").c_str())); }));
  EXPECT_EQ("esm_NotFoundError void esm_InFStream::open( const ert_String& fileA, esm_IOType ioTypeA ): (File '" + dir +
                "none') File not found",
            errorOf([&] { esm_copyFile((dir + "none").c_str(), dst.c_str()); }));
  EXPECT_FALSE(esm_currentDir().length == 0);
}

// A wide name the C locale cannot narrow became the empty name: the folder
// was reported made and the copy done with nothing made or copied. Every
// wide operation now fails as its char form fails on a name it cannot use.
TEST_F(FileSystemTest, WideNamesThatDoNotNarrow) {
  // setlocale returns a pointer into storage that its next call may overwrite, so the name is
  // copied before the locale changes.
  std::string locale = setlocale(LC_CTYPE, nullptr);
  setlocale(LC_CTYPE, "C");
  fa_test::WarningLog conversions;  // each such name warns as it converts
  std::wstring wideDir(dir.begin(), dir.end());
  const std::wstring bad = wideDir + L"d\u00e9";
  const std::wstring badSub = bad + L"/sub";
  write("src.bin", "source");
  write("dst.bin", "old");
  const std::wstring src = wideDir + L"src.bin";
  const std::wstring dst = wideDir + L"dst.bin";
  const std::string shown = dir + "d?";
  const std::string inOpen = "esm_Error void esm_InFStream::open( const ert_String& fileA, esm_IOType ioTypeA ): ";
  const std::string outOpen = "esm_Error void esm_OutFStream::open( const char* fileA, esm_IOType ioTypeA ): ";
  // Each row is run through errorOf, with its whole error text expected. A copy opens its source
  // first: with two unusable names the input stream's error appears, and the output stream's only
  // when the source could be opened.
  struct Row {
    const char* name;
    std::function<void()> call;
    std::string error;
  } rows[] = {
      {"create a folder", [&] { esm_createDir(badSub.c_str(), 0700); },
       "ert_Error esm_createDir( const char* dirA ): could not create directory '" + shown + "/sub'"},
      {"create a file", [&] { esm_createFile(bad.c_str()); }, outOpen + "could not open file '" + shown + "'"},
      {"copy between two such names", [&] { esm_copyFile(bad.c_str(), badSub.c_str()); },
       inOpen + "could not open file '" + shown + "'"},
      {"copy from such a name", [&] { esm_copyFile(bad.c_str(), dst.c_str()); },
       inOpen + "could not open file '" + shown + "'"},
      {"copy to such a name", [&] { esm_copyFile(src.c_str(), bad.c_str()); },
       outOpen + "could not open file '" + shown + "'"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.error, errorOf(row.call));
  }
  // These operations report failure by their return value, so an unusable name gives false or null
  // and no error.
  EXPECT_FALSE(esm_access(bad.c_str(), 0));
  EXPECT_EQ(nullptr, esm_rename(bad.c_str(), badSub.c_str()));
  EXPECT_EQ(nullptr, esm_rename(src.c_str(), bad.c_str()));
  // The refused copies and renames changed neither file; in particular the destination was not
  // emptied before the source failed to open.
  EXPECT_EQ("old", read("dst.bin"));
  EXPECT_EQ("source", read("src.bin"));
  // Names that narrow take the char forms.
  esm_createDir((wideDir + L"wide/sub").c_str(), 0700);
  struct stat made;
  EXPECT_EQ(0, stat((dir + "wide/sub").c_str(), &made));
  EXPECT_EQ(dst.c_str(), esm_copyFile(src.c_str(), dst.c_str()));
  EXPECT_EQ("source", read("dst.bin"));
  setlocale(LC_CTYPE, locale.c_str());
}

// The file streams' wide opens, the stream pointers and the file length took
// a wide name the C locale cannot narrow as the empty name and raised the
// not-found error naming ''; a wide text that does not narrow was written as
// nothing without an error. Each now fails as its char form fails on a name
// or a text it cannot use, showing it with a '?' for each such character.
TEST_F(FileSystemTest, WideStreamNamesAndTextsThatDoNotNarrow) {
  std::string locale = setlocale(LC_CTYPE, nullptr);
  setlocale(LC_CTYPE, "C");
  fa_test::WarningLog conversions;  // each such name warns as it converts
  std::wstring wideDir(dir.begin(), dir.end());
  const ert_WString bad((wideDir + L"d\u00e9").c_str());
  const std::string shown = dir + "d?";
  write("in.txt", "kept");
  const std::string inOpen = "esm_Error void esm_InFStream::open( const ert_String& fileA, esm_IOType ioTypeA ): "
                             "could not open file '" + shown + "'";
  const std::string outOpen = "esm_Error void esm_OutFStream::open( const char* fileA, esm_IOType ioTypeA ): "
                              "could not open file '" + shown + "'";
  struct Row {
    const char* name;
    std::function<void()> call;
    std::string error;
  } rows[] = {
      {"input stream made on the name", [&] { esm_InFStream in(bad, esm_IO_BINARY); }, inOpen},
      {"input stream opened on the name", [&] {
         esm_InFStream in;
         in.open(bad, esm_IO_BINARY);
       }, inOpen},
      {"input stream pointer", [&] { esm_InStreamPtr in(bad, esm_IO_BINARY); }, inOpen},
      {"file length", [&] { esm_fileLength(bad); }, inOpen},
      {"output stream made on the name", [&] { esm_OutFStream out(bad, esm_IO_BINARY); }, outOpen},
      {"output stream opened on the name", [&] {
         esm_OutFStream out;
         out.open(bad, esm_IO_BINARY, true);
       }, outOpen},
      {"output stream pointer", [&] { esm_OutStreamPtr out(bad, esm_IO_BINARY, true); }, outOpen},
      {"a text written", [&] {
         esm_OutMemStream out(esm_IO_ASCII);
         out.mbcsType = 0;
         out.write(L"caf\u00e9");
       }, "ert_Error void esm_OutStream::write( const char* stringA ): could not write string 'caf?'"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.error, errorOf(row.call));
  }
  // As the char form, a stream open before is closed first: a save open on
  // a file is finished, not discarded as the error unwinds.
  EXPECT_EQ(outOpen, errorOf([&] {
              // The save stream gets a second open on the bad name while it still holds text for
              // saved.txt. The file must hold "saved" afterwards, which shows that the first save
              // was completed before the failing open raised its error.
              esm_SaveFStream out(ert_String((dir + "saved.txt").c_str()), esm_IO_ASCII);
              out.write("saved");
              out.open(bad, esm_IO_ASCII, true);
            }));
  EXPECT_EQ("saved", read("saved.txt"));
  esm_InFStream in(ert_String((dir + "in.txt").c_str()), esm_IO_BINARY);
  EXPECT_EQ(inOpen, errorOf([&] { in.open(bad, esm_IO_BINARY); }));
  // The stream was open on in.txt before the call, and the failed open leaves it closed rather
  // than still on the old file.
  EXPECT_FALSE(in.open());
  // Names and texts that narrow take the char forms.
  const ert_WString good((wideDir + L"in.txt").c_str());
  EXPECT_EQ(4, esm_fileLength(good));
  esm_InFStream again(good, esm_IO_BINARY);
  EXPECT_EQ('k', again.get());
  {
    // The block ends the stream's life, which writes the file out before it is read below.
    esm_OutFStream out(ert_WString((wideDir + L"out.txt").c_str()), esm_IO_ASCII);
    out.mbcsType = 0;
    out.write(L"wide");
  }
  EXPECT_EQ("wide", read("out.txt"));
  setlocale(LC_CTYPE, locale.c_str());
}

TEST_F(ValuesTest, FileSearchAlongThePath) {
  unsetenv("FA_TEST_PATH");
  // Without the variable the name comes back untouched, back-slashes included. With it set, as
  // below, they turn into '/' even if nothing is found.
  EXPECT_STREQ("models\\x.emd", ebs_findFile("models\\x.emd", "FA_TEST_PATH", 4, nullptr).cStr());
  setenv("FA_TEST_PATH", "/a;/b", 1);
  // Starts at a value that is neither 0 nor 1, so the check below proves that the call wrote the
  // flag.
  char found = 7;
  EXPECT_STREQ("models/x.emd", ebs_findFile("models\\x.emd", "FA_TEST_PATH", 4, &found).cStr());
  EXPECT_EQ(0, found);
  // Replaces the access test, so that only names below "/b/" count as present and no real files
  // are needed. The former test is kept and set again below; otherwise later searches would still
  // ask this one.
  ebs_AccessFPtr old = ebs_setAccessTest([](const char* fileA, int32) { return strncmp(fileA, "/b/", 3) == 0; });
  EXPECT_STREQ("/b/models/x.emd", ebs_findFile("models\\x.emd", "FA_TEST_PATH", 4, &found).cStr());
  EXPECT_EQ(1, found);
  EXPECT_STREQ("/b/", ebs_findDir("models/x.emd", "FA_TEST_PATH", 4, nullptr).cStr());
  EXPECT_STREQ("", ebs_findDir("/etc/x", "FA_TEST_PATH", 4, nullptr).cStr());
  EXPECT_STREQ("/etc/x", ebs_findFile("/etc/x", "FA_TEST_PATH", 4, nullptr).cStr());
  EXPECT_STREQ("C:/x", ebs_findFile("C:/x", "FA_TEST_PATH", 4, nullptr).cStr());
  // A drive counts as absolute only with a '/' after the colon. "C:\x" is judged before its
  // back-slash is turned, so it is searched for as a relative name and joined to /b/, unlike
  // "C:/x" above.
  EXPECT_STREQ("/b/C:/x", ebs_findFile("C:\\x", "FA_TEST_PATH", 4, nullptr).cStr());
  ebs_setAccessTest(old);

  // Entries are trimmed of blanks, empty ones are dropped, and each directory ends in exactly one
  // '/', whether or not it was written with one.
  setenv("FA_TEST_PATH", " ;/a;; /b/ ;", 1);
  ert_TmplList<ebs_String> dirs;
  ebs_searchPath("FA_TEST_PATH", dirs);
  ASSERT_EQ(2, dirs.size());
  EXPECT_STREQ("/a/", dirs.first->value.cStr());
  EXPECT_STREQ("/b/", dirs.first->next->value.cStr());
  setenv("FA_TEST_PATH", " ; ", 1);
  // The list still holds two directories from the call before; a size of 0 shows that each call
  // replaces the contents and does not append.
  ebs_searchPath("FA_TEST_PATH", dirs);
  EXPECT_EQ(0, dirs.size());

  setenv("FA_TEST_PATH", "/data", 1);
  // A directory must be listed itself, with its case, to count; one below a listed directory does
  // not. A '/' at the end makes no difference.
  EXPECT_TRUE(ebs_inSearchPath("/data", "FA_TEST_PATH"));
  EXPECT_TRUE(ebs_inSearchPath("/data/", "FA_TEST_PATH"));
  EXPECT_FALSE(ebs_inSearchPath("/Data", "FA_TEST_PATH"));
  EXPECT_FALSE(ebs_inSearchPath("/data/sub", "FA_TEST_PATH"));
  EXPECT_TRUE(ebs_inSearchPath("", "NO_SUCH_SETTING_FA"));
  setenv("FA_TEST_PATH", "/data;/data/models", 1);
  // Both entries match, and the longer one is cut off although "/data" comes first; taking the
  // first match would leave "models/x/y.emd".
  EXPECT_STREQ("x/y.emd", ebs_relativePath("/data/models/x/y.emd", "FA_TEST_PATH", &found).cStr());
  EXPECT_EQ(1, found);
  EXPECT_STREQ("y.emd", ebs_relativePath("y.emd", "FA_TEST_PATH", &found).cStr());
  EXPECT_EQ(0, found);
  // A doubled '/' after a listed directory, back-slashes, and a part that
  // only begins like a listed directory.
  EXPECT_STREQ("x", ebs_relativePath("/data//x", "FA_TEST_PATH", &found).cStr());
  EXPECT_STREQ("x/y", ebs_relativePath("\\data\\models\\x\\y", "FA_TEST_PATH", nullptr).cStr());
  EXPECT_STREQ("/datab/x", ebs_relativePath("/datab/x", "FA_TEST_PATH", &found).cStr());
  EXPECT_EQ(0, found);
  EXPECT_FALSE(ebs_fileAccess("x", "FA_TEST_PATH", 4));
  EXPECT_EQ(nullptr, ebs_firstAccessible("x", "y", "FA_TEST_PATH", 4));
  EXPECT_EQ(nullptr, ebs_renameInPath("x", "y", "FA_TEST_PATH"));
  unsetenv("FA_TEST_PATH");
}

TEST_F(ValuesTest, ExtensionsAndOlderEntries) {
  // Extensions are looked up without regard to case.
  EXPECT_STREQ("eim_ByteImage", ebs_defaultClass("PGM"));
  EXPECT_STREQ("ebs_ObjectFList", ebs_defaultClass("Lst"));
  EXPECT_STREQ("ebs_NoClass", ebs_defaultClass("jpe"));
  EXPECT_STREQ("ebs_NoClass", ebs_defaultClass("zzz"));
  for (const char* yes : {"photo.JPG", "a.b/c.tiff"}) EXPECT_TRUE(ebs_isImageFile(yes)) << yes;
  for (const char* no : {"list.lst", "README", "name."}) EXPECT_FALSE(ebs_isImageFile(no)) << no;
  for (const char* yes : {"face.eim", "x.TIF", "y.bmp"}) EXPECT_TRUE(ebs_isNativeImageFile(yes)) << yes;
  for (const char* no : {"z.png", "noext"}) EXPECT_FALSE(ebs_isNativeImageFile(no)) << no;
  EXPECT_EQ("ert_Error const ebs_ClassId& ebs_LibId::libId( const char* nameA ) const: could not find class 'eim_Image' in library 'Image'",
            errorOf([] { ebs_defaultExtension(ebs_classId("ebs_IntObj")); }));
  EXPECT_EQ("ert_Error void ebs_createDir( const char* dirA ): function deprecated, use esm_createDir() instead",
            errorOf([] { ebs_createDir("x"); }));
  // Static because the hook is a plain function pointer: a lambda that captures a local variable
  // could not be converted to one.
  static int warnings = 0;
  ert_HookFPtr old = ert_setWarningHook([](const char*) { ++warnings; });
  EXPECT_TRUE(ebs_localPath(""));
  EXPECT_FALSE(ebs_localPath("/x"));
  EXPECT_TRUE(ebs_localPath("./x"));
  // Each of the three calls above warned once, whatever it returned.
  EXPECT_EQ(3, warnings);
  ert_setWarningHook(old);
  EXPECT_TRUE(esm_isAbsolutePath("/data"));
  EXPECT_TRUE(esm_isAbsolutePath("c:/data"));
  EXPECT_TRUE(esm_isAbsolutePath("Z:/"));
  // A drive letter needs a '/' right after its colon, so "c:data" and the back-slash form count as
  // relative.
  for (const char* no : {"c:data", "c:\\data", "data/x", ""}) EXPECT_FALSE(esm_isAbsolutePath(no)) << no;
  int32 words[2] = {0x01020304, 0x0a0b0c0d};
  // Reverses the bytes within each of two 4-byte elements; the order of the elements stays.
  esm_swapBytes(words, 4, 2);
  EXPECT_EQ(0x04030201, words[0]);
  EXPECT_EQ(0x0d0c0b0a, words[1]);
}

TEST(Random, Steps) {
  // The step multiplies by 16807 modulo 2147483647. Zero would stay zero for ever, so it steps as
  // 1 does. 16807 * 16807 = 282475249 is still below the modulus and comes out unreduced.
  EXPECT_EQ(16807, ebs_nextRandom(int32(0)));
  EXPECT_EQ(16807, ebs_nextRandom(int32(1)));
  EXPECT_EQ(16807 * 16807, ebs_nextRandom(int32(16807)));
  // A negative seed is brought into the range first: -5 steps as 2147483646, the largest value
  // below the modulus.
  EXPECT_EQ(ebs_nextRandom(int32(2147483646)), ebs_nextRandom(int32(-5)));
  EXPECT_DOUBLE_EQ(16807.0 / 2147483647.0, ebs_random(0.0));
  // The factor is 1 / 2147483647, so the double form is the integer step scaled to the range 0 to
  // 1; the input 1.0 stands for the seed 2147483646.
  EXPECT_DOUBLE_EQ(ebs_nextRandom(int32(2147483646)) * 4.656612875245797e-10, ebs_random(1.0));
  // Beyond the 64-bit range the low 32 bits of the floor still decide the step.
  const struct {
    double v;
    double next;
  } far[] = {{5e9, 0.9999921736307406}, {-5e9, 0.842274374255107}, {1e12, 0.2891872214568719},
             {3e15, 16807.0 / 2147483647.0}};
  for (const auto& row : far) EXPECT_DOUBLE_EQ(row.next, ebs_random(row.v)) << row.v;
  // The two ends of the 16-bit range step alike, and the loop below checks that 65535 does not
  // come out as a result.
  EXPECT_EQ(ebs_nextRandom(uint16(0)), ebs_nextRandom(uint16(65535)));
  for (uint32 x = 0; x < 65536; x += 7) ASSERT_LT(ebs_nextRandom(static_cast<uint16>(x)), 65535);
  EXPECT_EQ(ebs_nextRandom(0.0f), ebs_nextRandom(1.0f));
  float v = 0.3f;
  // Feeds each result back in: the sequence must stay within 0 to 1, both ends allowed, as
  // rounding to float can reach 1.
  for (int i = 0; i < 1000; ++i) {
    v = ebs_nextRandom(v);
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
  }
}

}  // namespace
