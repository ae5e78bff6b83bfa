// The recognition library's three enumerations: names both ways, their
// errors, and the text and binary stream forms.
#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/FaceRecognition/simnorm.h"

namespace {

// The length comes from size(), not from a terminating zero, because the binary forms contain zero
// bytes.
std::string bytesOf(esm_OutMemStream& outA) {
  return std::string(reinterpret_cast<const char*>(outA.data()), static_cast<size_t>(outA.size()));
}

TEST(SimEnumsTest, NamesAndErrors) {
  EXPECT_EQ(vfr_SIM_NORM_AVG, vfr_simNorm("vfr_SIM_NORM_AVG"));
  EXPECT_EQ(vfr_SUB_16_MAX_2_DEV, vfr_simType("vfr_SUB_16_MAX_2_DEV"));
  EXPECT_EQ(vfr_ABS_PHS_INTERL, vfr_cmplVecDataType("vfr_ABS_PHS_INTERL"));
  EXPECT_STREQ("vfr_0_1_SIM", vfr_name(vfr_0_1_SIM));
  EXPECT_STREQ("vfr_PHS_ONLY", vfr_name(vfr_PHS_ONLY));
  // k from 0 to 7 covers values 0 to 15 as pairs, for example 6 (vfr_SUB_MAX_2) and 7
  // (vfr_SUB_MAX_2_DEV). Value 16 has no partner and stays out of the loop.
  for (int32 k = 0; k < 8; ++k) {
    const std::string even = vfr_name(static_cast<vfr_SimType>(2 * k));
    EXPECT_EQ(even + "_DEV", vfr_name(static_cast<vfr_SimType>(2 * k + 1)));
  }
  const std::string e = "ert_Error ";
  struct Case {
    std::string got;
    std::string want;
  };
  // The name cases show that matching is case-sensitive and needs the whole name, not a prefix.
  // The value cases take the first number past a table (17 and 4) and a negative one, which is
  // reported in unsigned form.
  const Case cases[] = {
      {fa_test::errorOf([] { vfr_simNorm("vfr_sim_norm_avg"); }),
       "vfr_SimNorm vfr_simNorm( const char* nameA ): could not parse 'vfr_sim_norm_avg'"},
      {fa_test::errorOf([] { vfr_simNorm("vfr_SIM_NORM"); }),
       "vfr_SimNorm vfr_simNorm( const char* nameA ): could not parse 'vfr_SIM_NORM'"},
      {fa_test::errorOf([] { vfr_simType(""); }), "vfr_SimType vfr_simType( const char* nameA ): could not parse ''"},
      {fa_test::errorOf([] { vfr_cmplVecDataType("x"); }),
       "vfr_CmplVecDataType vfr_cmplVecDataType( const char* nameA ): could not parse 'x'"},
      {fa_test::errorOf([] { vfr_name(static_cast<vfr_SimType>(17)); }),
       "const char* vfr_name( vfr_SimType simTypeA ): unhandled type value '17'"},
      {fa_test::errorOf([] { vfr_name(static_cast<vfr_SimNorm>(-1)); }),
       "const char* vfr_name( vfr_SimNorm simNormA ): unhandled type value '4294967295'"},
      {fa_test::errorOf([] { vfr_name(static_cast<vfr_CmplVecDataType>(4)); }),
       "const char* vfr_name( vfr_CmplVecDataType cmplVecDataTypeA ): unhandled type value '4'"},
  };
  for (const Case& c : cases) EXPECT_EQ(e + c.want, c.got);
}

TEST(SimEnumsTest, StreamForms) {
  const char text[] = " \n vfr_SIM_NORM_MAX vfr_SUB_MEAN vfr_ABS_ONLY bogus";
  // The length leaves out the literal's terminating zero, so the last token is exactly "bogus".
  esm_InMemStream in(text, sizeof(text) - 1, esm_IO_ASCII);
  // Each variable starts at a value other than the one expected, so a read that stored nothing
  // would be noticed.
  vfr_SimNorm norm = vfr_SIM_NORM_RMS;
  vfr_SimType type = vfr_RAW_SIM;
  vfr_CmplVecDataType cmpl = vfr_PHS_ONLY;
  in >> norm >> type >> cmpl;
  EXPECT_EQ(vfr_SIM_NORM_MAX, norm);
  EXPECT_EQ(vfr_SUB_MEAN, type);
  EXPECT_EQ(vfr_ABS_ONLY, cmpl);
  EXPECT_NE(std::string::npos, fa_test::errorOf([&] { in >> norm; }).find("could not parse 'bogus'"));
  EXPECT_EQ(vfr_SIM_NORM_MAX, norm);  // nothing stored

  esm_OutMemStream textOut(esm_IO_ASCII);
  textOut << vfr_SIM_NORM_MAX << vfr_SUB_MEAN;
  // The names run together, so a writer that wants them read back has to put whitespace between
  // them.
  EXPECT_EQ("vfr_SIM_NORM_MAXvfr_SUB_MEAN", bytesOf(textOut));
  esm_OutMemStream bad(esm_IO_ASCII);
  EXPECT_NE(std::string::npos, fa_test::errorOf([&] { bad << static_cast<vfr_SimNorm>(3); }).find("'3'"));
  // The lookup of value 3 fails before the write, so not even part of a name reaches the stream.
  EXPECT_EQ(0, bad.size());

  esm_OutMemStream a(esm_IO_BINARY);
  esm_OutMemStream b(esm_IO_BINARY);
  // 99 names no enumerator, yet binary output accepts it, where the text form would throw.
  a << vfr_SIM_NORM_RMS << static_cast<vfr_SimType>(99);
  vfr_writeInt(b, vfr_SIM_NORM_RMS);
  // The explicit length keeps the zero bytes, at which a string built from the literal alone would
  // stop. The low byte comes first.
  EXPECT_EQ(std::string("\x02\x00\x00\x00", 4), bytesOf(b));
  // The first four bytes equal those of vfr_writeInt, so both forms agree in binary; 0x63 is 99.
  EXPECT_EQ(std::string("\x02\x00\x00\x00\x63\x00\x00\x00", 8), bytesOf(a));
  const std::string raw = bytesOf(a);
  esm_InMemStream back(raw.data(), static_cast<int64>(raw.size()), esm_IO_BINARY);
  // Reads what operator<< wrote; norm still held vfr_SIM_NORM_MAX, so the later check proves that
  // a value was stored.
  vfr_readInt(back, norm);
  back >> type;  // outside the table: kept as read
  EXPECT_EQ(vfr_SIM_NORM_RMS, norm);
  EXPECT_EQ(99, static_cast<int32>(type));

  esm_OutMemStream intText(esm_IO_ASCII);
  vfr_writeInt(intText, vfr_SIM_NORM_AVG);
  // Even in text mode the integer form gives the digit, not the name.
  EXPECT_EQ("1", bytesOf(intText));
}

}  // namespace
