#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/fstream.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/streamerror.h"
#include "Kernel/common/src/Basic/streamref.h"
#include "Kernel/common/src/Basic/test_util.h"

namespace {

using fa_test::bytesOf;
using fa_test::errorOf;
using fa_test::expectEachHoldsInChild;

std::string text(esm_OutMemStream& outA) {
  return std::string(static_cast<const char*>(outA.data()), static_cast<size_t>(outA.size()));
}


struct TextIn {
  explicit TextIn(const std::string& textA) : bytes(textA), in(bytes.data(), static_cast<int64>(bytes.size()), esm_IO_ASCII) {}
  std::string bytes;
  esm_InMemStream in;
};

TEST(EsmInStream, TextIntegers) {
  struct Row {
    const char* text;
    int64 value;
    const char* rest;
  } rows[] = {{"  12\n", 12, "\n"}, {"-0x1F", -31, ""}, {"+7", 7, ""}, {"4294967297", 1, ""},
              {"# c\n 5 x", 5, " x"},
              // A hex prefix without digits is 0 with the 'x' left over.
              {"0X\nnext", 0, "X\nnext"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    TextIn t(row.text);
    int32 v = 99;
    t.in.read(v);
    EXPECT_EQ(row.value, v);
    char rest[16];
    t.in.readUntil(rest, sizeof(rest), "");
    EXPECT_STREQ(row.rest, rest);
  }
  TextIn u16("65537");
  uint16 s = 0;
  u16.in.read(s);
  EXPECT_EQ(1, s);
  TextIn neg("-5");
  uint32 u = 9;
  neg.in.read(u);
  EXPECT_EQ(0u, u);
  EXPECT_EQ('5', neg.in.get());
  TextIn ul("-5");
  unsigned long l = 0;
  ul.in.read(l);
  EXPECT_EQ(4294967291ul, l);
}

TEST(EsmInStream, TextDoublesAndBooleans) {
  struct Row {
    const char* text;
    double value;
    const char* rest;
  } rows[] = {{"1.5e3", 1500, ""},  {".5", 0.5, ""},    {"5.", 5, ""},    {"2E-2", 0.02, ""},
              {"1e 3", 1000, ""},   {"0x10.5", 16, ".5"}, {"-1inf", -1, "inf"},
              {"1e-2147483648", 0, ""}, {"1e-4294967297", 0.1, ""},
              // Subnormal, as the writer prints one: scaled by a subnormal
              // power of ten it read as 3.06321e-322.
              {"3.11261e-322", 3.11261e-322, ""}};
  // The largest double in full read as inf: the fraction's sum rounds
  // above the largest mantissa before the power of ten is applied.
  // Spellings past the range still overflow.
  const struct {
    const char* text;
    double value;
  } ends[] = {{"1.7976931348623157e308", DBL_MAX},
              {"-1.7976931348623157e308", -DBL_MAX},
              {"1.7976931348623157E+308", DBL_MAX},
              {"1.7976931348623159e308", HUGE_VAL},
              {"1.8e308", HUGE_VAL}};
  for (const auto& end : ends) {
    SCOPED_TRACE(end.text);
    TextIn t(end.text);
    double v = 0;
    t.in.read(v);
    EXPECT_EQ(end.value, v);
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    TextIn t(row.text);
    double v = 99;
    t.in.read(v);
    EXPECT_NEAR(row.value, v, 1e-12);
    if (row.value != 0 && std::fabs(row.value) < 1e-300) {
      EXPECT_NEAR(1.0, v / row.value, 1e-5);
    }
    char rest[16];
    t.in.readUntil(rest, sizeof(rest), "");
    EXPECT_STREQ(row.rest, rest);
  }
  // The words the writer prints for a NaN and the infinities.
  for (const char* word : {"nan", "-nan", "inf", "-inf"}) {
    SCOPED_TRACE(word);
    TextIn t(word);
    double v = 0;
    t.in.read(v);
    EXPECT_EQ(word[0] == '-', std::signbit(v));
    EXPECT_EQ(word[word[0] == '-' ? 1 : 0] == 'n', std::isnan(v));
    EXPECT_EQ(word[word[0] == '-' ? 1 : 0] == 'i', std::isinf(v));
    EXPECT_TRUE(t.in.eof());
  }
  // Digit runs longer than 64 bits hold: they wrapped into another number.
  struct Long {
    const char* text;
    double value;
  } longRuns[] = {{"0.99999999999999999999999", 1.0},
                  {"100000000000000000000", 1e20},
                  {"-123456789012345678901234567890.5", -1.2345678901234568e29},
                  {"18446744073709551616e-3", 1.8446744073709552e16},
                  {"12345678901234567890", 12345678901234567890.0},  // 20 digits that fit
                  {"0.00000000000000000001", 1e-20}};
  for (const Long& row : longRuns) {
    SCOPED_TRACE(row.text);
    TextIn t(row.text);
    double v = 0;
    t.in.read(v);
    EXPECT_NEAR(1.0, v / row.value, 1e-12);
    EXPECT_TRUE(t.in.eof());
  }
  TextIn exponent("e -2147483648");
  EXPECT_EQ(INT32_MIN, exponent.in.readExponent());
  TextIn b("True");
  bool flag = false;
  EXPECT_EQ("esm_Error bool esm_InStream::readBoolAscii( bool& boolA ): could not read boolean from stream",
            errorOf([&] { b.in.read(flag); }));
  TextIn one("1x");
  one.in.read(flag);
  EXPECT_TRUE(flag);
  EXPECT_EQ(1, one.in.tell());
  TextIn truex("truex");
  truex.in.read(flag);
  EXPECT_EQ('x', truex.in.get());
}

// Digit runs past 64 bits wrapped without an error: a hand-written constant
// of many digits read as another number ("3.141592653589793238462643" as
// 3.0000138928, "100000000000000000000" as 7.77e18), and an int64 one past
// its range as another key ("9223372036854775808" as its negative). A
// floating value keeps the leading digits; an integer one is refused.
TEST(EsmInStream, TextNumbersPast64Bits) {
  struct Real {
    const char* text;
    double value;
    const char* rest;
  } reals[] = {{"100000000000000000000", 1e20, ""},
               {"99999999999999999999 x", 1e20, " x"},
               {"3.141592653589793238462643", 3.141592653589793, ""},
               {"-123456789012345678901234567890e-10", -1.2345678901234568e19, ""},
               {"0.000000000000000000012345678901234567890123", 1.2345678901234568e-20, ""}};
  for (const Real& row : reals) {
    SCOPED_TRACE(row.text);
    TextIn t(row.text);
    double v = 0;
    t.in.read(v);
    EXPECT_NEAR(1.0, v / row.value, 1e-14);
    char rest[16];
    t.in.readUntil(rest, sizeof(rest), "");
    EXPECT_STREQ(row.rest, rest);
  }
  const std::string beyond = "the number does not fit in 64 bits";
  struct Whole {
    const char* text;
    std::function<void(esm_InStream&)> read;
    bool refused;
  } wholes[] = {
      {"9223372036854775807", [](esm_InStream& inA) { int64 v; inA.read(v); }, false},
      {"-9223372036854775808", [](esm_InStream& inA) { int64 v; inA.read(v); }, false},
      {"9223372036854775808", [](esm_InStream& inA) { int64 v; inA.read(v); }, true},
      {"-9223372036854775809", [](esm_InStream& inA) { int64 v; inA.read(v); }, true},
      {"100000000000000000000", [](esm_InStream& inA) { int32 v; inA.read(v); }, true},
      {"18446744073709551615", [](esm_InStream& inA) { uint64 v; inA.read(v); }, false},
      {"18446744073709551616", [](esm_InStream& inA) { uint64 v; inA.read(v); }, true},
      {"0x1ffffffffffffffff", [](esm_InStream& inA) { uint32 v; inA.read(v); }, true},
      {"0x1ffffffffffffffff", [](esm_InStream& inA) { double v; inA.read(v); }, true},
      {"1e99999999999999999999", [](esm_InStream& inA) { double v; inA.read(v); }, true},
  };
  for (const Whole& row : wholes) {
    SCOPED_TRACE(row.text);
    TextIn t(row.text);
    const std::string error = errorOf([&] { row.read(t.in); });
    EXPECT_EQ(row.refused, fa_test::contains(error, beyond)) << error;
  }
}

TEST(EsmInStream, EndOfTextStream) {
  // A number the end of the data takes whole, before any digit, is refused:
  // read as 0, a text form cut before its last value read as another object.
  TextIn t("");
  int32 i = 5;
  double d = 5;
  int64 l = 5;
  uint32 u = 5;
  const std::string noNumber = "ert_Error esm_InStream parse error in line 1:\nreading  ''\nexpected a number\n";
  EXPECT_EQ(noNumber, errorOf([&] { t.in.read(i); }));
  EXPECT_EQ(noNumber, errorOf([&] { t.in.read(d); }));
  EXPECT_EQ(noNumber, errorOf([&] { t.in.read(l); }));
  EXPECT_EQ(noNumber, errorOf([&] { t.in.read(u); }));
  TextIn sign(" -");
  EXPECT_EQ(noNumber, errorOf([&] { sign.in.read(d); }));
  // A text in memory ends at its zero as at the data's end.
  const char zeroEnded[] = "x = ";
  esm_InMemStream z(zeroEnded, sizeof zeroEnded, esm_IO_ASCII);
  z.expect("x =");
  EXPECT_EQ(noNumber, errorOf([&] { z.read(i); }));
  // A number cut inside reads as the digits it keeps: the form cannot tell.
  TextIn cut("12");
  cut.in.read(d);
  EXPECT_EQ(12, d);
  bool b;
  EXPECT_EQ("esm_Error bool esm_InStream::readBoolAscii( bool& boolA ): could not read boolean from stream",
            errorOf([&] { t.in.read(b); }));
  EXPECT_EQ("ert_Error esm_InStream parse error in line 1:\nreading  ''\nexpected 'x ='\n",
            errorOf([&] { t.in.expect("x ="); }));
}

// A place where a number stands without a digit of it (a form cut after its
// label, or damaged there) read as 0 and left what stood there to the next
// read, which often took it: "width =" with the next line's "height = 5" read
// as a width 0. Each is refused, naming the text found.
TEST(EsmInStream, PlacesWithoutDigitsRefused) {
  enum Reader { kInt, kUnsigned, kDouble, kExponent };
  struct Row {
    const char* text;
    Reader reader;
    const char* found;
  } rows[] = {{"abc", kInt, "abc"},
              {"\nheight = 5", kInt, "height = 5"},
              {"- 3", kInt, " 3"},
              {", 3 )", kInt, ", 3 )"},
              {"\xff 2", kInt, "\xff 2"},
              {"x", kUnsigned, "x"},
              {"-x", kUnsigned, "x"},
              {".", kDouble, "."},
              {"-.e5", kDouble, ".e5"},
              {"nil", kDouble, "nil"},
              {"1.5e+", kDouble, ""},
              {"2e x", kDouble, "x"},
              {"E -", kExponent, ""},
              // Digits after a byte the integer readers consume scaled the
              // number by them: 300, 7 * 10^5.
              {"3\x80" "2", kInt, "2"},
              {"7\x01" "5 )", kUnsigned, "5"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    TextIn t(row.text);
    int32 i = 0;
    uint32 u = 0;
    double d = 0;
    std::string error = errorOf([&] {
      if (row.reader == kInt) t.in.read(i);
      if (row.reader == kUnsigned) t.in.read(u);
      if (row.reader == kDouble) t.in.read(d);
      if (row.reader == kExponent) t.in.readExponent();
    });
    EXPECT_NE(std::string::npos, error.find(std::string("reading  '") + row.found + "'\nexpected a number\n")) << error;
  }
  // What the writer prints still reads, and a number ahead is told without
  // consuming it.
  TextIn fine("5. .5 -nan +inf 1e+06");
  double d = 0;
  for (double want : {5.0, 0.5}) {
    EXPECT_TRUE(fine.in.skipWhiteSpace().numberAhead(true));
    fine.in.read(d);
    EXPECT_EQ(want, d);
  }
  fine.in.skipWhiteSpace();
  EXPECT_TRUE(fine.in.numberAhead(true));
  EXPECT_FALSE(fine.in.numberAhead(false));
  EXPECT_EQ(6, fine.in.tell());
}

TEST(EsmInStream, LabelsCommentsAndLines) {
  TextIn t("# comment\n  size = 3");
  t.in.expect("size =");
  EXPECT_EQ(1, t.in.lineCount());
  TextIn bad("size  = 3\n");
  EXPECT_EQ("ert_Error esm_InStream parse error in line 1:\nreading  'size  = 3'\nexpected 'size ='\n",
            errorOf([&] { bad.in.expect("size ="); }));
  TextIn next("  end_of_list");
  EXPECT_TRUE(next.in.isNext("end_of_list"));
  EXPECT_EQ('e', next.in.get());
  TextIn cut("end_of_lis");
  EXPECT_FALSE(cut.in.isNext("end_of_list"));
  EXPECT_EQ(0, cut.in.tell());
}

// A peek leaves the stream where it was, also over a token that holds a zero
// byte, and at the end of the data; the text it gives ends at the delimiter.
TEST(EsmInStream, PeekUntilConsumesNothing) {
  struct Row {
    const char* name;
    std::string data;
    char delimiter;
    std::string peeked;  // up to the first zero byte
    int32 lines;         // line counter after the peek
  } rows[] = {
      {"token before a blank", std::string("ab cd"), ' ', "ab", 0},
      {"token holding a zero byte", std::string("ebs_IntObj\0ab 5", 15), ' ', "ebs_IntObj", 0},
      {"token at the end of the data", std::string("abc"), ' ', "abc", 0},
      {"token holding a zero byte at the end", std::string("a\0b", 3), ' ', "a", 0},
      {"lines inside the token", std::string("a\nb\0\nc:", 7), ':', "a\nb", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TextIn t(row.data);
    char buf[64];
    t.in.peekUntil(buf, sizeof(buf), row.delimiter);
    EXPECT_EQ(row.peeked, std::string(buf));
    EXPECT_EQ(0, t.in.tell());
    EXPECT_EQ(row.lines, t.in.lineCount());
    EXPECT_EQ(static_cast<uint8>(row.data[0]), t.in.get());
  }
}

TEST(EsmInStream, BinaryReadsAndShortData) {
  const uint8 bytes[] = {0xFB, 0xFF, 0xFF, 0xFF, 1, 2, 3};
  esm_InMemStream in(bytes, sizeof(bytes), esm_IO_BINARY);
  int32 v = 0;
  in.read(v);
  EXPECT_EQ(-5, v);
  EXPECT_EQ(
      "ert_Error esm_InStream parse error:\nvoid esm_InStream::read( int32& int32A ): could not read binary value\n",
      errorOf([&] { in.read(v); }));
  long l = 0;
  const uint8 four[] = {0xFF, 0xFF, 0xFF, 0xFF};
  esm_InMemStream in4(four, 4, esm_IO_BINARY);
  in4.read(l);
  EXPECT_EQ(-1, l);  // a stored long is 4 bytes, sign-extended
}

// A binary float that the data ends inside fails and leaves its target as it
// was, as every wider typed read does: the float took the bytes that came over
// its old ones (2.5 under three bytes 11 22 33 read as another number).
TEST(EsmInStream, ShortBinaryFloatLeavesItsTarget) {
  const uint8 bytes[] = {0x11, 0x22, 0x33, 0x44};
  for (int64 cut = 0; cut < 4; ++cut) {
    SCOPED_TRACE(cut);
    esm_InMemStream in(bytes, cut, esm_IO_BINARY);
    float v = 2.5f;
    EXPECT_EQ("ert_Error esm_InStream parse error:\nvoid esm_InStream::read( float& floatA ): could not read binary value\n",
              errorOf([&] { in.read(v); }));
    EXPECT_EQ(2.5f, v);
  }
  esm_InMemStream whole(bytes, 4, esm_IO_BINARY);
  float v = 0;
  whole.read(v);
  uint32 bits = 0;
  memcpy(&bits, &v, 4);
  EXPECT_EQ(0x44332211u, bits);
}

TEST(EsmInStream, DetectionAndPictureTypes) {
  struct Row {
    std::vector<uint8> bytes;
    esm_IOType type;
    bool old;
  } rows[] = {{{0, 0}, esm_IO_BINARY, false}, {{1}, esm_IO_OLD_BINARY1, true}, {{'I', 'I', 0x2A, 0}, esm_IO_TIFF, false},
              {{}, esm_IO_ASCII, false},     {{'#', 'x'}, esm_IO_ASCII, false}, {{0, 3, 7}, esm_IO_OLD_BINARY1, false},
              {{'B', 'M', 1, 2, 3, 4, 0}, esm_IO_BMP, false}, {{'B', 'M', 1}, esm_IO_ASCII, false}, {{0}, esm_IO_BINARY, false}};
  for (const Row& row : rows) {
    static const uint8 none = 0;
    esm_InMemStream in(row.bytes.empty() ? &none : row.bytes.data(), static_cast<int64>(row.bytes.size()), esm_IO_DETECT);
    EXPECT_EQ(row.type, in.ioType());
    EXPECT_EQ(row.old, in.oldFormat());
    EXPECT_EQ(0, in.tell());
  }
  esm_IOType type = esm_IO_ASCII;
  for (const char* found : {"JPEG", "Tiff", "ICO", "png"}) EXPECT_TRUE(esm_pictureIOType(ert_String(found), type));
  EXPECT_EQ(esm_IO_PNG, type);
  for (const char* missing : {"jpe", "dib", "", "tiffxx"}) EXPECT_FALSE(esm_pictureIOType(ert_String(missing), type));
  EXPECT_EQ(esm_IO_PNG, type);
}

TEST(EsmInStream, CountsAndNestingAreBounded) {
  const uint8 bytes[8] = {};
  esm_InMemStream in(bytes, sizeof(bytes), esm_IO_BINARY);
  in.checkCount(2, 4, "f()");
  EXPECT_EQ("ert_Error esm_InStream parse error:\nf(): count 3 exceeds the 8 bytes left in the stream\n",
            errorOf([&] { in.checkCount(3, 4, "f()"); }));
  EXPECT_EQ("ert_Error esm_InStream parse error:\nf(): negative count -1 in stream data\n",
            errorOf([&] { in.checkCount(-1, 4, "f()"); }));
  std::vector<esm_InStream::Nesting*> levels;
  for (int i = 0; i < esm_InStream::kMaxDepth; ++i) levels.push_back(new esm_InStream::Nesting(in));
  EXPECT_EQ("ert_Error esm_InStream parse error:\nobjects nested deeper than 200 levels\n",
            errorOf([&] { esm_InStream::Nesting extra(in); }));
  for (auto* level : levels) delete level;
  esm_InStream::Nesting again(in);
}

TEST(EsmInMemStream, BytesSeekAndClosedState) {
  const char abc[] = {'a', '\n', 'b'};
  esm_InMemStream in(abc, 3, esm_IO_ASCII);
  EXPECT_EQ('a', in.get());
  EXPECT_EQ('\n', in.get());
  EXPECT_EQ(1, in.lineCount());
  EXPECT_EQ('b', in.get());
  EXPECT_EQ(0, in.get());
  EXPECT_TRUE(in.eof());
  EXPECT_EQ(3, in.tell());
  EXPECT_EQ(0, in.seek(-5, 0));
  EXPECT_EQ(6, in.seek(3, 2));
  char buf[4];
  EXPECT_EQ(0, in._read(buf, 4));
  in._putBack(0);
  EXPECT_EQ(5, in.tell());
  in.seek(1, 0);
  EXPECT_EQ(2, in._read(buf, 10));
  esm_InMemStream copy(in);
  EXPECT_FALSE(copy.open());
  esm_InMemStream closed;
  EXPECT_TRUE(closed.eof());
  EXPECT_EQ("ert_Error uint8 esm_InMemStream::_get(): stream is closed", errorOf([&] { closed._get(); }));
  EXPECT_EQ("ert_Error bool esm_InMemStream::open( const void* blockA, int64 sizeA, esm_IOType ioTypeA  ): blockA is NULL",
            errorOf([&] { in.open(nullptr, 3, esm_IO_ASCII); }));
  EXPECT_FALSE(in.open());
}

TEST(EsmInMemStream, NegativeSizesAndFarPositions) {
  const char abc[] = {'a', 'b', 'c'};
  char buf[4] = {};
  // A size below 1 reads as an empty block, yet the end lies where the size
  // puts it.
  esm_InMemStream negative(abc, -5, esm_IO_BINARY);
  EXPECT_TRUE(negative.eof());
  EXPECT_EQ(0, negative.get());
  EXPECT_EQ(0, negative._read(buf, 4));
  EXPECT_EQ(5, negative.seek(10, 2));
  EXPECT_EQ(0, negative.seek(-10, 2));
  EXPECT_EQ(INT64_MAX - 1, negative.seek(INT64_MAX - 1, 0));
  EXPECT_EQ(0, negative._read(buf, 4));
  EXPECT_EQ(0, negative._peek(buf, 4));
  EXPECT_EQ(0, negative.get());
  // Offsets whose sum passes the int64 range stop at its limit.
  EXPECT_EQ(0, negative.seek(INT64_MIN, 2));
  esm_InMemStream far(abc, 3, esm_IO_BINARY);
  EXPECT_EQ(INT64_MAX, far.seek(INT64_MAX, 2));
  EXPECT_EQ(INT64_MAX, far.seek(1, 1));
  EXPECT_TRUE(far.eof());
  EXPECT_EQ(0, far.seek(INT64_MIN, 1));
}

TEST(EsmOutStream, TextIndentationAndTypedForms) {
  esm_OutMemStream out(esm_IO_ASCII);
  out.indent().indent();
  out.write("a\nb\n\nc");
  EXPECT_EQ("\t\ta\n\t\tb\n\n\t\tc", text(out));
  esm_OutMemStream bin(esm_IO_BINARY);
  bin.indent();
  bin.write("a\nb");
  EXPECT_EQ("a\nb", text(bin));
  // A quoted text goes out as it is: the indentation is the stream's layout,
  // and after a line end inside the text it became part of it when read back.
  esm_OutMemStream quoted(esm_IO_ASCII);
  quoted.indent();
  quoted << ebs_String("a\n\tb\n");
  quoted.newLine();
  quoted.write("c");
  EXPECT_EQ("\t\"a\n\tb\n\"\n\tc", text(quoted));
  const std::string written = text(quoted);
  esm_InMemStream in(written.data(), static_cast<int64>(written.size()), esm_IO_ASCII);
  ebs_String back;
  in >> back;
  EXPECT_STREQ("a\n\tb\n", back.cStr());

  esm_OutMemStream t(esm_IO_ASCII);
  t.write(static_cast<int32>(-5));
  t.put(' ');
  t.writeHex(static_cast<uint32>(255));
  t.put(' ');
  t.writeHex(static_cast<uint32>(0));
  t.put(' ');
  t.writeHex(static_cast<uint64>(1));
  t.put(' ');
  t.write(1234567.0);
  t.put(' ');
  t.write(0.0000001);
  t.put(' ');
  t.write(100000.0);
  t.put(' ');
  t.write(0.1f);
  t.put(' ');
  t.write(true);
  t.write(static_cast<int32>(1));
  t.write(static_cast<int32>(2));
  t.put(' ');
  // long is 32 bits in every stream, in text as in binary.
  t.write(static_cast<long>(0x100000005LL));
  t.put(' ');
  t.write(static_cast<unsigned long>(0x1FFFFFFFFULL));
  EXPECT_EQ("-5 0XFF 0X0 0X0000000000000001 1.23457e+06 1e-07 100000 0.1 true12 5 4294967295", text(t));

  esm_OutMemStream b(esm_IO_BINARY);
  b.write(static_cast<int32>(-5));
  b.write(static_cast<int16>(-2));
  b.write(true);
  b.write(static_cast<long>(-1));  // 4 bytes whatever the platform's long
  b.newLine();
  EXPECT_EQ(std::string("\xFB\xFF\xFF\xFF\xFE\xFF\x01\xFF\xFF\xFF\xFF\n", 12), text(b));
}

TEST(EsmOutStream, UnindentBelowZeroAndIoTypeReset) {
  esm_OutMemStream out(esm_IO_ASCII);
  out.unindent();
  EXPECT_EQ(-1, out.indentLevel());
  out.write("x\n");
  out.indent().indent();
  out.ioType(esm_IO_ASCII);
  EXPECT_EQ(0, out.indentLevel());
  out.write("");
  EXPECT_EQ("x\n", text(out));
}

// Bytes copied between a stream and a view of its own block: the ranges
// overlap, and the copy gives the bytes as they stood (ASan ends the child on
// an overlapping memcpy).
TEST(EsmMemStream, CopiesWithinTheStreamsOwnBlock) {
  expectEachHoldsInChild({
      {"write from the caller's block over the bytes after it",
       [] {
         uint8 block[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
         esm_OutMemStream out(block, 16, esm_IO_BINARY);
         out._write(block, 5);
         out._write(block + 2, 8);
         const uint8 want[13] = {0, 1, 2, 3, 4, 2, 3, 4, 5, 6, 7, 8, 9};
         return out.size() == 13 && memcmp(block, want, 13) == 0;
       }},
      {"read into the block read, over the bytes ahead",
       [] {
         uint8 block[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
         esm_InMemStream in(block, 16, esm_IO_BINARY);
         in.seek(3, 0);
         const uint8 want[8] = {3, 4, 5, 6, 7, 8, 9, 10};
         return in._read(block + 5, 8) == 8 && memcmp(block + 5, want, 8) == 0 && in.tell() == 11;
       }},
  });
}

TEST(EsmOutMemStream, GrowingModeJoinsBlocks) {
  esm_OutMemStream out(esm_IO_BINARY);
  EXPECT_EQ(0, out.size());
  EXPECT_NE(nullptr, out.data());
  std::vector<uint8> bytes(5000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8>(i * 7);
  out._write(bytes.data(), 5000);
  EXPECT_EQ(5000, out.size());
  EXPECT_EQ(8192, out.capacity());
  ASSERT_EQ(0, memcmp(out.data(), bytes.data(), 5000));
  EXPECT_EQ(5000, out.size());
  EXPECT_EQ(8192, out.capacity());
  std::vector<uint8> more(4000, 9);
  out._write(more.data(), 4000);
  EXPECT_EQ(9000, out.size());
  EXPECT_EQ(out.size(), out.tell());
  const uint8* joined = static_cast<const uint8*>(out.data());
  EXPECT_EQ(bytes[4999], joined[4999]);
  EXPECT_EQ(9, joined[8999]);
  EXPECT_EQ("ert_NotImplementedError int64 esm_OutMemStream::seekp( int64, int32 ): the function is not available for output memory stream",
            errorOf([&] { out.seekp(0, 0); }));
  esm_OutMemStream copy(out);
  EXPECT_FALSE(copy.open());
  out.close();
  EXPECT_EQ(0, out.size());
  EXPECT_EQ("ert_Error bool esm_OutMemStream::_put( uint8 byteA ): stream is closed", errorOf([&] { out._put(1); }));
}

TEST(EsmOutMemStream, CallersBlockRefusesToOverflow) {
  uint8 block[8];
  esm_OutMemStream out(block, 8, esm_IO_BINARY);
  out.write(static_cast<int64>(-1));
  EXPECT_EQ("esm_BoundsError bool esm_OutMemStream::_put( uint8 byteA ): attempt to write beyond end of stream",
            errorOf([&] { out.write(static_cast<uint8>(1)); }));
  uint8 six[6] = {};
  esm_OutMemStream small(six, 6, esm_IO_BINARY);
  EXPECT_EQ("esm_BoundsError int64 esm_OutMemStream::_write( const void* bufA, int64 sizeA ): attempt to write beyond end of stream",
            errorOf([&] { small.write(static_cast<int64>(-1)); }));
  EXPECT_EQ(0xFF, six[5]);
  esm_OutMemStream nothing(nullptr, 0, esm_IO_BINARY);
  EXPECT_FALSE(nothing.open());
  EXPECT_EQ(nullptr, nothing.data());
  EXPECT_EQ("ert_Error bool esm_OutMemStream::_put( uint8 byteA ): stream is closed", errorOf([&] { nothing._put(1); }));
}

// Byte counts at the end of int64: an element size times a count, or the
// write position plus a size, overflowed (undefined behaviour; wrapped, a
// read took nothing, a write copied past the block). Each runs in a child:
// unmended, the sanitizers end it.
TEST(EsmStreamDeathTest, ByteCountsAtTheEndOfTheType) {
  const uint8 four[4] = {1, 2, 3, 4};
  const std::string bounds = "esm_BoundsError int64 esm_OutMemStream::_write( const void* bufA, int64 sizeA ): "
                             "attempt to write beyond end of stream";
  expectEachHoldsInChild({
      {"read of a size times a count past int64",
       [&] {
         esm_InMemStream in(four, 4, esm_IO_BINARY);
         uint8 got[4] = {};
         return in.read(got, INT64_MAX, 2) == 4 && got[3] == 4;
       }},
      {"peek of a size times a count past int64",
       [&] {
         esm_InMemStream in(four, 4, esm_IO_BINARY);
         uint8 got[4] = {};
         return in.peek(got, 2, INT64_MAX) == 4 && in.tell() == 0;
       }},
      {"write of a size times a count past int64",
       [&] {
         uint8 block[4];
         esm_OutMemStream out(block, 4, esm_IO_BINARY);
         return errorOf([&] { out._write(four, INT64_MAX, 2); }) == bounds && block[3] == 4;
       }},
      {"write whose end passes int64",
       [&] {
         uint8 block[8];
         esm_OutMemStream out(block, 8, esm_IO_BINARY);
         out.write(static_cast<int32>(0));
         return errorOf([&] { out._write(four, INT64_MAX - 2); }) == bounds && block[7] == 4;
       }},
      {"text sink given a size times a count past int64",
       [&] {
         // Takes three bytes, then fails as a full device does.
         class ThreeBytes : public esm_OutStream {
          public:
           bool _put(uint8) override { return ++taken <= 3; }
           bool open() const override { return true; }
           int64 seekp(int64, int32) override { return 0; }
           int64 tell() override { return 0; }
           int32 taken = 0;
         } sink;
         return sink._write(four, INT64_MAX, 3) == 3;
       }},
  });
}

// A reference attached, directly or through others, to itself forwarded
// every operation to itself until the stack ran out. Each is refused and
// leaves the reference as it was; a child runs each, as unmended it crashes.
TEST(EsmStreamRefDeathTest, CyclesAreRefused) {
  auto refused = [](const std::function<void()>& attachA) {
    return errorOf(attachA).find("the stream leads back to this reference") != std::string::npos;
  };
  expectEachHoldsInChild({
      {"output reference attached to itself",
       [&] {
         esm_OutStreamRef a;
         return refused([&] { a.attach(&a); }) && a.attached() == nullptr;
       }},
      {"output references attached to each other",
       [&] {
         esm_OutMemStream sink(esm_IO_ASCII);
         esm_OutStreamRef c;
         esm_OutStreamRef a;
         c.attach(&sink);
         a.attach(&c);
         a.write("x");
         bool through = refused([&] { c.attach(&a); }) && c.attached() == &sink && sink.size() == 1;
         esm_OutStreamRef* b = new esm_OutStreamRef;
         b->attach(&a);
         return through && refused([&] { a.attachNew(b); }) && a.attached() == &c;
       }},
      {"output reference given the stream of one attached to it",
       [&] {
         esm_OutStreamRef a, b;
         b.attach(&a);
         return refused([&] { a = b; }) && a.attached() == nullptr;
       }},
      {"input reference attached to itself",
       [&] {
         esm_InStreamRef a;
         esm_InStreamRef* b = new esm_InStreamRef;
         b->attach(&a);
         return refused([&] { a.attach(&a); }) && refused([&] { a.attachNew(b); }) && !a.open();
       }},
  });
}

class FileStreamTest : public fa_test::ScratchDir {
 protected:
  void writeBytes(const std::string& nameA, const std::vector<uint8>& bytesA) {
    writeFile(nameA, std::string(bytesA.begin(), bytesA.end()));
  }
  std::vector<uint8> readBytes(const std::string& nameA) {
    std::string bytes = readFile(nameA);
    if (bytes == "(missing)") return {};
    return std::vector<uint8>(bytes.begin(), bytes.end());
  }
};

TEST_F(FileStreamTest, InputWindowsAndPositions) {
  std::vector<uint8> bytes(40000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8>(i * 13 + i / 256);
  writeBytes("big.bin", bytes);
  esm_InFStream in(ert_String((dir + "big.bin").c_str()), esm_IO_OLD_BINARY1);
  std::vector<uint8> got(40000);
  EXPECT_EQ(40000, in._read(got.data(), 40000));
  EXPECT_EQ(bytes, got);
  EXPECT_TRUE(in.eof());
  EXPECT_EQ(0, in.seek(-5, 0));
  uint8 window[16385];
  EXPECT_EQ(16384, in._peek(window, 16384));
  EXPECT_EQ(0, in.tell());
  EXPECT_EQ("ert_Error int64 esm_InFStream::_peek( void* bufA, int64 sizeA ): sizeA '16385' is larger than buffer size '16384'",
            errorOf([&] { in._peek(window, 16385); }));
  in.seek(20000, 0);
  EXPECT_EQ(bytes[20000], in.get());
  in.seek(20000, 0);
  in._putBack(0);  // before the window: the next access reloads
  EXPECT_EQ(bytes[19999], in.get());
  EXPECT_EQ(40010, in.seek(10, 2));
  EXPECT_TRUE(in.eof());
  EXPECT_EQ(0, in._read(got.data(), 10));
  EXPECT_EQ(40010, in.seek(0, 3));
  // Far past the end: a read gives nothing, as anywhere past the end.
  esm_InFStream far(ert_String((dir + "big.bin").c_str()), esm_IO_BINARY);
  EXPECT_EQ(INT64_MAX - 8, far.seek(INT64_MAX - 8, 0));
  EXPECT_TRUE(far.eof());
  EXPECT_EQ(0, far._read(got.data(), 16));
  EXPECT_EQ(INT64_MAX - 8, far.tell());
  EXPECT_EQ(INT64_MAX, far.seek(16, 1));
  EXPECT_EQ(INT64_MAX, far.seek(INT64_MAX, 2));
  EXPECT_EQ(0, far._read(got.data(), 16));
}

// A one-byte binary value read past the end of the data fails like the wider
// ones, in every kind of stream: the data is the byte 0x7f, the first read
// takes it and the second meets the end.
TEST_F(FileStreamTest, OneByteBinaryReadsFailAtTheEndOfEveryStreamKind) {
  writeBytes("one.bin", {0x7f});
  const uint8 one = 0x7f;
  struct Read {
    const char* what;
    std::function<int(esm_InStream&)> read;
  };
  const Read reads[] = {
      {"bool& boolA", [](esm_InStream& inA) { bool v = false; inA.read(v); return static_cast<int>(v); }},
      {"int8& int8A", [](esm_InStream& inA) { int8 v = 0; inA.read(v); return static_cast<int>(v); }},
      {"uint8& uint8A", [](esm_InStream& inA) { uint8 v = 0; inA.read(v); return static_cast<int>(v); }},
      {"char& charA", [](esm_InStream& inA) { char v = 0; inA.read(v); return static_cast<int>(v); }},
  };
  const std::string inFile = " in file '" + dir + "one.bin'";
  for (const Read& r : reads) {
    esm_InMemStream memory(&one, 1, esm_IO_BINARY);
    esm_InFStream file(ert_String((dir + "one.bin").c_str()), esm_IO_BINARY);
    esm_InStreamRef ref;
    ref.attachNew(new esm_InMemStream(&one, 1, esm_IO_BINARY));
    ref.ioType(esm_IO_BINARY);
    struct Kind {
      esm_InStream* in;
      std::string where;
    };
    for (const Kind& kind : {Kind{&memory, ""}, Kind{&file, inFile}, Kind{&ref, ""}}) {
      EXPECT_EQ(r.what == std::string("bool& boolA") ? 1 : 0x7f, r.read(*kind.in)) << r.what;
      EXPECT_EQ("ert_Error esm_InStream parse error" + kind.where + ":\nvoid esm_InStream::read( " + r.what +
                    " ): could not read binary value\n",
                errorOf([&] { r.read(*kind.in); }));
    }
  }
}

// A window past the int32 bound of its array, over a file that long (sparse:
// nothing is written), was cut to its low 32 bits: 2^32 + 16 bytes read into
// a 16-byte array. In a child, as unmended it writes past the array.
TEST_F(FileStreamTest, WindowPastTheArrayBoundIsRefused) {
  const std::string name = dir + "long.bin";
  const int64 window = (static_cast<int64>(1) << 32) + 16;
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_NE(-1, fd);
  bool sparse = ftruncate(fd, window) == 0;
  ::close(fd);
  if (!sparse) GTEST_SKIP() << "no file of 4 GiB here";
  EXPECT_EXIT(
      {
        esm_InFStream in(ert_String(name.c_str()), esm_IO_BINARY);
        std::string error = errorOf([&] { in.setBuffer(0, 0, window); });
        exit(error.find("Failed to allocate 4294967312 units of 1 bytes") != std::string::npos && in.tell() == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  unlink(name.c_str());
}

// A window placed at an offset and an index whose sum passes int64 overflowed
// (UBSan ends the child): it is refused and the stream reads on as before.
TEST_F(FileStreamTest, WindowAtAPositionPastInt64IsRefused) {
  std::vector<uint8> bytes(100);
  for (int32 i = 0; i < 100; ++i) bytes[static_cast<size_t>(i)] = static_cast<uint8>(i);
  writeBytes("hundred", bytes);
  const std::string name = dir + "hundred";
  struct Row {
    const char* name;
    int64 offset, index;
  };
  const Row rows[] = {
      {"offset and index past the largest", INT64_MAX, 1},
      {"offset and index past the smallest", INT64_MIN, -1},
      {"an index past the largest", 5, INT64_MAX},
      {"an index past the smallest", -5, INT64_MIN},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(
        {
          esm_InFStream in(ert_String(name.c_str()), esm_IO_BINARY);
          in.seek(7, 0);
          bool placed = in.setBuffer(row.offset, row.index, 16);
          exit(!placed && in.tell() == 7 && in.get() == 7 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

TEST_F(FileStreamTest, InputOpenErrorsNamesAndEmptyFiles) {
  writeBytes("empty", {});
  esm_InFStream empty(ert_String((dir + "empty").c_str()), esm_IO_BINARY);
  EXPECT_TRUE(empty.eof());
  EXPECT_EQ(0, empty.get());
  EXPECT_EQ("ert_Error void esm_InFStream::_putBack( uint8 /*byteA*/ ): file length is zero",
            errorOf([&] { empty._putBack(0); }));
  esm_InFStream closed;
  EXPECT_EQ("ert_Error void esm_InFStream::_putBack( uint8 /*byteA*/ ): file is closed",
            errorOf([&] { closed._putBack(0); }));
  EXPECT_EQ(nullptr, closed.fileName());
  EXPECT_EQ(-1, closed.handle());
  // On descriptor -1 the length is what the platform answers for it.
  esm_InFStream none(-1, esm_IO_BINARY);
  EXPECT_FALSE(none.open());
  EXPECT_EQ(-1, none.length());
  EXPECT_TRUE(none.eof());
  uint8 four[4];
  EXPECT_EQ(0, none._read(four, 4));

  std::string missing = dir + "no\\such.txt";
  esm_InFStream in;
  EXPECT_EQ("esm_NotFoundError void esm_InFStream::open( const ert_String& fileA, esm_IOType ioTypeA ): (File '" +
                missing + "') File not found",
            errorOf([&] { in.open(ert_String(missing.c_str()), esm_IO_DETECT); }));
  EXPECT_FALSE(in.open());
  EXPECT_EQ(dir + "no/such.txt", in.fileName());
  EXPECT_EQ(dir + "no", in.directory());
  // A directory is no file to read: refused on open, the stream left closed.
  esm_InFStream folder;
  EXPECT_EQ("esm_AccessError void esm_InFStream::open( const ert_String& fileA, esm_IOType ioTypeA ): (File '" + dir +
                "') Read permission denied or given path is directory",
            errorOf([&] { folder.open(ert_String(dir.c_str()), esm_IO_DETECT); }));
  EXPECT_FALSE(folder.open());
  EXPECT_EQ(-1, folder.handle());

  writeBytes("face.PNG", {'#'});
  esm_InFStream png(ert_String((dir + "face.PNG").c_str()), esm_IO_DETECT);
  EXPECT_EQ(esm_IO_PNG, png.ioType());
}

TEST_F(FileStreamTest, OutputBufferSeekAndTruncation) {
  std::string name = dir + "out.bin";
  esm_OutFStream out(ert_String(name.c_str()), esm_IO_BINARY);
  std::vector<uint8> big(40000, 0xAB);
  out._write(big.data(), 40000);
  // The bytes go to a new file beside out.bin until the close: its size is
  // asked of the stream's descriptor.
  auto written = [&out] {
    struct stat info;
    return fstat(out.handle(), &info) == 0 ? static_cast<int64>(info.st_size) : -1;
  };
  EXPECT_EQ(32768, written());  // 7,232 bytes still buffered
  out.sync();
  EXPECT_EQ(40000, written());
  out.close();
  EXPECT_EQ(40000u, readBytes("out.bin").size());

  esm_OutFStream small(ert_String(name.c_str()), esm_IO_BINARY);
  small._write("0123456789", 10);
  EXPECT_EQ(10, small.tell());
  EXPECT_EQ(10, small.length());
  EXPECT_EQ(10, small.seek(0, 2));
  EXPECT_EQ(10, small.seek(10, 0));
  EXPECT_EQ("esm_BoundsError void esm_OutFStream::setBuffer( int64 indexA ): attempt to set write index '11' beyond file boundaries [0,10]",
            errorOf([&] { small.seek(11, 0); }));
  EXPECT_EQ("esm_BoundsError void esm_OutFStream::setBuffer( int64 indexA ): attempt to set write index '-1' beyond file boundaries [0,10]",
            errorOf([&] { small.seek(-1, 0); }));
  EXPECT_EQ(6, small.seek(-4, 1));
  small.close();

  writeBytes("hundred", std::vector<uint8>(100, 'x'));
  esm_OutFStream over;
  over.open(ert_String((dir + "hundred").c_str()), esm_IO_BINARY, false);
  EXPECT_EQ(100, over.length());
  over._write("abc", 3);
  over.close();
  std::vector<uint8> after = readBytes("hundred");
  ASSERT_EQ(100u, after.size());
  EXPECT_EQ('c', after[2]);
  EXPECT_EQ('x', after[3]);
  esm_OutFStream trunc(ert_String((dir + "hundred").c_str()), esm_IO_BINARY);
  trunc.close();
  EXPECT_TRUE(readBytes("hundred").empty());

  esm_OutFStream text(ert_String((dir + "t.txt").c_str()), esm_IO_ASCII);
  EXPECT_EQ("ert_NotImplementedError int64 esm_OutFStream::tell(): function is not available in ascii mode",
            errorOf([&] { text.tell(); }));
  EXPECT_EQ("ert_NotImplementedError int64 esm_OutFStream::length(): function is not available in ascii mode",
            errorOf([&] { text.length(); }));
  EXPECT_EQ("ert_NotImplementedError int64 esm_OutFStream::seek( int64 indexA, int32 seekTypeA ): function is not available in ascii mode",
            errorOf([&] { text.seek(0, 0); }));
  text.close();
  struct stat info;
  ASSERT_EQ(0, stat((dir + "t.txt").c_str(), &info));
  EXPECT_EQ(0600u, info.st_mode & 0777);
}

TEST_F(FileStreamTest, OutputClosedNamesAndFailures) {
  esm_OutFStream closed;
  EXPECT_EQ(0, closed._write("x", 0));
  EXPECT_EQ("ert_Error bool esm_OutFStream::_put( uint8 byteA ): file is closed", errorOf([&] { closed._put(1); }));
  EXPECT_EQ(nullptr, closed.fileName());
  std::string bad = dir + "missing\\sub\\x.bin";
  EXPECT_EQ("esm_NotFoundError void esm_OutFStream::open( const char* fileA, esm_IOType ioTypeA ): (File '" + bad +
                "') Path not found",
            errorOf([&] { closed.open(ert_String(bad.c_str()), esm_IO_BINARY, true); }));
  EXPECT_EQ(dir + "missing/sub/x.bin", closed.fileName());
  struct Row {
    const char* name;
    const char* dir;
  } rows[] = {{"a/b/c.txt", "a/b"}, {"C:/x.txt", "C:/"}, {"C:x.txt", "C:"}, {"/x.txt", ""}, {"x.txt", ""}};
  for (const Row& row : rows) EXPECT_STREQ(row.dir, esm_directoryPart(ert_String(row.name)).cStr());

  // A descriptor stream never closes the descriptor.
  int fd = ::open((dir + "fd.bin").c_str(), O_WRONLY | O_CREAT, 0600);
  {
    esm_OutFStream onFd(fd, esm_IO_BINARY);
    EXPECT_EQ(0, onFd.length());
  }
  EXPECT_EQ(1, ::write(fd, "z", 1));
  ::close(fd);

  // A write the platform refuses is reported, not lost silently.
  if (access("/dev/full", W_OK) == 0) {
    esm_OutFStream full(ert_String("/dev/full"), esm_IO_BINARY);
    full._write("data", 4);
    EXPECT_EQ("esm_Error void esm_OutFStream::sync(): could not write 4 bytes to file '/dev/full': No space left on device",
              errorOf([&] { full.sync(); }));
    esm_OutFStream full2(ert_String("/dev/full"), esm_IO_BINARY);
    full2._write("data", 4);
    // close() flushes: its error names close(), not sync().
    EXPECT_EQ("esm_Error void esm_OutFStream::close(): could not write 4 bytes to file '/dev/full': No space left on device",
              errorOf([&] { full2.close(); }));
    EXPECT_FALSE(full2.open());
  }
}

// A stream given its own descriptor back keeps it open and goes on writing
// or reading the same file; the descriptor is then the caller's to close.
TEST_F(FileStreamTest, StreamTakesItsOwnDescriptorBack) {
  std::string name = dir + "own.bin";
  struct Row {
    const char* what;
    bool save;
    bool linked;  // a second name: the save writes the file in place
  } rows[] = {{"opened by name", false, false}, {"opened to save", true, false}, {"saved in place", true, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ::unlink(name.c_str());
    ::unlink((name + "2").c_str());
    if (row.linked) {
      writeFile("own.bin", "old");
      ASSERT_EQ(0, ::link(name.c_str(), (name + "2").c_str()));
    }
    int fd = -1;
    std::string error = errorOf([&] {
      esm_OutFStream out;
      if (row.save) {
        out.openToSave(ert_String(name.c_str()), esm_IO_BINARY);
      } else {
        out.open(ert_String(name.c_str()), esm_IO_BINARY, true);
      }
      out._write("abc", 3);
      fd = out.handle();
      out.open(fd, esm_IO_BINARY);
      out._write("de", 2);
      out.close();
    });
    EXPECT_EQ("(no error)", error);
    EXPECT_EQ("abcde", readFile("own.bin"));
    if (row.linked) {
      EXPECT_EQ("abcde", readFile("own.bin2"));
    }
    EXPECT_NE(-1, fcntl(fd, F_GETFD));
    if (fd != -1) ::close(fd);
  }
  writeFile("own.bin", "xyz");
  esm_InFStream in(ert_String(name.c_str()), esm_IO_BINARY);
  EXPECT_EQ('x', in._get());
  int fd = in.handle();
  in.open(fd, esm_IO_BINARY);
  EXPECT_EQ('x', in._get());
  EXPECT_EQ('y', in._get());
  in.close();
  EXPECT_NE(-1, fcntl(fd, F_GETFD));
  ::close(fd);
}

}  // namespace
