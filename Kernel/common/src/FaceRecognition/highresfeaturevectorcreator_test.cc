// The high-resolution creator: ring sizes per patch, working-image sizes of
// both modes, the profile confidence's fixed points, the refusals and the
// stored forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FaceRecognition/highresfeaturevectorcreator.h"
#include "Kernel/common/src/FaceRecognition/testing/fvc_fixtures.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/PoseFeature/facenormalize.h"
#include "Kernel/common/src/Tensor/rect.h"

namespace {

const std::string kHighResErr =
    "ert_Error void vfr_HighResFeatureVectorCreator::process( const eim_Image& imageA, const egp_SpatialGraph& "
    "graphA, ets_FloatVec& vecA ) const:\n";

vfr_HighResFeatureVectorCreator highResCreator() {
  vfr_HighResFeatureVectorCreator c;
  c.refGraphE.assign(vfr_testing::GridGraph(40.0f, 40.0f));
  c.eyeDistanceE = 6.0f;
  c.patchBitE = -1;
  c.normalizeVectorE = false;
  return c;
}

TEST(HighResFvcTest, SizesAndConfidence) {
  vfr_init();
  const eim_ByteImage image = vfr_testing::NoiseImage(128, 5u);
  const egp_SpatialGraph face = vfr_testing::GridGraph(40.0f, 40.0f);
  vfr_HighResFeatureVectorCreator c = highResCreator();
  ets_FloatVec v;
  EXPECT_EQ(1.0f, c.process(image, face, v));
  ASSERT_EQ(77 * 20, v.size());
  EXPECT_EQ(56, c.workImage().width());
  EXPECT_EQ(53, c.workImage().height());
  for (int32 node = 0; node < 20; ++node) {  // each patch's part has length 1
    double sum = 0;
    for (int32 i = 0; i < 77; ++i) sum += double(v[node * 77 + i]) * v[node * 77 + i];
    EXPECT_NEAR(1.0, sum, 1e-4) << node;
  }
  c.warpImageE = false;
  c.patchBitE = 1;
  c.process(image, face, v);
  EXPECT_EQ(77 * 7, v.size());
  EXPECT_EQ(72, c.workImage().width());
  EXPECT_EQ(72, c.workImage().height());

  c.frqProfileVecE.size(4);
  for (int32 i = 0; i < 4; ++i) c.frqProfileVecE[i] = 1.0f;
  const float conf = c.process(image, face, v);
  EXPECT_GT(conf, 0.5f);  // positive amplitudes against a positive profile
  EXPECT_LT(conf, 1.0f);
  c.patchBitE = 9;  // no node: empty vector, zero profile, s = 0
  EXPECT_EQ(0.5f, c.process(image, face, v));
  EXPECT_EQ(0, v.size());
  // A profile element that is not a number is taken: so is the confidence.
  c.patchBitE = 1;
  c.frqProfileVecE[2] = NAN;
  EXPECT_TRUE(std::isnan(c.process(image, face, v)));
  EXPECT_EQ(77 * 7, v.size());
}

// The confidence depends on the profile's direction only: a profile of
// tiny or huge elements (whose squares leave float) gives the confidence of
// its unit-sized copy, and 0.5 where no node takes part.
TEST(HighResFvcTest, ConfidenceOfProfilesPastFloatSquares) {
  vfr_init();
  const eim_ByteImage image = vfr_testing::NoiseImage(128, 5u);
  const egp_SpatialGraph face = vfr_testing::GridGraph(40.0f, 40.0f);
  vfr_HighResFeatureVectorCreator c = highResCreator();
  c.warpImageE = false;
  c.patchBitE = 1;
  const float profile[4] = {1.0f, 0.5f, 2.0f, 0.25f};
  auto confidence = [&](float scaleA, int32 patchBitA) {
    c.patchBitE = patchBitA;
    c.frqProfileVecE.size(4);
    for (int32 i = 0; i < 4; ++i) c.frqProfileVecE[i] = profile[i] * scaleA;
    ets_FloatVec v;
    return c.process(image, face, v);
  };
  const float unit = confidence(1.0f, 1);
  ASSERT_GT(unit, 0.5f);
  for (const float scale : {1e-25f, 1e-40f, 1e25f, 1e38f}) {
    EXPECT_NEAR(unit, confidence(scale, 1), 1e-6f) << scale;
    EXPECT_EQ(0.5f, confidence(scale, 9)) << scale;  // no node: s = 0
  }
}

// The ring and the confidence against a direct model: at each selected
// node of the working graph, the patch of the working image, faded and
// normalised, its amplitudes by a plain transform with the frequencies
// counted from 0 in both directions, the ring about (h, h), the profile
// bins of the whole half spectrum, their means and the logistic.
TEST(HighResFvcTest, RingAndConfidenceAgainstADirectTransform) {
  vfr_init();
  const eim_ByteImage image = vfr_testing::NoiseImage(128, 5u);
  const egp_SpatialGraph face = vfr_testing::GridGraph(40.0f, 40.0f);
  vfr_HighResFeatureVectorCreator c = highResCreator();
  c.patchBitE = 1;
  const float profile[5] = {1.0f, 2.0f, 3.0f, 0.5f, -1.0f};
  c.frqProfileVecE.size(5);
  for (int32 i = 0; i < 5; ++i) c.frqProfileVecE[i] = profile[i];
  c.confFermiFactorE = 0.7f;
  ets_FloatVec v;
  const float confidence = c.process(image, face, v);
  ASSERT_EQ(77 * 7, v.size());

  const int32 p = 32, h = 16;
  const float rMin = static_cast<float>(0.5 * (1.0 / M_PI) * h), rMax = static_cast<float>(1.5 * (1.0 / M_PI) * h);
  std::vector<double> cosines(p), sines(p);
  for (int32 k = 0; k < p; ++k) {
    cosines[k] = std::cos(2.0 * M_PI * k / p);
    sines[k] = std::sin(2.0 * M_PI * k / p);
  }
  double sums[5] = {0, 0, 0, 0, 0};
  int32 counts[5] = {0, 0, 0, 0, 0};
  int32 o = 0;
  const egp_SpatialGraph& work = c.workGraph();
  for (int32 i = 0; i < work.numberOfNodes(); ++i) {
    if ((work.node(i).groupBF.word & 2u) == 0) continue;
    SCOPED_TRACE(i);
    const int32 x0 = static_cast<int32>(std::nearbyint(work.node(i).position.x));
    const int32 y0 = static_cast<int32>(std::nearbyint(work.node(i).position.y));
    eim_FloatImage patch;
    patch.copy(c.workImage(), ets_IntRect(x0 - h, y0 - h, x0 + h, y0 + h));
    vfr_suppressBackground(patch);
    vfr_normalizeVec(patch);
    std::vector<double> ring;
    for (int32 fy = 0; fy < h; ++fy) {
      for (int32 fx = 0; fx < p; ++fx) {
        double re = 0, im = 0;
        for (int32 y = 0; y < p; ++y) {
          for (int32 x = 0; x < p; ++x) {
            const int32 k = (fx * x + fy * y) % p;
            re += patch.data[y * p + x] * cosines[k];
            im -= patch.data[y * p + x] * sines[k];
          }
        }
        const float rho = std::sqrt(static_cast<float>((h - fx) * (h - fx) + (h - fy) * (h - fy)));
        const double a = std::sqrt(re * re + im * im) / (p * p) * rho;
        if (rMin <= rho && rho < rMax) ring.push_back(a);
        const int32 bin = std::min(static_cast<int32>(std::nearbyint(5.0f * (1.0f / h) * rho)), 4);
        sums[bin] += a;
        ++counts[bin];
      }
    }
    ASSERT_EQ(77u, ring.size());
    double length = 0;
    for (double a : ring) length += a * a;
    length = std::sqrt(length);
    for (int32 k = 0; k < 77; ++k) EXPECT_NEAR(ring[k] / length, v[o + k], 1e-4) << k;
    o += 77;
  }
  ASSERT_EQ(77 * 7, o);
  double q[5], qq = 0, qp = 0, pp = 0;
  for (int32 b = 0; b < 5; ++b) {
    q[b] = counts[b] > 0 ? sums[b] / counts[b] : 0.0;
    qq += q[b] * q[b];
  }
  for (int32 b = 0; b < 5; ++b) {
    qp += q[b] / std::sqrt(qq) * profile[b];
    pp += profile[b] * profile[b];
  }
  EXPECT_NEAR(1.0 / (1.0 + std::exp(-qp / std::sqrt(pp) * 0.7)), confidence, 1e-5);
}

// A reference graph of 102 nodes spread over a working image of about
// 3990 x 3990 pixels: every pixel through every node's kernel.
egp_SpatialGraph wideGraph() {
  egp_SpatialGraph g;
  g.numberOfNodes(102);
  for (int32 i = 0; i < 102; ++i) {
    g.node(i).id = i;
    const float at = i < 2 ? 10.0f * static_cast<float>(i) : 40.0f * static_cast<float>(i - 2);
    g.node(i).position = ets_Float3DVec(at, i < 2 ? 0.0f : at, 0);
  }
  return g;
}

// The warp carries every working pixel through the radial map of every
// node. A stored creator (found by fuzzing) whose reference graph, brought
// to its eye distance, spans a working image of 2271 x 1253 pixels through
// 9 nodes is a large face, taken; a graph of a hundred nodes over the
// largest working image is refused before the warp.
TEST(HighResFvcTest, WarpWorkBound) {
  vfr_init();
  static const char kStored[] =
      "\x00\x00\x25\x10\x40\x00\x66\x00\x00\x00\x00\x00\x17\x00\x00\x00\x01\x00\x00\x0e\x70\x00\x00\x65\x00\x00\x00\x00"
      "\x00\x00\x00\x0d\x10\x00\x00\x00\x00\x80\x3f\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x3f\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x3f\x09\x00\x00\x00\x00\x00\x0f\x70\x00\x00\x00\x00\x00"
      "\x00\x01\x00\x00\x00\x00\xa0\x00\x41\x00\x00\xb0\x41\x00\x00\x00\x00\x00\x00\x00\x0f\x70\x00\x00\x01\x00\x00\x00"
      "\x00\x00\x00\x00\x00\xf0\x02\x41\x00\x00\xb0\x41\x00\x00\x00\x00\x00\x00\x00\x0f\x70\x00\x00\x02\x00\x00\x00\x04"
      "\x00\x00\x00\x00\x00\x20\x42\x00\x00\xb0\x41\x00\x00\x00\x00\x00\x00\x00\x0f\x70\x00\x00\x03\x00\x00\x00\x08\x00"
      "\x00\x00\x00\x00\xa0\x41\x00\x00\xf8\x41\x00\x00\x00\x00\x00\x00\x00\x0f\x70\x00\x00\x04\x00\x00\x00\x01\x00\x00"
      "\x00\x00\x00\xf0\x41\x00\x00\xf8\x41\x00\x00\x00\x00\x00\x00\x00\x0f\x70\x00\x00\x05\x53\x00\x00\x02\x00\x00\x00"
      "\x00\x00\x20\x42\x00\x00\xf8\x41\x00\x00\x00\x00\x00\x00\x00\x0f\x70\x00\x00\x06\x00\x00\x00\x04\x00\x00\x00\x00"
      "\x00\xa0\x41\x00\x00\x20\x42\x00\x00\x00\x00\x00\x00\x00\x0f\x70\x00\x00\x07\x00\x00\x00\x08\x00\x00\x00\x00\x00"
      "\xf0\x41\x00\x00\x20\x42\x00\x00\x00\x00\x00\x00\x00\x0f\x70\x00\x00\x08\x00\x00\x00\x01\x00\x00\x00\x00\x00\x23"
      "\x42\x00\x00\x20\x42\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x20\x41\x08\x00\x00\x00\xff\xff\xff\xff\x01\x00"
      "\x00\x00\x3f\x00\x00\xc0\x3f\x01\x00\x00\x17\x00\x00\x00\x00\x00\x00\x14\x10\x00\x00\x02\x00\x00\x00\x00\x00\x80"
      "\x3f\x00\x00\x00\x3f\x00\x00\x80\x3f";
  esm_InMemStream in(kStored, static_cast<int64>(sizeof(kStored) - 1), esm_IO_DETECT);
  ebs_ObjectPtr object;
  ebs_readObject(in, object);
  ASSERT_TRUE(!object.isNull() && object->isA(vfr_classIdOf(vfr_CID_HighResFeatureVectorCreator)));
  vfr_HighResFeatureVectorCreator wide = highResCreator();
  wide.refGraphE.assign(wideGraph());
  wide.eyeDistanceE = 10.0f;
  // Without the warp the patches alone are the work: 1100 nodes of a small
  // face with patches of 512 pixels are refused before the first.
  vfr_HighResFeatureVectorCreator patches = highResCreator();
  egp_SpatialGraph many;
  many.numberOfNodes(1100);
  for (int32 i = 0; i < 1100; ++i) {
    many.node(i).id = i;
    many.node(i).position = ets_Float3DVec(40.0f + 6.0f * (i % 5) + 0.1f * (i / 20), 40.0f + 7.0f * ((i / 5) % 4), 0);
    many.node(i).groupBF.word = 1u;
  }
  patches.refGraphE.assign(many);
  patches.patchWidthE = 512;
  patches.warpImageE = false;
  const struct {
    const char* name;
    const vfr_HighResFeatureVectorCreator* creator;
    const char* error;  // null: taken
  } rows[] = {
      {"9 nodes over 2271 x 1253", static_cast<const vfr_HighResFeatureVectorCreator*>(object.get()), nullptr},
      {"102 nodes over the largest working image", &wide,
       "working pixels through the map of 102 nodes are too much work"},
      {"1100 patches of 512 x 512 without the warp", &patches,
       "1100 patches of 512 x 512 pixels are too much work"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ets_FloatVec v;
    const std::string error = fa_test::errorOf(
        [&] { row.creator->process(vfr_testing::NoiseImage(128, 5u), vfr_testing::GridGraph(40.0f, 40.0f), v); });
    if (row.error == nullptr) {
      EXPECT_EQ("(no error)", error);
      EXPECT_EQ(2271, row.creator->workImage().width());
      EXPECT_EQ(1253, row.creator->workImage().height());
    } else {
      EXPECT_TRUE(fa_test::contains(error, row.error)) << error;
    }
  }
}

TEST(HighResFvcTest, RefusalsAndStoredForms) {
  vfr_init();
  const eim_ByteImage image = vfr_testing::NoiseImage(128, 5u);
  const egp_SpatialGraph face = vfr_testing::GridGraph(40.0f, 40.0f);
  struct Case {
    std::function<void(vfr_HighResFeatureVectorCreator&)> change;
    std::string error;
  };
  const Case cases[] = {
      {[](vfr_HighResFeatureVectorCreator& c) { c.patchBitE = 32; }, "patch bit 32 is outside -1 .. 31"},
      {[](vfr_HighResFeatureVectorCreator& c) { c.frqProfileVecE.size(2), c.frqProfileVecE[0] = 0, c.frqProfileVecE[1] = 0; },
       "the stored frequency profile is all zero"},
      {[](vfr_HighResFeatureVectorCreator& c) { c.eyeDistanceE = 1e6f; },
       "working image side 4.00003e+06 is outside 1 .. 4096"},
      {[](vfr_HighResFeatureVectorCreator& c) { c.refGraphE.assign(eim_ByteImage()); },
       "ref graph of class 'eim_ByteImage' is not a egp_SpatialGraph"},
  };
  for (const Case& k : cases) {
    vfr_HighResFeatureVectorCreator c = highResCreator();
    k.change(c);
    ets_FloatVec v;
    EXPECT_EQ(kHighResErr + k.error, fa_test::errorOf([&] { c.process(image, face, v); }));
  }
  // Patch widths are refused at the first patch: an odd one (its patch is a
  // column narrower than the ring) by the creator, widths the transform
  // cannot take by the transform. With no node
  // selected no patch is taken: the vector is empty, whatever the width,
  // unless the working image it spans has no pixel.
  const struct {
    int32 width;
    bool warp;
    const char* error;
    const char* noNodeError;
  } widths[] = {{9, true, "patch width 9 is no even number", nullptr},
                {17, false, "patch width 17 is no even number", nullptr},
                {12, true, "width : width is not a power of 2 : 12", nullptr},
                {4, true, "transformXXX : image width < 8: not implemented", nullptr},
                {1, false, "transformXXX : image width < 8: not implemented", nullptr},
                {0, true, "transformXXX : image width < 8: not implemented", "working image side 0 is outside"}};
  for (const auto& k : widths) {
    vfr_HighResFeatureVectorCreator c = highResCreator();
    c.patchWidthE = k.width;
    c.warpImageE = k.warp;
    ets_FloatVec v;
    const std::string error = fa_test::errorOf([&] { c.process(image, face, v); });
    EXPECT_TRUE(fa_test::contains(error, k.error)) << k.width << ": " << error;
    c.patchBitE = 9;
    v.size(3);
    const std::string noNode = fa_test::errorOf([&] { EXPECT_EQ(1.0f, c.process(image, face, v)); });
    if (k.noNodeError != nullptr) {
      EXPECT_TRUE(fa_test::contains(noNode, k.noNodeError)) << k.width << ": " << noNode;
      continue;
    }
    EXPECT_EQ("(no error)", noNode) << k.width;
    EXPECT_EQ(0, v.size()) << k.width;
  }
  // A power of two the working image still holds is taken, however wide:
  // one patch of 2048 x 2048 around the one node that carries bit 5.
  {
    vfr_HighResFeatureVectorCreator c = highResCreator();
    egp_SpatialGraph marked = vfr_testing::GridGraph(40.0f, 40.0f);
    for (int32 i = 0; i < marked.numberOfNodes(); ++i) marked.node(i).groupBF.word = i == 0 ? 1u << 5 : 0u;
    c.refGraphE.assign(marked);
    c.patchBitE = 5;
    c.patchWidthE = 2048;
    c.warpImageE = false;
    ets_FloatVec v;
    EXPECT_EQ("(no error)", fa_test::errorOf([&] { c.process(image, face, v); }));
    ASSERT_GT(v.size(), 0);
    double sum = 0;
    for (int32 i = 0; i < v.size(); ++i) sum += double(v[i]) * v[i];
    EXPECT_NEAR(1.0, sum, 1e-4);
  }
  // A stored width near the int32 limit: the working side of a width and a
  // half is refused as the number it is.
  {
    vfr_HighResFeatureVectorCreator c = highResCreator();
    c.patchWidthE = INT32_MAX - 1;
    c.warpImageE = false;
    c.patchBitE = 9;
    ets_FloatVec v;
    EXPECT_EQ(kHighResErr + "working image side 3.22123e+09 is outside 1 .. 4096",
              fa_test::errorOf([&] { c.process(image, face, v); }));
  }

  vfr_HighResFeatureVectorCreator c;
  c.warpImageE = false;
  c.confFermiFactorE = 2.5f;
  ebs_String text;
  c.writeToString(text);
  const std::string s = text.cStr();
  const size_t profile = s.find("frq profile vec =   ");
  ASSERT_NE(std::string::npos, profile);
  EXPECT_EQ(
      "vfr_HighResFeatureVectorCreator 1.02\n"
      "ref graph =    ebs_ObjectRef to NULL \n"
      "eye distance = 100\n"
      "patch width =  32\n"
      "patch bit =    12\n"
      "warp image =   false\n"
      "f min =        0.5\n"
      "f max =        1.5\n"
      "normalize vector = true\n"
      "vector map =       ebs_ObjectRef to NULL \n",
      s.substr(0, profile));
  EXPECT_NE(std::string::npos, s.find("\nconf fermi factor = 2.5\n", profile));

  // Version 1.00 stops after the vector map.
  std::string old = s.substr(0, profile);
  old.replace(old.find("1.02"), 4, "1.00");
  old.erase(old.find("warp image =   false\n"), std::string("warp image =   false\n").size());
  vfr_HighResFeatureVectorCreator back = c;
  back.frqProfileVecE.size(2);
  back.readFromString(old.c_str());
  EXPECT_TRUE(back.warpImageE);
  EXPECT_EQ(0, back.frqProfileVecE.size());
  EXPECT_EQ(1.0f, back.confFermiFactorE);
  std::string newer = s;
  newer.replace(newer.find("1.02"), 4, "1.03");
  EXPECT_NE("(no error)", fa_test::errorOf([&] { back.readFromString(newer.c_str()); }));
}

}  // namespace
