// The string list with its boxed forms, the boxed string, and the one string
// order of the library's string sorts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/ptrsort.h"
#include "Kernel/common/src/Basic/stringarr.h"
#include "Kernel/common/src/Basic/stringlist.h"
#include "Kernel/common/src/Basic/stringobj.h"
#include "Kernel/common/src/Basic/test_util.h"

namespace {

using fa_test::bytesOf;
using fa_test::errorOf;
using fa_test::formOf;

// Serves the list and the array alike, needing only a default constructor and append; order and
// duplicates stay as given.
template <class Container>
Container containerOf(std::initializer_list<const char*> textsA) {
  Container strings;
  for (const char* text : textsA) strings.append(ebs_String(text));
  return strings;
}

ebs_StringList listOf(std::initializer_list<const char*> textsA) { return containerOf<ebs_StringList>(textsA); }

// Two overloads hide how an element is reached, by element() in the list and by [] in the array,
// so that textsOf can be written once.
const ebs_String& at(const ebs_StringList& listA, int32 indexA) { return listA.element(indexA); }
const ebs_String& at(const ebs_StringArr& arrA, int32 indexA) { return arrA[indexA]; }

// Each string passes through cStr(), so the result ends at a string's first zero byte. Checks on
// strings with zero bytes inside need the stored length instead, as bytesIn takes it below.
template <class Container>
std::vector<std::string> textsOf(const Container& stringsA) {
  std::vector<std::string> texts;
  for (int32 i = 0; i < stringsA.size(); ++i) texts.push_back(at(stringsA, i).cStr());
  return texts;
}

class Strings : public fa_test::ScratchDir {
 protected:
  // Google Test calls this once, before the first test of the suite, so the library is set up by
  // the time any test body runs.
  static void SetUpTestSuite() { ebs_init(); }
};

// Characters compare as signed bytes: \xe9 counts as -23 and sorts before 'A' (65), while \x7f
// (127) sorts after \x80 (-128). A string that is the start of another comes first.
TEST_F(Strings, SignedByteOrder) {
  struct Row {
    const char* a;
    const char* b;
    int sign;
  } rows[] = {{"B", "a", -1}, {"ab", "abc", -1}, {"a", "a", 0}, {"\xe9", "A", -1}, {"\x7f", "\x80", 1}, {"", "x", -1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.a) + " vs " + row.b);
    int32 order = ebs_compareStrings(ebs_String(row.a), ebs_String(row.b));
    // Only the sign of the result is promised, so any positive number becomes 1 and any negative
    // one -1 before the comparison.
    EXPECT_EQ(row.sign, (order > 0) - (order < 0));
  }
  ert_String zero;
  // The explicit length keeps the zero byte and the b behind it: three stored characters against
  // one, although both read as "a" through cStr().
  zero.append("a\0b", 3);
  EXPECT_GT(ebs_compareStrings(zero, ebs_String("a")), 0);  // stored lengths, not C strings
}

TEST_F(Strings, ListEditing) {
  ebs_StringList list = listOf({"a", "b", "c", "d", "e"});
  // A string that is not found gives the size of the list, here 5. For an empty list that is 0, so
  // a caller has to compare the result with size() before using it as an index.
  EXPECT_EQ(5, list.index(ebs_String("zz")));
  EXPECT_EQ(0, ebs_StringList().index(ebs_String("a")));
  EXPECT_EQ(2, list.index(ebs_String("c")));

  ebs_StringList part;
  // The two numbers are a start and an end that is not included, cut to the size of the list: 3 to
  // 10 of five strings gives positions 3 and 4, and a start behind the end, as in 4 to 2, gives an
  // empty list.
  part.assign(list, 3, 10);
  EXPECT_EQ((std::vector<std::string>{"d", "e"}), textsOf(part));
  part.assign(list, 4, 2);
  EXPECT_EQ(0, part.size());
  // Source and target are the same list, so the wanted part has to survive the replacement of the
  // contents.
  list.assign(list, 1, 3);
  EXPECT_EQ((std::vector<std::string>{"b", "c"}), textsOf(list));
  EXPECT_NE(std::string::npos, errorOf([&] { list.assign(list, -1, 3); }).find("ert_RangeError"));
  EXPECT_EQ((std::vector<std::string>{"b", "c"}), textsOf(list));

  // Only the two strings present at the start are appended; a walk that followed the growing list
  // would not come to an end.
  list += list;
  EXPECT_EQ((std::vector<std::string>{"b", "c", "b", "c"}), textsOf(list));
  // Every equal string goes, here positions 0 and 2. The argument refers to an element that is
  // itself removed, so its text must stay readable until the last comparison is done.
  list.remove(list.element(0));
  EXPECT_EQ((std::vector<std::string>{"c", "c"}), textsOf(list));
  // Growing adds empty strings at the end and shrinking drops strings from the end; a negative
  // size is refused with the list unchanged.
  list.size(4);
  EXPECT_EQ((std::vector<std::string>{"c", "c", "", ""}), textsOf(list));
  EXPECT_NE(std::string::npos, errorOf([&] { list.size(-1); }).find("ert_RangeError"));
  EXPECT_EQ(4, list.size());
  list.size(1);
  EXPECT_EQ((std::vector<std::string>{"c"}), textsOf(list));

  ebs_StringList many = listOf({"x", "y", "x", "z"});
  // Each string of the argument removes all its equals, so both "x" go; "q" matches nothing and is
  // no error.
  many.remove(listOf({"x", "q"}));
  EXPECT_EQ((std::vector<std::string>{"y", "z"}), textsOf(many));
  many.remove(many);
  EXPECT_EQ(0, many.size());

  ebs_StringList copy(listOf({"p", "q"}));
  EXPECT_TRUE(copy == listOf({"p", "q"}));
  EXPECT_FALSE(copy == listOf({"p", "Q"}));
  EXPECT_FALSE(copy == listOf({"p"}));
  copy = copy;
  EXPECT_EQ(2, copy.size());
}

