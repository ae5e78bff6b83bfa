// The small value types without a class tag: complex numbers, pixels and UV
// pairs, the dot products, the time value's arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <cstring>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/bitfield.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/complex.h"
#include "Kernel/common/src/Basic/dot.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/nearestint16.h"
#include "Kernel/common/src/Basic/phase.h"
#include "Kernel/common/src/Basic/pixel.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Basic/testobject.h"
#include "Kernel/common/src/Basic/timevalue.h"
#include "Kernel/common/src/Basic/version.h"

namespace {

using fa_test::bytesOf;
using fa_test::errorOf;
using fa_test::formOf;

template <class Value>
Value fromForm(const std::string& textA, esm_IOType typeA) {
  esm_InMemStream in(textA.data(), static_cast<int64>(textA.size()), typeA);
  Value value;
  value.read(in);
  return value;
}

class SmallValues : public fa_test::ScratchDir {
 protected:
  static void SetUpTestSuite() { ebs_init(); }
};

TEST_F(SmallValues, ComplexForms) {
  struct Row {
    float re, im;
    const char* text;
  } rows[] = {{1.5f, -2.0f, "( 1.5 + i-2 )"}, {0, 0, "( 0 + i0 )"}, {1e-07f, 2.5e+10f, "( 1e-07 + i2.5e+10 )"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(row.text, formOf(ebs_Complex(row.re, row.im), esm_IO_ASCII));
    ebs_Complex back = fromForm<ebs_Complex>(row.text, esm_IO_ASCII);
    EXPECT_EQ(row.re, back.re);
    EXPECT_EQ(row.im, back.im);
  }
  ebs_Complex spaced = fromForm<ebs_Complex>("(1.5 + i -2)", esm_IO_ASCII);
  EXPECT_EQ(1.5f, spaced.re);
  EXPECT_EQ(-2.0f, spaced.im);
  for (const char* bad : {"( 1.5 +i-2 )", "( 1.5 - i2 )", "1.5 + i2 )", "( 1.5 + i2"}) {
    SCOPED_TRACE(bad);
    EXPECT_NE("(no error)", errorOf([&] { fromForm<ebs_Complex>(bad, esm_IO_ASCII); }));
  }
  EXPECT_EQ(std::string("\x00\x00\x80\x3F\x00\x00\x00\x40", 8), formOf(ebs_Complex(1, 2), esm_IO_BINARY));
  EXPECT_NE("(no error)", errorOf([] { fromForm<ebs_Complex>(std::string("\x00\x00\x80\x3F\x00", 5), esm_IO_BINARY); }));

  ebs_Complex saved(-0.25f, 3e5f), loaded;
  saved.save((dir + "c.txt").c_str(), esm_IO_ASCII);
  loaded.load((dir + "c.txt").c_str());
  EXPECT_EQ(saved.re, loaded.re);
  EXPECT_EQ(saved.im, loaded.im);
}

TEST_F(SmallValues, ComplexArithmeticAndPolar) {
  ebs_Complex q = ebs_Complex(3, 4) / ebs_Complex(1, 2);
  EXPECT_FLOAT_EQ(2.2f, q.re);
  EXPECT_FLOAT_EQ(-0.4f, q.im);
  ebs_Complex z(1, 1);
  z /= ebs_Complex(0, 0);
  EXPECT_FALSE(std::isfinite(z.re));
  EXPECT_FALSE(std::isfinite(z.im));

  // A number over itself is 1 at every size; past about 1e+-19 the sums of
  // squares left the float range and gave inf or NaN. Quotients whose sums
  // overflow or underflow come out as the exact quotient rounded.
  for (float size : {1.9e19f, 1e30f, 3e38f, 1e-20f, 1e-30f, 1e-38f, 1e-44f}) {
    SCOPED_TRACE(size);
    for (ebs_Complex c : {ebs_Complex(size, 0), ebs_Complex(0, -size), ebs_Complex(size, size),
                          ebs_Complex(-size, 0.5f * size)}) {
      const ebs_Complex one = c / c;
      EXPECT_EQ(1.0f, one.re) << c.re << " " << c.im;
      EXPECT_EQ(0.0f, one.im) << c.re << " " << c.im;
    }
  }
  const ebs_Complex big = ebs_Complex(3e38f, 3e38f) / ebs_Complex(2, 2);  // numerator sums overflow
  EXPECT_EQ(1.5e38f, big.re);
  EXPECT_EQ(0.0f, big.im);
  const ebs_Complex tiny = ebs_Complex(1e-30f, 0) / ebs_Complex(4e-30f, 0);  // denominator underflows
  EXPECT_EQ(0.25f, tiny.re);
  const ebs_Complex huge = ebs_Complex(1e30f, 0) / ebs_Complex(1e-30f, 0);  // past the float range
  EXPECT_EQ(INFINITY, huge.re);

  ebs_Complex quarter(ebs_AbsPhase(2, ebs_Phase(16384)));
  EXPECT_NEAR(0, quarter.re, 1e-4);
  EXPECT_NEAR(2, quarter.im, 1e-4);
  ebs_Complex zero(ebs_AbsPhase(2, ebs_Phase(0)));
  EXPECT_NEAR(2, zero.re, 1e-4);
  EXPECT_NEAR(0, zero.im, 1e-4);
  EXPECT_EQ(16384, ebs_Phase(ebs_Complex(0, 1)).code);
  EXPECT_EQ(32768, ebs_Phase(ebs_Complex(-1, 0)).code);
  EXPECT_EQ(0, ebs_Phase(ebs_Complex(0, 0)).code);
}

// Where the single-precision order (r = 1 / (bi bi + br br), then the two
// products) stays in the normal float range, division keeps it to the bit:
// random finite parts whose exponents keep every step normal.
TEST_F(SmallValues, ComplexDivisionKeepsTheSinglePrecisionOrderToTheBit) {
  std::mt19937 random(140);
  // Magnitudes 2^-30 .. 2^31, either sign: every square, product and
  // reciprocal of the order is a normal float.
  std::uniform_real_distribution<float> mantissa(1.0f, 2.0f);
  std::uniform_int_distribution<int> exponent(-30, 30);
  std::bernoulli_distribution negative(0.5);
  auto part = [&] {
    const float m = std::ldexp(mantissa(random), exponent(random));
    return negative(random) ? -m : m;
  };
  auto bits = [](float f) {
    uint32 u;
    std::memcpy(&u, &f, 4);
    return u;
  };
  for (int i = 0; i < 200000; ++i) {
    const ebs_Complex a(part(), part()), b(part(), part());
    volatile float square = b.im * b.im;
    volatile float sum = square + b.re * b.re;
    const float r = 1.0f / sum;
    volatile float re = b.im * a.im;
    re = re + b.re * a.re;
    volatile float im = b.re * a.im;
    im = im - b.im * a.re;
    const ebs_Complex q = a / b;
    ASSERT_EQ(bits(re * r), bits(q.re)) << a.re << " " << a.im << " / " << b.re << " " << b.im;
    ASSERT_EQ(bits(im * r), bits(q.im)) << a.re << " " << a.im << " / " << b.re << " " << b.im;
  }
}

TEST_F(SmallValues, PixelForms) {
  EXPECT_EQ("[r = 255, g = 0, b = 12]", formOf(ebs_RGB(255, 0, 12), esm_IO_ASCII));
  EXPECT_EQ(std::string("\xff\x00\x0c", 3), formOf(ebs_RGB(255, 0, 12), esm_IO_BINARY));
  ebs_RGB wrapped = fromForm<ebs_RGB>("[r = 256, g = -1, b = 7]", esm_IO_ASCII);
  EXPECT_EQ(0, wrapped.r);
  EXPECT_EQ(255, wrapped.g);
  EXPECT_EQ(7, wrapped.b);
  EXPECT_EQ("[u = 3, v = 4]", formOf(ebs_UV(3, 4), esm_IO_ASCII));
  EXPECT_EQ(std::string("\x03\x04", 2), formOf(ebs_UV(3, 4), esm_IO_BINARY));
  EXPECT_TRUE(fromForm<ebs_UV>("\n  [u =   3\n, v = 4 ]", esm_IO_ASCII) == ebs_UV(3, 4));
  EXPECT_FALSE(ebs_UV(3, 4) == ebs_UV(4, 3));

  // By position: the r byte becomes the float labelled b.
  ebs_FloatBGR bgr(ebs_RGB(10, 20, 30));
  EXPECT_EQ("[b = 10, g = 20, r = 30]", formOf(bgr, esm_IO_ASCII));
  bgr.set(0.1f, 1234567.0f, -2.5f);
  ebs_FloatBGR back = fromForm<ebs_FloatBGR>(formOf(bgr, esm_IO_ASCII), esm_IO_ASCII);
  EXPECT_EQ("[b = 0.1, g = 1.23457e+06, r = -2.5]", formOf(bgr, esm_IO_ASCII));
  EXPECT_FLOAT_EQ(1234570.0f, back.g);
  back = fromForm<ebs_FloatBGR>(formOf(bgr, esm_IO_BINARY), esm_IO_BINARY);
  EXPECT_EQ(1234567.0f, back.g);

  for (const char* bad : {"[r = 1, g = 2]", "[r = 1, b = 2, g = 3]", "(r = 1, g = 2, b = 3]", "[r = 1, g = 2, b = 3"}) {
    SCOPED_TRACE(bad);
    EXPECT_NE("(no error)", errorOf([&] { fromForm<ebs_RGB>(bad, esm_IO_ASCII); }));
  }
  EXPECT_NE("(no error)", errorOf([] { fromForm<ebs_UV>(std::string("\x01", 1), esm_IO_BINARY); }));

  ebs_RGB saved(1, 2, 3), loaded;
  saved.save((dir + "rgb.txt").c_str(), esm_IO_ASCII);
  loaded.load((dir + "rgb.txt").c_str());
  EXPECT_EQ(3, loaded.b);
}

// What a save writes, in either form, loads back. The form was detected from
// the file's first byte, which in the binary form is the value's own first
// byte: a complex 0.1 (0xCD), a pixel whose r is 255 or whose bytes look like
// text was read as text and refused; a text save under a picture's extension
// was read as binary. The rows give the binary form; the text rows compare the
// text form read back, the binary rows every byte.
template <class Value>
void expectSavesLoadBack(const std::string& dirA, const std::vector<std::string>& binaryFormsA,
                         bool textUnderPictureA = true) {
  int file = 0;
  for (const std::string& bytes : binaryFormsA) {
    const Value original = fromForm<Value>(bytes, esm_IO_BINARY);
    for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY, esm_IO_OLD_BINARY1}) {
      for (const char* extension : {".val", ".png"}) {
        if (type == esm_IO_ASCII && !textUnderPictureA && extension[1] == 'p') continue;
        SCOPED_TRACE(formOf(original, esm_IO_ASCII) + ", type " + std::to_string(type) + ", " + extension);
        const std::string name = dirA + "v" + std::to_string(file++) + extension;
        original.save(name.c_str(), type);
        Value back;
        EXPECT_EQ("(no error)", errorOf([&] { back.load(name.c_str()); }));
        const esm_IOType compared = type == esm_IO_ASCII ? esm_IO_ASCII : esm_IO_BINARY;
        EXPECT_EQ(formOf(original, compared), formOf(back, compared));
      }
    }
  }
}

