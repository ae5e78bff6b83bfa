/*
 * Sends lines through the LOG macros and LogMultiline into a recording sink and compares the text
 * that arrives, then checks the naming and parsing helpers directly. Thresholds, the timestamp
 * switch and the stream list are process-wide, so the fixture resets the settings and unregisters
 * its sink around the tests that use it; a test that registers more streams must take them out
 * itself. The death tests run their bodies in child processes, where the first timestamp is not
 * yet taken and a crash or runaway recursion ends only the child.
 */
#include "base/logging.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/teststream.h"
#include "base/timeutils.h"

namespace base {
namespace {

class LoggingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LogMessage::SetDebugSeverity(LS_NONE);
    LogMessage::SetContextSeverity(LS_WARNING);
    LogMessage::SetTimestamps(false);
  }
  void TearDown() override {
    // Streams are not owned by the log, so the sink must be off the list before the fixture is
    // destroyed, or later lines would be written through a dangling pointer. One call drops one
    // registration, so a test that adds sink_ twice has to remove the extra one.
    LogMessage::RemoveLogToStream(&sink_);
    LogMessage::SetDebugSeverity(LS_NONE);
    LogMessage::SetTimestamps(false);
  }
  TestLineSink sink_;
};

// Counts evaluations of a streamed operand, which shows whether a log site ran its right-hand side
// at all.
int g_built = 0;
std::string Counted() {
  ++g_built;
  return "x";
}

TEST_F(LoggingTest, DisabledLineBuildsNothing) {
  ASSERT_EQ(LS_NONE, LogMessage::GetLogFloor());
  g_built = 0;
  // With no stream and debug output at LS_NONE the floor is 5. LS_ERROR is 4, so the macro takes
  // its (void)0 branch and Counted() is not called.
  LOG(LS_ERROR) << Counted();
  EXPECT_EQ(0, g_built);
}

// Two thresholds act here: the sink's minimum of 1 decides whether a line is written, and the
// context severity of 3 whether it gets the name, file and line prefix. So the info line (2)
// arrives bare, severity 7 is prefixed with "<unknown>", and the sensitive line (0) is not even
// built.
TEST_F(LoggingTest, StreamGetsLinesWithContextPrefix) {
  LogMessage::AddLogToStream(&sink_, LS_VERBOSE);
  EXPECT_EQ(LS_VERBOSE, LogMessage::GetLogFloor());
  LOG_AT("a/b/c.cc", 7, LS_INFO) << "hello";
  LOG_AT("a/b/c.cc", 7, LS_WARNING) << "hello";
  LOG_AT("a/b/c.cc", 7, 7) << "odd";
  g_built = 0;
  LOG(LS_SENSITIVE) << Counted();
  EXPECT_EQ(0, g_built);
  EXPECT_EQ((std::vector<std::string>{"hello\n", "Warning(c.cc:7): hello\n",
                                      "<unknown>(c.cc:7): odd\n"}),
            sink_.lines_);
}

TEST_F(LoggingTest, RegistrationsCountAndFloorFollows) {
  LogMessage::AddLogToStream(&sink_, LS_INFO);
  LogMessage::AddLogToStream(&sink_, LS_WARNING);
  EXPECT_EQ(LS_INFO, LogMessage::StreamSeverity(&sink_));
  LOG(LS_WARNING) << "twice";
  EXPECT_EQ(2u, sink_.lines_.size());
  // Removes the earliest registration of the sink, the LS_INFO one. The LS_WARNING one stays, and
  // the floor rises from 2 to 3 with it.
  LogMessage::RemoveLogToStream(&sink_);
  EXPECT_EQ(LS_WARNING, LogMessage::StreamSeverity(&sink_));
  EXPECT_EQ(LS_WARNING, LogMessage::GetLogFloor());
  LogMessage::RemoveLogToStream(&sink_);
  LogMessage::RemoveLogToStream(&sink_);  // not registered: no change
  EXPECT_EQ(LS_NONE, LogMessage::StreamSeverity(nullptr));
  EXPECT_EQ(LS_NONE, LogMessage::GetLogFloor());
}

// Adds one to the caller's counter when destroyed, so a test can tell one deletion from none or
// two. The counter must outlive the sink.
struct CountedSink : public TestLineSink {
  explicit CountedSink(int* deleted) : deleted_(deleted) {}
  ~CountedSink() override { ++*deleted_; }
  int* deleted_;
};