TEST_F(Strings, ListSortIsStableAndRelinks) {
  ebs_StringList list = listOf({"abc", "a", "B", "ab", "\xe9", "a"});
  // The address of the first of the two equal "a" strings tells them apart after sorting, which
  // their text could not.
  const ebs_String* firstA = &list.element(1);
  // Order 0 sorts ascending, 1 descending, and 2 leaves the list as it stands. The index sorts and
  // the array sorts below treat 2 as ascending instead.
  list.sort(2);
  EXPECT_EQ((std::vector<std::string>{"abc", "a", "B", "ab", "\xe9", "a"}), textsOf(list));
  list.sort(0);
  EXPECT_EQ((std::vector<std::string>{"\xe9", "B", "a", "a", "ab", "abc"}), textsOf(list));
  EXPECT_EQ(firstA, &list.element(2));  // equal strings keep their order, elements move
  list.sort(1);
  EXPECT_EQ((std::vector<std::string>{"abc", "ab", "a", "a", "B", "\xe9"}), textsOf(list));
  // Descending order is not the ascending list turned round: that would put the first "a" at
  // position 3, but equal strings keep their order in both directions.
  EXPECT_EQ(firstA, &list.element(2));
  ebs_StringList pair = listOf({"b", "a"});
  pair.sort(0);
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), textsOf(pair));
}