TEST_F(SmallValues, WhatASaveWritesLoadsBack) {
  {
    SCOPED_TRACE("ebs_Complex");
    expectSavesLoadBack<ebs_Complex>(dir, {
        std::string("\xcd\xcc\xcc\x3d\xcd\xcc\xcc\x3d", 8),  // 0.1 + i0.1
        std::string("( 1 + i2", 8),                           // bytes of the text form's start
        std::string("\x00\x00\xc0\x3f\x00\x00\x00\xc0", 8),   // 1.5 - i2: detected binary before
        std::string("\x00\x02\x00\x00\x00\x00\x80\x3f", 8),   // zero then the text's io type
        std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8),   // old binary's first byte
        std::string("II*\x00\x00\x00\x80\x3f", 8),            // a TIFF's magic
        std::string("BMabcd\x00\x3f", 8),                     // a BMP's magic
    });
  }
  {
    SCOPED_TRACE("ebs_RGB");
    expectSavesLoadBack<ebs_RGB>(dir, {std::string("\xff\x00\x0c", 3), std::string("[r ", 3), std::string("\x00\x02\x05", 3),
                                       std::string("\x01\x02\x03", 3), std::string("   ", 3), std::string("\x00\x00\x00", 3)});
  }
  {
    SCOPED_TRACE("ebs_FloatBGR");
    expectSavesLoadBack<ebs_FloatBGR>(dir, {
        std::string("\xcd\xcc\xcc\x3d\xcd\xcc\xcc\x3d\xcd\xcc\xcc\x3d", 12),
        std::string("[b = 1, g = ", 12),
        std::string("\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 12),
        std::string("\x00\x02\x00\x00\x00\x00\x80\x3f\x00\x00\x20\xc0", 12),
    });
  }
  {
    SCOPED_TRACE("ebs_UV");
    expectSavesLoadBack<ebs_UV>(dir, {std::string("\xff\xff", 2), std::string("[u", 2), std::string("\x00\x02", 2),
                                      std::string("\x00\x00", 2), std::string("\x03\x04", 2)});
  }
}

