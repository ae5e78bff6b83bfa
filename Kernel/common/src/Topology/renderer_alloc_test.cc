// The renderer's working buffers that cannot be allocated: every method
// raises the library's array error, never std::bad_alloc. This binary's
// global operator new and new[] (below) refuse requests from an armed size up; it
// allocates as usual while disarmed, which every other test sees.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>

#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Topology/model.h"
#include "Kernel/common/src/Topology/renderer.h"
#include "Kernel/common/src/Topology/testing/tp_test_util.h"

namespace {

std::atomic<std::size_t> g_refusedFrom{SIZE_MAX};

// Requests of sizeA bytes or more fail while an object lives.
class RefusedAllocations {
 public:
  explicit RefusedAllocations(std::size_t sizeA) { g_refusedFrom.store(sizeA); }
  ~RefusedAllocations() { g_refusedFrom.store(SIZE_MAX); }
};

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

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t sizeA) {
  if (sizeA >= g_refusedFrom.load(std::memory_order_relaxed)) throw std::bad_alloc();
  if (void* p = std::malloc(sizeA == 0 ? 1 : sizeA)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t sizeA) { return operator new(sizeA); }
void operator delete(void* pA) noexcept { std::free(pA); }
void operator delete(void* pA, std::size_t) noexcept { std::free(pA); }
void operator delete[](void* pA) noexcept { std::free(pA); }
void operator delete[](void* pA, std::size_t) noexcept { std::free(pA); }
