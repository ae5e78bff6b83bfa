#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "Kernel/common/src/Basic/filesystem.h"
#include "Kernel/common/src/Basic/string.h"
#include "Kernel/common/src/Basic/tmplarr.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Basic/tmpllist.h"

namespace {

// Counts live instances so that leaks and double frees show in one check.
struct Counted {
  static int live;
  Counted() { ++live; }
  Counted(const Counted&) { ++live; }
  Counted& operator=(const Counted&) = default;
  ~Counted() { --live; }
  int value = 0;
};
int Counted::live = 0;

TEST(ErtTmplArr, SizeRuleKeepsOrReplacesTheBlock) {
  ert_TmplArr<int32> arr;
  arr.size(4);
  for (int i = 0; i < 4; ++i) arr[i] = i + 10;
  int32* block = arr.data;
  arr.size(2);  // smaller: block and contents stay
  EXPECT_EQ(block, arr.data);
  EXPECT_EQ(11, arr[1]);
  EXPECT_EQ(4, arr.allocatedSize);
  arr.size(0);
  EXPECT_EQ(block, arr.data);
  arr.fitMemory = true;
  arr.size(0);
  EXPECT_EQ(nullptr, arr.data);
  EXPECT_TRUE(arr.ownData);
  arr.size(3);
  EXPECT_EQ(3, arr.allocatedSize);
}

TEST(ErtTmplArr, FreeOfForeignBlockForgetsIt) {
  int32 foreign[3] = {1, 2, 3};
  ert_TmplArr<int32> arr;
  arr.data = foreign;
  arr.sizeE = 3;
  arr.allocatedSize = 3;
  arr.free();  // must not delete[] the stack array (ASan would report it)
  EXPECT_EQ(nullptr, arr.data);
  EXPECT_EQ(0, arr.size());
}

TEST(ErtTmplArr, ClassElementsAreConstructedAssignedAndDestroyed) {
  {
    ert_TmplArr<Counted> a;
    a.size(5);
    EXPECT_EQ(5, Counted::live);
    a[2].value = 7;
    ert_TmplArr<Counted> b;
    b = a;
    EXPECT_EQ(7, b[2].value);
    EXPECT_EQ(10, Counted::live);
    a.size(9);  // grows: the old block goes
    EXPECT_EQ(14, Counted::live);
  }
  EXPECT_EQ(0, Counted::live);
}

TEST(ErtTmplArr, NegativeSizeRaises) {
  ert_TmplArr<int32> arr;
  try {
    arr.size(-1);
    FAIL();
  } catch (const ert_RangeError& errorA) {
    EXPECT_STREQ("ert_RangeError void ert_TmplArr<Type>::size( int32 sizeA ): negative size -1", errorA.message);
  }
}

TEST(ErtString, CapacityLengthAndAssignment) {
  ert_String s;
  EXPECT_EQ(1, s.size());
  EXPECT_EQ(0, s.length);
  s.reserve(0);
  EXPECT_EQ(1, s.size());
  s.reserve(1);
  EXPECT_EQ(32, s.size());
  ert_String t;
  t = "0123456789";
  EXPECT_EQ(11, t.size());
  t = "ab";
  EXPECT_EQ(11, t.allocatedSize);  // the larger block stays
  EXPECT_STREQ("ab", t.cStr());
  t = static_cast<const char*>(nullptr);
  EXPECT_EQ(0, t.length);
  EXPECT_STREQ("", t.cStr());
  // A string assigned from another keeps its whole length, zero bytes
  // inside included, as its copy does; from a text it stops at the zero.
  ert_String zero;
  zero.append("a\0b", 3);
  ert_String assigned("longer than the source");
  assigned = zero;
  EXPECT_EQ(std::string("a\0b", 3), std::string(assigned.cStr(), static_cast<size_t>(assigned.length)));
  ebs_String tag;
  tag = ebs_String(zero);
  EXPECT_EQ(3, tag.length);
  ert_TmplString<wchar_t> wide;
  wide.append(L"x\0y", 3);
  ert_TmplString<wchar_t> wideAssigned;
  wideAssigned = wide;
  EXPECT_EQ(3, wideAssigned.length);
  EXPECT_EQ(L'y', wideAssigned.cStr()[2]);
  assigned = zero.cStr();
  EXPECT_EQ(1, assigned.length);
}

TEST(ErtString, FormatSubStringAndConcatenation) {
  ert_String s;
  s.format("%s", std::string(5000, 'q').c_str());
  EXPECT_EQ(5000, s.length);
  ert_String six("abcdef");
  struct Row {
    int32 position, size;
    const char* expected;
  } rows[] = {{2, 3, "cde"}, {2, 10, "cdef"}, {2, 4, "cdef"}, {6, 1, ""}, {7, 1, ""}, {0, 0, ""}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.position * 100 + row.size);
    EXPECT_STREQ(row.expected, six.subString(row.position, row.size).cStr());
  }
  EXPECT_STREQ("abcdef", (six + static_cast<const char*>(nullptr)).cStr());
  EXPECT_STREQ("abcdefabcdef", (six + six).cStr());
  six += six;  // appending a string to itself
  EXPECT_STREQ("abcdefabcdef", six.cStr());
}

