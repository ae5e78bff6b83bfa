// The advanced converter with a creator that answers a fixed vector: the
// cue forms (float, compact, object with raw or compact vector), cutting,
// normalising, the fermi values from the mapper and the module, the id
// after the landmarker, the template id, the older stored form and the
// refusals.
#include "Kernel/common/src/FaceRecognition/advancedconverter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/dot.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FaceRecognition/featurevectorcreator.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Tensor/compactvec.h"
#include "Kernel/common/src/VisualCue/compactcue.h"
#include "Kernel/common/src/VisualCue/floatcue.h"
#include "Kernel/common/src/VisualCue/idcue.h"

namespace {

// (3, 4, 0, 12) unless told otherwise, confidence 0.6.
class FixedCreator : public vfr_FeatureVectorCreator {
 public:
  FixedCreator() {
    vecE.size(4);
    vecE[0] = 3, vecE[1] = 4, vecE[2] = 0, vecE[3] = 12;
  }
  ebs_ObjectPtr clone() const override {
    ebs_ObjectPtr copy;
    copy.adopt(new FixedCreator(*this));
    return copy;
  }
  float process(const eim_Image&, const egp_SpatialGraph&, ets_FloatVec& vecA) const override {
    vecA = vecE;
    return 0.6f;
  }
  ets_FloatVec vecE;
};

// Sets the image id to 31.
class IdLandmarker : public epi_Module {
 public:
  ebs_ObjectPtr clone() const override {
    ebs_ObjectPtr copy;
    copy.adopt(new IdLandmarker(*this));
    return copy;
  }
  void inProcess() const override { dcrE.setImageID(31); }
};

class AdvancedConverterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vfr_init(); }

  static vfr_AdvancedConverter converter() {
    vfr_AdvancedConverter c;
    c.featureVectorCreatorE.assign(FixedCreator());
    return c;
  }
  static epi_CommonDCR run(vfr_AdvancedConverter& cA) {
    epi_CommonDCR dcr;
    ebs_ObjectPtr image;
    image.adopt(new eim_ByteImage(8, 8));
    dcr.set(epi_MAIN_BYTE_IMAGE) = image;
    ebs_ObjectPtr graph;
    graph.adopt(new egp_SpatialGraph());
    dcr.set(epi_MAIN_SPATIAL_GRAPH) = graph;
    dcr.setImageID(9);
    dcr.setConfidence(0.1f);
    dcr.setApproved(true);
    cA.in(dcr);
    return cA.out();
  }
  static const ebs_Object& cueOf(const epi_CommonDCR& dcrA, int32 idA = 9) {
    const auto* id = dynamic_cast<const evc_IdCue*>(dcrA.objectPtr(epi_MAIN_VISUAL_CUE));
    EXPECT_NE(nullptr, id);
    EXPECT_EQ(idA, id->idE);
    return *id->cueE.get();
  }
};