TEST_F(Strings, ListBlockForms) {
  ebs_StringListObj boxed;
  boxed.list = listOf({"a", "b"});
  EXPECT_EQ("ebs_StringListObj \n\"a\"\n\"b\"\nend_of_list\n", formOf(boxed, esm_IO_ASCII));
  std::string binary = formOf(boxed, esm_IO_BINARY);
  // The length is passed because the literal holds zero bytes, at which a plain C string would
  // end. An empty list takes 14 bytes, and each one-letter string adds its letter and a zero byte,
  // which makes 18.
  EXPECT_EQ(std::string("\0\0\x1c\0\0\0\0\0\0\0\x02\0\0\0a\0b\0", 18), binary);
  EXPECT_EQ("ebs_StringListObj \nend_of_list\n", formOf(ebs_StringListObj(), esm_IO_ASCII));
  EXPECT_EQ(std::string("\0\0\x1c\0\0\0\0\0\0\0\0\0\0\0", 14), formOf(ebs_StringListObj(), esm_IO_BINARY));

  // The text reader takes two layouts: a counted one with "size = n", and the one the writer
  // produces, which runs to end_of_list. The counted form stops after n strings and leaves
  // whatever follows in the stream. A negative count reads as an empty list.
  struct Good {
    const char* name;
    std::string bytes;
    esm_IOType type;
    std::vector<std::string> texts;
  } good[] = {
      {"counted, end marker left", "ebs_StringListObj size = 2 \"x\" \"\" end_of_list", esm_IO_ASCII, {"x", ""}},
      {"closed, comments between", "ebs_StringListObj\n# note\n\"a b\"  \"c\"\nend_of_list", esm_IO_ASCII, {"a b", "c"}},
      {"binary", binary, esm_IO_BINARY, {"a", "b"}},
      {"negative count reads none", "ebs_StringListObj size = -2 \"x\"", esm_IO_ASCII, {}},
      {"binary negative count", std::string("\0\0\x1c\0\0\0\0\0\0\0\xfe\xff\xff\xffx\0", 16), esm_IO_BINARY, {}},
  };
  for (const Good& row : good) {
    SCOPED_TRACE(row.name);
    ebs_StringListObj read;
    // Size comes from the std::string, not from strlen, since the binary rows begin with zero
    // bytes.
    esm_InMemStream in(row.bytes.data(), static_cast<int64>(row.bytes.size()), row.type);
    read.read(in);
    EXPECT_EQ(row.texts, textsOf(read.list));
  }

  // Each row is run twice, through load and through an in-place read, and both must stop at the
  // same error with the same strings in the list. The error column holds only a part of the
  // message, searched for with find.
  struct Bad {
    const char* name;
    std::string bytes;
    esm_IOType type;
    const char* error;
    std::vector<std::string> readBefore;  // what a read in place keeps: the strings before the failure, no more
  } bad[] = {
      {"binary marker", std::string("\0\0\x1c\0\0\0\x01\0\0\0\0\0\0\0", 14), esm_IO_BINARY,
       "ert_Error esm_InStream& ebs_StringList::readBlock( esm_InStream& inA ): binary detection failed", {}},
      {"count beyond the data", std::string("\0\0\x1c\0\0\0\0\0\0\0\xff\xff\0\0ab", 16), esm_IO_BINARY, "exceeds",
       {}},
      {"not a string", "ebs_StringListObj \"a\" b end_of_list", esm_IO_ASCII, "parse error", {"a"}},
      {"counted, not a string", "ebs_StringListObj size = 3 \"x\" \"y\" z", esm_IO_ASCII, "parse error", {"x", "y"}},
      // A text count needs no bound: every string is read from the text, so
      // one too many ends at the stream's end, after the strings it holds.
      {"counted beyond the text", "ebs_StringListObj size = 30 \"x\" \"y\"", esm_IO_ASCII, "parse error", {"x", "y"}},
      // Cut short: without its end marker, or inside its last string, a
      // block read as a shorter list.
      {"ends without marker", "ebs_StringListObj \"p\" \"q\"", esm_IO_ASCII,
       "parse error in line 1:\nreading  ''\nexpected 'end_of_list'", {"p", "q"}},
      {"cut inside its last string", "ebs_StringListObj \n\"p\"\n\"qr", esm_IO_ASCII,
       "parse error in line 3:\nreading  ''\nexpected '\"'", {"p"}},
      {"counted, cut inside its last string", "ebs_StringListObj size = 2 \"p\" \"qr", esm_IO_ASCII,
       "expected '\"'", {"p"}},
  };
  for (const Bad& row : bad) {
    SCOPED_TRACE(row.name);
    ebs_ObjectPtr ptr;
    ptr.adopt(new ebs_StringListObj());
    // "kept" appears in no expected result: load puts a new list into the pointer before reading,
    // so the strings found afterwards can only come from the stream.
    static_cast<ebs_StringListObj&>(*ptr).list = listOf({"kept"});
    esm_InMemStream in(row.bytes.data(), static_cast<int64>(row.bytes.size()), row.type);
    // The pointer holds the new list as far as it was read.
    EXPECT_NE(std::string::npos, errorOf([&] { ebs_StringListObj::load(ptr, in); }).find(row.error));
    EXPECT_EQ(row.readBefore, textsOf(static_cast<ebs_StringListObj&>(*ptr).list));

    // An in-place read drops the old contents even when it fails before the first string, as the
    // "binary marker" row shows: "old" is gone and the list is empty. A second stream is needed
    // because the first was used up by load.
    ebs_StringListObj inPlace;
    inPlace.list = listOf({"old"});
    esm_InMemStream again(row.bytes.data(), static_cast<int64>(row.bytes.size()), row.type);
    EXPECT_NE(std::string::npos, errorOf([&] { inPlace.read(again); }).find(row.error));
    EXPECT_EQ(row.readBefore, textsOf(inPlace.list));
  }

  ebs_StringListObj quoted;
  quoted.list = listOf({"fine", "say \"hi\""});
  // A double quote closes a string in the text form, so one inside the string is refused there.
  // The binary form ends strings with a zero byte and carries quotes unchanged: 14 bytes, 5 for
  // "fine" and 9 for the second string give 28.
  EXPECT_NE(std::string::npos, errorOf([&] { formOf(quoted, esm_IO_ASCII); }).find("double quote"));
  EXPECT_EQ(std::string("\0\0\x1c\0\0\0\0\0\0\0\x02\0\0\0fine\0say \"hi\"\0", 28), formOf(quoted, esm_IO_BINARY));
  // In binary a reader would take the zero byte for the end of "fine" and the b for the start of
  // the next string.
  quoted.list.element(0).append("\0b", 2);
  EXPECT_NE(std::string::npos, errorOf([&] { formOf(quoted, esm_IO_BINARY); }).find("zero byte"));
  // Text took a string up to its first zero and dropped the rest without an
  // error: a zero byte is refused there too.
  ebs_StringListObj zero;
  zero.list = listOf({"a"});
  zero.list.element(0).append("\0b", 2);
  // The message spells the zero byte as a backslash and a 0; a real zero byte would cut the error
  // text short.
  EXPECT_EQ("ert_Error esm_OutStream& ebs_StringList::writeBlock( esm_OutStream& outA ) const: the string 'a\\0b' "
            "holds a zero byte, which the text form cannot carry",
            errorOf([&] { formOf(zero, esm_IO_ASCII); }));
}