// The polar value has its stream forms as operators.
struct Polar {
  ebs_AbsPhase value;
  esm_OutStream& write(esm_OutStream& outA) const { return outA << value; }
  esm_InStream& read(esm_InStream& inA) { return inA >> value; }
  void save(const char* fileA, esm_IOType typeA) const { value.save(fileA, typeA); }
  void load(const char* fileA) { value.load(fileA); }
};

TEST_F(SmallValues, WhatASaveWritesLoadsBackOtherValues) {
  {
    SCOPED_TRACE("ebs_AbsPhase");
    expectSavesLoadBack<Polar>(dir, {std::string("\xcd\xcc\xcc\x3d\x00\x40", 6), std::string("1 exp(", 6),
                                     std::string("\x00\x00\x80\x3f\x00\x40", 6), std::string("\x00\x02\x00\x00\x00\x80", 6)});
  }
  {
    SCOPED_TRACE("ebs_Time");
    expectSavesLoadBack<ebs_Time>(dir, {
        std::string("\x9a\x99\x99\x99\x99\x99\xb9\x3f", 8),  // 0.1 s
        std::string("\x00\x00\x00\x00\x00\x00\xf0\x3f", 8),  // 1 s: detected binary before
        std::string("\x00\x00\x40\x1f\x9b\x53\xd9\x41", 8),  // 1.7e9 s
        std::string("1970-01-", 8),
    });
  }
  {
    SCOPED_TRACE("ebs_Version");
    expectSavesLoadBack<ebs_Version>(dir, {std::string("\x64\x00\x00\x00", 4), std::string("\xff\x00\x00\x00", 4),
                                           std::string("\x00\x00\x00\x00", 4), std::string("1.00", 4),
                                           std::string("\x0c\xfe\xff\xff", 4)});
  }
  {
    SCOPED_TRACE("ebs_BitField");
    // Words whose text is not four bytes long.
    expectSavesLoadBack<ebs_BitField>(dir, {std::string("\x78\x56\x34\x12", 4), std::string("\xff\xff\xff\xff", 4),
                                            std::string("\x00\x00\x00\x00", 4), std::string("\x0f\x00\x00\x00", 4),
                                            std::string("0X1G", 4), std::string("0x1F", 4)});
    // Words 0x10 to 0xFF, whose text is four bytes, under names without a picture extension.
    expectSavesLoadBack<ebs_BitField>(dir, {std::string("\x1f\x00\x00\x00", 4), std::string("\xff\x00\x00\x00", 4),
                                            std::string("\x10\x00\x00\x00", 4)},
                                      false);
  }
}

