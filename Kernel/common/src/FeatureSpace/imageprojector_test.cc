// The image projector: warps of a face onto the reference graph (both
// kinds), the patch vector through the held map, the older stored forms and
// the refused sizes and maps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kernel/common/src/FeatureSpace/featurevec.h"
#include "Kernel/common/src/FeatureSpace/imageprojector.h"
#include "Kernel/common/src/FeatureSpace/l1simnormer.h"
#include "Kernel/common/src/FeatureSpace/projector.h"
#include "Kernel/common/src/FeatureSpace/testing/fs_test_util.h"
#include "Kernel/common/src/Tensor/floatalt.h"

namespace {

using vfs_test::errorOf;
using vfs_test::expectNear;
using vfs_test::formOf;
using vfs_test::valuesOf;
using vfs_test::vecOf;

class ImageProjectors : public vfs_test::FeatureSpaceTest {};

egp_SpatialGraph graphOf(std::initializer_list<std::pair<float, float>> pointsA) {
  egp_SpatialGraph graph;
  graph.numberOfNodes(static_cast<int32>(pointsA.size()));
  int32 i = 0;
  for (const auto& p : pointsA) {
    graph.node(i).id = i;
    graph.node(i).position = ets_Float3DVec(p.first, p.second, 0);
    ++i;
  }
  return graph;
}

eim_ByteImage imageOf(int32 wA, int32 hA, int32 stepA) {
  eim_ByteImage image;
  image.size(wA, hA);
  for (int32 i = 0; i < wA * hA; ++i) image.data[i] = static_cast<uint8>((i * stepA) % 251);
  return image;
}

TEST_F(ImageProjectors, ProjectsTheWarpedPatch) {
  const egp_SpatialGraph graph = graphOf({{0, 0}, {3, 0}, {0, 3}, {3, 3}});
  const eim_ByteImage image = imageOf(4, 4, 37);
  ets_FloatMat identity;
  identity.setIdentity(16);
  // The same graph in image and reference: the patch is the image itself,
  // for the rigid transform and for the radial-basis warp.
  for (bool normalize : {false, true}) {
    vfs_ImageProjector projector;
    projector.set(4, 4, graph, normalize);
    projector.matrix(identity);
    ets_FloatVec out;
    projector.project(image, graph, out);
    expectNear(valuesOf(vfs_imageVec(image)), out, 1e-5f);
  }
  // A uniform patch maps the zero vector: zeros through a subspace
  // projector, the offset through an affine map.
  vfs_ImageProjector projector;
  projector.set(4, 4, graph, false);
  ets_FloatMat rows(16, 2);
  projector.matrix(rows);
  ets_FloatVec out = vecOf({9});
  projector.project(imageOf(4, 4, 0), graph, out);
  EXPECT_EQ(std::vector<float>({0, 0}), valuesOf(out));
  // A patch side of 0 gives the map of an empty vector, in both kinds of
  // warp: here an empty matrix's empty result.
  ets_FloatMat noColumns;
  for (bool normalize : {false, true}) {
    for (const auto& side : {std::pair<int32, int32>{0, 4}, {4, 0}}) {
      vfs_ImageProjector empty;
      empty.set(side.first, side.second, graph, normalize);
      empty.matrix(noColumns);
      out = vecOf({9});
      empty.project(image, graph, out);
      EXPECT_TRUE(valuesOf(out).empty());
    }
  }
  // Errors leave the output: no map, a map of the wrong input size.
  out = vecOf({9});
  vfs_ImageProjector none;
  none.set(4, 4, graph, false);
  EXPECT_EQ("void vfs_ImageProjector::project( const eim_ByteImage& imageA, const egp_SpatialGraph& graphA, "
            "ets_FloatVec& vecA ) const:\nno vector map",
            errorOf([&] { none.project(image, graph, out); }));
  ets_FloatMat wide(20, 1);
  none.matrix(wide);
  EXPECT_NE("(no error)", errorOf([&] { none.project(image, graph, out); }));
  EXPECT_EQ(std::vector<float>({9}), valuesOf(out));
}

TEST_F(ImageProjectors, StoredForms) {
  const std::string form = formOf(vfs_ImageProjector());
  const std::string want = "vfs_ImageProjector 1.02\nwidth =  64\nheight = 64\ngraph =  " + formOf(egp_SpatialGraph()) +
                           "\nvector map = " + formOf(ebs_ObjectRef()) + "\nnormalize landmarks = true\n";
  EXPECT_EQ(want, form);
  EXPECT_TRUE(vfs_ImageProjector() == vfs_ImageProjector(vfs_ImageProjector()));
  // 1.00: an affine map before the sizes; the flag keeps its value.
  ets_FloatMat m;
  m.setIdentity(2);
  const ets_FloatAlt alt(vecOf({1, 2}), m);
  const std::string v100 = "vfs_ImageProjector 1.00\nalt = " + formOf(alt) + "\nwidth = 2\nheight = 1\ngraph = " +
                           formOf(egp_SpatialGraph()) + "\n";
  vfs_ImageProjector old;
  old.set(3, 3, egp_SpatialGraph(), false);
  old.readFromString(v100.c_str());
  const std::string read = formOf(old);
  EXPECT_NE(std::string::npos, read.find("ets_FloatAlt", read.find("vector map = ")));
  EXPECT_NE(std::string::npos, formOf(old).find("normalize landmarks = false"));
  EXPECT_NE(std::string::npos, formOf(old).find("width =  2\nheight = 1\n"));
  // Negative sizes or sizes past the patch bound are taken as stored; projecting
  // refuses them before it would allocate the patch. A reference that holds
  // no vector map is taken too; projecting names its class.
  const std::string projectSig =
      "void vfs_ImageProjector::project( const eim_ByteImage& imageA, const egp_SpatialGraph& graphA, ets_FloatVec& "
      "vecA ) const:\n";
  vfs_ImageProjector sized;
  sized.matrix(m);
  for (const auto& size : {std::pair<std::string, std::string>{"width =  -3", "-3 x 64"},
                           {"width =  262145", "262145 x 64"}}) {
    std::string stored = formOf(sized);
    stored.replace(stored.find("width =  64"), 11, size.first);
    vfs_ImageProjector read;
    read.readFromString(stored.c_str());
    EXPECT_EQ(stored, formOf(read));
    ets_FloatVec vec;
    EXPECT_EQ(projectSig + "patch of " + size.second + " pixels is negative or too large",
              errorOf([&] { read.project(eim_ByteImage(8, 8), egp_SpatialGraph(), vec); }));
  }
  std::string foreign = form;
  const std::string null = formOf(ebs_ObjectRef());
  foreign.replace(foreign.find("vector map = " + null), 13 + null.size(),
                  "vector map = " + formOf(ebs_ObjectRef(vfs_L1SimNormer())));
  EXPECT_NE(std::string::npos, formOf(old).find("width =  2\nheight = 1\n"));
  vfs_ImageProjector taken;
  EXPECT_EQ("(no error)", errorOf([&] { taken.readFromString(foreign.c_str()); }));
  const eim_ByteImage image(8, 8);
  ets_FloatVec vec;
  EXPECT_NE(std::string::npos, errorOf([&] { taken.project(image, egp_SpatialGraph(), vec); })
                                   .find("class 'vfs_L1SimNormer' is no ets_VectorMap"));
}

}  // namespace
