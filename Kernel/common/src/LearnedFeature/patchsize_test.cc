/*
 * Checks the text and binary forms byte for byte, reads them back, and covers the short form,
 * class-checked assignment and equality. The negative height shows that reading does not validate.
 */
#include "Kernel/common/src/LearnedFeature/patchsize.h"

#include <gtest/gtest.h>

#include "Kernel/common/src/LearnedFeature/opinion.h"
#include "Kernel/common/src/LearnedFeature/testing/lf_test_util.h"

namespace {

using vlf_test::err;
using vlf_test::errorOf;
using vlf_test::formOf;
using vlf_test::readFrom;

class PatchSizeTest : public vlf_test::LearnedFeatureTest {};

TEST_F(PatchSizeTest, FullAndShortForms) {
  const vlf_PatchSize size(28, -24);
  EXPECT_EQ(formOf(size), "vlf_PatchSize 1.00\nwidth =           28\nheight =          -24\n");
  // The first two bytes are skipped. The explicit length 16 is needed because the literal contains
  // zero bytes. The last three words are little-endian int32: 0x64 is version 100, 0x1c is 28 and
  // 0xffffffe8 is -24.
  EXPECT_EQ(formOf(size, esm_IO_BINARY).substr(2), std::string("\x05\x50\x42\x00"
                                                               "\x64\x00\x00\x00"
                                                               "\x1c\x00\x00\x00"
                                                               "\xe8\xff\xff\xff",
                                                               16));
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    vlf_PatchSize back;
    readFrom(back, formOf(size, type), type);
    EXPECT_EQ(back.widthE, 28);
    EXPECT_EQ(back.heightE, -24);
  }
  // The short form has no header; what follows it stays unread.
  vlf_PatchSize inline_;
  // 26 is the text's length without its terminating zero. Comment and line breaks inside the short
  // form must be skipped.
  esm_InMemStream in("  # size\n( 28 ,\n 24 ) next", 26, esm_IO_ASCII);
  inline_.read(in);
  EXPECT_EQ(inline_.widthE, 28);
  EXPECT_EQ(inline_.heightE, 24);
  EXPECT_TRUE(in.match("next"));
  vlf_PatchSize broken;
  EXPECT_NE(errorOf([&] { readFrom(broken, "(28 24)"); }).find("expected ','"), std::string::npos);
}

TEST_F(PatchSizeTest, AssignmentAndEquality) {
  vlf_PatchSize size(28, 28);
  EXPECT_EQ(errorOf([&] { size = static_cast<const ebs_Object&>(vlf_Opinion()); }),
            err("ebs_Object& vlf_PatchSize::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'vlf_Opinion&' into 'vlf_PatchSize&'"));
  // Neither self-assignment nor free() may change the values.
  size = size;
  size.free();
  EXPECT_EQ(size.widthE, 28);
  EXPECT_EQ(size.heightE, 28);
  EXPECT_TRUE(vlf_PatchSize(24, 24) == static_cast<const ebs_Object&>(size));
  EXPECT_FALSE(size == static_cast<const ebs_Object&>(vlf_Opinion()));
}

}  // namespace