// A string assigned a text of its own block keeps that text also when the
// size rule takes a new block for it (fitMemory set: any other size does).
// Run in a child, where a read of the freed block ends only its case.
TEST(ErtString, AssigningItsOwnTextKeepsItWhenTheSizeRuleTakesANewBlock) {
  struct Row {
    const char* name;
    int32 reserved;  // more characters reserved before the assignment
    int32 offset;    // where the assigned text starts in the string
    const char* expected;
  } rows[] = {{"its tail", 0, 6, "world"}, {"itself, after a reservation", 40, 0, "hello world"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(
        {
          ert_String s("hello world");
          s.reserve(row.reserved);
          s.fitMemory = true;
          s = s.cStr() + row.offset;
          std::_Exit(std::strcmp(s.cStr(), row.expected) == 0 && s.size() == s.length + 1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

// A capacity past the int32 count wrapped it: a signed overflow, then a block
// too small for the copy. Now the array's allocation error, string unchanged.
TEST(ErtString, CapacitiesPastInt32RaiseTheAllocationError) {
  const char* const expected =
      "ert_Error void ert_TmplArr<Type>::size( int32 sizeA ):\nFailed to allocate %lli units of 1 bytes\n";
  auto expectRefused = [&](long long units, auto&& operation) {
    SCOPED_TRACE(units);
    try {
      operation();
      ADD_FAILURE() << "no error";
    } catch (const ert_Error& errorA) {
      char text[256];
      snprintf(text, sizeof text, expected, units);
      EXPECT_STREQ(text, errorA.message);
    }
  };
  ert_String abc("abc");
  expectRefused(2147483651LL, [&] { abc.reserve(INT32_MAX); });
  expectRefused(2147483648LL, [&] { abc.reserve(INT32_MAX - 3); });
  EXPECT_STREQ("abc", abc.cStr());
  EXPECT_EQ(4, abc.size());

  // Two halves of a gigabyte text, joined.
  const int32 half = 1 << 30;
  ert_String big;
  big.reserve(half);
  memset(big.data, 'a', half);
  big.data[half] = 0;
  big.length = half;
  expectRefused(2LL * half + 1, [&] { (void)(big + big); });
  EXPECT_EQ(half, big.length);
}

TEST(ErtString, SubstituteScansOnBehindEachInsertion) {
  struct Row {
    const char *text, *from, *to, *expected;
  } rows[] = {{"aaaa", "aa", "a", "aa"},        // overlaps taken leftmost first
              {"aba", "a", "aa", "aabaa"},      // inserted text is not searched again
              {"a\nb\n", "\n", " ", "a b "},
              {"x--y--", "--", "", "xy"},        // removal
              {"abc", "abcd", "z", "abc"},       // pattern longer than the text
              {"abc", "", "z", "abc"},           // an empty pattern matches nothing
              {"", "a", "b", ""}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    ert_String s(row.text);
    EXPECT_STREQ(row.expected, s.substitute(ert_String(row.from), ert_String(row.to)).cStr());
    EXPECT_EQ(static_cast<int32>(strlen(row.expected)), s.length);
  }
  // Swapping two words through a placeholder, with the string's own text as
  // a pattern.
  ert_String name("LeftEyeRightBrow");
  name.substitute("Left", "####").substitute("Right", "Left").substitute("####", "Right");
  EXPECT_STREQ("RightEyeLeftBrow", name.cStr());
  ert_String self("ab");
  self.substitute(self, ert_String("xyz"));
  EXPECT_STREQ("xyz", self.cStr());
}

std::string g_warnings;
void recordWarning(const char* textA) { g_warnings += textA; }

TEST(ErtString, NormalizePath) {
  std::string cwd = esm_currentDir().cStr();
  struct Row {
    const char* path;
    std::string expected;
    bool warns;
  } rows[] = {
      {"/a/./b", "/a/b", false},
      {"/a/b/../../c", "/c", false},
      {"C:\\x\\..\\y", "C:/y", false},
      {"/a/././b/./", "/a/b/", false},
      {"/a/b/../", "/a/", false},
      {"/a/b/..", "/a/b/..", false},  // a final "/.." is kept
      {"/a/.", "/a/.", false},
      {"//x//y", "//x//y", false},     // repeated slashes are kept
      {"/../a", "/../a", true},        // nothing to climb above: warn and stop
      {"C:/../y", "C:/../y", true},
      {"/a/../../b/../c", "/../b/../c", true},
      {"x/y", cwd + "/x/y", false},
      {"", cwd + "/", false},
  };
  ert_HookFPtr old = ert_setWarningHook(recordWarning);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    g_warnings.clear();
    ert_String p(row.path);
    EXPECT_EQ(row.expected, p.normalizePath().cStr());
    EXPECT_EQ(row.warns,
              g_warnings.find("void ert_TmplString< T >::normalizePath(): processed path contains parent directory "
                              "string '..' but parent directory cannot be determined") != std::string::npos);
  }
  ert_setWarningHook(old);
}

TEST(ErtConvert, TypesAndFailures) {
  ert_String narrow("abc");
  ert_WString wide;
  ert_convert(narrow, wide, 0);
  EXPECT_EQ(3, wide.length);
  EXPECT_EQ(L'c', wide.data[2]);
  ert_String back;
  ert_convert(wide, back, 0);
  EXPECT_STREQ("abc", back.cStr());
  EXPECT_EQ("ert_NotImplementedError void ert_convert( const ert_TmplString< wchar_t >&, ert_TmplString< char >&, "
            "ert_MBCSType ): not yet implemented",
            fa_test::errorOf([&] { ert_convert(wide, back, 1); }));
  EXPECT_EQ(0, back.length);
  try {
    ert_convert(narrow, wide, 2);
    FAIL();
  } catch (const ert_Error& errorA) {
    EXPECT_STREQ(
        "ert_Error void ert_convert( const ert_TmplString< char >&, ert_TmplString< wchar_t >&, ert_MBCSType ): "
        "unknown mbcs type",
        errorA.message);
  }
  EXPECT_EQ("ert_Error void ert_convert( const ert_TmplString< wchar_t >&, ert_TmplString< char >&, ert_MBCSType ): "
            "unknown mbcs type",
            fa_test::errorOf([&] { ert_convert(wide, back, 2); }));
}

TEST(ErtTmplList, AppendClearAndLinkFront) {
  ert_TmplList<int> list;
  list.clear();
  list.append(5);
  EXPECT_EQ(list.first, list.current);
  EXPECT_EQ(0, list.currentIndex);
  EXPECT_EQ(1, list.size());
  list.append(6);
  list.append(7);
  EXPECT_EQ(2, list.currentIndex);
  EXPECT_EQ(7, list.current->value);
  EXPECT_EQ(7, list.first->prev->value);
  EXPECT_EQ(6, list.first->next->value);
  EXPECT_EQ("ert_Error void ert_TmplListElement<Type>::linkFront( ert_TmplListElement<Type>& listElementA ): "
            "listElementA is already part of a list",
            fa_test::errorOf([&] { list.first->linkFront(*list.first->next); }));
  list.clear();
  EXPECT_EQ(nullptr, list.first);
  EXPECT_EQ(0, list.size());
  list.append(1);
  EXPECT_EQ(1, list.first->value);
}

// An index outside the list is refused, and the list is left as it was:
// INT32_MIN overflowed the walk's distances, INT32_MAX walked the ring 2^31
// steps, an index past the end named an element round the ring, an empty
// list's walk went through its missing elements, and a removal under index
// count left the first element freed. Each row runs in a child: before,
// several ended it.
TEST(ErtTmplListDeathTest, IndicesOutsideTheListAreRefused) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto refused = [](int32 sizeA, const std::function<void(ert_TmplList<int>&)>& callA) {
    ert_TmplList<int> list;
    for (int32 i = 0; i < sizeA; ++i) list.append(10 + i);
    const std::string error = fa_test::errorOf([&] { callA(list); });
    bool intact = list.size() == sizeA;
    for (int32 i = 0; intact && i < sizeA; ++i) intact = list.element(i) == 10 + i;
    return error.find("ert_RangeError") == 0 && error.find("is outside the list of") != std::string::npos && intact;
  };
  fa_test::expectEachHoldsInChild({
      {"element INT32_MIN", [&] { return refused(3, [](ert_TmplList<int>& l) { l.element(INT32_MIN); }); }},
      {"element -1", [&] { return refused(3, [](ert_TmplList<int>& l) { l.element(-1); }); }},
      {"element past the ring", [&] { return refused(3, [](ert_TmplList<int>& l) { l.element(4); }); }},
      {"element INT32_MAX", [&] { return refused(3, [](ert_TmplList<int>& l) { l.element(INT32_MAX); }); }},
      {"element of an empty list", [&] { return refused(0, [](ert_TmplList<int>& l) { l.element(0); }); }},
      {"remove under count", [&] { return refused(3, [](ert_TmplList<int>& l) { l.remove(3); }); }},
      {"remove past the ring", [&] { return refused(3, [](ert_TmplList<int>& l) { l.remove(5); }); }},
      {"remove -1", [&] { return refused(3, [](ert_TmplList<int>& l) { l.remove(-1); }); }},
      {"insert past the end", [&] { return refused(3, [](ert_TmplList<int>& l) { l.insert(4); }); }},
      {"insert INT32_MIN", [&] { return refused(3, [](ert_TmplList<int>& l) { l.insert(INT32_MIN); }); }},
      {"insert into an empty list at 1", [&] { return refused(0, [](ert_TmplList<int>& l) { l.insert(1); }); }},
      {"index count names the first element",
       [] {
         ert_TmplList<int> list;
         for (int v : {10, 11, 12}) list.append(v);
         return list.element(3) == 10 && list.element(0) == 10 && list.element(2) == 12;
       }},
  });
}

}  // namespace