// A four-byte file "0X" and two hexadecimal digits loads as the text of a
// word 0x10 to 0xFF, or under a picture's extension as the binary form of
// another word: the save that load would not give back is refused and the
// file kept; the other one loads back.
TEST_F(SmallValues, BitFieldSavesThatLoadBackAsAnotherWordAreRefused) {
  struct Row {
    const char* name;
    uint32 word;
    esm_IOType type;
    bool refused;
  } rows[] = {
      {"flags", 0x46315830, esm_IO_BINARY, true},  // bytes "0X1F"
      {"flags", 0x30305830, esm_IO_BINARY, true},  // bytes "0X00"
      {"flags.bmp", 0x1F, esm_IO_ASCII, true},
      {"flags.TIF", 0xFF, esm_IO_ASCII, true},
      {"flags.bmp", 0x46315830, esm_IO_BINARY, false},
      {"flags", 0x1F, esm_IO_ASCII, false},
      {"flags", 0x46317830, esm_IO_BINARY, false},  // bytes "0x1F"
      {"flags.bmp", 0x100, esm_IO_ASCII, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.name << " 0x" << std::hex << row.word);
    const std::string name = dir + row.name;
    writeFile(row.name, "old");
    const std::string error = errorOf([&] { ebs_BitField(row.word).save(name.c_str(), row.type); });
    if (row.refused) {
      std::ostringstream hex;
      hex << std::uppercase << std::hex << row.word;
      EXPECT_EQ("ert_Error void ebs_BitField::save( const char* fileA, esm_IOType ioTypeA ) const: 0X" + hex.str() +
                    " saved in this form under the name '" + name + "' loads back as another word",
                error);
      EXPECT_EQ("old", readFile(row.name));
      continue;
    }
    EXPECT_EQ("(no error)", error);
    ebs_BitField back(0);
    back.load(name.c_str());
    EXPECT_EQ(row.word, back.word);
  }
}