TEST_F(Strings, ListLines) {
  // A line end closes a line and does not open another, so "a\n\nb\n" gives three lines, not four.
  // A last line without a line end still counts, "\r\n" is one line end, and an empty text has no
  // lines.
  struct Row {
    const char* text;
    std::vector<std::string> lines;
  } rows[] = {{"a\n\nb\n", {"a", "", "b"}}, {"a", {"a"}}, {"a\r\n\r\nb\r\n", {"a", "", "b"}}, {"", {}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    esm_InMemStream in(row.text, static_cast<int64>(strlen(row.text)), esm_IO_ASCII);
    ebs_StringList list;
    list.readLines(in);
    EXPECT_EQ(row.lines, textsOf(list));
  }
  // The line form has no quoting: quotes are ordinary characters and an empty string is a bare
  // line end. That leaves a line end inside a string without any representation, hence the refusal
  // below.
  ebs_StringList names = listOf({"one", "", "two \"quoted\""});
  names.saveLines((dir + "names.lst").c_str(), esm_IO_ASCII);
  EXPECT_EQ("one\n\ntwo \"quoted\"\n", readFile("names.lst"));
  EXPECT_TRUE(ebs_StringList((dir + "names.lst").c_str()) == names);
  esm_OutMemStream out(esm_IO_ASCII);
  EXPECT_NE(std::string::npos, errorOf([] {
              esm_OutMemStream sink(esm_IO_ASCII);
              listOf({"a\nb"}).writeLines(sink);
            }).find("line end"));
}

// The line form of a list reads back as the list written, in both stream
// kinds and in an indented text stream; a list it cannot give back is
// refused before anything is written.
TEST_F(Strings, LinesReadBackOrAreRefused) {
  // Appending with the size keeps zero bytes, which the constructor from a C string would stop at.
  auto withBytes = [](const std::string& bytesA) {
    ebs_String text;
    text.append(bytesA.data(), static_cast<int32>(bytesA.size()));
    return text;
  };
  // Counterpart of textsOf that builds each text from its stored length, so a string cut at a zero
  // byte would show as a difference.
  auto bytesIn = [](const ebs_StringList& listA) {
    std::vector<std::string> texts;
    for (int32 i = 0; i < listA.size(); ++i) texts.emplace_back(listA.element(i).cStr(), listA.element(i).length);
    return texts;
  };
  struct Row {
    const char* name;
    std::vector<std::string> lines;
    const char* error;  // null: the list reads back
  } rows[] = {
      {"empty lines inside", {"a", "", "", "b"}, nullptr},
      {"empty first line", {"", "a"}, nullptr},
      {"no line", {}, nullptr},
      {"blanks, tabs and quotes kept", {" \ta \"q\" ", "\t"}, nullptr},
      {"empty last line", {"a", ""}, "the last line (1) is empty"},
      {"one empty line", {""}, "the last line (0) is empty"},
      {"two empty lines", {"", ""}, "the last line (1) is empty"},
      {"zero byte", {"x", std::string("a\0b", 3)}, "line 1 holds a zero byte"},
      {"zero byte at the end", {std::string("ab\0", 3)}, "line 0 holds a zero byte"},
      {"line feed", {"a\nb"}, "line 0 holds a line end"},
      {"carriage return", {"a\rb", "c"}, "line 0 holds a line end"},
  };
  for (const Row& row : rows) {
    ebs_StringList list;
    for (const std::string& line : row.lines) list.append(withBytes(line));
    for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
      // Every list goes through four settings, two stream kinds times two indentations. Indenting
      // must leave no trace in the strings read back, while the blanks and tabs that belong to a
      // string must survive.
      for (int32 levels : {0, 2}) {
        SCOPED_TRACE(testing::Message() << row.name << (type == esm_IO_ASCII ? ", text" : ", binary") << ", indented "
                                        << levels);
        esm_OutMemStream out(type);
        for (int32 i = 0; i < levels; ++i) out.indent();
        if (row.error != nullptr) {
          EXPECT_NE(std::string::npos, errorOf([&] { list.writeLines(out); }).find(row.error));
          // The empty output shows that the whole list is checked before the first byte goes out;
          // in the "zero byte" row a line-by-line check would already have written "x".
          EXPECT_EQ("", bytesOf(out));
          continue;
        }
        list.writeLines(out);
        std::string bytes = bytesOf(out);
        esm_InMemStream in(bytes.data(), static_cast<int64>(bytes.size()), type);
        ebs_StringList back;
        back.readLines(in);
        EXPECT_EQ(row.lines, bytesIn(back));
      }
    }
  }
  // A refused save keeps the file it would have replaced.
  writeFile("kept.lst", "old\n");
  // The check has to come before the file is opened for writing, because opening it would already
  // empty the old file.
  EXPECT_NE(std::string::npos,
            errorOf([&] { listOf({"new", ""}).saveLines((dir + "kept.lst").c_str(), esm_IO_ASCII); }).find("is empty"));
  EXPECT_EQ("old\n", readFile("kept.lst"));
}

