// The renderer's working buffers that cannot be allocated: every method
// raises the library's array error, never std::bad_alloc. This binary's
// global operator new and new[] (testing/refused_new.h) refuse requests from
// an armed size up; they allocate as usual while disarmed, which every other
// test sees.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Topology/model.h"
#include "Kernel/common/src/Topology/renderer.h"
#include "Kernel/common/src/Topology/testing/tp_test_util.h"
#include "testing/refused_new.h"

namespace {

using refused_new::RefusedAllocations;

using vtp_test::err;
using vtp_test::errorOf;

class RendererAllocTest : public vtp_test::TopologyTest {};

// A 1000 x 1000 canvas: its depth buffer takes 4,000,000 bytes, more than
// the output image (1 or 3 bytes a pixel) and the mask (1 byte a pixel), so
// only the depth buffer is refused.
TEST_F(RendererAllocTest, DepthBufferThatCannotBeAllocatedRaisesTheArrayError) {
  vtp_Model model;
  const vtp_Mesh mesh = vtp_test::gridMesh(3, 0.0f, 10.0f, [](int32, int32) { return 1.0f; });
  eim_ByteImage texture(20, 20);
  for (int32 i = 0; i < 400; ++i) texture.data[i] = static_cast<uint8>(i * 7);
  model.create(mesh, texture, false, 1);
  const vtp_Renderer r;
  struct Case {
    const char* name;
    std::function<void(eim_Image&)> render;
  } cases[] = {
      {"surface", [&](eim_Image& imageA) { r.renderSurface(mesh, imageA, 1000, 1000); }},
      {"texture", [&](eim_Image& imageA) { r.renderTexture(model, imageA, 1000, 1000); }},
      {"symmetric morph", [&](eim_Image& imageA) { r.renderSymMorphTexture(model, imageA, 1000, 1000); }},
  };
  const std::string want =
      err("void ert_TmplArr<Type>::size( int32 sizeA ):\nFailed to allocate 1000000 units of 4 bytes\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eim_ByteImage gray(2, 2);
    eim_RGBByteImage colour(2, 2);
    std::string grayError, colourError;
    {
      RefusedAllocations refused(4000000);
      grayError = errorOf([&] { c.render(gray); });
      colourError = errorOf([&] { c.render(colour); });
    }
    EXPECT_EQ(want, grayError);
    EXPECT_EQ(want, colourError);
    // Refused before the output changes.
    EXPECT_EQ(2, gray.width());
    EXPECT_EQ(2, colour.width());
    // With room the same call draws.
    c.render(gray);
    EXPECT_EQ(1000, gray.width());
  }
}

}  // namespace
