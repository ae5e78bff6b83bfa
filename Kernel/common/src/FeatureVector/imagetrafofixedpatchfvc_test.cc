// The fixed patch creator: patch sides and the pixels a patch shows
// (frontal, turned, mirrored, singular), the symmetric pairs, the maps and
// their order, the refusals and the stored forms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/DetectionFramework/imagetrafo.h"
#include "Kernel/common/src/FeatureSpace/subvecmap.h"
#include "Kernel/common/src/FeatureVector/featurevectorlib.h"
#include "Kernel/common/src/FeatureVector/imagetrafofixedpatchfvc.h"
#include "Kernel/common/src/FeatureVector/patchsampler.h"
#include "Kernel/common/src/FeatureVector/testing/fv_test_util.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Operator/fourier32imgvecmap.h"
#include "Kernel/common/src/Operator/linsclmap.h"
#include "Kernel/common/src/Operator/operatorlib.h"

namespace {

const std::string kFixedGetDataErr =
    "ert_Error void vfv_ImageTrafoFixedPatchFvc::getData( const vfv_CueInfo& infoA, const eim_ByteImage& imageA, "
    "ets_FloatVec& vecA ) const:\n";
const std::string kFixedProcessErr =
    "ert_Error float vfv_ImageTrafoFixedPatchFvc::process( const eim_Image& imageA, const egp_SpatialGraph& graphA, "
    "ets_FloatVec& vecA ) const:\n";

vfv_CueInfo patchCue(float xA, float yA, float radiusA, float angA, int32 spinA) {
  vfv_CueInfo c;
  c.positionE = ets_Float3DVec(xA, yA, 0.0f);
  c.surfaceE = ets_Float3DVec(0.0f, 0.0f, -1.0f);
  c.radiusE = radiusA;
  c.angE = angA;
  c.spinE = spinA;
  return c;
}

vfv_CueInfoList patchModel(std::initializer_list<vfv_CueInfo> cuesA) {
  vfv_CueInfoList list;
  for (const vfv_CueInfo& c : cuesA) list.listE.pushBack(c);
  return list;
}

TEST(FixedPatchFvcTest, PatchSidesAndPixels) {
  vfv_init();
  const eim_ByteImage image = vfv_test::texture(40, 30, 7);
  vfv_ImageTrafoFixedPatchFvc c;
  ets_FloatVec v;
  // side = round(2 r), halves to even.
  const float radii[3] = {1.0f, 1.25f, 1.75f};
  const int32 sides[3] = {2, 2, 4};
  for (int32 i = 0; i < 3; ++i) {
    c.getData(patchCue(12.5f, 10.5f, radii[i], 0.0f, 1), image, v);
    EXPECT_EQ(sides[i], c.patchImage().width());
    EXPECT_EQ(sides[i] * sides[i], v.size());
  }
  // Frontal, angle 0: (u, v) shows (x + u - h, y + v - h); angle 90: (x -
  // (v - h), y + u - h); a negative spin mirrors left to right.
  const float h = 2.5f;
  for (float ang : {0.0f, 90.0f}) {
    for (int32 spin : {3, -3}) {
      c.getData(patchCue(12.5f, 10.5f, 3.0f, ang, spin), image, v);
      const eim_ByteImage& p = c.patchImage();
      ASSERT_EQ(6, p.width());
      for (int32 y = 0; y < 6; ++y) {
        for (int32 x = 0; x < 6; ++x) {
          const int32 u = spin < 0 ? 5 - x : x;
          const float du = u - h, dv = y - h;
          const int32 ix = static_cast<int32>(ang == 0.0f ? 12.5f + du : 12.5f - dv);
          const int32 iy = static_cast<int32>(ang == 0.0f ? 10.5f + dv : 10.5f + du);
          EXPECT_EQ(image.row(iy)[ix], p.row(y)[x]) << ang << " " << spin << " " << x << " " << y;
        }
      }
      double mean = 0.0, square = 0.0;
      for (int32 i = 0; i < v.size(); ++i) {
        mean += v[i];
        square += static_cast<double>(v[i]) * v[i];
      }
      EXPECT_NEAR(0.0, mean, 1e-5);
      EXPECT_NEAR(1.0, square, 1e-5);
    }
  }
  // A normal at right angles to the image squeezes the patch's x axis to
  // (almost, in float) nothing: every row is one value. An exactly singular
  // frame gives an all-zero patch; that and a uniform patch give zeros.
  vfv_CueInfo side = patchCue(12.5f, 10.5f, 2.0f, 0.0f, 1);
  side.surfaceE = ets_Float3DVec(1.0f, 0.0f, 0.0f);
  c.getData(side, image, v);
  for (int32 y = 0; y < 4; ++y) {
    for (int32 x = 1; x < 4; ++x) EXPECT_EQ(c.patchImage().row(y)[0], c.patchImage().row(y)[x]);
  }
  eim_ByteImage singular;
  ebs_ByteArr buffer;
  vfv_warpPatch(image, ets_Float2DVec(12.5f, 10.5f), ets_Float2DMat(0, 0, 0, 0), false, 0.0f, 4, singular, buffer);
  vfv_patchVector(singular, v);
  ASSERT_EQ(16, v.size());
  eim_ByteImage flat(10, 10);
  flat.fill(77);
  for (int32 k = 0; k < 2; ++k) {
    for (int32 i = 0; i < 16; ++i) EXPECT_EQ(0.0f, v[i]);
    c.getData(patchCue(5.0f, 5.0f, 2.0f, 0.0f, 1), flat, v);
  }
  // A zero surface vector is frontal.
  vfv_CueInfo zero = patchCue(12.5f, 10.5f, 2.0f, 0.0f, 1);
  ets_FloatVec frontal;
  c.getData(zero, image, frontal);
  zero.surfaceE = ets_Float3DVec(0.0f, 0.0f, 0.0f);
  c.getData(zero, image, v);
  for (int32 i = 0; i < v.size(); ++i) EXPECT_EQ(frontal[i], v[i]);

  // Radii below 1 or not a number, sides above the cap.
  const float bad[3] = {0.99f, std::numeric_limits<float>::quiet_NaN(), 1e9f};
  const std::string texts[3] = {"radius < 1", "radius < 1", "patch side of radius 1e+09 is above 1024"};
  for (int32 i = 0; i < 3; ++i) {
    EXPECT_EQ(kFixedGetDataErr + texts[i],
              fa_test::errorOf([&] { c.getData(patchCue(5, 5, bad[i], 0, 1), image, v); }));
  }
}

TEST(FixedPatchFvcTest, ProcessPairsAndMaps) {
  vfv_init();
  vop_init();
  const eim_ByteImage image = vfv_test::texture(40, 30, 11);
  const egp_SpatialGraph none;
  vfv_ImageTrafoFixedPatchFvc c;
  c.cueModel(patchModel({patchCue(8.5f, 9.5f, 3.0f, 0.0f, 2), patchCue(14.5f, 20.5f, 2.0f, 90.0f, -1)}));
  ets_FloatVec v, one;
  EXPECT_EQ(1.0f, c.process(image, none, v));
  ASSERT_EQ(36 + 16, v.size());
  c.getData(c.cueModel().cueInfo(1), image, one);
  for (int32 i = 0; i < 16; ++i) EXPECT_EQ(one[i], v[36 + i]);

  // Symmetric: each cue followed by its mirror about x = 20 (width / 2).
  c.symmetrizeModelE = true;
  c.process(image, none, v);
  ASSERT_EQ(2 * (36 + 16), v.size());
  vfv_CueInfo m = c.cueModel().cueInfo(1);
  m.mirror(20.0f);
  EXPECT_EQ(25.5f, m.positionE.x);
  c.getData(m, image, one);
  for (int32 i = 0; i < 16; ++i) EXPECT_EQ(one[i], v[72 + 16 + i]);

  // A colour input is sampled from its gray conversion; a transform's
  // output is sampled instead of the input.
  ets_FloatVec gray;
  c.symmetrizeModelE = false;
  c.process(image, none, gray);
  eim_RGBByteImage colour(40, 30);
  for (int32 i = 0; i < 40 * 30; ++i) colour.data[i] = ebs_RGB(image.data[i], image.data[i], image.data[i]);
  c.process(colour, none, v);
  for (int32 i = 0; i < v.size(); ++i) EXPECT_EQ(gray[i], v[i]);
  c.imageTrafoE.assign(vde_DownscaleImageTrafo(2));
  c.process(image, none, v);
  eim_ByteImage half;
  vde_DownscaleImageTrafo(2).process(image, none, half);
  c.getData(c.cueModel().cueInfo(0), half, one);
  for (int32 i = 0; i < 36; ++i) EXPECT_EQ(one[i], v[i]);
  c.imageTrafoE.release();

  // The confidence comes before the global map; the local map sees each
  // cue's vector.
  ets_FloatVec w;
  w.size(52);
  for (int32 i = 0; i < 52; ++i) w[i] = 0.5f * static_cast<float>(i % 3);
  c.confMapE.assign(vop_LinSclMap(w, 0.25f));
  c.globalVectorMapE.assign(vfs_SubVecMap(0, 4));
  float expected = 0.25f;
  for (int32 i = 0; i < 52; ++i) expected += w[i] * gray[i];
  EXPECT_NEAR(expected, c.process(image, none, v), 1e-5);
  ASSERT_EQ(4, v.size());
  for (int32 i = 0; i < 4; ++i) EXPECT_EQ(gray[i], v[i]);
  c.confMapE.release();
  c.globalVectorMapE.release();
  c.localVectorMapE.assign(vfs_SubVecMap(1, 2));
  c.process(image, none, v);
  ASSERT_EQ(4, v.size());
  EXPECT_EQ(gray[1], v[0]);
  EXPECT_EQ(gray[37], v[2]);

  // An image vector map serves every cue; with a cue's own one too it is a
  // conflict.
  c.localVectorMapE.release();
  c.cueModel(patchModel({patchCue(16.0f, 15.0f, 16.0f, 0.0f, 1)}));
  c.localImgVecMapE.assign(vop_Fourier32ImgVecMap());
  c.process(image, none, v);
  EXPECT_EQ(vop_Fourier32ImgVecMap().map(c.patchImage()).size(), v.size());
  vfv_CueInfo own = c.cueModel().cueInfo(0);
  own.ivmapE.assign(vop_Fourier32ImgVecMap());
  c.cueModel(patchModel({own}));
  EXPECT_EQ(kFixedGetDataErr + "localImgVecMapE and ivmap in cue info cannot both be specified at the same time",
            fa_test::errorOf([&] { c.process(image, none, v); }));
  c.localImgVecMapE.release();
  EXPECT_EQ("(no error)", fa_test::errorOf([&] { c.process(image, none, v); }));
}

TEST(FixedPatchFvcTest, Refusals) {
  vfv_init();
  const eim_ByteImage image = vfv_test::texture(20, 20, 3);
  const egp_SpatialGraph none;
  vfv_ImageTrafoFixedPatchFvc c;
  ets_FloatVec v;
  v.size(3);
  auto run = [&] { c.process(image, none, v); };
  EXPECT_EQ(kFixedProcessErr + "cue model missing", fa_test::errorOf(run));
  c.cueModelE.assign(none);
  EXPECT_EQ(kFixedProcessErr + "invalid cue model", fa_test::errorOf(run));
  c.imageTrafoE.assign(none);  // reported first
  EXPECT_EQ(kFixedProcessErr + "Invalid image trafo (egp_SpatialGraph). vde_ImageTrafo expected",
            fa_test::errorOf(run));
  c.imageTrafoE.release();
  c.cueModel(patchModel({patchCue(5, 5, 2, 0, 1)}));
  const char* keys[3] = {"local vector map", "conf map", "global vector map"};
  const char* kinds[3] = {"ets_VectorMap", "ets_ScalarMap", "ets_VectorMap"};
  for (int32 i = 0; i < 3; ++i) {
    ebs_ObjectRef& map = i == 0 ? c.localVectorMapE : i == 1 ? c.confMapE : c.globalVectorMapE;
    map.assign(none);
    EXPECT_EQ(kFixedProcessErr + keys[i] + " of class 'egp_SpatialGraph' is not a " + kinds[i],
              fa_test::errorOf(run));
    map.release();
  }
  vfv_CueInfo mapped = patchCue(5, 5, 2, 0, 1);
  mapped.mapE.assign(none);
  c.cueModel(patchModel({mapped}));
  EXPECT_EQ(kFixedGetDataErr + "invalid vector map egp_SpatialGraph", fa_test::errorOf(run));
  mapped.mapE.release();
  mapped.ivmapE.assign(none);
  c.cueModel(patchModel({mapped}));
  EXPECT_EQ(kFixedGetDataErr + "invalid image vector map egp_SpatialGraph", fa_test::errorOf(run));
  EXPECT_EQ(3, v.size());
  // An empty model: an empty vector and the confidence 1.
  c.cueModel(vfv_CueInfoList());
  EXPECT_EQ(1.0f, c.process(image, none, v));
  EXPECT_EQ(0, v.size());
  EXPECT_EQ(
      "ert_Error const vfv_CueModel& vfv_ImageTrafoFixedPatchFvc::cueModel() const:\ncue model missing",
      fa_test::errorOf([] { static_cast<void>(vfv_ImageTrafoFixedPatchFvc().cueModel()); }));
}

TEST(FixedPatchFvcTest, StoredForms) {
  vfv_init();
  vfv_ImageTrafoFixedPatchFvc c;
  c.symmetrizeModelE = true;
  EXPECT_EQ(
      "vfv_ImageTrafoFixedPatchFvc 1.01\nimage trafo =       ebs_ObjectRef to NULL \ncue model =         ebs_ObjectRef "
      "to NULL \nsymmetrize model =  true\nlocal img vec map = ebs_ObjectRef to NULL \nlocal vector map =  "
      "ebs_ObjectRef to NULL \nconf map =          ebs_ObjectRef to NULL \nglobal vector map = ebs_ObjectRef to "
      "NULL \n",
      fa_test::formOf(c));
  auto readText = [](const std::string& textA, vfv_ImageTrafoFixedPatchFvc& intoA) {
    esm_InMemStream in(textA.data(), static_cast<int64>(textA.size()), esm_IO_ASCII);
    intoA.read(in);
  };
  vfv_ImageTrafoFixedPatchFvc r;
  readText("vfv_ImageTrafoFixedPatchFvc 1.01 { symmetrize model = true conf map = NULL }", r);
  EXPECT_TRUE(r.symmetrizeModelE);
  // A key out of order is left unread: inside braces "}" is then missing.
  EXPECT_TRUE(fa_test::contains(
      fa_test::errorOf([&] {
        readText("vfv_ImageTrafoFixedPatchFvc 1.01 { conf map = NULL cue model = NULL }", r);
      }),
      "}"));
  // Binary 1.00 has no flag: it keeps its value. Tag (6 bytes), version,
  // two empty references (7 bytes each), the flag.
  c.symmetrizeModelE = false;
  esm_OutMemStream out(esm_IO_BINARY);
  c.write(out);
  std::string bytes = fa_test::bytesOf(out);
  ASSERT_EQ(101, bytes[6]);
  ASSERT_EQ(0, bytes[24]);
  bytes[6] = 100;
  bytes.erase(24, 1);
  vfv_ImageTrafoFixedPatchFvc back;
  back.symmetrizeModelE = true;
  esm_InMemStream in(bytes.data(), static_cast<int64>(bytes.size()), esm_IO_BINARY);
  back.read(in);
  EXPECT_TRUE(back.symmetrizeModelE);
  EXPECT_EQ(static_cast<int64>(bytes.size()), in.tell());
}

}  // namespace