TEST_F(LoggingTest, ReplaceLogStreamsDeletesEveryRegisteredStream) {
  using Counted = CountedSink;
  int deleted = 0;
  Counted* owned = new Counted(&deleted);
  LogMessage::AddLogToStream(owned, LS_INFO);
  LogMessage::AddLogToStream(owned, LS_ERROR);  // twice, deleted once
  // Deletes the streams already registered, which is why owned comes from new. The fixture's sink_
  // goes in after that deletion and must be unregistered before another replacement, which would
  // delete it too; TearDown does so.
  LogMessage::ReplaceLogStreams(&sink_, LS_WARNING);
  EXPECT_EQ(1, deleted);
  EXPECT_EQ(LS_WARNING, LogMessage::GetLogFloor());
  LOG(LS_WARNING) << "after";
  EXPECT_EQ(1u, sink_.lines_.size());
}

// The stream given to replace the others may be one of them: deleted with
// them, it was registered again freed.
TEST_F(LoggingTest, ReplaceLogStreamsKeepsTheStreamItIsGiven) {
  int deleted = 0;
  CountedSink* kept = new CountedSink(&deleted);
  LogMessage::AddLogToStream(kept, LS_INFO);
  LogMessage::ReplaceLogStreams(kept, LS_INFO);
  if (deleted != 0) LogMessage::RemoveLogToStream(kept);  // freed: unregister only
  ASSERT_EQ(0, deleted);
  LOG(LS_INFO) << "after";
  EXPECT_EQ((std::vector<std::string>{"after\n"}), kept->lines_);
  // A null stream only empties the list: kept is deleted here, and nothing is registered in its
  // place.
  LogMessage::ReplaceLogStreams(nullptr, LS_NONE);
  EXPECT_EQ(1, deleted);
}

TEST_F(LoggingTest, AStreamThatUnregistersInItsWriteLeavesTheNextOneItsLine) {
  struct Once : public TestLineSink {
    StreamResult Write(const void* data, size_t len, size_t* written,
                       int* error) override {
      (void)TestLineSink::Write(data, len, written, error);
      // Erasing this registration during the write moves sink_ from index 1 to index 0. The
      // writing loop has to find its place again by registration number, or sink_ would miss
      // "one".
      LogMessage::RemoveLogToStream(this);
      return SR_SUCCESS;
    }
  } once;
  LogMessage::AddLogToStream(&once, LS_INFO);
  LogMessage::AddLogToStream(&sink_, LS_INFO);
  LOG(LS_INFO) << "one";
  LOG(LS_INFO) << "two";
  EXPECT_EQ(1u, once.lines_.size());
  EXPECT_EQ((std::vector<std::string>{"one\n", "two\n"}), sink_.lines_);
}

// A stream that changes its own registrations in its write: the streams
// after its place in the list still get the line, each registration made
// before the line gets it once, and one made during it waits for the next.
TEST_F(LoggingTest, AStreamThatReRegistersInItsWriteLeavesTheOthersTheirLines) {
  struct Changer : public TestLineSink {
    StreamResult Write(const void* data, size_t len, size_t* written,
                       int* error) override {
      (void)TestLineSink::Write(data, len, written, error);
      // Changes the list on the first line received only; later writes just record.
      if (lines_.size() == 1) {
        LogMessage::RemoveLogToStream(this);
        if (again) LogMessage::AddLogToStream(this, LS_INFO);
      }
      return SR_SUCCESS;
    }
    bool again = false;
  };
  struct Row {
    const char* name;
    bool twice;  // registered before and after sink_
    bool again;  // registers again after removing itself
    size_t changer_lines;
  };
  // Row one: "one" reaches changer twice, as its second registration survives the removal of the
  // first, and "two" once, making 3. Row two: the new registration is numbered after the line
  // began, so "one" comes once and "two" once, making 2.
  static const Row kRows[] = {
      {"registered twice, drops its first registration", true, false, 3},
      {"drops itself and registers again at the end", false, true, 2},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    Changer changer;
    changer.again = row.again;
    // sink_ serves both rows, while changer is new in each, so only the sink's lines need
    // clearing.
    sink_.lines_.clear();
    LogMessage::AddLogToStream(&changer, LS_INFO);
    LogMessage::AddLogToStream(&sink_, LS_INFO);
    if (row.twice) LogMessage::AddLogToStream(&changer, LS_INFO);
    LOG(LS_INFO) << "one";
    LOG(LS_INFO) << "two";
    EXPECT_EQ((std::vector<std::string>{"one\n", "two\n"}), sink_.lines_);
    EXPECT_EQ(row.changer_lines, changer.lines_.size());
    // In both rows exactly one registration of changer is left by now. It must go before changer
    // leaves scope at the end of this pass.
    LogMessage::RemoveLogToStream(&changer);
    LogMessage::RemoveLogToStream(&sink_);
    EXPECT_EQ(LS_NONE, LogMessage::StreamSeverity(nullptr));
  }
}

