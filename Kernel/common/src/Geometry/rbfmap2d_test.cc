// The 2-D radial-basis map: the affine part alone for few points, the type
// errors, interpolation of the source points for every kernel kind, the
// closest-pair width, the compact kernels, when the cache is rebuilt, the
// singular-kernel fallback, the type texts, the stream forms and the
// class-checked assignments.
#include "Kernel/common/src/Geometry/rbfmap2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Kernel/common/src/Geometry/testing/cluster_test_util.h"
#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/Geometry/testing/geometry_test_util.h"

namespace {

using ege_test::cluster;
using ege_test::errorOf;
using ege_test::formOf;
using ege_test::readFrom;

std::vector<std::string>* g_warnings = nullptr;

// Records the warnings raised while it lives.
class WarningRecorder {
 public:
  WarningRecorder() {
    g_warnings = &warnings;
    previous_ = ert_setWarningHook([](const char* textA) { g_warnings->push_back(textA); });
  }
  ~WarningRecorder() {
    ert_setWarningHook(previous_);
    g_warnings = nullptr;
  }
  std::vector<std::string> warnings;

 private:
  ert_HookFPtr previous_;
};

const ege_test::Points2D kSource = {{0, 0}, {4, 0}, {0, 3}, {5, 5}, {2, 1.5f}, {-1, 4}};
const ege_test::Points2D kTarget = {{0.5f, 0}, {4, 0.5f}, {-0.2f, 3}, {5.5f, 5}, {2, 2}, {-1, 4.5f}};

ege_RBFMap2D configured(int32 typeA, float sigmaA, const ege_test::Points2D& srcA, const ege_test::Points2D& dstA) {
  ege_RBFMap2D map;
  map.type(static_cast<ege_RBFType>(typeA));
  map.sigma(sigmaA);
  map.srcCluster(cluster(srcA), true);
  map.dstCluster(cluster(dstA), true);
  return map;
}

class RBFMap2DTest : public ege_test::GeometryTest {};

TEST_F(RBFMap2DTest, FewPointsGiveTheAffinePartWhateverTheType) {
  for (int32 type : {0, 2, 12}) {
    SCOPED_TRACE(type);
    ege_RBFMap2D map = configured(type, 1, {{0, 0}, {1, 0}}, {{2, 1}, {4, 1}});
    ets_Float2DAlt expected = cluster({{0, 0}, {1, 0}}).alt(cluster({{2, 1}, {4, 1}}), ets_LINEAR);
    ets_Float2DVec probe(0.25f, 3);
    ets_Float2DVec got = map.map(probe);
    ets_Float2DVec want = expected.map(probe);
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_TRUE(map.initialized());
  }
}

TEST_F(RBFMap2DTest, UndefinedTypesAndUnequalSizesRaise) {
  for (int32 type : {0, 12}) {
    ege_RBFMap2D map = configured(type, 1, kSource, kTarget);
    EXPECT_EQ(errorOf([&] { map.init(); }),
              "ert_Error estimateRBFTransform: undefined radial basis function type '" + std::to_string(type) + "'");
    EXPECT_FALSE(map.initialized());
  }
  ege_RBFMap2D uneven = configured(2, 1, kSource, {{0, 0}, {1, 1}});
  EXPECT_EQ(errorOf([&] { uneven.map(ets_Float2DVec(1, 1)); }),
            "ert_Error void ege_RBFMap2D::init() const: source and destination clusters have incompatible size '6' '2'");
  // A map that cannot initialise leaves the cluster it was to fill as it
  // was (it was resized first, a block of undefined points).
  ege_Cluster2D out = cluster({{7, 7}});
  EXPECT_NE("(no error)", errorOf([&] { uneven.project(cluster({{1, 1}, {2, 2}}), out); }));
  EXPECT_EQ((ege_test::Points2D{{7, 7}}), ege_test::points(out));

  // A kernel of more than 1024 points is not solved; such a map is stored
  // and read back like any other, and the identity kind needs no kernel.
  ege_test::Points2D many, shifted;
  for (int32 i = 0; i < 1025; ++i) {
    many.push_back({static_cast<float>(i % 32), static_cast<float>(i / 32)});
    shifted.push_back({static_cast<float>(i % 32) + 0.5f, static_cast<float>(i / 32) + 0.25f});
  }
  const std::string tooMany = "ert_Error void ege_RBFMap2D::init() const: 1025 point pairs exceed the 1024 whose kernel "
                              "is solved";
  ege_RBFMap2D large = configured(2, 1, many, shifted);
  EXPECT_EQ(tooMany, errorOf([&] { large.init(); }));
  EXPECT_FALSE(large.initialized());
  ege_RBFMap2D back;
  readFrom(back, formOf(large, esm_IO_BINARY), esm_IO_BINARY);
  EXPECT_TRUE(back == static_cast<const ebs_Object&>(large));
  EXPECT_EQ(tooMany, errorOf([&] { back.map(ets_Float2DVec(1, 1)); }));
  ege_RBFMap2D identity = configured(1, 1, many, shifted);
  identity.init();
  EXPECT_TRUE(identity.initialized());
}

TEST_F(RBFMap2DTest, EqualClustersMapEveryPointToItself) {
  ege_RBFMap2D map = configured(2, 1, kSource, kSource);
  for (const auto& p : {std::pair<float, float>{1, 1}, {3.5f, -2}, {0, 0}}) {
    ets_Float2DVec got = map.map(ets_Float2DVec(p.first, p.second));
    EXPECT_NEAR(got.x, p.first, 1e-4);
    EXPECT_NEAR(got.y, p.second, 1e-4);
  }
  for (int32 j = 0; j < map.xCoeffs().size(); ++j) {
    EXPECT_NEAR(map.xCoeffs()[j], 0, 1e-5);
    EXPECT_NEAR(map.yCoeffs()[j], 0, 1e-5);
  }
}

// Every kind whose matrix uses the scales project uses reproduces the
// destination points; the local kinds in general do not.
TEST_F(RBFMap2DTest, SourcePointsMapOntoTheirDestinations) {
  for (int32 type : {1, 2, 3, 4, 5, 7, 8, 9, 10}) {
    SCOPED_TRACE(type);
    ege_RBFMap2D map = configured(type, 6, kSource, kTarget);
    ege_Cluster2D mapped;
    map.project(cluster(kSource), mapped);
    ASSERT_EQ(mapped.size(), 6);
    if (type == 1) {
      // The affine part alone: a least-squares fit, not an interpolation.
      EXPECT_GT(std::fabs(mapped[0].x - kTarget[0].first) + std::fabs(mapped[4].y - kTarget[4].second), 1e-3);
      continue;
    }
    for (int32 i = 0; i < 6; ++i) {
      EXPECT_NEAR(mapped[i].x, kTarget[i].first, 2e-4) << i;
      EXPECT_NEAR(mapped[i].y, kTarget[i].second, 2e-4) << i;
    }
  }
  for (int32 type : {6, 11}) {
    ege_RBFMap2D map = configured(type, 1, kSource, kTarget);
    ets_Float2DVec probe = map.map(ets_Float2DVec(1, 1));
    EXPECT_TRUE(std::isfinite(probe.x) && std::isfinite(probe.y));
  }
}

TEST_F(RBFMap2DTest, ClosestPairSetsSigma) {
  ege_RBFMap2D map = configured(5, 1, {{0, 0}, {3, 0}, {0, 4}}, {{0, 0}, {3, 1}, {0, 4}});
  map.init();
  EXPECT_EQ(map.sigma(), 3.0f);
  std::string text = formOf(map);
  EXPECT_NE(text.find("sigma = 3\n"), std::string::npos) << text;
}

TEST_F(RBFMap2DTest, CompactKernelsLeaveFarPointsToTheAffinePart) {
  ege_Cluster2D src = cluster({{0, 0}, {3, 0}, {0, 3}, {3, 3}});
  ege_Cluster2D dst = cluster({{0, 0.5f}, {3, 0}, {0.2f, 3}, {3, 3.5f}});
  ets_Float2DAlt affine = src.alt(dst, ets_LINEAR);
  for (int32 type : {7, 8}) {
    SCOPED_TRACE(type);
    ege_RBFMap2D map = configured(type, 1, {}, {});
    map.srcCluster(src, true);
    map.dstCluster(dst, true);
    for (ets_Float2DVec far : {ets_Float2DVec(1.5f, 1.5f), ets_Float2DVec(10, -4), ets_Float2DVec(1, 0)}) {
      ets_Float2DVec got = map.map(far);
      ets_Float2DVec want = affine.map(far);
      EXPECT_EQ(got.x, want.x);
      EXPECT_EQ(got.y, want.y);
    }
    ets_Float2DVec near = map.map(ets_Float2DVec(0.1f, 0));
    ets_Float2DVec plain = affine.map(ets_Float2DVec(0.1f, 0));
    EXPECT_NE(near.x - plain.x + near.y - plain.y, 0.0f);
  }
}

TEST_F(RBFMap2DTest, SettersInvalidateOnlyWhatTheyChange) {
  ege_RBFMap2D linear = configured(2, 1, kSource, kTarget);
  linear.init();
  linear.sigma(2);
  EXPECT_TRUE(linear.initialized());
  linear.type(ege_RBF_LINEAR);
  linear.altType(ets_LINEAR);
  EXPECT_TRUE(linear.initialized());
  linear.srcCluster(cluster(kSource), false);
  EXPECT_TRUE(linear.initialized());
  linear.srcCluster(cluster(kSource), true);
  EXPECT_FALSE(linear.initialized());

  ege_RBFMap2D gaussian = configured(4, 3, kSource, kTarget);
  gaussian.init();
  gaussian.sigma(3);  // unchanged value, still a rebuild
  EXPECT_FALSE(gaussian.initialized());
  gaussian.map(ets_Float2DVec(0, 0));
  EXPECT_TRUE(gaussian.initialized());
  gaussian.type(ege_RBF_HAIRY);
  EXPECT_FALSE(gaussian.initialized());
}

// A singular kernel matrix (coincident source points) gives a warning per
// coordinate and keeps the weights the solve returned. A zero width solves
// (the matrix is the identity), and a point on a centre takes that centre's
// basis as 1, so each source point maps onto its destination. A matrix that
// is not finite gives both warnings, zero weights and the affine part.
TEST_F(RBFMap2DTest, SingularZeroWidthAndNonFiniteKernels) {
  const std::vector<std::string> bothWarnings = {"init: matrix inversion failed for xCoeffs.\n",
                                                 "init: matrix inversion failed for yCoeffs.\n"};
  ege_test::Points2D dst = {{0, 1}, {4, 0}, {4, 2}, {1, 3}};
  ege_test::Points2D src = {{0, 0}, {4, 0}, {1, 1}, {0, 3}};

  ege_test::Points2D coincident = {{0, 0}, {4, 0}, {4, 0}, {0, 3}};
  ege_RBFMap2D singular = configured(2, 1, coincident, dst);
  {
    WarningRecorder recorder;
    singular.init();
    EXPECT_EQ(bothWarnings, recorder.warnings);
  }
  EXPECT_TRUE(singular.initialized());
  const float distances[4][4] = {{0, 4, 4, 3}, {4, 0, 0, 5}, {4, 0, 0, 5}, {3, 5, 5, 0}};
  ets_FloatMat kernel;
  kernel.size(4, 4);
  for (int32 i = 0; i < 4; ++i) {
    for (int32 j = 0; j < 4; ++j) kernel[i][j] = distances[i][j];
  }
  ege_Cluster2D mapped = cluster(coincident);
  mapped.transform(singular.alt());
  ets_FloatVec bx, by;
  bx.size(4);
  by.size(4);
  for (int32 i = 0; i < 4; ++i) {
    bx[i] = dst[i].first - mapped[i].x;
    by[i] = dst[i].second - mapped[i].y;
  }
  bool ok = true;
  ets_FloatVec wx = kernel.solve(bx, &ok);
  EXPECT_FALSE(ok);
  ets_FloatVec wy = kernel.solve(by, &ok);
  bool anyWeight = false;
  for (int32 j = 0; j < 4; ++j) {
    EXPECT_EQ(wx[j], singular.xCoeffs()[j]);
    EXPECT_EQ(wy[j], singular.yCoeffs()[j]);
    anyWeight = anyWeight || wx[j] != 0 || wy[j] != 0;
  }
  EXPECT_TRUE(anyWeight);

  for (int32 type : {4, 7, 8}) {
    SCOPED_TRACE(type);
    ege_RBFMap2D zero = configured(type, 0, src, dst);
    WarningRecorder recorder;
    zero.init();
    EXPECT_TRUE(recorder.warnings.empty());
    ege_Cluster2D images = cluster(src);
    images.transform(zero.alt());
    for (int32 j = 0; j < 4; ++j) {
      EXPECT_EQ(dst[j].first - images[j].x, zero.xCoeffs()[j]);
      EXPECT_EQ(dst[j].second - images[j].y, zero.yCoeffs()[j]);
      ets_Float2DVec got = zero.map(ets_Float2DVec(src[j].first, src[j].second));
      EXPECT_NEAR(dst[j].first, got.x, 1e-5);
      EXPECT_NEAR(dst[j].second, got.y, 1e-5);
    }
    // Off the centres the compact kernels vanish: the affine image.
    ets_Float2DVec between(2, 2);
    ets_Float2DVec got = zero.map(between);
    ets_Float2DVec want = zero.alt().map(between);
    EXPECT_EQ(want.x, got.x);
    EXPECT_EQ(want.y, got.y);
  }

  ege_RBFMap2D notFinite = configured(9, 1e30f, src, dst);
  {
    WarningRecorder recorder;
    notFinite.init();
    EXPECT_EQ(bothWarnings, recorder.warnings);
  }
  EXPECT_TRUE(notFinite.initialized());
  for (int32 j = 0; j < 4; ++j) EXPECT_EQ(notFinite.xCoeffs()[j], 0.0f);
  ets_Float2DVec probe(4, 0);
  ets_Float2DVec got = notFinite.map(probe);
  ets_Float2DVec want = notFinite.alt().map(probe);
  EXPECT_EQ(got.x, want.x);
  EXPECT_EQ(got.y, want.y);
}

// Types 5 and 10 keep their weights when sigma changes, and map with the
// new width: 0 made the Gaussian 0/0 at every centre and a width whose
// square overflows a float made every hairy basis infinite, so a source
// point mapped to NaN or infinity. At width 0 a point on a centre takes its
// basis as 1; the hairy constant of such a width is squared in double.
TEST_F(RBFMap2DTest, WidthsSetAfterTheClosestPairKeepMappingFinite) {
  struct Case {
    int32 type;
    float sigma;
  } cases[] = {{ege_RBF_GAUSSIAN_AUTO, 0}, {ege_RBF_GAUSSIAN_AUTO, 1e-30f}, {ege_RBF_HAIRY_AUTO, 1e30f},
               {ege_RBF_HAIRY_AUTO, -1e25f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.sigma);
    ege_RBFMap2D map = configured(c.type, 1, kSource, kTarget);
    map.init();
    map.sigma(c.sigma);
    ASSERT_TRUE(map.initialized());
    for (int32 j = 0; j < static_cast<int32>(kSource.size()); ++j) {
      ets_Float2DVec p(kSource[j].first, kSource[j].second);
      ets_Float2DVec got = map.map(p);
      ets_Float2DVec affine = map.alt().map(p);
      double wantX = affine.x, wantY = affine.y;
      for (int32 k = 0; k < static_cast<int32>(kSource.size()); ++k) {
        double dx = p.x - kSource[k].first, dy = p.y - kSource[k].second;
        double d2 = static_cast<float>(dx * dx + dy * dy);
        double phi = c.type == ege_RBF_HAIRY_AUTO
                         ? std::sqrt(d2 + static_cast<double>(c.sigma) * c.sigma)
                         : (k == j ? 1.0 : 0.0);
        wantX += phi * map.xCoeffs()[k];
        wantY += phi * map.yCoeffs()[k];
      }
      EXPECT_TRUE(std::isfinite(got.x) && std::isfinite(got.y)) << got.x << " " << got.y;
      EXPECT_NEAR(got.x, wantX, 1e-5 * (1 + std::fabs(wantX)));
      EXPECT_NEAR(got.y, wantY, 1e-5 * (1 + std::fabs(wantY)));
    }
  }
}

// A negative width is no failure: the Gaussian squares it, and the compact
// kernels are then zero everywhere, so their weights are the residuals and
// the map is its affine part. No warning either way.
TEST_F(RBFMap2DTest, NegativeWidthsAreKernelsLikeAnyOther) {
  WarningRecorder recorder;
  ege_RBFMap2D negative = configured(4, -6, kSource, kTarget);
  ege_RBFMap2D positive = configured(4, 6, kSource, kTarget);
  for (ets_Float2DVec p : {ets_Float2DVec(0, 0), ets_Float2DVec(2, 1.5f), ets_Float2DVec(1, 1)}) {
    ets_Float2DVec got = negative.map(p);
    ets_Float2DVec want = positive.map(p);
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
  }
  EXPECT_NEAR(negative.map(ets_Float2DVec(0, 0)).x, kTarget[0].first, 2e-4);
  for (int32 type : {7, 8}) {
    SCOPED_TRACE(type);
    ege_RBFMap2D map = configured(type, -1, kSource, kTarget);
    map.init();
    ets_Float2DVec affine = map.alt().map(ets_Float2DVec(0, 0));
    ASSERT_EQ(map.xCoeffs().size(), 6);
    EXPECT_FLOAT_EQ(map.xCoeffs()[0], kTarget[0].first - affine.x);
    EXPECT_FLOAT_EQ(map.yCoeffs()[0], kTarget[0].second - affine.y);
    ets_Float2DVec got = map.map(ets_Float2DVec(0, 0));
    EXPECT_EQ(got.x, affine.x);
    EXPECT_EQ(got.y, affine.y);
  }
  EXPECT_TRUE(recorder.warnings.empty());
}

TEST_F(RBFMap2DTest, TypeTexts) {
  EXPECT_STREQ(ets_string(ege_RBF_THIN_PLATE_SPLINE).cStr(), "ege_RBF_THIN_PLATE_SPLINE");
  EXPECT_EQ(ege_rbfType("ege_RBF_HAIRY_AUTO_LOCAL"), ege_RBF_HAIRY_AUTO_LOCAL);
  EXPECT_EQ(errorOf([] { ets_string(static_cast<ege_RBFType>(0)); }),
            "ert_Error ets_string( ege_RBFType ): invalid type number '0'");
  EXPECT_EQ(errorOf([] { ets_string(static_cast<ege_RBFType>(12)); }),
            "ert_Error ets_string( ege_RBFType ): invalid type number '12'");
  EXPECT_EQ(errorOf([] { ege_rbfType("ege_rbf_linear"); }),
            "ert_Error ege_RBFType( ebs_String stringA ): invalid string 'ege_rbf_linear'");
}

TEST_F(RBFMap2DTest, StreamFormsRoundTrip) {
  ege_RBFMap2D map = configured(9, 2.5f, kSource, kTarget);
  map.altType(ets_TRANS_SCALE);
  for (esm_IOType kind : {esm_IO_ASCII, esm_IO_BINARY}) {
    ege_RBFMap2D back;
    readFrom(back, formOf(map, kind), kind);
    EXPECT_TRUE(back == static_cast<const ebs_Object&>(map));
    EXPECT_FALSE(back.initialized());
    EXPECT_EQ(back.type(), ege_RBF_HAIRY);
    EXPECT_EQ(back.altType(), ets_TRANS_SCALE);
  }
  std::string text = formOf(map);
  EXPECT_EQ(text.rfind("ege_RBFMap2D ege_RBFMap2D version = 1.01 \nsrc cluster = ege_Cluster2D 1.00 size = 6", 0), 0u)
      << text;
  EXPECT_NE(text.find("type = ege_RBF_HAIRY\nalt type = ets_TRANS_SCALE\nsigma = 2.5\n"), std::string::npos) << text;

  std::string newer = text;
  newer.replace(newer.find("1.01"), 4, "1.02");
  ege_RBFMap2D refused;
  EXPECT_NE(errorOf([&] { readFrom(refused, newer); }).find("higher version number '1.02'"), std::string::npos);
  std::string badType = text;
  badType.replace(badType.find("ege_RBF_HAIRY\n"), 13, "ege_RBF_HAIR");
  EXPECT_NE(errorOf([&] { readFrom(refused, badType); }).find("invalid string 'ege_RBF_HAIR'"), std::string::npos);
}

TEST_F(RBFMap2DTest, AssignmentsCopyTheConfigurationAndCheckTheClass) {
  ege_RBFMap2D map = configured(3, 1, kSource, kTarget);
  map.init();
  ege_RBFMap2D copy(map);
  EXPECT_FALSE(copy.initialized());
  EXPECT_TRUE(copy == static_cast<const ebs_Object&>(map));
  ets_Float2DVec a = copy.map(ets_Float2DVec(1, 2));
  ets_Float2DVec b = map.map(ets_Float2DVec(1, 2));
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);

  ets_Float2DAlt affine;
  ets_VectorMap2D& asMap = copy;
  EXPECT_EQ(errorOf([&] { asMap = affine; }),
            "ert_Error ebs_Object& ege_RBFMap2D::operator=( const ebs_Object& objectA ): cannot convert class "
            "'ets_Float2DAlt&' into 'ege_RBFMap2D&'");
  EXPECT_TRUE(copy == static_cast<const ebs_Object&>(map));

  // free keeps the affine part and drops the kernel part.
  copy.free();
  EXPECT_EQ(copy.srcCluster().size(), 0);
  ets_Float2DVec affineOnly = copy.map(ets_Float2DVec(1, 2));
  ets_Float2DVec want = copy.alt().map(ets_Float2DVec(1, 2));
  EXPECT_EQ(affineOnly.x, want.x);
  EXPECT_EQ(affineOnly.y, want.y);
}

}  // namespace
