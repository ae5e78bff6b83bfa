// vfh_AdvancedConverter on a synthetic face: one unit pixel vector per
// selected node (odd patch widths losing a pixel), the whole cue of unit
// length with fermi factor 4, the work image a patch width larger without
// the radial-basis warp, vector maps, and the refusals of settings the
// conversion cannot use.
#include "Kernel/common/src/BinaryFaceCue/advancedconverter.h"

#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/BinaryFaceCue/testing/face_fixture.h"
#include "Kernel/common/src/BinaryFaceCue/testing/vfh_test_util.h"
#include "Kernel/common/src/FeatureSpace/subvecmap.h"
#include "Kernel/common/src/Tensor/floatalt.h"
#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/VisualCue/floatcue.h"
#include "Kernel/common/src/VisualCue/idcue.h"

namespace {

using vfh_test::errorOf;

class AdvancedConverter : public vfh_test::BinaryFaceCueTest {};

vfh_AdvancedConverter configured(const egp_SpatialGraph& referenceA, int32 patchWidthA, bool warpImageA) {
  vfh_AdvancedConverter converter;
  converter.refGraphE.assign(referenceA);
  converter.eyeDistanceE = 24.0f;
  converter.patchWidthE = patchWidthA;
  converter.warpImageE = warpImageA;
  return converter;
}

const evc_FloatCue& cueOf(const epi_CommonDCR& dcrA) {
  const evc_IdCue& id = dynamic_cast<const evc_IdCue&>(*dcrA.objectPtr(epi_MAIN_VISUAL_CUE));
  EXPECT_EQ(8, id.idE);
  return dynamic_cast<const evc_FloatCue&>(*id.cueE.get());
}

float squaredLength(const ets_FloatVec& vecA) {
  float sum = 0.0f;
  for (int32 i = 0; i < vecA.size(); ++i) sum += vecA[i] * vecA[i];
  return sum;
}

TEST_F(AdvancedConverter, PatchVectorsPerSelectedNode) {
  vfh_test::Face face = vfh_test::syntheticFace();
  face.reference.node(4).groupBF.word |= 1u << 3;
  const struct {
    int32 patchWidth;
    int32 patchBit;
    bool warpImage;
    int32 length;
  } cases[] = {
      {8, -1, true, 5 * 64}, {9, -1, true, 5 * 64}, {8, 3, true, 64}, {8, -1, false, 5 * 64}, {6, 3, false, 36},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.patchWidth << " " << c.patchBit << " " << c.warpImage);
    vfh_AdvancedConverter converter = configured(face.reference, c.patchWidth, c.warpImage);
    converter.patchBitE = c.patchBit;
    epi_CommonDCR dcr = vfh_test::carrierOf(face, 8, 1.0f);
    converter.in(dcr);
    const evc_FloatCue& cue = cueOf(converter.out());
    EXPECT_EQ(c.length, cue.vecE.size());
    EXPECT_NEAR(1.0f, squaredLength(cue.vecE), 1e-5f);
    EXPECT_EQ(4.0f, cue.fermiFactorE);
    EXPECT_EQ(0.0f, cue.fermiCenterE);
    // Without the radial-basis warp the image carries a patch width more.
    const int32 h = c.patchWidth >> 1;
    const int32 extra = c.warpImage ? 0 : c.patchWidth;
    if (c.patchBit == -1) {
      EXPECT_EQ(48 + 2 * h + extra, converter.workImage().width());
      EXPECT_EQ(56 + 2 * h + extra, converter.workImage().height());
    }
  }
  // A global map keeping the first 10 values: still of unit length.
  vfh_AdvancedConverter mapped = configured(face.reference, 8, true);
  mapped.globalVecMapE.assign(vfs_SubVecMap(0, 10));
  mapped.in(vfh_test::carrierOf(face, 8, 1.0f));
  const evc_FloatCue& cue = cueOf(mapped.out());
  EXPECT_EQ(10, cue.vecE.size());
  EXPECT_NEAR(1.0f, squaredLength(cue.vecE), 1e-5f);
  // A local map whose two finite values sum past the float range: their
  // mean is 3e38, and each patch vector zero (not NaN).
  ets_FloatMat none(64, 2);
  for (int32 r = 0; r < none.size(); ++r) none.data[r].fill(0.0f);
  ets_FloatVec large;
  large.size(2);
  large.fill(3e38f);
  mapped.globalVecMapE.release();
  mapped.localVecMapE.assign(ets_FloatAlt(large, none));
  mapped.in(vfh_test::carrierOf(face, 8, 1.0f));
  const ets_FloatVec& centred = cueOf(mapped.out()).vecE;
  ASSERT_EQ(10, centred.size());
  for (int32 i = 0; i < centred.size(); ++i) EXPECT_EQ(0.0f, centred[i]) << i;
}

TEST_F(AdvancedConverter, RefusesSettingsItCannotUse) {
  const vfh_test::Face face = vfh_test::syntheticFace();
  const std::string wrap =
      "const epi_Module& epi_Module::in( const epi_CommonDCR& commonDCRA ) const: In module "
      "'vfh_AdvancedConverter':\n-> ert_Error void vfh_AdvancedConverter::inProcess() const:\n";
  const struct {
    const char* name;
    std::function<void(vfh_AdvancedConverter&)> change;
    std::string reason;
  } cases[] = {
      {"patch bit", [](vfh_AdvancedConverter& c) { c.patchBitE = 32; }, "patch bit 32 is not in -1 .. 31"},
      {"patch width", [](vfh_AdvancedConverter& c) { c.patchWidthE = -2; }, "patch width -2 is not in 0 .. 4096"},
      {"foreign map", [](vfh_AdvancedConverter& c) { c.localVecMapE.assign(vfh_AdvancedConverter()); },
       "local vec map holds 'vfh_AdvancedConverter', no ets_VectorMap"},
      {"no reference", [](vfh_AdvancedConverter& c) { c.refGraphE.release(); },
       "ref graph holds nothing, no egp_SpatialGraph"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vfh_AdvancedConverter converter = configured(face.reference, 8, true);
    c.change(converter);
    EXPECT_EQ(wrap + c.reason, errorOf([&] { converter.in(vfh_test::carrierOf(face, 8, 1.0f)); }));
  }
}

}  // namespace
