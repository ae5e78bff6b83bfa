// The command tokenizer: how texts split into tokens, how the position
// moves, and the stored forms with their hostile indices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/command.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"

namespace {

using fa_test::bytesOf;
using fa_test::errorOf;
using fa_test::formOf;

std::vector<std::string> tokensOf(const char* textA) {
  ebs_Command command{ert_String(textA)};
  std::vector<std::string> tokens;
  for (int guard = 0; guard < 100; ++guard) {
    ebs_String token = command++;
    if (token.length == 0) break;
    tokens.push_back(token.cStr());
  }
  return tokens;
}

TEST(Command, Splitting) {
  struct Row {
    const char* text;
    std::vector<std::string> tokens;
  } rows[] = {
      {"copy MainByteImage to TempImage", {"copy", "MainByteImage", "to", "TempImage"}},
      {" \t lead\tand  trail \t", {"lead", "and", "trail"}},
      {"a=-1.5e3#note", {"a", "=-", "1.5e3"}},
      {"f(x)", {"f", "(", "x", ")"}},
      {"a=(b)", {"a", "=(", "b", ")"}},
      {"\"a b\" c", {"\"a b\"", "c"}},
      {"say \"open", {"say", "\"open"}},
      {"\"x\\\"y\"", {"\"x\\\"", "y", "\""}},
      {"3.14 1e5 0x1F 12ab", {"3.14", "1e5", "0x1F", "12ab"}},
      {"1e-5 2,3", {"1e", "-", "5", "2", ",", "3"}},
      {"== += -> ... -5", {"==", "+=", "->", "...", "-", "5"}},
      {"x_1 abc123 a.b", {"x_1", "abc123", "a", ".", "b"}},
      {"a;b", {"a", ";", "b"}},
      {"{x}|~`", {"{x}|~`"}},
      {"line\nfeed next", {"line\nfeed", "next"}},
      {"\xe9t\xe9 caf\xc3\xa9", {"\xe9t\xe9", "caf\xc3\xa9"}},
      {"", {}},
      {"   \t ", {}},
      {"# only a comment", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(row.tokens, tokensOf(row.text));
    EXPECT_EQ(static_cast<int32>(row.tokens.size()), ebs_Command(ert_String(row.text)).tokenCount());
  }
}

TEST(Command, Position) {
  ebs_Command command(ert_String("copy MainByteImage to TempImage"));
  EXPECT_EQ(4, command.tokenCount());
  EXPECT_EQ("copy", std::string((command++).cStr()));
  EXPECT_EQ("MainByteImage", std::string(command.token(0).cStr()));
  EXPECT_EQ("MainByteImage", std::string(command.token(1).cStr()));
  EXPECT_EQ("to", std::string(command.token(2).cStr()));
  EXPECT_EQ("", std::string(command.token(9).cStr()));
  EXPECT_EQ(5, command.index);  // token queries leave the position alone
  // Token numbers at the ends of int32: 1 and below give the current token,
  // every number past the last token the empty one (the walk past the end
  // stops where it no longer moves; BM_CommandTokenPastTheEnd shows its
  // length).
  struct Number {
    int32 number;
    const char* token;
  } numbers[] = {{INT32_MIN, "MainByteImage"}, {-1, "MainByteImage"}, {3, "TempImage"}, {4, ""}, {INT32_MAX, ""}};
  for (const Number& row : numbers) {
    SCOPED_TRACE(row.number);
    EXPECT_EQ(row.token, std::string(command.token(row.number).cStr()));
    EXPECT_EQ("", std::string(ebs_Command().token(row.number).cStr()));
  }
  EXPECT_EQ(5, command.index);
  EXPECT_EQ("to", std::string((++command).cStr()));
  EXPECT_TRUE(command.next());
  EXPECT_EQ("TempImage", std::string((command++).cStr()));
  EXPECT_EQ(31, command.index);
  EXPECT_EQ("", std::string((command++).cStr()));
  EXPECT_FALSE(command.next());
  EXPECT_EQ(31, command.index);

  ebs_Command comment(ert_String("a=-1.5e3#note"));
  comment.next();
  comment.next();
  EXPECT_EQ("1.5e3", std::string(comment.token().cStr()));
  EXPECT_FALSE(comment.next());
  EXPECT_EQ("", std::string(comment.token().cStr()));

  ebs_Command lead(ert_String(" \tx y"));
  EXPECT_EQ(2, lead.index);
  lead.resetIndex();
  EXPECT_EQ("", std::string(lead.token().cStr()));
  EXPECT_EQ(0, lead.tokenCount());
  lead.rewind();
  EXPECT_EQ("x", std::string(lead.token().cStr()));

  ebs_Command same(ert_String("x y"));
  ebs_Command moved(same);
  EXPECT_TRUE(moved == same);
  moved.next();
  EXPECT_FALSE(moved == same);
  EXPECT_EQ(7, ebs_Command().skipBlanks(7));
  EXPECT_EQ(-4, same.tokenEnd(-4));
}

class CommandForms : public fa_test::ScratchDir {
 protected:
  static void SetUpTestSuite() { ebs_init(); }
};

ebs_Command fromForm(const std::string& bytesA, esm_IOType typeA) {
  esm_InMemStream in(bytesA.data(), static_cast<int64>(bytesA.size()), typeA);
  ebs_Command command;
  command.read(in);
  return command;
}

TEST_F(CommandForms, TextAndBinary) {
  EXPECT_EQ("string = copy a to b\nindex =  0\n", formOf(ebs_Command(ert_String("copy a to b")), esm_IO_ASCII));
  EXPECT_EQ(std::string("ab c\0\x03\0\0\0", 9), formOf([] {
              ebs_Command c(ert_String("ab c"));
              c.next();
              return c;
            }(),
                                                             esm_IO_BINARY));

  // The text reader drops carriage returns and ends the text at a line feed;
  // what follows that must then be blank or a comment for the index to be
  // found.
  ebs_Command back = fromForm("string = x\r y\r\nindex = 2\n", esm_IO_ASCII);
  EXPECT_EQ("x y", std::string(back.text.cStr()));
  EXPECT_EQ("y", std::string(back.token().cStr()));
  EXPECT_EQ("copy a", std::string(fromForm("string = copy a\n\nindex =  0\n", esm_IO_ASCII).text.cStr()));
  EXPECT_EQ("ab", std::string(fromForm("string = ab\n# note\nindex =  0\n", esm_IO_ASCII).text.cStr()));
  EXPECT_NE("(no error)", errorOf([] { fromForm("string = one\ntwo\nindex =  0\n", esm_IO_ASCII); }));
  EXPECT_EQ("  x", std::string(fromForm(std::string("  x\0\0\0\0\0", 8), esm_IO_BINARY).text.cStr()));

  ebs_Command any(ert_String("\t\"q\" \r\n x"));
  EXPECT_TRUE(fromForm(formOf(any, esm_IO_BINARY), esm_IO_BINARY) == any);

  struct Hostile {
    const char* name;
    std::string bytes;
    int32 index;
  } hostile[] = {
      {"index beyond the text", std::string("ab\0\xe8\x03\0\0", 7), 2},
      {"negative index", std::string("ab\0\xff\xff\xff\xff", 7), 0},
  };
  for (const Hostile& row : hostile) {
    SCOPED_TRACE(row.name);
    ebs_Command read = fromForm(row.bytes, esm_IO_BINARY);
    EXPECT_EQ(row.index, read.index);
    (void)read.token(3);
    (void)read.tokenCount();
  }
  EXPECT_NE("(no error)", errorOf([] { fromForm(std::string("ab\0\x01\0", 5), esm_IO_BINARY); }));
  EXPECT_NE("(no error)", errorOf([] { fromForm("strng = x\nindex = 0\n", esm_IO_ASCII); }));

  // A binary sink that stops taking bytes: the command string's failure is the plain
  // string writer's, the terminator's the byte writer's.
  class FullSink : public esm_OutStream {
   public:
    explicit FullSink(int limitA) : limit(limitA) { ioType(esm_IO_BINARY); }
    bool _put(uint8) override { return taken < limit && ++taken > 0; }
    bool open() const override { return true; }
    int64 seekp(int64, int32) override { return 0; }
    int64 tell() override { return taken; }
    int limit, taken = 0;
  };
  ebs_Command abc(ert_String("abc"));
  FullSink two(2), three(3);
  EXPECT_EQ("ert_Error void esm_OutStream::write( const char* stringA ): could not write string 'abc'",
            errorOf([&] { abc.write(two); }));
  EXPECT_EQ("ert_Error void esm_OutStream::write( uint8 uint8A ): could not write uint8",
            errorOf([&] { abc.write(three); }));

  // Every command a form writes reads back as that command (text and index),
  // and one it cannot give back is refused before anything is written: a
  // line feed ended the text (the rest read as the index or a parse error),
  // a carriage return was dropped, leading blanks were skipped, a zero byte
  // cut the text in both forms, an index outside the text moved into it.
  auto command = [](const std::string& textA, int32 indexA) {
    ebs_Command c;
    c.text.append(textA.data(), static_cast<int32>(textA.size()));
    c.index = indexA;
    return c;
  };
  struct Trip {
    const char* name;
    std::string text;
    int32 index;
    const char* textError;    // null: the text form reads it back
    const char* binaryError;  // null: the binary form reads it back
  } trips[] = {
      {"words", "copy a to b", 5, nullptr, nullptr},
      {"empty", "", 0, nullptr, nullptr},
      {"at the end", "x  ", 3, nullptr, nullptr},
      {"comment and quotes", "say \"a b\" # note", 4, nullptr, nullptr},
      {"line feed", "copy a\n", 0, "holds a line end", nullptr},
      {"line feed inside", "one\ntwo", 4, "holds a line end", nullptr},
      {"line feed before a comment", "ab\n# note", 0, "holds a line end", nullptr},
      {"carriage return", "x\r y", 3, "holds a line end", nullptr},
      {"leading blanks", "  \tab cd", 6, "starts with a blank or tab", nullptr},
      {"zero byte", std::string("ab\0cd", 5), 0, "holds a zero byte", "holds a zero byte"},
      {"index beyond the text", "ab", 3, "lies outside the text", "lies outside the text"},
      {"negative index", "ab", -1, "lies outside the text", "lies outside the text"},
  };
  for (const Trip& row : trips) {
    ebs_Command original = command(row.text, row.index);
    for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
      SCOPED_TRACE(std::string(row.name) + (type == esm_IO_ASCII ? ", text" : ", binary"));
      const char* error = type == esm_IO_ASCII ? row.textError : row.binaryError;
      esm_OutMemStream out(type);
      if (error != nullptr) {
        EXPECT_NE(std::string::npos, errorOf([&] { original.write(out); }).find(error));
        EXPECT_EQ("", bytesOf(out));
        continue;
      }
      original.write(out);
      ebs_Command read = fromForm(bytesOf(out), type);
      EXPECT_EQ(std::string(row.text), std::string(read.text.cStr(), read.text.length));
      EXPECT_EQ(row.index, read.index);
    }
  }

  ebs_Command saved(ert_String("load \"face model\" now")), loaded;
  saved.next();
  saved.save((dir + "cmd.txt").c_str(), esm_IO_ASCII);
  loaded.load((dir + "cmd.txt").c_str());
  EXPECT_TRUE(loaded == saved);
}

// What a save writes, in either form, loads back. The form was detected from
// the file's first byte: a binary save starts with its text, taken for the
// text form (refused, or read as another command: "string = a\nindex = 1"
// saved in binary read as the text "a"); a text save under a picture's
// extension was read as binary.
TEST_F(CommandForms, WhatASaveWritesLoadsBack) {
  auto command = [](const std::string& textA, int32 indexA) {
    ebs_Command c;
    c.text.append(textA.data(), static_cast<int32>(textA.size()));
    c.index = indexA;
    return c;
  };
  struct Row {
    const char* name;
    std::string text;
    int32 index;
    bool text_form;  // the text form carries it too (no line end, no leading blank)
  } rows[] = {
      {"words", "copy a to b", 5, true},
      {"empty", "", 0, true},
      {"one letter", "x", 1, true},
      {"blanks inside and after", "a  b\t ", 6, true},
      {"leading blanks", "  \tab cd", 3, false},
      {"line feeds", "one\ntwo\n", 4, false},
      {"carriage return and line feed", "a\r\nb", 3, false},
      {"the text form's own lines", "string = a\nindex = 1", 11, false},
      {"the text form's label", "string = x", 9, true},
      {"a first byte the detection takes for old binary", "\x01 go", 2, true},
      {"the start of a TIFF's magic", "II* y", 4, true},
      {"the start of a BMP's magic", "BM ab", 3, true},
      {"bytes past 127", "\xff\xfe \x80", 3, true},
      {"long", std::string(100000, 'w') + " end", 100001, true},
  };
  int file = 0;
  for (const Row& row : rows) {
    const ebs_Command original = command(row.text, row.index);
    for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY, esm_IO_OLD_BINARY1}) {
      if (type == esm_IO_ASCII && !row.text_form) continue;
      for (const char* extension : {".cmd", ".png"}) {
        SCOPED_TRACE(std::string(row.name) + ", type " + std::to_string(type) + ", " + extension);
        const std::string name = dir + "c" + std::to_string(file++) + extension;
        original.save(name.c_str(), type);
        ebs_Command back(ert_String("left over"));
        EXPECT_EQ("(no error)", errorOf([&] { back.load(name.c_str()); }));
        EXPECT_EQ(row.text, std::string(back.text.cStr(), back.text.length));
        EXPECT_EQ(row.index, back.index);
      }
    }
  }
  // Files of neither shape read as detected: a text form followed by other
  // lines, a binary form with bytes after its index.
  writeFile("more.txt", "string = a b\nindex =  2\n# note\n");
  writeFile("more.bin", std::string("\0\0\0\0\0\0\0", 7));
  writeFile("cut.bin", std::string("\x01" "ab\0\x01", 5));
  ebs_Command more;
  more.load((dir + "more.txt").c_str());
  EXPECT_EQ("a b", std::string(more.text.cStr()));
  EXPECT_EQ(2, more.index);
  more.load((dir + "more.bin").c_str());
  EXPECT_EQ("", std::string(more.text.cStr()));
  EXPECT_EQ(0, more.index);
  EXPECT_NE("(no error)", errorOf([&] { more.load((dir + "cut.bin").c_str()); }));
}

}  // namespace