TEST_F(LoggingTest, ErrorSuffixes) {
  LogMessage::AddLogToStream(&sink_, LS_VERBOSE);
  LOG_E(LS_INFO, EC_ERRNO, 2) << "open";
  // Context 2 is neither EC_NONE nor EC_ERRNO, so the suffix is the bare code without system text;
  // -1 is shown as unsigned, 0xffffffff.
  LOG_AT_E("f.cc", 1, LS_INFO, 2, -1) << "code";
  ASSERT_EQ(2u, sink_.lines_.size());
  EXPECT_EQ(std::string("open : [0x00000002] ") + strerror(2) + "\n",
            sink_.lines_[0]);
  EXPECT_EQ("code : [0xffffffff]\n", sink_.lines_[1]);
}

TEST_F(LoggingTest, TimestampCountsFromFirstStampedLine) {
  LogMessage::AddLogToStream(&sink_, LS_VERBOSE);
  LogMessage::SetTimestamps(true);
  uint32_t first = LogMessage::FirstLogTime();
  LOG(LS_INFO) << "t";
  ASSERT_EQ(1u, sink_.lines_.size());
  uint32_t t = static_cast<uint32_t>(TimeDiff(Time(), first));
  char expected[32];
  snprintf(expected, sizeof(expected), "[%03u:", t / 1000);
  EXPECT_EQ(0u, sink_.lines_[0].find(expected)) << sink_.lines_[0];
  // The last four characters are checked apart from the digits before them, since the exact
  // milliseconds are not known here.
  EXPECT_EQ("] t\n", sink_.lines_[0].substr(sink_.lines_[0].size() - 4));
}

