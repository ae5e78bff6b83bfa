// The mapped patch creator: cue positions placed through the fitted map
// (scaled frame, origin node), pairs, mixed radii, turned patches, the
// refusals of the reference and the stored forms.
#include "Kernel/common/src/FeatureVector/imagetrafomappedpatchfvc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/FeatureSpace/subvecmap.h"
#include "Kernel/common/src/FeatureVector/featurevectorlib.h"
#include "Kernel/common/src/FeatureVector/testing/fv_test_util.h"

namespace {

const std::string kMappedPatchErr =
    "ert_Error float vfv_ImageTrafoMappedPatchFvc::process( const eim_Image& imageA, const egp_SpatialGraph& graphA, "
    "ets_FloatVec& vecA ) const:\n";

vfv_CueInfo mappedCue(float xA, float yA, float radiusA, float angA) {
  vfv_CueInfo c;
  c.positionE = ets_Float3DVec(xA, yA, 7.0f);  // z is not used
  c.surfaceE = ets_Float3DVec(0.0f, 0.0f, -1.0f);
  c.radiusE = radiusA;
  c.angE = angA;
  c.spinE = 1;
  return c;
}

// The reference (eyes 40 apart) at scale 1: the face is the reference
// moved by (30, 20), so frame point p shows at p + (30, 20).
vfv_ImageTrafoMappedPatchFvc mappedCreator(std::initializer_list<vfv_CueInfo> cuesA) {
  vfv_ImageTrafoMappedPatchFvc c;
  c.refGraphE.assign(vfv_test::faceReference());
  c.refDistanceE.set(0, 1, 40.0f);
  vfv_CueInfoList list;
  for (const vfv_CueInfo& cue : cuesA) list.listE.pushBack(cue);
  c.cueModel(list);
  return c;
}

// Patch pixel (u, v) of a facing cue at image point (x, y), side s.
void expectCrop(const eim_ByteImage& imageA, const eim_ByteImage& patchA, float xA, float yA, bool turnedA) {
  const float h = (patchA.width() - 1) * 0.5f;
  for (int32 v = 0; v < patchA.height(); ++v) {
    for (int32 u = 0; u < patchA.width(); ++u) {
      const float px = turnedA ? xA - (v - h) : xA + (u - h);
      const float py = turnedA ? yA + (u - h) : yA + (v - h);
      EXPECT_EQ(imageA.row(static_cast<int32>(py))[static_cast<int32>(px)], patchA.row(v)[u]) << u << " " << v;
    }
  }
}

TEST(MappedPatchFvcTest, PlacedPatches) {
  vfv_init();
  const egp_SpatialGraph face = vfv_test::movedFace(vfv_test::faceReference(), 1.0, 0.0, 30.0, 20.0);
  const eim_ByteImage image = vfv_test::texture(90, 90, 4);
  vfv_ImageTrafoMappedPatchFvc c =
      mappedCreator({mappedCue(-9.5f, 5.5f, 3.0f, 0.0f), mappedCue(4.5f, 20.5f, 3.0f, 90.0f)});
  ets_FloatVec v, one;
  EXPECT_EQ(1.0f, c.process(image, face, v));
  ASSERT_EQ(72, v.size());
  expectCrop(image, c.patchImage(), 34.5f, 40.5f, true);
  vfv_CueInfo placed = mappedCue(20.5f, 25.5f, 3.0f, 0.0f);
  c.getData(placed, image, one);
  expectCrop(image, c.patchImage(), 20.5f, 25.5f, false);
  for (int32 i = 0; i < 36; ++i) EXPECT_NEAR(one[i], v[i], 1e-6);

  // Symmetric: each cue's values followed by its mirror's (x = 0 of the
  // frame: -9.5 -> 9.5, at 39.5 in the image).
  c.symmetrizeModelE = true;
  c.process(image, face, v);
  ASSERT_EQ(144, v.size());
  placed.positionE.x = 39.5f;
  placed.angE = -0.0f;
  placed.spinE = -1;
  c.getData(placed, image, one);
  for (int32 i = 0; i < 36; ++i) EXPECT_NEAR(one[i], v[36 + i], 1e-6);

  // Origin on the left eye (-20, 0): frame point (10.5, 5.5) is the first
  // cue again. Radii may differ.
  vfv_ImageTrafoMappedPatchFvc o = mappedCreator({mappedCue(10.5f, 5.5f, 3.0f, 0.0f), mappedCue(0, 20, 4.0f, 0.0f)});
  o.originIdE = 0;
  o.process(image, face, v);
  ASSERT_EQ(36 + 64, v.size());
  c.symmetrizeModelE = false;
  ets_FloatVec first;
  c.process(image, face, first);
  for (int32 i = 0; i < 36; ++i) EXPECT_NEAR(first[i], v[i], 1e-6);
  // The reference distance scales the frame: value 20 halves it, so frame
  // point (-19, 11) lands where (-9.5, 5.5) did at scale 1 (the centre of
  // gravity (0, 12.25) moves alike: both frames are scaled about it).
  vfv_ImageTrafoMappedPatchFvc s = mappedCreator({mappedCue(-19.0f, 5.5f * 2 - 12.25f, 3.0f, 0.0f)});
  s.refDistanceE.value = 80.0f;
  s.process(image, face, v);
  ASSERT_EQ(36, v.size());
  for (int32 i = 0; i < 36; ++i) EXPECT_NEAR(first[i], v[i], 1e-5);
}

TEST(MappedPatchFvcTest, Refusals) {
  vfv_init();
  const egp_SpatialGraph face = vfv_test::movedFace(vfv_test::faceReference(), 1.0, 0.0, 30.0, 20.0);
  const eim_ByteImage image = vfv_test::texture(90, 90, 4);
  vfv_ImageTrafoMappedPatchFvc c = mappedCreator({mappedCue(0, 0, 2, 0)});
  ets_FloatVec v;
  v.size(2);
  auto run = [&] { c.process(image, face, v); };
  c.imageTrafoE.assign(face);
  EXPECT_EQ(kMappedPatchErr + "Invalid image trafo (egp_SpatialGraph). vde_ImageTrafo expected", fa_test::errorOf(run));
  c.imageTrafoE.release();
  c.originIdE = 5 + 4;
  EXPECT_EQ(kMappedPatchErr + "originIdE (9) on in ref graph", fa_test::errorOf(run));
  c.originIdE = -1;
  c.refDistanceE.set(0, 9, 40.0f);
  EXPECT_EQ(kMappedPatchErr + "ref graph has no nodes 0 and 9 of the reference distance", fa_test::errorOf(run));
  egp_SpatialGraph twin = vfv_test::faceReference();
  twin.node(1).position = twin.node(0).position;
  c.refGraphE.assign(twin);
  c.refDistanceE.set(0, 1, 40.0f);
  EXPECT_EQ(kMappedPatchErr + "reference distance nodes 0 and 1 coincide", fa_test::errorOf(run));
  c.refGraphE.assign(vfv_test::faceReference());
  // Any value is fitted as it stands: the default 0 collapses the reference
  // frame to a point, one that is not finite leaves positions outside the
  // image.
  for (float value : {0.0f, INFINITY, NAN}) {
    c.refDistanceE.value = value;
    EXPECT_EQ("(no error)", fa_test::errorOf(run)) << value;
  }
  c.refDistanceE.value = 40.0f;
  c.refGraphE.release();
  EXPECT_EQ(kMappedPatchErr + "ref graph of class 'NULL' is not a egp_SpatialGraph", fa_test::errorOf(run));
  c.refGraphE.assign(vfv_test::faceReference());
  c.cueModelE.release();
  EXPECT_EQ(kMappedPatchErr + "cue model missing", fa_test::errorOf(run));
  c.cueModel(vfv_CueInfoList());
  EXPECT_EQ(1.0f, c.process(image, face, v));
  EXPECT_EQ(0, v.size());

  // A refused map of the cue (vector map or image vector map), or a vector
  // map that raises on the patch's 16 values, leaves getData's output as it
  // was.
  for (int32 k = 0; k < 3; ++k) {
    vfv_CueInfo cue = mappedCue(20.5f, 25.5f, 2.0f, 0.0f);
    if (k == 2) {
      cue.mapE.assign(vfs_SubVecMap(0, 100));
    } else {
      (k == 0 ? cue.mapE : cue.ivmapE).assign(face);
    }
    ets_FloatVec out;
    out.size(1);
    out[0] = 7.0f;
    EXPECT_NE("", fa_test::errorOf([&] { c.getData(cue, image, out); }));
    ASSERT_EQ(1, out.size());
    EXPECT_EQ(7.0f, out[0]);
  }
}

TEST(MappedPatchFvcTest, BraceForm) {
  vfv_init();
  vfv_ImageTrafoMappedPatchFvc c;
  c.originIdE = 3;
  EXPECT_EQ(
      "vfv_ImageTrafoMappedPatchFvc 1.00\n{\n\timage trafo =       ebs_ObjectRef to NULL \n\tref graph =         "
      "ebs_ObjectRef to NULL \n\tref distance =      vde_RefDistance 1.00\n\tid1 =  0\n\tid2 =  1\n\tvalue = 0\n\n\t"
      "origin id =         3\n\tcue model =         ebs_ObjectRef to NULL \n\tsymmetrize model =  false\n\tlocal img "
      "vec map = ebs_ObjectRef to NULL \n\tlocal vector map =  ebs_ObjectRef to NULL \n\tconf map =          "
      "ebs_ObjectRef to NULL \n\tglobal vector map = ebs_ObjectRef to NULL \n}\n",
      fa_test::formOf(c));
  auto readText = [](const std::string& textA, vfv_ImageTrafoMappedPatchFvc& intoA) {
    esm_InMemStream in(textA.data(), static_cast<int64>(textA.size()), esm_IO_ASCII);
    intoA.read(in);
  };
  // Only some keys, in any order: the others keep their values.
  readText(
      "vfv_ImageTrafoMappedPatchFvc 1.00 { symmetrize model = true ref distance = vde_RefDistance 1.00 id1 = 4 "
      "id2 = 5 value = 2.5 }",
      c);
  EXPECT_TRUE(c.symmetrizeModelE);
  EXPECT_EQ(3, c.originIdE);
  EXPECT_EQ(5, c.refDistanceE.id2);
  EXPECT_EQ(2.5f, c.refDistanceE.value);
  EXPECT_TRUE(fa_test::contains(
      fa_test::errorOf([&] { readText("vfv_ImageTrafoMappedPatchFvc 1.00 { border = 2 }", c); }), "'}' expected"));
}

}  // namespace