TEST_F(Strings, BoxedString) {
  EXPECT_EQ("ebs_StringObj \"Face\"", formOf(ebs_StringObj(ebs_String("Face")), esm_IO_ASCII));
  // Unlike the list, the boxed string has no count: after the class tag come the four letters and
  // a closing zero byte, 11 bytes in all.
  EXPECT_EQ(std::string("\0\0\x1b\0\0\0Face\0", 11), formOf(ebs_StringObj(ebs_String("Face")), esm_IO_BINARY));
  EXPECT_TRUE(ebs_StringObj(ebs_String("Face")) == ebs_StringObj(ebs_String("Face")));
  EXPECT_FALSE(ebs_StringObj(ebs_String("Face")) == ebs_StringObj(ebs_String("face")));
  // Both objects are empty, so only the class can tell them apart; comparing different classes
  // gives false and raises no error.
  EXPECT_FALSE(ebs_StringObj() == static_cast<const ebs_Object&>(ebs_StringListObj()));
  ebs_StringObj zero(ebs_String("a"));
  zero.value.append("\0b", 2);
  EXPECT_NE(std::string::npos, errorOf([&] { formOf(zero, esm_IO_ASCII); }).find("holds a zero byte"));
  EXPECT_NE(std::string::npos, errorOf([&] { formOf(zero, esm_IO_BINARY); }).find("zero byte"));
  ebs_StringObj boxed(ebs_String("keep"));
  // The cast to ebs_Object selects the checked assignment. Its error names the class of the source
  // first and that of the target second.
  EXPECT_EQ("ert_Error ebs_Object& ebs_StringObj::operator=( const ebs_Object& objectA ) : cannot convert class 'ebs_IntObj&' into 'ebs_StringObj&'",
            errorOf([&] { boxed = static_cast<const ebs_Object&>(ebs_IntObj(1)); }));
  EXPECT_EQ("ert_Error ebs_Object& ebs_StringListObj::operator=( const ebs_Object& objectA ) : cannot convert class 'ebs_StringObj&' into 'ebs_StringListObj&'",
            errorOf([&] {
              ebs_StringListObj list;
              list = static_cast<const ebs_Object&>(boxed);
            }));
  EXPECT_EQ("keep", std::string(boxed.value.cStr()));
  // Without the cast the compiler would choose the typed assignment; this way the self-assignment
  // goes through the checked one.
  boxed = static_cast<const ebs_Object&>(boxed);
  EXPECT_EQ("keep", std::string(boxed.value.cStr()));

  ebs_ObjectPtr ptr;
  // A text without its closing quote is cut short: it read as the shorter
  // text ("abcdef" cut to "abcd read as abcd).
  std::string text = "ebs_StringObj \"unfinished";
  esm_InMemStream in(text.data(), static_cast<int64>(text.size()), esm_IO_ASCII);
  // The quoted part after "reading" is empty because the stream had ended when the closing quote
  // was expected.
  EXPECT_EQ("ert_Error esm_InStream parse error in line 1:\nreading  ''\nexpected '\"'\n",
            errorOf([&] { ebs_StringObj::load(ptr, in); }));
  ebs_StringObj fromText;
  EXPECT_EQ("ert_Error esm_InStream parse error in line 1:\nreading  ''\nexpected '\"'\n",
            errorOf([&] { fromText.readFromString("ebs_StringObj \"abcd"); }));
  // The object whose read has just failed can be used again: a complete text replaces whatever the
  // failed read left.
  fromText.readFromString("ebs_StringObj \"abcdef\"");
  EXPECT_EQ("abcdef", std::string(fromText.value.cStr()));
  std::string bad = "ebs_StringObj unquoted";
  esm_InMemStream badIn(bad.data(), static_cast<int64>(bad.size()), esm_IO_ASCII);
  // A failed load leaves the pointer holding the new, empty string.
  EXPECT_NE("(no error)", errorOf([&] { ebs_StringObj::load(ptr, badIn); }));
  EXPECT_EQ("", std::string(static_cast<ebs_StringObj&>(*ptr).value.cStr()));
}

// Takes size() elements, not the allocated ones; for an empty array both ends of the range
// coincide and the vector is empty.
std::vector<int> indicesOf(const ebs_IntArr& arrA) { return std::vector<int>(arrA.data, arrA.data + arrA.size()); }

