// The pre-cue pair of the block image codec: the pre-image pair's streams
// and stored forms under its own class records and assignment texts.
#include "Kernel/common/src/PreCue/cuejpv.h"

#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/PreCue/precuelib.h"

namespace {

using fa_test::errorOf;
using fa_test::formOf;

TEST(CueJpv, SameStreamsOwnRecords) {
  vpt_init();
  eim_ByteImage image(19, 11);
  for (int32 i = 0; i < 19 * 11; ++i) image.data[i] = static_cast<uint8>((i * 37) % 251);
  vpt_Jpv cue;
  vpi_Jpv pre;
  cue.param.outDownExp = 1;
  cue.param.radius = 40;
  pre.param.outDownExp = 1;
  pre.param.radius = 40;
  ebs_ByteArr a, b;
  cue.encode(image, a);
  pre.encode(image, b);
  EXPECT_TRUE(a == b);
  EXPECT_EQ("vpt_JpvParam 1.00\nfloor =  10\nfactor = 7\nbase =   40\nradius = 40\nout down exp = 1\n", formOf(cue.param));
  EXPECT_EQ(vpt_CID_Jpv, cue.classId().number);
  // The pre-image pair is another class: assignment refuses it.
  EXPECT_EQ("ert_Error ebs_Object& vpt_Jpv::operator=( const ebs_Object& objectA ) : cannot convert class 'vpi_Jpv&' "
            "into 'vpt_Jpv&'",
            errorOf([&] { static_cast<ebs_Object&>(cue) = static_cast<const ebs_Object&>(pre); }));
  EXPECT_EQ("ert_Error ebs_Object& vpt_JpvParam::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'vpi_JpvParam&' into 'vpt_JpvParam&'",
            errorOf([&] { static_cast<ebs_Object&>(cue.param) = static_cast<const ebs_Object&>(pre.param); }));
  EXPECT_FALSE(cue == static_cast<const ebs_Object&>(pre));
}

}  // namespace
