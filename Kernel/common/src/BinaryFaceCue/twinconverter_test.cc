// vfh_TwinConverter: two converters' cues as the halves of a twin cue, a
// first converter without output ending the step (the second not run), a
// second without output leaving the second half empty, nesting, and the
// refusals of empty or foreign converter references.
#include "Kernel/common/src/BinaryFaceCue/twinconverter.h"

#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/BinaryFaceCue/bitimgconverter.h"
#include "Kernel/common/src/BinaryFaceCue/bitimgcue.h"
#include "Kernel/common/src/BinaryFaceCue/testing/face_fixture.h"
#include "Kernel/common/src/BinaryFaceCue/testing/vfh_test_util.h"
#include "Kernel/common/src/BinaryFaceCue/twincue.h"
#include "Kernel/common/src/VisualCue/idcue.h"

namespace {

using vfh_test::errorOf;

class TwinConverter : public vfh_test::BinaryFaceCueTest {};

vfh_BitImgConverter bitImage(const vfh_test::Face& faceA, int32 radiusA, float minConfidenceA) {
  vfh_BitImgConverter converter;
  converter.refGraphE.assign(faceA.reference);
  converter.eyeDistanceE = 24.0f;
  converter.ulcIdE = 2;
  converter.llcIdE = 3;
  converter.filterRadiusE = radiusA;
  converter.minConfidenceE = minConfidenceA;
  return converter;
}

const vfh_TwinCue* twinOf(const epi_CommonDCR& dcrA) {
  const evc_IdCue* id = dynamic_cast<const evc_IdCue*>(dcrA.objectPtr(epi_MAIN_VISUAL_CUE));
  if (id == nullptr) return nullptr;
  EXPECT_EQ(5, id->idE);
  return dynamic_cast<const vfh_TwinCue*>(id->cueE.get());
}

TEST_F(TwinConverter, HalvesFromTwoConverters) {
  const vfh_test::Face face = vfh_test::syntheticFace();
  vfh_TwinConverter converter;
  converter.cnv1RefE.assign(bitImage(face, 1, -1.0f));
  converter.cnv2RefE.assign(bitImage(face, 3, -1.0f));
  converter.in(vfh_test::carrierOf(face, 5, 0.5f));
  const vfh_TwinCue* both = twinOf(converter.out());
  ASSERT_NE(nullptr, both);
  ASSERT_FALSE(both->cue2RefE.isNull());
  const auto& half1 = static_cast<const vfh_BitImgCue&>(*both->cue1RefE.get());
  const auto& half2 = static_cast<const vfh_BitImgCue&>(*both->cue2RefE.get());
  EXPECT_EQ(48, half1.widthE);
  ASSERT_EQ(half1.imageE.size(), half2.imageE.size());
  int32 differing = 0;  // radius 1 and 3 binarise differently
  for (int32 i = 0; i < half1.imageE.size(); ++i) differing += half1.imageE.data[i] != half2.imageE.data[i];
  EXPECT_GT(differing, 0);

  // A second converter whose gate fails: no second half.
  converter.cnv2RefE.assign(bitImage(face, 3, 0.9f));
  converter.in(vfh_test::carrierOf(face, 5, 0.5f));
  const vfh_TwinCue* first = twinOf(converter.out());
  ASSERT_NE(nullptr, first);
  EXPECT_TRUE(first->cue2RefE.isNull());

  // A first converter whose gate fails: no visual cue, and the second (which
  // would raise for its missing reference graph) never runs.
  converter.cnv1RefE.assign(bitImage(face, 1, 0.9f));
  converter.cnv2RefE.assign(vfh_BitImgConverter());
  epi_CommonDCR dcr = vfh_test::carrierOf(face, 5, 0.5f);
  EXPECT_EQ("(no error)", errorOf([&] { converter.in(dcr); }));
  EXPECT_EQ(nullptr, converter.out().heldObject(epi_MAIN_VISUAL_CUE));

  // Nested: a twin converter as the first converter gives a twin half.
  vfh_TwinConverter inner;
  inner.cnv1RefE.assign(bitImage(face, 1, -1.0f));
  inner.cnv2RefE.assign(bitImage(face, 2, -1.0f));
  vfh_TwinConverter outer;
  outer.cnv1RefE.assign(inner);
  outer.cnv2RefE.assign(bitImage(face, 2, -1.0f));
  outer.in(vfh_test::carrierOf(face, 5, 0.5f));
  const vfh_TwinCue* nested = twinOf(outer.out());
  ASSERT_NE(nullptr, nested);
  EXPECT_NE(nullptr, dynamic_cast<const vfh_TwinCue*>(nested->cue1RefE.get()));
}

TEST_F(TwinConverter, RefusesMissingOrForeignConverters) {
  const vfh_test::Face face = vfh_test::syntheticFace();
  const std::string wrap =
      "const epi_Module& epi_Module::in( const epi_CommonDCR& commonDCRA ) const: In module 'vfh_TwinConverter':\n-> "
      "ert_Error void vfh_TwinConverter::inProcess() const:\n";
  vfh_TwinConverter converter;
  converter.cnv1RefE.assign(bitImage(face, 1, -1.0f));
  EXPECT_EQ(wrap + "cnv2RefE holds no converter", errorOf([&] { converter.in(vfh_test::carrierOf(face, 5, 0.5f)); }));
  converter.cnv2RefE.assign(vfh_TwinCue());
  EXPECT_EQ(wrap + "cnv2RefE holds 'vfh_TwinCue', no epi_Module",
            errorOf([&] { converter.in(vfh_test::carrierOf(face, 5, 0.5f)); }));
  // Converters that skip a carrier not approved leave what it held under the
  // visual cue, here no cue: no half is made of it.
  vfh_BitImgConverter approvedOnly = bitImage(face, 1, -1.0f);
  approvedOnly.processApprovedOnlyE = true;
  converter.cnv1RefE.assign(approvedOnly);
  converter.cnv2RefE.assign(approvedOnly);
  converter.processApprovedOnlyE = false;
  epi_CommonDCR foreign = vfh_test::carrierOf(face, 5, 0.5f);
  foreign.set(epi_MAIN_VISUAL_CUE, ebs_basicClassId(ebs_CID_FloatObj));
  foreign.setApproved(false);
  EXPECT_EQ(wrap + "half holds 'ebs_FloatObj', no evc_Cue", errorOf([&] { converter.in(foreign); }));
}

}  // namespace
