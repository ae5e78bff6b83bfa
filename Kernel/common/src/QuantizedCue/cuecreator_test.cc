// The quantised cue creator with a feature-vector creator that returns a
// fixed vector (no members, the concatenation mapped by adding the vector):
// the cue it makes field by field, the image stamp only for byte images,
// the inv norm with and without relator, the refusals in their order, and
// the stored form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "Kernel/common/src/Converter/featurevectorcreator.h"
#include "Kernel/common/src/FaceRecognition/facefunctions.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/QuantizedCue/cuecreator.h"
#include "Kernel/common/src/QuantizedCue/elementmaps.h"
#include "Kernel/common/src/QuantizedCue/quantizer.h"
#include "Kernel/common/src/QuantizedCue/testing/vqc_test_util.h"

namespace {

using vqc_test::errorOf;
using vqc_test::exported;
using vqc_test::vecOf;

class QuantizedCueCreator : public vqc_test::QuantizedCueTest {};

const char kProcessSig[] =
    "float vqc_CueCreator::process( const eim_Image& imageA, const egp_SpatialGraph& graphA, float lmConfA, evc_Cue& "
    "cueA ) const:\n";

// 16 values in 0..15 -> two 4-bit words 0x76543210, 0xFEDCBA98.
vqc_CueCreator creatorOf(bool withRelatorA) { return vqc_test::stepCreator(21, withRelatorA); }

eim_ByteImage imageOf() {
  eim_ByteImage image;
  image.size(40, 30);
  for (int32 i = 0; i < image.size(); ++i) image.data[i] = static_cast<uint8>(i * 7 + 3);
  return image;
}

TEST_F(QuantizedCueCreator, MakesThePredictableCue) {
  const eim_ByteImage image = imageOf();
  const egp_SpatialGraph graph;
  vqc_Cue cue;
  cue.imageStampE = 77;
  EXPECT_EQ(-0.5f, creatorOf(true).process(image, graph, -0.5f, cue));
  const uint32 stamp = vfr_imageStamp(image, 32000);
  ASSERT_NE(0u, stamp);
  // Raw self-similarity: sum of (2v - 15)^2 / 4 over v = 0..15 = 340.
  const float invNorm = static_cast<float>(1.0 / std::sqrt(340.0));
  uint32 invNormBits = 0;
  std::memcpy(&invNormBits, &invNorm, 4);
  const std::vector<uint32> words = exported(cue);
  ASSERT_EQ(13u, words.size());
  EXPECT_EQ((std::vector<uint32>{52, 0x00423002, 0, 21, 16, 4, 8, invNormBits, stamp, 2}),
            std::vector<uint32>(words.begin(), words.begin() + 10));
  EXPECT_EQ(0x76543210u, words[11]);
  EXPECT_EQ(0xFEDCBA98u, words[12]);
  // Without relator the inv norm is 1; other images leave the stamp 0.
  eim_FloatImage floats;
  floats.size(4, 4);
  EXPECT_EQ(0.0f, creatorOf(false).process(floats, graph, 0.0f, cue));
  EXPECT_EQ(1.0f, cue.invNormE);
  EXPECT_EQ(0u, cue.imageStampE);
  // createCue: a new vqc_Cue of the creator's format id.
  ebs_ObjectRef made = creatorOf(false).createCue(image, graph, 1.0f);
  EXPECT_EQ(21, dynamic_cast<const vqc_Cue&>(*made.get()).formatIdE);
  EXPECT_TRUE(creatorOf(false) == vqc_CueCreator());
}

TEST_F(QuantizedCueCreator, Refusals) {
  const eim_ByteImage image = imageOf();
  const egp_SpatialGraph graph;
  vqc_Cue cue;
  vqc_CueCreator none;
  EXPECT_EQ(std::string(kProcessSig) + "missing or incorrect fvcE",
            errorOf([&] { none.process(image, graph, 1, cue); }));
  vqc_CueCreator noQ = creatorOf(false);
  noQ.qtzE.release();
  EXPECT_EQ(std::string(kProcessSig) + "missing or incorrect qtzE",
            errorOf([&] { noQ.process(image, graph, 1, cue); }));
  evc_Cue other;
  EXPECT_EQ(std::string(kProcessSig) + "cueA (evc_Cue) must be vqc_Cue",
            errorOf([&] { creatorOf(false).process(image, graph, 1, other); }));
  vqc_CueCreator foreign = creatorOf(false);
  foreign.relE.assign(vqc_Cue());
  EXPECT_EQ(std::string(kProcessSig) + "relE must be NULL or vqc_Relator",
            errorOf([&] { foreign.process(image, graph, 1, cue); }));
  EXPECT_EQ(21, cue.formatIdE);  // the cue was already filled
}

TEST_F(QuantizedCueCreator, StoredForm) {
  vqc_CueCreator creator = creatorOf(false);
  const std::string text = vqc_test::formOf(creator);
  EXPECT_EQ(0u, text.find("vqc_CueCreator 1.00\nfvc =           ebs_ObjectRef to vcv_FvcCatArr"));
  EXPECT_NE(std::string::npos, text.find("rel =           ebs_ObjectRef to NULL \ncue format id = 21\n"));
  vqc_CueCreator back;
  vqc_test::readFrom(text, back);
  EXPECT_TRUE(back.relE.isNull());
  EXPECT_EQ(text, vqc_test::formOf(back));
}

}  // namespace
