// vfh_Converter on a synthetic face: band vectors per kept patch (as long as
// the ring's frequency list), the patches of lowest eer and their weights,
// the bit-vector-array output, the gates, and the refusals (per-patch arrays
// and values of other classes, eer of 1 or more, no eye nodes, the
// recognition cue not built yet); older stored versions keep later fields.
// numpy checks the band vectors (crosscheck_test.py).
#include "Kernel/common/src/BinaryFaceCue/converter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/BinaryFaceCue/bitcue.h"
#include "Kernel/common/src/BinaryFaceCue/bitvecarrcue.h"
#include "Kernel/common/src/BinaryFaceCue/testing/face_fixture.h"
#include "Kernel/common/src/FaceRecognition/sivcue.h"
#include "Kernel/common/src/BinaryFaceCue/testing/vfh_test_util.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Tensor/floatalt.h"
#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/VisualCue/idcue.h"

namespace {

using vfh_test::errorOf;

class Converter : public vfh_test::BinaryFaceCueTest {};

ebs_FloatArr floats(std::initializer_list<float> valuesA) {
  ebs_FloatArr a;
  for (float v : valuesA) a.append(v);
  return a;
}

vfh_Converter configuredConverter(const vfh_test::Face& faceA) {
  vfh_Converter converter;
  converter.refGraphE.assign(faceA.reference);
  converter.eyeDistanceE = 24.0f;
  converter.patchWidthE = 16;
  converter.patchBitE = -1;
  converter.fMinE.assign(ebs_FloatObj(0.5f));
  converter.fMaxE.assign(ebs_FloatObj(2.5f));
  converter.eerE.assign(floats({0.3f, 0.1f, 0.2f, 0.25f, 0.4f}));
  converter.thrE.assign(ebs_FloatObj(0.7f));
  converter.cueBitsE = 1;
  converter.createBitVecArrCueE = true;
  return converter;
}

const vfh_BitVecArrCue* bitVecArrCueOf(const epi_CommonDCR& dcrA) {
  const evc_IdCue* id = dynamic_cast<const evc_IdCue*>(dcrA.objectPtr(epi_MAIN_VISUAL_CUE));
  return id == nullptr ? nullptr : dynamic_cast<const vfh_BitVecArrCue*>(id->cueE.get());
}

TEST_F(Converter, BandVectorsWeightsAndTemplate) {
  const vfh_test::Face face = vfh_test::syntheticFace();
  for (bool warpImage : {true, false}) {
    SCOPED_TRACE(warpImage);
    vfh_Converter converter = configuredConverter(face);
    converter.warpImageE = warpImage;
    converter.in(vfh_test::carrierOf(face, 4, 1.0f));
    const vfh_BitVecArrCue* cue = bitVecArrCueOf(converter.out());
    ASSERT_NE(nullptr, cue);
    const int32 ring = converter.frequencyArr(0).size();
    EXPECT_GT(ring, 0);
    EXPECT_EQ(5, cue->sizeE);
    EXPECT_EQ(ring, cue->subSizeE);
    ASSERT_EQ(5, converter.patchVectors().size());
    float weights = 0.0f;
    for (int32 k = 0; k < 5; ++k) {
      EXPECT_EQ(ring, converter.patchVectors()[k].size());
      weights += cue->wgtArrE[k];
    }
    EXPECT_NEAR(1.0f, weights, 1e-6f);
    EXPECT_EQ(4.0f, cue->fermiFactorE);
  }
  // The ring's frequencies run from the top row of the spectrum down, each
  // inside [f min, f max).
  const ebs_FloatArr omegas = configuredConverter(face).frequencyArr(2);
  for (int32 j = 0; j < omegas.size(); ++j) {
    EXPECT_LE(0.5f, omegas[j]);
    EXPECT_GT(2.5f, omegas[j]);
  }
  // The whole half plane: first the corner of the top row, pi sqrt 2 away.
  vfh_Converter wide = configuredConverter(face);
  wide.fMaxE.assign(ebs_FloatObj(10.0f));
  wide.fMinE.release();
  const ebs_FloatArr all = wide.frequencyArr(0);
  EXPECT_EQ(8 * 16, all.size());
  EXPECT_FLOAT_EQ(std::sqrt(2.0f) * 3.14159265f, all[0]);
  // An odd width: every column of the h rows, the last one h + 1 to the
  // right of the middle.
  // A width set past the one reading takes (2 h h overflowed) is refused.
  wide.patchWidthE = 65536;
  EXPECT_EQ(
      "ebs_FloatArr vfh_Converter::frequencyArr( int32 indexA ) const:\npatch width 65536 is not in 0 .. 4096",
      errorOf([&] { wide.frequencyArr(0); }));
  wide.patchWidthE = 9;
  const ebs_FloatArr odd = wide.frequencyArr(0);
  ASSERT_EQ(4 * 9, odd.size());
  for (int32 j = 0; j < odd.size(); ++j) {
    const int32 dv = 4 - j / 9;
    const int32 du = 4 - j % 9;
    EXPECT_FLOAT_EQ(std::sqrt(static_cast<float>(du * du + dv * dv)) * 0.25f * 3.14159265f, odd[j]) << j;
  }
}

// The default output is the recognition cue; the bit vector array cue is
// made from it.
TEST_F(Converter, RecognitionCueAndItsBitTemplate) {
  const vfh_test::Face face = vfh_test::syntheticFace();
  vfh_Converter converter = configuredConverter(face);
  converter.createBitVecArrCueE = false;
  converter.cueFormatIdE = 9;
  converter.in(vfh_test::carrierOf(face, 4, 1.0f));
  const evc_IdCue* id = dynamic_cast<const evc_IdCue*>(converter.out().objectPtr(epi_MAIN_VISUAL_CUE));
  ASSERT_NE(nullptr, id);
  const vfr_SivCue* siv = dynamic_cast<const vfr_SivCue*>(id->cueE.get());
  ASSERT_NE(nullptr, siv);
  EXPECT_EQ(9, siv->idE);
  ASSERT_EQ(5, siv->vecArrE.size());
  ASSERT_EQ(5, siv->thrArrE.size());
  EXPECT_EQ(0.7f, siv->thrArrE[2]);
  EXPECT_EQ(0, siv->statusArrE.size());
  EXPECT_NE(nullptr, dynamic_cast<const vfh_BitCue*>(siv->vecArrE.data[0].get()));

  vfh_Converter bits = configuredConverter(face);
  bits.in(vfh_test::carrierOf(face, 4, 1.0f));
  const vfh_BitVecArrCue* fromConverter = bitVecArrCueOf(bits.out());
  ASSERT_NE(nullptr, fromConverter);
  const vfh_BitVecArrCue fromSiv(*siv);
  EXPECT_EQ(fromConverter->sizeE, fromSiv.sizeE);
  EXPECT_EQ(fromConverter->subSizeE, fromSiv.subSizeE);
  for (int32 k = 0; k < 5; ++k) EXPECT_EQ(fromConverter->wgtArrE[k], fromSiv.wgtArrE[k]);
  EXPECT_FLOAT_EQ(fromConverter->sim(*fromConverter), fromSiv.sim(fromSiv));
}

TEST_F(Converter, LowestEerPatchesAndWeights) {
  const vfh_test::Face face = vfh_test::syntheticFace();
  vfh_Converter converter = configuredConverter(face);
  converter.cueVectorsE = 2;
  converter.in(vfh_test::carrierOf(face, 4, 1.0f));
  const vfh_BitVecArrCue* cue = bitVecArrCueOf(converter.out());
  ASSERT_NE(nullptr, cue);
  ASSERT_EQ(2, cue->sizeE);
  // Patches 1 (eer 0.1) and 2 (eer 0.2): (0.5 - e)^2 / (e (1 - e)), summing to 1.
  const float w1 = static_cast<float>(0.4 * 0.4 / (0.1 * 0.9));
  const float w2 = static_cast<float>(0.3 * 0.3 / (0.2 * 0.8));
  EXPECT_NEAR(w1 / (w1 + w2), cue->wgtArrE[0], 1e-6f);
  EXPECT_NEAR(w2 / (w1 + w2), cue->wgtArrE[1], 1e-6f);
  // Every eer 0.5: weights of 0 become equal.
  converter.eerE.assign(ebs_FloatObj(0.5f));
  converter.cueVectorsE = -1;
  converter.in(vfh_test::carrierOf(face, 4, 1.0f));
  EXPECT_EQ(0.2f, bitVecArrCueOf(converter.out())->wgtArrE[3]);
  // An eer near 0 weights its patch past the float range, or five such
  // weights sum past it: the weights still keep their shares.
  const struct {
    const char* name;
    ebs_FloatArr eer;
    float first;
  } nearZero[] = {
      {"every eer 1e-40", floats({1e-40f, 1e-40f, 1e-40f, 1e-40f, 1e-40f}), 0.2f},
      {"sum past float", floats({1e-39f, 1e-39f, 1e-39f, 1e-39f, 1e-39f}), 0.2f},
      {"one eer 1e-40", floats({1e-40f, 0.1f, 0.2f, 0.25f, 0.4f}), 1.0f},
  };
  for (const auto& c : nearZero) {
    SCOPED_TRACE(c.name);
    converter.eerE.assign(c.eer);
    converter.in(vfh_test::carrierOf(face, 4, 1.0f));
    const ebs_FloatArr& weights = bitVecArrCueOf(converter.out())->wgtArrE;
    EXPECT_FLOAT_EQ(c.first, weights[0]);
    float sum = 0.0f;
    for (int32 k = 0; k < weights.size(); ++k) sum += weights[k];
    EXPECT_FLOAT_EQ(1.0f, sum);
  }
  // Unnormalised vectors from a map whose finite values (3e38, -3e38) have
  // lengths past the float range: still of mean length 1.
  {
    vfh_Converter mapped = configuredConverter(face);
    mapped.normalizeE = false;
    ets_FloatMat none(mapped.frequencyArr(0).size(), 2);
    for (int32 r = 0; r < none.size(); ++r) none.data[r].fill(0.0f);
    ets_FloatVec large;
    large.size(2);
    large[0] = 3e38f;
    large[1] = -3e38f;
    mapped.uniMapE.assign(ets_FloatAlt(large, none));
    mapped.in(vfh_test::carrierOf(face, 4, 1.0f));
    const ets_FloatVec& first = mapped.patchVectors()[0];
    ASSERT_EQ(2, first.size());
    EXPECT_NEAR(std::sqrt(0.5f), first[0], 1e-5f);
    EXPECT_NEAR(-std::sqrt(0.5f), first[1], 1e-5f);
  }
  // An empty band: every vector is empty.
  converter.fMaxE.release();
  converter.in(vfh_test::carrierOf(face, 4, 1.0f));
  EXPECT_EQ(0, converter.patchVectors()[0].size());
}

TEST_F(Converter, GatesAndRefusals) {
  const vfh_test::Face face = vfh_test::syntheticFace();
  vfh_Converter gated = configuredConverter(face);
  gated.minConfidenceE = 0.8f;
  epi_CommonDCR dcr = vfh_test::carrierOf(face, 4, 0.5f);
  dcr.set(epi_MAIN_VISUAL_CUE, vfh_classIdOf(vfh_CID_BitCue));
  EXPECT_EQ("(no error)", errorOf([&] { gated.in(dcr); }));
  EXPECT_EQ(nullptr, dcr.heldObject(epi_MAIN_VISUAL_CUE));

  egp_SpatialGraph noEyes;
  vfh_test::addNode(noEyes, 5, 0, 0);
  const std::string wrap =
      "const epi_Module& epi_Module::in( const epi_CommonDCR& commonDCRA ) const: In module 'vfh_Converter':\n-> "
      "ert_Error ";
  const std::string sig = "void vfh_Converter::inProcess() const:\n";
  const struct {
    const char* name;
    std::function<void(vfh_Converter&)> change;
    std::string error;
  } cases[] = {
      {"no eyes", [&](vfh_Converter& c) { c.refGraphE.assign(noEyes); }, sig + "reference graph has no eye nodes"},
      {"int array", [](vfh_Converter& c) { c.fMinE.assign(ebs_IntArr()); },
       "float vfh_Converter::fMin( int32 indexA ) const: fMinE is invalid"},
      {"short eer", [](vfh_Converter& c) { c.eerE.assign(floats({0.1f, 0.2f})); },
       "float vfh_Converter::eer( int32 indexA ) const:\neerE holds 2 values, none for patch 2"},
      {"eer of 1", [](vfh_Converter& c) { c.eerE.assign(ebs_FloatObj(1.0f)); }, sig + "eer 1 of patch 0 is 1 or more"},
      {"region analyzer", [](vfh_Converter& c) { c.regionAnalyzerE.assign(ebs_FloatObj(1.0f)); },
       sig + "region analyzer is no int32er supported"},
      {"float vectors", [](vfh_Converter& c) { c.cueBitsE = 32; },
       "ebs_Object& vfh_BitVecArrCue::operator=( const ebs_Object& objectA ):\nobjectA (vfr_SivCue) contains unhandled "
       "cues (vfh_BitCue expected)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vfh_Converter converter = configuredConverter(face);
    c.change(converter);
    EXPECT_EQ(wrap + c.error, errorOf([&] { converter.in(vfh_test::carrierOf(face, 4, 1.0f)); }));
  }

  // A colour image: the aligning warp takes it through its luminance, the
  // inverse warp onto the reference graph takes gray images only.
  epi_CommonDCR colour = vfh_test::carrierOf(face, 4, 1.0f);
  colour.set(epi_MAIN_BYTE_IMAGE, eim_classIdOf(eim_CID_RGBByteImage)) = eim_RGBByteImage(face.image);
  vfh_Converter aligned = configuredConverter(face);
  aligned.warpImageE = false;
  aligned.in(vfh_test::carrierOf(face, 4, 1.0f));
  const eim_ByteImage gray = aligned.workImage();
  EXPECT_EQ("(no error)", errorOf([&] { aligned.in(colour); }));
  EXPECT_TRUE(gray == aligned.workImage());
  vfh_Converter warped = configuredConverter(face);
  EXPECT_EQ(wrap + "warpInverse: only eim_ByteImage allowed as first argument",
            errorOf([&] { warped.in(colour); }));
}

TEST_F(Converter, ReadsOlderVersions) {
  vfh_Converter converter = configuredConverter(vfh_test::syntheticFace());
  converter.subDimE = 7;
  converter.fermiCenterE = 0.25f;
  const std::string text = vfh_test::formOf(converter);
  // Version 1.02: fields 1-12, 18 and 19 only.
  std::string old = text;
  old.replace(old.find("1.08\n"), 5, "1.02\n");
  for (const char* key : {"region analyzer =", "sub dim =", "cue vectors =", "zero avg =", "normalize =",
                          "fermi center =", "fermi factor =", "min eye distance =", "min confidence =",
                          "create bit vec arr cue ="}) {
    const size_t at = old.find(key);
    ASSERT_NE(std::string::npos, at) << key;
    old.erase(at, old.find('\n', at) + 1 - at);
  }
  vfh_Converter read;
  read.subDimE = 3;
  read.fermiCenterE = 0.75f;
  read.createBitVecArrCueE = true;
  esm_InMemStream in(old.data(), static_cast<int64>(old.size()), esm_IO_ASCII);
  EXPECT_EQ("(no error)", errorOf([&] { read.read(in); }));
  EXPECT_EQ(3, read.subDimE);
  EXPECT_EQ(0.75f, read.fermiCenterE);
  EXPECT_TRUE(read.createBitVecArrCueE);
  EXPECT_EQ(16, read.patchWidthE);
  EXPECT_EQ(1, read.cueBitsE);
  // A per-patch setting of another class is read as it stands; its error
  // comes when a patch asks for its value.
  const vfh_test::Face face = vfh_test::syntheticFace();
  vfh_Converter again = configuredConverter(face);
  again.fMinE.assign(ebs_IntArr());
  std::string bad = vfh_test::formOf(again);
  vfh_Converter fromBad;
  esm_InMemStream badIn(bad.data(), static_cast<int64>(bad.size()), esm_IO_ASCII);
  EXPECT_EQ("(no error)", errorOf([&] { fromBad.read(badIn); }));
  EXPECT_EQ(vfh_test::formOf(again), vfh_test::formOf(fromBad));
  EXPECT_NE(std::string::npos, errorOf([&] { fromBad.in(vfh_test::carrierOf(face, 4, 1.0f)); })
                                   .find("float vfh_Converter::fMin( int32 indexA ) const: fMinE is invalid"));
}

}  // namespace