TEST_F(AdvancedConverterTest, CueForms) {
  vfr_AdvancedConverter c = converter();
  epi_CommonDCR r = run(c);
  EXPECT_NE(nullptr, dynamic_cast<const evc_CompactCue*>(&cueOf(r)));
  EXPECT_FLOAT_EQ(0.1f, r.confidence());

  c.cueBitsE = 32;
  c.setConfidenceE = true;
  r = run(c);
  const auto& floatCue = dynamic_cast<const evc_FloatCue&>(cueOf(r));
  ASSERT_EQ(4, floatCue.vecE.size());
  EXPECT_FLOAT_EQ(12.0f / 13, floatCue.vecE[3]);
  EXPECT_EQ(0.0f, floatCue.fermiCenterE);
  EXPECT_EQ(4.0f, floatCue.fermiFactorE);
  EXPECT_FLOAT_EQ(0.6f, r.confidence());

  // Cut to two (3, 4): length 5 before normalising.
  c.createObjectCueE = true;
  c.outDimE = 2;
  r = run(c);
  const auto& objectCue = dynamic_cast<const evc_ObjectCue&>(cueOf(r));
  const auto& set = dynamic_cast<const ebs_ObjectSet&>(*objectCue.objE.get());
  EXPECT_FLOAT_EQ(5.0f, static_cast<const ebs_FloatObj&>(set.object(1)).value);
  const auto& raw = dynamic_cast<const ets_FloatVec&>(set.object(0));
  ASSERT_EQ(2, raw.size());
  EXPECT_FLOAT_EQ(0.6f, raw[0]);
  // The length is the float dot product's root: (0.1, 5.5, 1.3) sums its
  // squares to a float whose root is not the double sum's, rounded.
  FixedCreator uneven;
  uneven.vecE.size(3);
  uneven.vecE[0] = 0.1f, uneven.vecE[1] = 5.5f, uneven.vecE[2] = 1.3f;
  vfr_AdvancedConverter lengths = converter();
  lengths.featureVectorCreatorE.assign(uneven);
  lengths.createObjectCueE = true;
  lengths.cueBitsE = 32;
  const float dotLength = std::sqrt(ebs_dot(uneven.vecE.data, uneven.vecE.data, 3));
  double squares = 0.0;
  for (int32 i = 0; i < 3; ++i) squares += static_cast<double>(uneven.vecE[i]) * uneven.vecE[i];
  ASSERT_NE(dotLength, static_cast<float>(std::sqrt(squares)));
  const auto& lengthSet =
      dynamic_cast<const ebs_ObjectSet&>(*dynamic_cast<const evc_ObjectCue&>(cueOf(run(lengths))).objE.get());
  EXPECT_EQ(dotLength, static_cast<const ebs_FloatObj&>(lengthSet.object(1)).value);
  // Squares past the float range, a length within it.
  uneven.vecE.size(2);
  uneven.vecE[0] = 2e19f, uneven.vecE[1] = 2e19f;
  lengths.featureVectorCreatorE.assign(uneven);
  const auto& wideSet =
      dynamic_cast<const ebs_ObjectSet&>(*dynamic_cast<const evc_ObjectCue&>(cueOf(run(lengths))).objE.get());
  EXPECT_FLOAT_EQ(2.828427e19f, static_cast<const ebs_FloatObj&>(wideSet.object(1)).value);
  c.cueBitsE = 8;
  r = run(c);
  const auto& compactSet =
      dynamic_cast<const ebs_ObjectSet&>(*dynamic_cast<const evc_ObjectCue&>(cueOf(r)).objE.get());
  EXPECT_NE(nullptr, dynamic_cast<const ets_CompactVec*>(&compactSet.object(0)));

  const struct {
    int32 outDim, size;
  } cuts[] = {{-1, 4}, {9, 4}, {0, 0}, {-5, 0}};
  c.createObjectCueE = false;
  c.cueBitsE = 32;
  for (const auto& cut : cuts) {
    c.outDimE = cut.outDim;
    EXPECT_EQ(cut.size, dynamic_cast<const evc_FloatCue&>(cueOf(run(c))).vecE.size()) << cut.outDim;
  }
}

TEST_F(AdvancedConverterTest, FermiValuesIdAndTemplateId) {
  vfr_AdvancedConverter c = converter();
  c.cueBitsE = 32;
  ebs_ObjectSet mapper;
  mapper.add(2, ebs_FloatObj(0.5f));
  mapper.add(3, ebs_FloatObj(9.0f));
  c.cueMapperRefE.assign(mapper);
  c.fermiFactorE = 7.0f;
  c.lmRefE.assign(IdLandmarker());
  const auto& cue = dynamic_cast<const evc_FloatCue&>(cueOf(run(c), 31));
  EXPECT_EQ(0.5f, cue.fermiCenterE);
  EXPECT_EQ(7.0f, cue.fermiFactorE);

  c.cueFormatIdE = 77;
  EXPECT_EQ(77, *static_cast<int32*>(c.execute(ebs_String("get template id"), nullptr)));
  EXPECT_EQ(77, static_cast<const ebs_IntObj&>(*c.execute(ebs_String("get template id"), ebs_ObjectList())).value);
  EXPECT_FALSE(c.canExecute(ebs_String("get template")));

  // Version 1.00: no flags stored; they keep the defaults.
  std::string text = fa_test::formOf(vfr_AdvancedConverter());
  text.replace(text.find("\n1.03\n"), 6, "\n1.00\n");
  text.erase(text.find("set confidence"));
  vfr_AdvancedConverter back;
  esm_InMemStream in(text.data(), static_cast<int32>(text.size()), esm_IO_ASCII);
  ASSERT_EQ("(no error)", fa_test::errorOf([&] { back.read(in); }));
  EXPECT_TRUE(back.normalizeVecE);
  EXPECT_FALSE(back.setConfidenceE || back.createObjectCueE || back.createConfCueE);
}

TEST_F(AdvancedConverterTest, Refusals) {
  const std::string head = "void vfr_AdvancedConverter::inProcess() const:\n";
  vfr_AdvancedConverter none;
  EXPECT_NE(std::string::npos,
            fa_test::errorOf([&] { run(none); }).find(head + "wrong or missing feature vector creator"));
  vfr_AdvancedConverter c = converter();
  c.cueMapperRefE.assign(ebs_IntArr());
  EXPECT_NE(std::string::npos, fa_test::errorOf([&] { run(c); }).find(head + "Wrong cue mapper"));
  c.cueMapperRefE = ebs_ObjectRef();
  c.createConfCueE = true;
  EXPECT_NE(std::string::npos,
            fa_test::errorOf([&] { run(c); }).find(head + "createConfCueE no longer suppported"));
}

}  // namespace