// Files of neither shape read as detected, as before: a text form with a
// comment after it, a binary form with bytes after it, a binary form cut short.
TEST_F(SmallValues, OtherValueFilesReadAsDetected) {
  writeFile("more.txt", "( 1.5 + i-2 )\n# note\n");
  writeFile("long.bin", std::string("\x00\x00\xc0\x3f\x00\x00\x00\xc0\x07", 9));
  writeFile("cut.bin", std::string("\x00\x00\xc0\x3f\x00\x00\x00", 7));
  writeFile("rgb.txt", "  [r = 1, g = 2, b = 3]\n");
  ebs_Complex c;
  c.load((dir + "more.txt").c_str());
  EXPECT_EQ(1.5f, c.re);
  EXPECT_EQ(-2.0f, c.im);
  c = ebs_Complex();
  c.load((dir + "long.bin").c_str());
  EXPECT_EQ(1.5f, c.re);
  EXPECT_EQ(-2.0f, c.im);
  EXPECT_NE("(no error)", errorOf([&] { c.load((dir + "cut.bin").c_str()); }));
  ebs_RGB rgb;
  rgb.load((dir + "rgb.txt").c_str());
  EXPECT_EQ(2, rgb.g);
}

// The lane order written out plainly: the contract every build must meet.
float laneDot(const float* aA, const float* bA, int32 sizeA) {
  if (sizeA <= 0) return 0.0f;
  float s[4] = {0, 0, 0, 0};
  float r = 0.0f;
  int32 i = 0;
  if (sizeA > 7) {
    for (; i + 8 <= sizeA; i += 8) {
      for (int j = 0; j < 4; ++j) {
        float p = aA[i + j] * bA[i + j];
        s[j] = s[j] + p;
        float q = aA[i + 4 + j] * bA[i + 4 + j];
        s[j] = s[j] + q;
      }
    }
    r = (s[0] + s[2]) + (s[1] + s[3]);
  }
  for (; i < sizeA; ++i) {
    float p = aA[i] * bA[i];
    r = r + p;
  }
  return r;
}