TEST_F(Strings, SortedIndicesFollowTheHeapPermutation) {
  // Each index tells where a string stood in the list: for b, a, b ascending, 1 is the "a", then
  // come the "b" at 2 and the "b" at 0. Equal strings come out as the heap sort leaves them, not
  // in list order, and these rows pin that down. Order 1 is descending, and 0, 2 and -1 are
  // ascending. Fewer than two strings give an empty result, not {0}.
  struct Row {
    std::initializer_list<const char*> texts;
    int32 order;
    std::vector<int> indices;
  } rows[] = {
      {{"x", "x"}, 0, {1, 0}},
      {{"x", "x"}, 1, {1, 0}},
      {{"b", "a", "b"}, 0, {1, 2, 0}},
      {{"b", "a", "b"}, 1, {0, 2, 1}},
      {{"b", "a", "b"}, 2, {1, 2, 0}},
      {{"b", "a", "b"}, -1, {1, 2, 0}},
      {{"ab", "a"}, 0, {1, 0}},
      {{"A", "\xe9t\xe9", "a", "B"}, 0, {1, 0, 3, 2}},
      {{"only"}, 0, {}},
      {{}, 0, {}},
  };
  for (const Row& row : rows) {
    ebs_StringList list = listOf(row.texts);
    std::vector<std::string> before = textsOf(list);
    SCOPED_TRACE(testing::Message() << before.size() << " strings, order " << row.order);
    EXPECT_EQ(row.indices, indicesOf(list.sortedIndexArr(row.order)));
    // Only positions are reported; the list itself keeps its order, in contrast to sort.
    EXPECT_EQ(before, textsOf(list));
  }

  ebs_String a("a"), b("b");
  ert_TmplArr<const ebs_String*> pointers;
  pointers.size(2);
  pointers[0] = &b;
  pointers[1] = &a;
  ebs_IntArr indices;
  // Three indices for two pointers: both arrays must have the same size, and this is refused
  // before anything is moved.
  indices.size(3);
  EXPECT_EQ("ert_RangeError void ebs_heapPtrSortAscend( ert_TmplArr<PtrType>& ptrArrA, ert_TmplArr<IndexType>& indexArrA, int32 index1A, int32 index2A ): ptrArrA and indexArrA are different size",
            errorOf([&] { ebs_heapPtrSortAscend(pointers, indices, 0, 1); }));
  indices.size(2);
  // Both bounds are included in the range, so with two pointers the highest valid index is 1 and 2
  // is refused.
  EXPECT_EQ("ert_RangeError void ebs_heapPtrSortDescend( ert_TmplArr<PtrType>& ptrArrA, ert_TmplArr<IndexType>& indexArrA, int32 index1A, int32 index2A ): index invalid or out of range",
            errorOf([&] { ebs_heapPtrSortDescend(pointers, indices, 0, 2); }));
  EXPECT_EQ(&b, pointers[0]);
  ebs_heapPtrSortAscend(pointers, indices, 1, 1);  // nothing to sort, nothing checked
  // The pointers change places while the strings stay where they are, so the first pointer now
  // leads to "a".
  ebs_heapPtrSortAscend(pointers, indices, 0, 1);
  EXPECT_EQ(&a, pointers[0]);
}

TEST_F(Strings, AssignByPositions) {
  ebs_StringList list = listOf({"a", "b", "c"});
  ebs_IntArr positions;
  // Positions may come in any order and may repeat.
  for (int32 p : {2, 0, 2}) positions.append(p);
  ebs_StringList picked;
  picked.assign(list, positions);
  EXPECT_EQ((std::vector<std::string>{"c", "a", "c"}), textsOf(picked));
  // Source and target are the same list. Copying place by place would give c, c, c, because
  // position 0 already holds "c" when the second pick asks for it; the expected "a" needs the
  // picks taken from the old contents.
  list.assign(list, positions);
  EXPECT_EQ((std::vector<std::string>{"c", "a", "c"}), textsOf(list));
  positions.append(3);
  // The source has one string, so the position 2 at the front is already outside; picked keeps its
  // earlier contents.
  EXPECT_NE(std::string::npos, errorOf([&] { picked.assign(listOf({"x"}), positions); }).find("ert_RangeError"));
  EXPECT_EQ((std::vector<std::string>{"c", "a", "c"}), textsOf(picked));
}

ebs_StringArr arrOf(std::initializer_list<const char*> textsA) { return containerOf<ebs_StringArr>(textsA); }

