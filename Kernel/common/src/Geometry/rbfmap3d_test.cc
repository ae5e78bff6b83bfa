// The 3-D radial-basis map: the affine part alone up to 3 points, the type
// and size errors, interpolation of the source points, weights computed at
// assignment, the closest-pair width of a tetrahedron, a stale map brought
// up to date before it maps, the singular-kernel fallback, the stream forms
// and the class-checked assignment.
#include "Kernel/common/src/Geometry/rbfmap3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Kernel/common/src/Geometry/rbfmap2d.h"
#include "Kernel/common/src/Geometry/testing/geometry_test_util.h"
#include "Kernel/common/src/Tensor/floatmat.h"

namespace {

using ege_test::errorOf;
using ege_test::formOf;
using ege_test::readFrom;

// The warning hook is a plain function pointer, so its lambda cannot capture; it reaches the
// test's local vector through this pointer.
std::vector<std::string>* g_warnings3D = nullptr;

ege_Cluster3D cluster3Of(const std::vector<ets_Float3DVec>& pointsA) {
  ege_Cluster3D c;
  for (const ets_Float3DVec& p : pointsA) c.add(p);
  return c;
}

// Seven points give 21 conditions against the 12 numbers of an affine map, so the kernels have
// residuals to carry.
const std::vector<ets_Float3DVec> kSource3D = {{0, 0, 0}, {4, 0, 1}, {0, 3, 2},  {5, 5, -1},
                                             {2, 1, 3}, {-1, 4, 0}, {3, -2, 2}};
const std::vector<ets_Float3DVec> kTarget3D = {{0.5f, 0, 0}, {4, 0.5f, 1.2f}, {-0.2f, 3, 2}, {5.5f, 5, -1},
                                             {2, 2, 3.3f}, {-1, 4.5f, 0},  {3, -2, 1.5f}};

// The cast lets a test pass numbers outside the enumeration, such as 0 and 12.
ege_RBFMap3D configured3D(int32 typeA, float sigmaA, const std::vector<ets_Float3DVec>& srcA,
                        const std::vector<ets_Float3DVec>& dstA) {
  ege_RBFMap3D map;
  map.type(static_cast<ege_RBFType>(typeA));
  map.sigma(sigmaA);
  map.srcCluster(cluster3Of(srcA));
  map.dstCluster(cluster3Of(dstA));
  return map;
}

// Exact equality, not a tolerance: use it only where both sides come from the same computation on
// the same input.
void expectSame(const ets_Float3DVec& aA, const ets_Float3DVec& bA) {
  EXPECT_EQ(aA.x, bA.x);
  EXPECT_EQ(aA.y, bA.y);
  EXPECT_EQ(aA.z, bA.z);
}

class RBFMap3DTest : public ege_test::GeometryTest {};

TEST_F(RBFMap3DTest, UpToThreePointsGiveTheAffinePart) {
  std::vector<ets_Float3DVec> src = {{0, 0, 0}, {1, 0, 0}, {0, 1, 1}};
  std::vector<ets_Float3DVec> dst = {{2, 1, 0}, {4, 1, 0}, {2, 3, 1}};
  // Three points do not determine a 3-D affine map, so the expected one must come from the same
  // fit call as the map's own.
  ets_Float3DAlt affine = cluster3Of(src).alt(cluster3Of(dst), ets_LINEAR);
  // 0 and 12 are undefined types, yet init returns for 3 points before it looks at the type.
  for (int32 type : {0, 2, 12}) {
    SCOPED_TRACE(type);
    ege_RBFMap3D map = configured3D(type, 1, src, dst);
    ets_Float3DVec probe(0.25f, 3, -1);
    expectSame(map.map(probe), affine.map(probe));
  }
  // A default map is the identity.
  expectSame(ege_RBFMap3D().map(ets_Float3DVec(1, 2, 3)), ets_Float3DVec(1, 2, 3));
}

TEST_F(RBFMap3DTest, UndefinedTypesAndUnequalSizesRaise) {
  ege_RBFMap3D bad = configured3D(12, 1, kSource3D, kTarget3D);
  EXPECT_EQ(errorOf([&] { bad.init(); }), "ert_Error estimateRBFTransform: undefined radial basis function type '12'");
  // Seven points against one. The mapping call below raises because it runs init first.
  ege_RBFMap3D uneven = configured3D(2, 1, kSource3D, {{0, 0, 0}});
  EXPECT_EQ(errorOf([&] { uneven.map(ets_Float3DVec(1, 1, 1)); }),
            "ert_Error void ege_RBFMap3D::init() const: source and destination clusters have incompatible size '7' '1'");
  // The cluster it was to fill stays as it was.
  ege_Cluster3D out;
  out.add(ets_Float3DVec(7, 7, 7));
  ege_Cluster3D two;
  two.add(ets_Float3DVec(1, 1, 1)).add(ets_Float3DVec(2, 2, 2));
  // Two points go into a cluster of one, so a resize ahead of the failing init would show in the
  // count.
  EXPECT_NE("(no error)", errorOf([&] { uneven.map(two, out); }));
  ASSERT_EQ(1, out.size());
  EXPECT_EQ(7.0f, out[0].z);

  std::vector<ets_Float3DVec> many, shifted;
  for (int32 i = 0; i < 1025; ++i) {
    // A lattice of distinct points: i = 1023 gives (15, 15, 3) and i = 1024 gives (0, 0, 4), one
    // point over the limit.
    float x = static_cast<float>(i % 16), y = static_cast<float>(i / 16 % 16), z = static_cast<float>(i / 256);
    many.push_back({x, y, z});
    shifted.push_back({x + 0.5f, y, z + 0.25f});
  }
  const std::string tooMany = "ert_Error void ege_RBFMap3D::init() const: 1025 point pairs exceed the 1024 whose kernel "
                              "is solved";
  ege_RBFMap3D large = configured3D(2, 1, many, shifted);
  EXPECT_EQ(tooMany, errorOf([&] { large.init(); }));
  ege_RBFMap3D back;
  // Writing and reading handle only the configuration, so a map whose kernel cannot be solved
  // still makes the round trip; the error comes when it has to map.
  readFrom(back, formOf(large, esm_IO_BINARY), esm_IO_BINARY);
  EXPECT_TRUE(back == static_cast<const ebs_Object&>(large));
  EXPECT_EQ(tooMany, errorOf([&] { back.map(ets_Float3DVec(1, 1, 1)); }));
}

TEST_F(RBFMap3DTest, SourcePointsMapOntoTheirDestinations) {
  // Type 1 is left out because it is the affine part alone, and 6 and 11 because the local kinds
  // do not in general reproduce the destinations.
  for (int32 type : {2, 3, 4, 5, 7, 8, 9, 10}) {
    SCOPED_TRACE(type);
    ege_RBFMap3D map = configured3D(type, 7, kSource3D, kTarget3D);
    map.init();
    ege_Cluster3D mapped;
    map.map(cluster3Of(kSource3D), mapped);
    ASSERT_EQ(mapped.size(), 7);
    for (int32 i = 0; i < 7; ++i) {
      EXPECT_NEAR(mapped[i].x, kTarget3D[i].x, 2e-4) << i;
      EXPECT_NEAR(mapped[i].y, kTarget3D[i].y, 2e-4) << i;
      EXPECT_NEAR(mapped[i].z, kTarget3D[i].z, 2e-4) << i;
    }
  }
}

TEST_F(RBFMap3DTest, AssignmentComputesTheWeightsAtOnce) {
  ege_RBFMap3D source = configured3D(3, 1, kSource3D, kTarget3D);
  source.init();
  ege_RBFMap3D assigned;
  // The cast selects the virtual, class-checked assignment rather than the typed overload.
  static_cast<ebs_Object&>(assigned) = source;
  // Read before any mapping call, which would itself run init on a stale map; seven weights here
  // show that the assignment computed them.
  EXPECT_EQ(assigned.xCoeffs().size(), 7);
  ege_RBFMap3D copied(source);
  EXPECT_EQ(copied.zCoeffs().size(), 7);
  ets_Float3DVec probe(1, 2, 0.5f);
  expectSame(assigned.map(probe), source.map(probe));
  expectSame(copied.map(probe), source.map(probe));
  EXPECT_TRUE(assigned == static_cast<const ebs_Object&>(source));

  ege_RBFMap2D other;
  // Through the base reference a 2-D map compiles as the right-hand side, so the class can only be
  // refused at run time.
  EXPECT_EQ(errorOf([&] { static_cast<ebs_Object&>(assigned) = other; }),
            "ert_Error ebs_Object& ege_RBFMap3D::operator=( const ebs_Object& objectA ): cannot convert class "
            "'ege_RBFMap2D&' into 'ege_RBFMap3D&'");
}

TEST_F(RBFMap3DTest, TetrahedronWidthIsItsEdge) {
  float s = 2.0f;
  // Alternate corners of a cube: any two differ by 2s = 4 in exactly two coordinates, so all six
  // edges are sqrt(16 + 16), about 5.657, which is sqrt(8) * s. Four points is also the smallest
  // count that gets past the affine-only return, without which sigma would stay 1.
  std::vector<ets_Float3DVec> tetra = {{s, s, s}, {s, -s, -s}, {-s, s, -s}, {-s, -s, s}};
  // Only the first point moves; the width depends on the source points alone.
  std::vector<ets_Float3DVec> moved = {{s, s, s + 1}, {s, -s, -s}, {-s, s, -s}, {-s, -s, s}};
  ege_RBFMap3D map = configured3D(5, 1, tetra, moved);
  map.init();
  EXPECT_FLOAT_EQ(map.sigma(), std::sqrt(8.0f) * s);
}

// A configuration changed after init (here a source cluster grown from 4 to
// 7 points) is brought up to date before mapping, never read with the old
// weights.
TEST_F(RBFMap3DTest, StaleMapsInitialiseBeforeMapping) {
  std::vector<ets_Float3DVec> four(kSource3D.begin(), kSource3D.begin() + 4);
  std::vector<ets_Float3DVec> fourTargets(kTarget3D.begin(), kTarget3D.begin() + 4);
  ege_RBFMap3D map = configured3D(2, 1, four, fourTargets);
  // Leaves four weights per coordinate in the cache, too few for the seven points set next.
  map.init();
  // Until the next line the sizes are 7 and 4; this passes because the setters do not run init.
  map.srcCluster(cluster3Of(kSource3D));
  map.dstCluster(cluster3Of(kTarget3D));
  ege_RBFMap3D fresh = configured3D(2, 1, kSource3D, kTarget3D);
  fresh.init();
  ets_Float3DVec probe(0.5f, 0.5f, 0.5f);
  expectSame(map.map(probe), fresh.map(probe));

  // Read restores the configuration only; the map still answers for it.
  ege_RBFMap3D back;
  std::string text = formOf(fresh);
  size_t type = text.find("ege_RBF_LINEAR");
  // Edits the type in the text form, so the map read back differs from fresh in its kernel only;
  // 14 is the length of the replaced name.
  text.replace(type, 14, "ege_RBF_GAUSSIAN");
  // A default map is not stale, so the comparison below holds only if read marks it so.
  readFrom(back, text);
  EXPECT_EQ(back.type(), ege_RBF_GAUSSIAN);
  ege_RBFMap3D gaussian = configured3D(4, 1, kSource3D, kTarget3D);
  gaussian.init();
  expectSame(back.map(probe), gaussian.map(probe));
}

// Coincident source points: the three warnings, and the weights are those
// the solve returned.
TEST_F(RBFMap3DTest, SingularKernelsKeepTheWeightsTheSolveReturned) {
  // Points 1 and 2 coincide, which makes rows 1 and 2 of the distance matrix equal and the matrix
  // singular.
  std::vector<ets_Float3DVec> coincident = {{0, 0, 0}, {4, 0, 0}, {4, 0, 0}, {0, 3, 0}, {1, 1, 1}};
  std::vector<ets_Float3DVec> dst = {{0, 1, 0}, {4, 0, 0}, {4, 2, 0}, {1, 3, 0}, {1, 1, 2}};
  ege_RBFMap3D map = configured3D(2, 1, coincident, dst);
  std::vector<std::string> warnings;
  g_warnings3D = &warnings;
  ert_HookFPtr previous = ert_setWarningHook([](const char* textA) { g_warnings3D->push_back(textA); });
  map.init();
  // The hook goes back before the pointer is cleared, since the lambda dereferences it on every
  // warning.
  ert_setWarningHook(previous);
  g_warnings3D = nullptr;
  EXPECT_EQ(warnings, (std::vector<std::string>{"init: matrix inversion failed for xCoeffs.\n",
                                                "init: matrix inversion failed for yCoeffs.\n",
                                                "init: matrix inversion failed for zCoeffs.\n"}));
  // Rebuilds the linear kernel's matrix, whose entries are the plain distances between source
  // points, to solve it independently of the map.
  ets_FloatMat kernel;
  kernel.size(5, 5);
  for (int32 i = 0; i < 5; ++i) {
    for (int32 j = 0; j < 5; ++j) {
      float dx = coincident[i].x - coincident[j].x, dy = coincident[i].y - coincident[j].y;
      float dz = coincident[i].z - coincident[j].z;
      // Squares are summed in float and the root is taken in double. The weights are compared
      // exactly, so a change of rounding here can break the test.
      kernel[i][j] = static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy + dz * dz)));
    }
  }
  ege_Cluster3D images;
  images.size(5);
  for (int32 i = 0; i < 5; ++i) images[i] = coincident[i];
  // The right-hand sides are the destinations minus these affine images, the same residuals init
  // fits.
  images.transform(map.alt());
  const ebs_FloatArr* weights[3] = {&map.xCoeffs(), &map.yCoeffs(), &map.zCoeffs()};
  bool anyWeight = false;
  for (int32 c = 0; c < 3; ++c) {
    ets_FloatVec b;
    b.size(5);
    for (int32 i = 0; i < 5; ++i) {
      b[i] = c == 0 ? dst[i].x - images[i].x : (c == 1 ? dst[i].y - images[i].y : dst[i].z - images[i].z);
    }
    bool ok = true;
    ets_FloatVec w = kernel.solve(b, &ok);
    // The solve reports failure and still returns a vector; that vector is what the map must hold.
    EXPECT_FALSE(ok);
    for (int32 j = 0; j < 5; ++j) {
      EXPECT_EQ(w[j], (*weights[c])[j]);
      anyWeight = anyWeight || w[j] != 0;
    }
  }
  // Guards against a trivial pass: zero weights, the result for a matrix that is not finite, would
  // not show that the solve's answer was kept.
  EXPECT_TRUE(anyWeight);
}

TEST_F(RBFMap3DTest, StreamFormsRoundTrip) {
  // Type, alt type and sigma all differ from a default map's, so a field lost in the stream would
  // fail the comparison.
  ege_RBFMap3D map = configured3D(9, 2.5f, kSource3D, kTarget3D);
  map.altType(ets_TRANS);
  for (esm_IOType kind : {esm_IO_ASCII, esm_IO_BINARY}) {
    ege_RBFMap3D back;
    readFrom(back, formOf(map, kind), kind);
    EXPECT_TRUE(back == static_cast<const ebs_Object&>(map));
  }
  std::string text = formOf(map);
  // The class name appears twice: once ahead of the configuration and once in its version label.
  EXPECT_EQ(text.rfind("ege_RBFMap3D ege_RBFMap3D version = 1.01 \nsrc cluster = ege_Cluster3D", 0), 0u) << text;
  EXPECT_NE(text.find("type = ege_RBF_HAIRY\nalt type = ets_TRANS\nsigma = 2.5\n"), std::string::npos) << text;
}

}  // namespace