TEST(Dot, FloatLaneOrder) {
  float a[8] = {1.0e8f, 1.0f, -1.0e8f, 1.0f, 0, 0, 0, 0};
  float ones[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(2.0f, ebs_dot(a, ones, 8));
  EXPECT_EQ(0.0f, ebs_dot(a, ones, 0));
  EXPECT_FALSE(std::signbit(ebs_dot(a, ones, -3)));
  EXPECT_EQ(1.0e8f, ebs_dot(a, ones, 1));

  // Seeded values whose products round and whose sums cancel, every size
  // around the block steps, from misaligned starts.
  uint32 state = 2463534242u;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(static_cast<int32>(state)) * 1e-7f;
  };
  std::vector<float> x(1100), y(1100);
  for (size_t i = 0; i < x.size(); ++i) {
    x[i] = next();
    y[i] = next();
  }
  for (int32 size : {1, 7, 8, 9, 10, 15, 16, 17, 33, 64, 1023}) {
    for (int32 offset : {0, 1, 3}) {
      SCOPED_TRACE(testing::Message() << "size " << size << " offset " << offset);
      float got = ebs_dot(x.data() + offset, y.data() + offset, size);
      float want = laneDot(x.data() + offset, y.data() + offset, size);
      EXPECT_EQ(0, memcmp(&got, &want, sizeof(got))) << got << " vs " << want;
    }
  }
}

// Finite elements whose float products or partial sums overflow: the dot
// product they stand for, inf only beyond float.
TEST(Dot, FloatOverflowsOfFiniteElements) {
  const std::vector<float> huge(16, 3e38f);
  std::vector<float> signs(16, 1.0f);
  for (size_t i = 8; i < 16; ++i) signs[i] = -1.0f;
  const struct {
    std::vector<float> a, b;
    float want;
  } rows[] = {
      {{1e30f, 1e30f}, {1e30f, -1e30f}, 0.0f},    // products of 1e60 cancel
      {{3e38f, 3e38f, -3e38f}, {1, 1, 1}, 3e38f},  // a partial sum of 6e38
      {huge, signs, 0.0f},                         // lane sums of 6e38
      {{3e38f, 3e38f}, {1, 1}, INFINITY},          // beyond float
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.want, ebs_dot(row.a.data(), row.b.data(), static_cast<int32>(row.a.size()))) << row.a[0];
  }
}

TEST(Dot, Int16WrapsModulo2To32) {
  int16 low[2] = {-32768, -32768};
  EXPECT_EQ(INT32_MIN, ebs_dot(low, low, 2));
  EXPECT_EQ(0, ebs_dot(low, low, 0));
  EXPECT_EQ(0, ebs_dot(low, low, -1));
  std::vector<int16> a(40), b(40);
  for (int i = 0; i < 40; ++i) {
    a[static_cast<size_t>(i)] = static_cast<int16>(i * 37 - 700);
    b[static_cast<size_t>(i)] = static_cast<int16>(900 - i * 53);
  }
  for (int32 size : {7, 8, 15, 16, 23, 24, 40}) {
    int64 exact = 0;
    for (int32 i = 0; i < size; ++i) exact += int64(a[static_cast<size_t>(i)]) * b[static_cast<size_t>(i)];
    EXPECT_EQ(exact, ebs_dot(a.data(), b.data(), size)) << size;
  }
}

TEST(TimeValue, ArithmeticAndUpdate) {
  ebs_Time start(1700000000.125);
  EXPECT_EQ(start.seconds, ((start + 0.1) - 0.1).seconds);
  EXPECT_EQ(start.seconds, ((start - 86400.5) + 86400.5).seconds);
  ebs_Time copy(start);
  EXPECT_EQ(0.0, copy - start);
  EXPECT_EQ(2.5, (start + 2.5) - start);
  ebs_Time now(0.0);
  now.update();
  EXPECT_GT(now.seconds, 1.6e9);
  EXPECT_LE(std::fabs(now - ebs_Time()), 5.0);
}

// A test of the family the Basic table registers under ebs_Test.
class ProbeTest : public ebs_Test {
 public:
  using ebs_Test::operator=;
  const ebs_ClassId& classId() const override { return ebs_basicClassId(ebs_CID_ObjectISetTest); }
  ebs_Test& operator=(const ebs_Test& testA) override {
    ++assigned;
    return ebs_Test::operator=(testA);
  }
  void run() const override { print("objects = %i\n", 3); }
  int assigned = 0;
};