TEST_F(Strings, ArraySearchAndEditing) {
  ebs_StringArr arr = arrOf({"a", "b", "a", "c"});
  // As with the list, a string that is not found gives the size, so an empty array answers 0.
  EXPECT_EQ(4, arr.index(ebs_String("zz")));
  EXPECT_EQ(0, ebs_StringArr().index(ebs_String("a")));
  EXPECT_EQ(2, arr.count(ebs_String("a")));
  // The two searches split the positions between them: 0 and 2 hold "a", 1 and 3 do not, each in
  // ascending order.
  EXPECT_EQ((std::vector<int>{0, 2}), indicesOf(arr.indicesOf(ebs_String("a"))));
  EXPECT_EQ((std::vector<int>{1, 3}), indicesOf(arr.indicesNotOf(ebs_String("a"))));
  EXPECT_EQ(0, ebs_StringArr().indicesOf(ebs_String("a")).size());

  ebs_StringArr grown;
  for (int i = 0; i < 5; ++i) grown.append(ebs_String(std::to_string(i).c_str()));
  EXPECT_EQ(5, grown.size());
  // Appending reserves spare room: five strings sit in a block of eight, so three more fit before
  // it has to grow.
  EXPECT_EQ(8, grown.allocatedSize);
  grown.append(grown[4]);  // a string of the array itself, while the block is rebuilt
  grown.append(grown[0]);
  grown.append(grown[5]);
  grown.append(grown[1]);  // this one grows the block
  // The last "1" was taken from the very block that its append replaced, so it must be copied
  // before the old block is given up.
  EXPECT_EQ((std::vector<std::string>{"0", "1", "2", "3", "4", "4", "0", "4", "1"}), textsOf(grown));
  ebs_StringArr twice = arrOf({"x", "y"});
  twice.append(twice);
  EXPECT_EQ((std::vector<std::string>{"x", "y", "x", "y"}), textsOf(twice));
  // Strings beyond the size stay in the block, so growing again brings back "y" and "x"; the list
  // fills up with empty strings instead.
  twice.size(1);
  twice.size(3);
  EXPECT_EQ((std::vector<std::string>{"x", "y", "x"}), textsOf(twice));  // shrinking keeps the block

  ebs_StringArr part;
  // The numbers here are a start and a count, not a start and an end as in the list's assign: 1, 1
  // gives one string. A start behind the end gives an empty array, a count that is too large is
  // cut, and a negative value of either is refused.
  part.subArr(arrOf({"a", "b", "c"}), 5, 10);
  EXPECT_EQ(0, part.size());
  part.subArr(arrOf({"a", "b", "c"}), 1, 10);
  EXPECT_EQ((std::vector<std::string>{"b", "c"}), textsOf(part));
  part.subArr(part, 1, 1);
  EXPECT_EQ((std::vector<std::string>{"c"}), textsOf(part));
  EXPECT_NE(std::string::npos, errorOf([&] { part.subArr(arr, -1, 2); }).find("ert_RangeError"));
  EXPECT_NE(std::string::npos, errorOf([&] { part.subArr(arr, 0, -2); }).find("ert_RangeError"));
  EXPECT_EQ((std::vector<std::string>{"c"}), textsOf(part));

  ebs_IntArr positions;
  for (int32 p : {3, 0}) positions.append(p);
  EXPECT_EQ((std::vector<std::string>{"c", "a"}), textsOf(ebs_StringArr(arr, positions)));
  // Position 4 equals the size of arr and is the first one outside it.
  positions.append(4);
  EXPECT_NE(std::string::npos, errorOf([&] { ebs_StringArr bad(arr, positions); }).find("ert_RangeError"));

  // The fill value is a reference into the array being filled, so it must still read "b" after
  // position 0 has been overwritten.
  arr.fill(arr[1]);
  EXPECT_EQ((std::vector<std::string>{"b", "b", "b", "b"}), textsOf(arr));
  EXPECT_EQ((std::vector<std::string>{"p", "q"}), textsOf(ebs_StringArr(listOf({"p", "q"}))));

  EXPECT_TRUE(ebs_StringArr() == ebs_StringArr());
  EXPECT_FALSE(ebs_StringArr() == static_cast<const ebs_Object&>(ebs_IntArr()));
  EXPECT_FALSE(arrOf({"a"}) == arrOf({"a", "b"}));
  EXPECT_EQ("ert_Error ebs_Object& ebs_StringArr::operator=( const ebs_Object& objectA ) : cannot convert class 'ebs_IntArr&' into 'ebs_StringArr&'",
            errorOf([&] { arr = static_cast<const ebs_Object&>(ebs_IntArr()); }));
  EXPECT_EQ(4, arr.size());
}

// A class derived from the string array overrides its typed assignment, and
// the checked assignment from an object reaches that override.
class CountingStringArr : public ebs_StringArr {
 public:
  using ebs_StringArr::operator=;
  // Declaring this operator would hide the other inherited assignments, so the using line brings
  // them back into view.
  ebs_StringArr& operator=(const ebs_StringArr& arrA) override {
    ++calls;
    // The qualified name calls the base version directly; a plain assignment would come back to
    // this override without end.
    return ebs_StringArr::operator=(arrA);
  }
  int calls = 0;
};

TEST_F(Strings, ArrayTypedAssignmentIsVirtual) {
  CountingStringArr target;
  // Both sides are cast so that the checked assignment from an object runs; the count of 1 shows
  // that it hands the copying to the typed, virtual one.
  static_cast<ebs_Object&>(target) = static_cast<const ebs_Object&>(arrOf({"p", "q"}));
  EXPECT_EQ(1, target.calls);
  EXPECT_EQ((std::vector<std::string>{"p", "q"}), textsOf(target));
  static_cast<ebs_StringArr&>(target) = arrOf({"r"});
  EXPECT_EQ(2, target.calls);
}

// sorted[i] is the string that stood at permutation[i]: for b, a, b descending, {0, 2, 1} takes
// both "b" first and then the "a". For a single string sortWithIndex returns {0}, while
// sortedIndexArr returns nothing.
TEST_F(Strings, ArraySorts) {
  struct Row {
    std::initializer_list<const char*> texts;
    int32 order;
    std::vector<std::string> sorted;
    std::vector<int> permutation;
  } rows[] = {
      {{"b", "a", "b"}, 0, {"a", "b", "b"}, {1, 2, 0}},
      {{"b", "a", "b"}, 1, {"b", "b", "a"}, {0, 2, 1}},
      {{"b", "a", "b"}, 2, {"a", "b", "b"}, {1, 2, 0}},
      {{"x", "x"}, 1, {"x", "x"}, {1, 0}},
      {{"a", "B", "\xe9", "ab"}, 0, {"\xe9", "B", "a", "ab"}, {2, 1, 0, 3}},
      {{"one"}, 0, {"one"}, {0}},
      {{}, 1, {}, {}},
  };
  for (const Row& row : rows) {
    ebs_StringArr arr = arrOf(row.texts);
    SCOPED_TRACE(testing::Message() << arr.size() << " strings, order " << row.order);
    // The permutation alone is reported only for two strings or more.
    std::vector<int> reported = row.permutation.size() < 2 ? std::vector<int>() : row.permutation;
    EXPECT_EQ(reported, indicesOf(arr.sortedIndexArr(row.order)));
    // The array is compared with a freshly built one to show that asking for the permutation moved
    // nothing.
    EXPECT_EQ(textsOf(arrOf(row.texts)), textsOf(arr));
    ebs_StringArr sorted;
    EXPECT_EQ(row.permutation, indicesOf(sorted.sortWithIndex(arr, row.order)));
    EXPECT_EQ(row.sorted, textsOf(sorted));
    // The in-place sort must agree with the sorted copy made by sortWithIndex.
    arr.sort(row.order);
    EXPECT_EQ(row.sorted, textsOf(arr));
  }
}

