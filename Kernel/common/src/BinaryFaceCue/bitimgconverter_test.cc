// vfh_BitImgConverter on a synthetic face: the frame from the corner nodes,
// the output inside an evc_IdCue, the gates (limits inclusive, a failing gate
// removing the cue without error), the refusals of missing or foreign
// references and entries and of empty frames, and the stored form's older
// versions. numpy checks the binarisation of the work image
// (crosscheck_test.py).
#include "Kernel/common/src/BinaryFaceCue/bitimgconverter.h"

#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/BinaryFaceCue/bitimgcue.h"
#include "Kernel/common/src/BinaryFaceCue/testing/face_fixture.h"
#include "Kernel/common/src/BinaryFaceCue/testing/vfh_test_util.h"
#include "Kernel/common/src/BinaryFaceCue/twincue.h"
#include "Kernel/common/src/VisualCue/idcue.h"

namespace {

using vfh_test::errorOf;

class BitImgConverter : public vfh_test::BinaryFaceCueTest {};

const char kWrap[] =
    "const epi_Module& epi_Module::in( const epi_CommonDCR& commonDCRA ) const: In module 'vfh_BitImgConverter':\n-> "
    "ert_Error void vfh_BitImgConverter::inProcess() const:\n";

vfh_BitImgConverter configuredBitImg(const vfh_test::Face& faceA) {
  vfh_BitImgConverter converter;
  converter.refGraphE.assign(faceA.reference);
  converter.eyeDistanceE = 24.0f;
  converter.ulcIdE = 2;
  converter.llcIdE = 3;
  converter.filterRadiusE = 2;
  return converter;
}

const vfh_BitImgCue* bitImgCueOf(const epi_CommonDCR& dcrA) {
  const evc_IdCue* id = dynamic_cast<const evc_IdCue*>(dcrA.heldObject(epi_MAIN_VISUAL_CUE));
  if (id == nullptr) return nullptr;
  EXPECT_EQ(31, id->idE);
  return dynamic_cast<const vfh_BitImgCue*>(id->cueE.get());
}

TEST_F(BitImgConverter, ConvertsIntoTheCornerFrame) {
  const vfh_test::Face face = vfh_test::syntheticFace();
  for (bool warpImage : {false, true}) {
    for (bool warpGraph : {false, true}) {
      SCOPED_TRACE(testing::Message() << warpImage << warpGraph);
      vfh_BitImgConverter converter = configuredBitImg(face);
      converter.warpImageE = warpImage;
      converter.warpGraphE = warpGraph;
      epi_CommonDCR dcr = vfh_test::carrierOf(face, 31, 0.5f);
      // Another class under the output id is replaced by an id cue.
      dcr.set(epi_MAIN_VISUAL_CUE, vfh_classIdOf(vfh_CID_TwinCue));
      converter.in(dcr);
      const vfh_BitImgCue* cue = bitImgCueOf(converter.out());
      ASSERT_NE(nullptr, cue);
      EXPECT_EQ(48, cue->widthE);
      EXPECT_EQ(56, cue->imageE.height());
      EXPECT_EQ(48, converter.workImage().width());
      // The stored graph has its upper-left corner node at the origin.
      const egp_SpatialGraph& stored = static_cast<const egp_SpatialGraph&>(*cue->refGraphE.get());
      EXPECT_NEAR(0.0f, stored.node(stored.nodeIndex(2)).position.x, 1e-4f);
    }
  }
  vfh_BitImgConverter plain = configuredBitImg(vfh_test::syntheticFace());
  plain.storeGraphE = false;
  plain.filterRadiusE = 0;
  plain.in(vfh_test::carrierOf(face, 31, 0.5f));
  const vfh_BitImgCue* cue = bitImgCueOf(plain.out());
  ASSERT_NE(nullptr, cue);
  EXPECT_TRUE(cue->refGraphE.isNull());
  for (int32 i = 0; i < cue->imageE.size(); ++i) ASSERT_EQ(0, cue->imageE.data[i]);
}

TEST_F(BitImgConverter, GatesRemoveTheCue) {
  const vfh_test::Face face = vfh_test::syntheticFace();
  const float landmarkEyes = 36.0f;  // 24 scaled by 1.5
  const struct {
    float minConfidence;
    float minEyeDistance;
    bool converted;
  } cases[] = {
      {-1.0f, -1.0f, true},          {0.5f, -1.0f, true},  {0.51f, -1.0f, false},
      {-1.0f, landmarkEyes - 0.01f, true}, {-1.0f, 40.0f, false}, {0.6f, 1.0f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.minConfidence << " " << c.minEyeDistance);
    vfh_BitImgConverter converter = configuredBitImg(face);
    converter.minConfidenceE = c.minConfidence;
    converter.minEyeDistanceE = c.minEyeDistance;
    epi_CommonDCR dcr = vfh_test::carrierOf(face, 31, 0.5f);
    dcr.set(epi_MAIN_VISUAL_CUE, vfh_classIdOf(vfh_CID_TwinCue));
    converter.in(dcr);
    EXPECT_EQ(c.converted, bitImgCueOf(converter.out()) != nullptr);
    EXPECT_EQ(c.converted, dcr.heldObject(epi_MAIN_VISUAL_CUE) != nullptr);
  }
}

TEST_F(BitImgConverter, RefusesWhatItCannotUse) {
  const vfh_test::Face face = vfh_test::syntheticFace();
  egp_SpatialGraph noEyes;
  vfh_test::addNode(noEyes, 2, 0, 0);
  vfh_test::addNode(noEyes, 3, 40, 40);
  epi_CommonDCR noGraph = vfh_test::carrierOf(face, 31, 0.5f);
  noGraph.objectSet().remove(epi_MAIN_SPATIAL_GRAPH);
  const struct {
    const char* name;
    std::function<void(vfh_BitImgConverter&)> change;
    const epi_CommonDCR* carrier;
    std::string reason;
  } cases[] = {
      {"no reference", [](vfh_BitImgConverter& c) { c.refGraphE.release(); }, nullptr,
       "ref graph holds nothing, no egp_SpatialGraph"},
      {"foreign reference", [](vfh_BitImgConverter& c) { c.refGraphE.assign(vfh_TwinCue()); }, nullptr,
       "ref graph holds vfh_TwinCue, no egp_SpatialGraph"},
      {"foreign landmarker", [](vfh_BitImgConverter& c) { c.lmRefE.assign(vfh_TwinCue()); }, nullptr,
       "lm ref holds 'vfh_TwinCue', no epi_Module"},
      {"no eyes", [&](vfh_BitImgConverter& c) { c.refGraphE.assign(noEyes); }, nullptr,
       "reference graph has no eye nodes"},
      {"no corner", [](vfh_BitImgConverter& c) { c.llcIdE = 9; }, nullptr, "reference graph has no node of id 9"},
      {"empty frame", [](vfh_BitImgConverter& c) { c.llcIdE = 2; }, nullptr, "width 0 is not in 1 .. 16384"},
      {"mirrored corners",
       [](vfh_BitImgConverter& c) {
         c.ulcIdE = 1;
         c.llcIdE = 0;
       },
       nullptr, "width -24 is not in 1 .. 16384"},
      // Eyes 1024 times further apart: the 48-pixel frame becomes 49152.
      {"huge frame", [](vfh_BitImgConverter& c) { c.eyeDistanceE = 24.0f * 1024.0f; }, nullptr,
       "width 49152 is not in 1 .. 16384"},
      {"no landmarks", [](vfh_BitImgConverter&) {}, &noGraph, "the carrier holds no landmark graph"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vfh_BitImgConverter converter = configuredBitImg(face);
    c.change(converter);
    const epi_CommonDCR dcr = c.carrier != nullptr ? *c.carrier : vfh_test::carrierOf(face, 31, 0.5f);
    EXPECT_EQ(kWrap + c.reason, errorOf([&] { converter.in(dcr); }));
  }
}

TEST_F(BitImgConverter, ReadsOlderVersions) {
  vfh_BitImgConverter converter = configuredBitImg(vfh_test::syntheticFace());
  converter.minEyeDistanceE = 3.0f;
  converter.minConfidenceE = 0.25f;
  const std::string text = vfh_test::formOf(converter);
  EXPECT_NE(std::string::npos, text.find("\nfilter radius = 2\nstore graph = true\nmin eye distance = 3\nmin "
                                         "confidence = 0.25\n"));
  // Version 1.00 ends after "store graph": both limits keep their values.
  std::string old = text;
  old.replace(old.find("1.02\n"), 5, "1.00\n");
  old.erase(old.find("min eye distance"));
  vfh_BitImgConverter read;
  read.minConfidenceE = 0.75f;
  esm_InMemStream in(old.data(), static_cast<int64>(old.size()), esm_IO_ASCII);
  EXPECT_EQ("(no error)", errorOf([&] { read.read(in); }));
  EXPECT_EQ(-1.0f, read.minEyeDistanceE);
  EXPECT_EQ(0.75f, read.minConfidenceE);
  EXPECT_EQ(2, read.filterRadiusE);
  // A negative radius and a foreign landmarker are read as stored; the
  // conversion refuses them.
  std::string negative = text;
  negative.replace(negative.find("filter radius = 2"), 17, "filter radius = -1");
  esm_InMemStream bad(negative.data(), static_cast<int64>(negative.size()), esm_IO_ASCII);
  EXPECT_EQ("(no error)", errorOf([&] { read.read(bad); }));
  EXPECT_EQ(-1, read.filterRadiusE);
  const vfh_test::Face face = vfh_test::syntheticFace();
  EXPECT_NE(std::string::npos,
            errorOf([&] { read.in(vfh_test::carrierOf(face, 31, 0.5f)); }).find("radius -1 is negative"));
  vfh_BitImgConverter foreign = configuredBitImg(face);
  foreign.lmRefE.assign(vfh_TwinCue());
  vfh_BitImgConverter back;
  const std::string foreignForm = vfh_test::formOf(foreign);
  esm_InMemStream foreignIn(foreignForm.data(), static_cast<int64>(foreignForm.size()), esm_IO_ASCII);
  EXPECT_EQ("(no error)", errorOf([&] { back.read(foreignIn); }));
  EXPECT_EQ(std::string(kWrap) + "lm ref holds 'vfh_TwinCue', no epi_Module",
            errorOf([&] { back.in(vfh_test::carrierOf(face, 31, 0.5f)); }));
}

}  // namespace