TEST_F(SmallValues, TestObject) {
  ProbeTest probe, other;
  esm_OutMemStream report(esm_IO_ASCII);
  probe.reportStream = &report;
  probe.run();
  std::string longText(3000, 'x');
  probe.print("%s|%d\n", longText.c_str(), 7);
  EXPECT_EQ("objects = 3\n" + longText + "|7\n", bytesOf(report));
  probe.reportStream = nullptr;
  probe.print("nothing %d", 1);
  probe.resetReportStream();
  EXPECT_NE(nullptr, probe.reportStream);

  // Assignment reaches the most derived copy; the class check guards it.
  static_cast<ebs_Object&>(probe) = static_cast<const ebs_Object&>(other);
  EXPECT_EQ(1, probe.assigned);
  EXPECT_EQ("ert_Error ebs_Object& ebs_Test::operator=( const ebs_Object& objectA ) : cannot convert class 'ebs_IntObj&' into 'ebs_Test&'",
            errorOf([&] { static_cast<ebs_Object&>(probe) = static_cast<const ebs_Object&>(ebs_IntObj(3)); }));
  EXPECT_EQ(1, probe.assigned);
  EXPECT_TRUE(probe == static_cast<const ebs_Object&>(other));
  EXPECT_FALSE(probe == static_cast<const ebs_Object&>(ebs_IntObj(3)));
  EXPECT_EQ("ert_Error ebs_Object* ebs_create( uint32 classIdA ): creation of class 'ebs_Test' is disabled or not implemented",
            errorOf([] { delete ebs_create(ebs_CID_Test); }));

  EXPECT_EQ("ebs_ObjectISetTest 1.00\n", formOf(probe, esm_IO_ASCII));
  std::string binary = formOf(probe, esm_IO_BINARY);
  EXPECT_EQ(std::string("\0\0\x2a\0\0\0\x64\0\0\0", 10), binary);
  for (const char* older : {"ebs_ObjectISetTest 1.00\n", "ebs_ObjectISetTest 0.5"}) {
    EXPECT_EQ("(no error)", errorOf([&] { fromForm<ProbeTest>(older, esm_IO_ASCII); })) << older;
  }
  EXPECT_NE(std::string::npos,
            errorOf([] { fromForm<ProbeTest>("ebs_ObjectISetTest 1.01\n", esm_IO_ASCII); }).find("is newer than"));
}

// A null format, given to the library's printf-style writers, writes nothing:
// the C library dereferenced it. Each row runs in a child, where undone it
// crashes.
TEST(NullFormatDeathTest, WritesNothing) {
  struct Row {
    const char* name;
    bool (*writesNothing)(const char* formatA);
  } rows[] = {
      {"ebs_Test::print",
       [](const char* formatA) {
         ProbeTest probe;
         esm_OutMemStream report(esm_IO_ASCII);
         probe.reportStream = &report;
         probe.print(formatA, 1);
         return bytesOf(report).empty();
       }},
      {"ert_String::format",
       [](const char* formatA) {
         ert_String text("old");
         text.format(formatA, 1);
         return text.length == 0 && text.cStr()[0] == 0;
       }},
  };
  const char* none = nullptr;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(exit(row.writesNothing(none) ? 0 : 1), testing::ExitedWithCode(0), "");
  }
}

TEST(NearestInt16, HalvesToEvenSaturatedNaNToZero) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float value;
    int16 expected;
  } cases[] = {
      {4.5f, 4},          {7.5f, 8},          {-2.5f, -2},       {-3.5f, -4},     {0.49999997f, 0},
      {32766.6f, 32767},  {32767.5f, 32767},  {1e9f, 32767},     {inf, 32767},    {-32768.4f, -32768},
      {-32769.0f, -32768}, {-1e30f, -32768},  {-inf, -32768},    {std::nanf(""), 0}, {-0.5f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(c.expected, ebs_nearestInt16(c.value));
  }
}

}  // namespace