TEST_F(Strings, ArrayForms) {
  ebs_StringArr arr = arrOf({"a b", ""});
  EXPECT_EQ("ebs_StringArr 1.00\nsize = 2\n\"a b\"\n\"\"\n", formOf(arr, esm_IO_ASCII));
  EXPECT_EQ("ebs_StringArr 1.00\nsize = 0\n", formOf(ebs_StringArr(), esm_IO_ASCII));
  std::string binary = formOf(arr, esm_IO_BINARY);
  // After the first 14 bytes come "a b" with its zero byte and a lone zero byte for the empty
  // string, 19 in all.
  EXPECT_EQ(std::string("\0\0\x24\0\0\0\x64\0\0\0\x02\0\0\0a b\0\0", 19), binary);
  for (const std::string& form : {formOf(arr, esm_IO_ASCII), binary}) {
    ebs_StringArr back;
    // The loop variable holds only the bytes, so the stream kind is found by comparing them with
    // the binary form.
    esm_InMemStream in(form.data(), static_cast<int64>(form.size()), form == binary ? esm_IO_BINARY : esm_IO_ASCII);
    back.read(in);
    EXPECT_TRUE(back == arr);
  }

  // Text takes every string as it stands. A double quote inside would end
  // the string when the form is read back (the rest read as the next
  // strings), a zero byte cut it: the text writer refuses both.
  ebs_StringArr quoted = arrOf({"say \"x\""});
  EXPECT_NE(std::string::npos, errorOf([&] { formOf(quoted, esm_IO_ASCII); }).find("holds a double quote"));
  const std::string cutForm = "ebs_StringArr 1.00\nsize = 1\n\"say \"x\"\"\n";
  esm_InMemStream quotedIn(cutForm.data(), static_cast<int64>(cutForm.size()), esm_IO_ASCII);
  quoted.read(quotedIn);
  // The quote in front of x closes the string, which leaves "say " with its blank. The count of 1
  // is then reached, so the rest stays unread and no error arises.
  EXPECT_EQ((std::vector<std::string>{"say "}), textsOf(quoted));
  ebs_StringArr zero = arrOf({"a"});
  zero[0].append("\0b", 2);
  EXPECT_NE(std::string::npos, errorOf([&] { formOf(zero, esm_IO_ASCII); }).find("holds a zero byte"));
  EXPECT_NE(std::string::npos, errorOf([&] { formOf(zero, esm_IO_BINARY); }).find("zero byte"));

  struct Bad {
    const char* name;
    std::string bytes;
    esm_IOType type;
    const char* error;
  } bad[] = {
      {"newer version", "ebs_StringArr 1.01\nsize = 0\n", esm_IO_ASCII, "newer"},
      {"missing size", "ebs_StringArr 1.00\n\"a\"\n", esm_IO_ASCII, "parse error"},
      {"negative count", "ebs_StringArr 1.00\nsize = -1\n", esm_IO_ASCII, "negative"},
      {"count beyond the data", std::string("\0\0\x24\0\0\0\x64\0\0\0\xff\xff\xff\x0f", 14), esm_IO_BINARY, "exceeds"},
      {"unquoted", "ebs_StringArr 1.00\nsize = 1\nplain\n", esm_IO_ASCII, "parse error"},
      // Read in place, these left the array at the stored count, the strings
      // not reached as they were.
      {"cut after a string", "ebs_StringArr 1.00\nsize = 3\n\"x\"\n", esm_IO_ASCII, "parse error"},
      {"cut inside a string", "ebs_StringArr 1.00\nsize = 1\n\"x", esm_IO_ASCII, "parse error"},
  };
  for (const Bad& row : bad) {
    SCOPED_TRACE(row.name);
    // A refused read leaves the array in use as it was.
    ebs_StringArr target = arrOf({"k", "l", "m", "n"});
    // Shrinking leaves "m" and "n" in the block behind the two strings in use. In the row cut
    // after a string, a read straight into the array would show x, l, m. The array keeps its old
    // contents after a failure, while the list keeps what was read so far.
    target.size(2);
    esm_InMemStream in(row.bytes.data(), static_cast<int64>(row.bytes.size()), row.type);
    EXPECT_NE(std::string::npos, errorOf([&] { target.read(in); }).find(row.error));
    EXPECT_EQ((std::vector<std::string>{"k", "l"}), textsOf(target));
  }
}

}  // namespace