// A fresh process, whose first stamped line starts the count, on a clock
// that moves one millisecond at each reading: the line's own reading comes
// after the first stamp's.
TEST(LoggingDeathTest, FirstStampIsReadBeforeTheLineTime) {
  // The threadsafe style runs the test binary anew for the child, so FirstLogTime has not been
  // fixed by an earlier test. The clock gives 5000 to the first stamp and 5001 to the line, hence
  // "[000:001]"; read the other way round, the difference would be -1 and wrap.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        static uint32_t clock = 5000;
        SetTimeSourceForTesting([] { return clock++; });
        TestLineSink sink;
        LogMessage::AddLogToStream(&sink, LS_VERBOSE);
        LogMessage::SetTimestamps(true);
        LOG(LS_INFO) << "first";
        LogMessage::RemoveLogToStream(&sink);
        SetTimeSourceForTesting(nullptr);
        const bool ok = sink.lines_ == std::vector<std::string>{"[000:001] first\n"};
        if (!ok) {
          for (const std::string& line : sink.lines_) fprintf(stderr, "%s", line.c_str());
        }
        exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// A log stream that logs what it is given (as a logging adapter registered
// as a log stream does) gets its own lines back, nested: in a fresh process,
// since before the mend this recursed until the stack was gone.
TEST(LoggingDeathTest, StreamThatLogsItsLinesStopsNesting) {
  // "hello\n" has 6 bytes, so the first echo reads "echo 6\n". Each echo is logged inside the
  // write before it, and at the nesting bound of four the streams are skipped. The check accepts 2
  // to 99 lines, so it does not depend on the exact bound.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        struct EchoSink : public TestLineSink {
          StreamResult Write(const void* data, size_t len, size_t* written,
                             int* error) override {
            (void)TestLineSink::Write(data, len, written, error);
            LOG(LS_INFO) << "echo " << lines_.back().size();
            return SR_SUCCESS;
          }
        } sink;
        LogMessage::AddLogToStream(&sink, LS_INFO);
        LOG(LS_INFO) << "hello";
        LogMessage::RemoveLogToStream(&sink);
        const bool ok = sink.lines_.size() >= 2 && sink.lines_.size() < 100 &&
                        sink.lines_[0] == "hello\n" && sink.lines_[1] == "echo 6\n";
        exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// Null pointers where a table, a file, a stream or a label is taken: each
// row in a child process, since before the mend they crashed or emptied the
// line.
TEST(LoggingDeathTest, NullPointersAreNone) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Row {
    const char* name;
    // Runs in the child with a sink already registered at LS_INFO, and returns whether the null
    // was handled as expected; the result becomes the exit code.
    bool (*run)(TestLineSink* sink);
  };
  static const Row kRows[] = {
      {"a null label table", [](TestLineSink*) { return LookupLabel(3, nullptr) == nullptr; }},
      {"a null source file",
       [](TestLineSink* sink) {
         LOG_AT(nullptr, 7, LS_WARNING) << "x";
         return sink->lines_ == std::vector<std::string>{"Warning(:7): x\n"};
       }},
      {"a null stream registered",
       [](TestLineSink* sink) {
         LogMessage::AddLogToStream(nullptr, LS_VERBOSE);
         LOG(LS_INFO) << "x";
         // The severity over all streams stays LS_INFO. Had the null been registered with
         // LS_VERBOSE, the smallest would be 1.
         return sink->lines_ == std::vector<std::string>{"x\n"} &&
                LogMessage::StreamSeverity(nullptr) == LS_INFO;
       }},
      {"a null traffic label",
       [](TestLineSink* sink) {
         LogMultiline(LS_INFO, nullptr, false, "hello\n", 6, false, nullptr);
         return sink->lines_ == std::vector<std::string>{" >> hello\n"};
       }},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(
        {
          TestLineSink sink;
          LogMessage::AddLogToStream(&sink, LS_INFO);
          exit(row.run(&sink) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

TEST_F(LoggingTest, SlowWriteIsReportedOnce) {
  LogMessage::AddLogToStream(&sink_, LS_VERBOSE);
  // Above the 50 ms threshold for reporting a slow write. The warning goes through the same
  // stalling sink, but its own threshold is raised to the maximum, so it causes no further warning
  // and exactly two lines arrive.
  sink_.stall_ms_ = 60;
  LOG(LS_INFO) << "slow";
  ASSERT_EQ(2u, sink_.lines_.size());
  const std::string& warning = sink_.lines_[1];
  // The file part is the logging tag "base/logging" cut after its last slash, and 212 is a fixed
  // number passed as the line. The 5 bytes counted below are "slow" and its line feed.
  EXPECT_EQ(0u, warning.find("Warning(logging:212): Slow log: took "))
      << warning;
  EXPECT_NE(std::string::npos, warning.find("ms to write 5 bytes.\n"));
}

TEST_F(LoggingTest, ConfigureLogging) {
  // "debug" applies the level named by the words before it, LS_VERBOSE if there is none. So in
  // "debug info" the level comes too late, and words that are not recognized are skipped.
  struct Row {
    const char* params;
    int32_t debug;
  } rows[] = {{"info debug", LS_INFO},
              {"debug", LS_VERBOSE},
              {"debug info", LS_VERBOSE},
              {"tstamp thread file none debug", LS_NONE}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.params);
    // ConfigureLogging starts from the current debug severity, so without this reset a row could
    // pass on the value left by the previous one.
    LogMessage::SetDebugSeverity(LS_NONE);
    LogMessage::ConfigureLogging(row.params);
    EXPECT_EQ(row.debug, LogMessage::GetLogFloor());
  }
  LogMessage::SetDebugSeverity(LS_NONE);
}

TEST(LoggingHelpersTest, NamesAndParsing) {
  EXPECT_EQ("c.cc", SourceFileName("a\\b/c.cc"));
  EXPECT_EQ("c.cc", SourceFileName("a/b\\c.cc"));
  EXPECT_EQ("c.cc", SourceFileName("c.cc"));
  EXPECT_EQ("", SourceFileName("dir/"));
  // 5 is LS_NONE, a threshold that has no display name of its own.
  EXPECT_STREQ("<unknown>", SeverityDisplayName(5));
  EXPECT_STREQ("Sensitive", SeverityDisplayName(0));

  // Names match in exact case, so "ls_info" falls back to LS_NONE, 5. A leading digit selects
  // number parsing, which stops at the first non-digit ("12abc" is 12) and returns INT32_MAX once
  // the value passes it, here at the tenth 9.
  struct Row {
    const char* text;
    int32_t severity;
  } rows[] = {{"LS_INFO", 2}, {"LS_ERROR", 4}, {"3", 3},
              {"12abc", 12},  {"ls_info", 5},  {"", 5},
              {"99999999999999999999", INT32_MAX}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(row.severity, LogMessage::ParseSeverity(row.text));
  }

  // The null label ends the table, not the value 0 beside it. Code 0 is answered before the table
  // is looked at, while 8 runs to the end and comes back as hex.
  const ValueLabel table[] = {{5, "five"}, {7, "seven"}, {0, nullptr}};
  EXPECT_EQ("No error", ErrorName(0, table));
  EXPECT_EQ("seven", ErrorName(7, table));
  EXPECT_EQ("0x00000008", ErrorName(8, table));
  EXPECT_EQ("0xffffffff", ErrorName(-1, nullptr));
  EXPECT_EQ(nullptr, LookupLabel(9, table));
}

// Adds a registered sink to the base fixture, because LogMultiline returns at once when no output
// admits the severity. The inherited TearDown removes that single registration.
class MultilineTest : public LoggingTest {
 protected:
  void SetUp() override {
    LoggingTest::SetUp();
    LogMessage::AddLogToStream(&sink_, LS_VERBOSE);
  }
  void Log(const std::string& data, bool input, bool hex,
           MultilineLogState* state) {
    LogMultiline(LS_INFO, "X", input, data.data(), data.size(), hex, state);
  }
};

TEST_F(MultilineTest, TextLines) {
  Log("hello\nworld\n", false, false, nullptr);
  EXPECT_EQ((std::vector<std::string>{"X >> hello\n", "X >> world\n"}),
            sink_.lines_);
}

TEST_F(MultilineTest, UnprintableRunsAndPrivacy) {
  MultilineLogState state;
  // The literal is split after \x01 because a hex escape would take the following 'c' as another
  // digit. That first line is 5 bytes with its line feed, and the count is reported when the
  // printable "ok line" ends the run.
  Log(std::string("ab\x01" "c\nok line\nPasswd=a\nmy Email x \r\n"
                  "PASSWD=b\nemail: c\n"),
      false, false, &state);
  EXPECT_EQ((std::vector<std::string>{
                "X >> ## 5 consecutive unprintable ##\n", "X >> ok line\n",
                "X >> ## omitted for privacy ##\n",
                "X >> ## omitted for privacy ##\n",
                // The names are matched as written, in their letter case.
                "X >> PASSWD=b\n", "X >> email: c\n"}),
            sink_.lines_);
}

TEST_F(MultilineTest, ZeroByteEndsTheBufferAndCountIsFlushed) {
  MultilineLogState state;
  // The zero at index 3 makes the rest of the buffer one unprintable piece, line feeds included,
  // so all 13 bytes are counted. Nothing is logged until a printable line or a flush ends the run.
  Log(std::string("abc\0def\nnext\n", 13), true, false, &state);
  EXPECT_TRUE(sink_.lines_.empty());
  EXPECT_EQ(13u, state.unprintable_count_[1]);
  LogMultiline(LS_INFO, "X", true, nullptr, 0, false, &state);
  EXPECT_EQ((std::vector<std::string>{"X << ## 13 consecutive unprintable ##\n"}),
            sink_.lines_);
  EXPECT_EQ(0u, state.unprintable_count_[1]);
  // The flush above reset the count, so a second one has nothing to report.
  LogMultiline(LS_INFO, "X", true, nullptr, 0, false, &state);
  EXPECT_EQ(1u, sink_.lines_.size());
}

TEST_F(MultilineTest, HexDump) {
  std::string data;
  // 30 bytes make one full row of 24 and one of 6. Byte 1 is then made unprintable, so it shows as
  // '.' in the text and 01 in the hex.
  for (int i = 0; i < 30; ++i) data.push_back(static_cast<char>('A' + i));
  data[1] = '\x01';
  Log(data, false, true, nullptr);
  ASSERT_EQ(2u, sink_.lines_.size());
  const std::string& first = sink_.lines_[0];
  // label, direction, 24 text, space, 55 hex, space, line feed
  EXPECT_EQ(5u + 24 + 1 + 55 + 1 + 1, first.size());
  EXPECT_EQ("X >> A.CDEFGHIJKLMNOPQRSTUVWX 41014344 45464748", first.substr(0, 47));
  const std::string& second = sink_.lines_[1];
  // The short row is padded with spaces in both its text and hex parts, which keeps the columns
  // aligned.
  EXPECT_EQ(first.size(), second.size());
  EXPECT_EQ("X >> YZ[\\]^                   595a5b5c 5d5e ", second.substr(0, 44));
}

}  // namespace
}  // namespace base
