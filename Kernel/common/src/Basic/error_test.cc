#include "Kernel/common/src/Basic/error.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include <unistd.h>

#include "Kernel/common/src/Basic/streamerror.h"

namespace {

std::string g_hooked;
void recordHook(const char* textA) { g_hooked = textA; }

TEST(ErtError, MessageIsNameBlankAndFormattedText) {
  EXPECT_STREQ("ert_Error plain text", ert_Error("plain text").message);
  EXPECT_STREQ("ert_Error ", ert_Error("%s", "").message);
  EXPECT_STREQ("ert_RangeError a 5 b", ert_RangeError("a %i %s", 5, "b").message);
  EXPECT_STREQ("ert_NotImplementedError not implemented", ert_NotImplementedError("not implemented").message);
  EXPECT_STREQ("", ert_Error().message);
  EXPECT_STREQ("esm_NotFoundError f: (File 'x') File not found",
               esm_NotFoundError("%s: (File '%s') File not found", "f", "x").message);
}

TEST(ErtError, SetMessageFromArgumentsRenamesWithTheClassName) {
  ert_RangeError error("first");
  ert_Error& same = error.setMessage("b %i %s", 7, "c");
  EXPECT_EQ(&error, &same);
  EXPECT_STREQ("ert_RangeError b 7 c", error.message);
  EXPECT_STREQ("ert_RangeError b 7 c", ert_lastError());
  EXPECT_STREQ("ert_RangeError ", error.setMessage("%s", "").message);
}

TEST(ErtError, LongTextStandsWholeAndLastErrorKeeps1023) {
  std::string text(5000, 'x');
  ert_Error error("%s", text.c_str());
  EXPECT_EQ(std::string("ert_Error ") + text, error.message);
  std::string last = ert_lastError();
  EXPECT_EQ(1023u, last.size());
  EXPECT_EQ(std::string(error.message).substr(0, 1023), last);
}

TEST(ErtError, CopiesLeaveLastErrorAndDestructionEmptiesIt) {
  ert_Error original("first");
  EXPECT_STREQ("ert_Error first", ert_lastError());
  {
    ert_Error copy(original);
    ert_Error assigned;
    assigned = original;
    EXPECT_STREQ("ert_Error first", copy.message);
    EXPECT_STREQ("ert_Error first", assigned.message);
    EXPECT_STREQ("ert_Error first", ert_lastError());
  }
  // Destroying the copies empties the text though the original lives on.
  EXPECT_STREQ("", ert_lastError());
}

TEST(ErtError, HandlerByValueLeavesLastErrorEmpty) {
  try {
    throw ert_RangeError("out of range");
  } catch (const ert_Error& thrownA) {
    ert_Error errorA(thrownA);  // the library's handlers take a copy
    EXPECT_STREQ("ert_RangeError out of range", errorA.message);
  }
  EXPECT_STREQ("", ert_lastError());
}

TEST(ErtError, HandlersMatchTheClassTree) {
  auto caught = [](auto thrower) -> std::string {
    try {
      thrower();
    } catch (const esm_AccessError&) {
      return "access";
    } catch (const esm_Error&) {
      return "esm";
    } catch (const ert_Error&) {
      return "ert";
    }
    return "none";
  };
  EXPECT_EQ("esm", caught([] { throw esm_BoundsError("b"); }));
  EXPECT_EQ("esm", caught([] { throw esm_NotFoundError("n"); }));
  EXPECT_EQ("access", caught([] { throw esm_AccessError("a"); }));
  EXPECT_EQ("ert", caught([] { throw ert_NotImplementedError("n"); }));
  esm_Error target("t");
  target = esm_AccessError("source");
  EXPECT_STREQ("esm_AccessError source", target.message);
  EXPECT_STREQ("esm_Error", target.name());
}

// The last-error text handed back to its own setter, whole or from a
// character inside it: the copy overlapped itself (a sanitizer report), so
// each row runs in a child.
TEST(ErtErrorDeathTest, LastErrorSetFromItsOwnText) {
  struct Row {
    const char* name;
    size_t offset;
    const char* expected;
  } rows[] = {
      {"the whole text", 0, "ert_Error abcdef"},
      {"a part of it", 6, "ror abcdef"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(
        {
          ert_Error error("abcdef");
          ert_setLastError(ert_lastError() + row.offset);
          bool same = strcmp(ert_lastError(), row.expected) == 0;
          fprintf(stderr, "%s", same ? "same" : "differs");
          _exit(same ? 0 : 1);
        },
        testing::ExitedWithCode(0), "same");
  }
}

TEST(ErtWarning, HookGetsAtMost1022CharactersAndDefaultAddsNoLineEnd) {
  ert_init();
  ert_HookFPtr old = ert_setWarningHook(recordHook);
  ert_warning("%s", std::string(2000, 'w').c_str());
  EXPECT_EQ(std::string(1022, 'w'), g_hooked);
  EXPECT_EQ(recordHook, ert_setWarningHook(old));

  testing::internal::CaptureStderr();
  ert_printStderr("no line end");
  EXPECT_EQ("no line end", testing::internal::GetCapturedStderr());
}

TEST(ErtWarning, WithoutHookGoesToStandardError) {
  ert_HookFPtr old = ert_setWarningHook(nullptr);
  testing::internal::CaptureStderr();
  ert_warning("lost? %i", 7);
  EXPECT_EQ("lost? 7", testing::internal::GetCapturedStderr());
  ert_setWarningHook(old);
}

TEST(ErtTermination, FirstTerminationHookSetReturnsNull) {
  EXPECT_EQ(nullptr, ert_setTerminationHook(recordHook));
  EXPECT_EQ(recordHook, ert_setTerminationHook(nullptr));
}

// Out of a noexcept frame no handler can catch it, not even the test
// framework's: the run time goes straight to the termination handler.
void escape(void (*throwerA)()) noexcept { throwerA(); }

void throwUncaught() {
  ert_init();
  ert_init();  // a second call changes nothing
  throw ert_Error("%s:\nreason", "void f()");
}

std::string g_stderrFile;

void throwUncaughtWithEmptyText() {
  ert_init();
  if (freopen(g_stderrFile.c_str(), "w", stderr) == nullptr) abort();
  ert_Error error("gone");
  ert_setLastError("");
  throw error;
}

void hookedTermination(const char* textA) {
  fprintf(stderr, "hook<%s>", textA);
}

void throwUncaughtWithHook() {
  ert_init();
  ert_setTerminationHook(hookedTermination);
  throw ert_Error("hooked");
}

void onceHooked(const char* textA) { fprintf(stderr, "once<%s>", textA); }

// The handler installed by its caller before the first init: recorded as
// its own predecessor, it called itself until the stack ran out.
void throwUncaughtAfterOwnHandler() {
  std::set_terminate(ert_terminateHandler);
  ert_init();
  ert_setTerminationHook(onceHooked);
  throw ert_Error("cycle");
}

TEST(ErtTerminationDeathTest, HandlerInstalledBeforeInitRunsOnce) {
  // A fresh process: in this one ert_init may have run already.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(escape(throwUncaughtAfterOwnHandler), "^once<ert_Error cycle>$");
}

TEST(ErtTerminationDeathTest, UncaughtErrorPrintsTermination) {
  EXPECT_DEATH(escape(throwUncaught), "TERMINATION\nert_Error void f\\(\\):\nreason\n");
  // The previous handler (the run time's) runs afterwards and aborts.
  EXPECT_DEATH(escape(throwUncaught), "terminate called");
}

TEST(ErtTerminationDeathTest, EmptyTextPrintsNothingAndHookReplacesPrint) {
  g_stderrFile = testing::TempDir() + "fa_basic_termination.txt";
  EXPECT_DEATH(escape(throwUncaughtWithEmptyText), "");
  FILE* file = fopen(g_stderrFile.c_str(), "r");
  ASSERT_NE(nullptr, file);
  char buf[4096] = {0};
  size_t n = fread(buf, 1, sizeof(buf) - 1, file);
  fclose(file);
  EXPECT_EQ(std::string::npos, std::string(buf, n).find("TERMINATION"));
  EXPECT_DEATH(escape(throwUncaughtWithHook), "hook<ert_Error hooked>");
}

}  // namespace
