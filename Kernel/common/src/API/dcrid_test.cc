#include "Kernel/common/src/API/dcrid.h"

#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/API/testing/api_test_util.h"

namespace {

using epi_test::err;
using epi_test::errorOf;

std::string textOf(epi_DCRID idA) {
  esm_OutMemStream out(esm_IO_ASCII);
  out << idA;
  return fa_test::bytesOf(out);
}

TEST(DcrId, NamesAndSecondForms) {
  struct Case {
    const char* text;
    uint32 value;
  };
  for (const Case& c : {Case{"epi_MAIN_BYTE_IMAGE", 0xb001}, Case{"MainByteImage", 0xb001}, Case{"MainImage", 0xb001},
                        Case{"epi_FACE_POSE_INFO", 0xb015}, Case{"epi_POSE_INFO", 0xb015},
                        Case{"epi_TEMPORARY_TYPES", 0xb200}, Case{"Unused", 0xb000}, Case{"TempAlt", 0xb217},
                        Case{"epi_DISP_COR_DATA", 0xb224}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(static_cast<uint32>(epi_dcrId(c.text)), c.value);
  }
  EXPECT_STREQ(epi_name(epi_MAIN_BYTE_IMAGE), "epi_MAIN_BYTE_IMAGE");
  EXPECT_EQ(textOf(epi_POSE_INFO), "epi_POSE_INFO");
  EXPECT_STREQ(epi_name(epi_TEMPORARY_TYPES), "epi_TEMPORARY_TYPES");
}

TEST(DcrId, RefusalsQuoteTheTextOrValue) {
  for (const char* text : {"epi_main_byte_image", "EPI_MAIN_BYTE_IMAGE", "epi_MAIN_BYTE_IMAGEx", " epi_MAIN_BYTE_IMAGE",
                           "", "MainUVImage"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(errorOf([&] { epi_dcrId(text); }),
              err(std::string("epi_DCRID epi_dcrId( const char* nameA ): could not parse '") + text + "'"));
  }
  for (uint32 value : {0xb01fu, 0xb225u, 0xb1ffu}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(errorOf([&] { epi_name(static_cast<epi_DCRID>(value)); }),
              err("const char* epi_name( epi_DCRID dcrIdA ): unhandled type value '" + std::to_string(value) + "'"));
  }
}

// A stored name holding a zero byte read as the name before it.
TEST(DcrId, TextWithAZeroByteNamesNoId) {
  using namespace std::string_literals;
  epi_DCRID id = epi_UNUSED;
  EXPECT_EQ(errorOf([&] { epi_test::readFrom(id, "epi_USER1\0x\n"s); }),
            err("epi_DCRID epi_dcrId( const char* nameA ): could not parse 'epi_USER1\\0x'"));
  EXPECT_EQ(static_cast<uint32>(id), static_cast<uint32>(epi_UNUSED));
}

TEST(DcrId, BinaryFormKeepsAnyValue) {
  esm_OutMemStream out(esm_IO_BINARY);
  out << epi_MAIN_BYTE_IMAGE;
  EXPECT_EQ(fa_test::bytesOf(out), std::string("\x01\xb0\x00\x00", 4));
  epi_DCRID id = epi_UNUSED;
  epi_test::readFrom(id, std::string("\x1f\xb0\x00\x00", 4), esm_IO_BINARY);
  EXPECT_EQ(static_cast<uint32>(id), 0xb01fu);
  EXPECT_EQ(errorOf([&] { textOf(id); }),
            err("const char* epi_name( epi_DCRID dcrIdA ): unhandled type value '45087'"));
}

TEST(DcrId, EveryIdRoundTripsInText) {
  int count = 0;
  for (uint32 value = 0xb000; value < 0xb300; ++value) {
    epi_DCRID id = static_cast<epi_DCRID>(value);
    std::string text;
    try {
      text = textOf(id);
    } catch (const ert_Error&) {
      continue;
    }
    ++count;
    epi_DCRID back = epi_UNUSED;
    epi_test::readFrom(back, text + " next");
    EXPECT_EQ(back, id) << text;
    EXPECT_EQ(epi_isTemporary(value), value > 0xb200) << text;
  }
  EXPECT_EQ(count, 68);
}

TEST(DcrId, OldIdsConvert) {
  EXPECT_EQ(epi_oldDcrId("MainImage"), epi_OLD_MAIN_IMAGE);
  struct Case {
    uint32 old;
    uint32 current;
  };
  for (const Case& c : {Case{0x0, 0xb000}, Case{0x100, 0xb001}, Case{0x101, 0xb001}, Case{0xb00, 0xb003},
                        Case{0x400, 0xb005}, Case{0x1a28, 0xb217}, Case{0x1a0a, 0xb008}}) {
    SCOPED_TRACE(c.old);
    EXPECT_EQ(static_cast<uint32>(epi_dcrId(static_cast<epi_OldDCRID>(c.old))), c.current);
  }
  struct Refusal {
    uint32 old;
    const char* name;
  };
  for (const Refusal& r : {Refusal{0x1a10, "epi_OLD_MAIN_LEFT_BYTE_IMAGE"}, Refusal{0x102, "epi_OLD_BEGIN_REGULAR_IO_DATA"},
                           Refusal{0x1a0f, "epi_OLD_END_REGULAR_IO_DATA"},
                           Refusal{0x1a11, "epi_OLD_MAIN_RIGHT_BYTE_IMAGE"}}) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(errorOf([&] { epi_dcrId(static_cast<epi_OldDCRID>(r.old)); }),
              err("epi_DCRID epi_dcrId( epi_OldDCRID idA ): cannot convert old dcr id value '" + std::to_string(r.old) +
                  "' '" + r.name + "'"));
  }
  EXPECT_EQ(errorOf([] { epi_dcrId(static_cast<epi_OldDCRID>(0x103)); }),
            err("const char* epi_name( epi_OldDCRID oldDcrIdA ): unhandled type value '259'"));
  EXPECT_EQ(errorOf([] { epi_oldDcrId("epi_MAIN_BYTE_IMAGE"); }),
            err("epi_OldDCRID epi_oldDcrId( const char* nameA ): could not parse 'epi_MAIN_BYTE_IMAGE'"));
  esm_OutMemStream out(esm_IO_ASCII);
  out << epi_OLD_TEMP_ALT;
  EXPECT_EQ(fa_test::bytesOf(out), "epi_OLD_TEMP_ALT");
}

}  // namespace
