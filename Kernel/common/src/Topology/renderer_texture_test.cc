// The renderer's texture methods, their post-processing and the entry
// points: a model whose positions are its texture positions reproduces its
// texture; without a mirror map the symmetric morph is the plain texture;
// folded texture triangles are drawn flat and filled from their neighbours;
// the background fades into the face; the entry points pick the method.
#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Topology/model.h"
#include "Kernel/common/src/Topology/renderer.h"
#include "Kernel/common/src/Topology/testing/tp_test_util.h"
#include "Kernel/common/src/Topology/topology.h"

namespace {

using vtp_test::err;
using vtp_test::errorOf;
using vtp_test::formOf;

class RendererTextureTest : public vtp_test::TopologyTest {};

eim_RGBByteImage noise(int32 wA, int32 hA) {
  eim_RGBByteImage image(wA, hA);
  uint32 s = 99;
  for (int32 i = 0; i < wA * hA; ++i) {
    s = s * 1664525u + 1013904223u;
    image.data[i] = ebs_RGB(static_cast<uint8>(s >> 24), static_cast<uint8>(s >> 16), static_cast<uint8>(s >> 8));
  }
  return image;
}

// A 3 x 3 grid model over a 20 x 20 texture, positions = texture positions.
vtp_Model gridModel(bool colourA) {
  vtp_Model m;
  const vtp_Mesh mesh = vtp_test::gridMesh(3, 0.0f, 10.0f, [](int32, int32) { return 0.0f; });
  const eim_RGBByteImage rgb = noise(20, 20);
  if (colourA) {
    m.create(mesh, rgb, false, 1);
  } else {
    eim_ByteImage grey(20, 20);
    for (int32 i = 0; i < 400; ++i) grey.data[i] = rgb.data[i].g;
    m.create(mesh, grey, false, 1);
  }
  return m;
}

TEST_F(RendererTextureTest, IdentityMapReproducesTheTexture) {
  vtp_Renderer r;
  for (bool colour : {false, true}) {
    const vtp_Model m = gridModel(colour);
    for (int32 method : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << colour << " " << method);
      r.textureRenderMethodE = method;
      // Pixels on the cells' diagonals may fall between the two triangles'
      // spans (rint of the normalised edge slopes) and keep the background.
      int32 drawn = 0;
      if (colour) {
        eim_RGBByteImage out;
        r.renderToImage(m, out, 20, 20);
        const eim_RGBByteImage& tex = static_cast<const eim_RGBByteImage&>(*m.texture.get());
        for (int32 i = 0; i < 400; ++i) {
          // Samples nearer than 0.51 to the edge are clamped inside.
          if (i % 20 == 0 || i % 20 == 19 || i < 20 || i >= 380) continue;
          if (out.data[i].r == 128 && out.data[i].g == 128 && out.data[i].b == 128) continue;
          ++drawn;
          ASSERT_EQ(tex.data[i].r, out.data[i].r) << i;
          ASSERT_EQ(tex.data[i].b, out.data[i].b) << i;
        }
      } else {
        eim_ByteImage out;
        r.renderToImage(m, out, 20, 20);
        const eim_ByteImage& tex = static_cast<const eim_ByteImage&>(*m.texture.get());
        for (int32 i = 0; i < 400; ++i) {
          if (i % 20 == 0 || i % 20 == 19 || i < 20 || i >= 380) continue;
          if (out.data[i] == 128 && tex.data[i] != 128) continue;
          ++drawn;
          ASSERT_EQ(tex.data[i], out.data[i]) << i;
        }
      }
      EXPECT_GT(drawn, 290);
    }
  }
}

// A model drawn into its own texture image: unmended, the output's
// preparation resized and filled the texture before it was read, so every
// textured pixel took the background. The drawing must equal the one into
// another image, for every method, grey and colour, at the texture's size
// and at another.
TEST_F(RendererTextureTest, DrawsIntoItsOwnTexture) {
  vtp_Renderer r;
  for (bool colour : {false, true}) {
    for (int32 method : {0, 2}) {
      for (int32 size : {20, 13}) {
        SCOPED_TRACE(testing::Message() << colour << " " << method << " " << size);
        r.textureRenderMethodE = method;
        const vtp_Model m = gridModel(colour);
        vtp_Model own = m;
        ebs_Object* tex = own.texture.get();
        ASSERT_NE(nullptr, tex);
        if (colour) {
          eim_RGBByteImage out;
          r.renderToImage(m, out, size, size);
          r.renderToImage(own, static_cast<eim_Image&>(*tex), size, size);
          const eim_RGBByteImage& got = static_cast<const eim_RGBByteImage&>(*tex);
          ASSERT_EQ(size, got.width());
          for (int32 i = 0; i < size * size; ++i) {
            ASSERT_EQ(out.data[i].r, got.data[i].r) << i;
            ASSERT_EQ(out.data[i].g, got.data[i].g) << i;
          }
        } else {
          eim_ByteImage out;
          r.renderToImage(m, out, size, size);
          r.renderToImage(own, static_cast<eim_Image&>(*tex), size, size);
          const eim_ByteImage& got = static_cast<const eim_ByteImage&>(*tex);
          ASSERT_EQ(size, got.width());
          for (int32 i = 0; i < size * size; ++i) ASSERT_EQ(out.data[i], got.data[i]) << i;
        }
      }
    }
  }
}

TEST_F(RendererTextureTest, MirroredTextureAndFoldedTriangles) {
  vtp_Renderer r;
  vtp_Model m = gridModel(false);
  // Mirror the grid left to right: node (i, j) partners (2 - i, j).
  for (int32 j = 0; j < 3; ++j) {
    for (int32 i = 0; i < 3; ++i) m.symMap[3 * j + i] = 3 * j + 2 - i;
  }
  r.mirrorTextureE = true;
  eim_ByteImage out;
  r.renderTexture(m, out, 20, 20);
  const eim_ByteImage& tex = static_cast<const eim_ByteImage&>(*m.texture.get());
  // The mirrored texture shows the texture turned left to right (within a
  // grey level of the bilinear sample).
  int32 drawn = 0;
  for (int32 y = 1; y < 19; ++y) {
    for (int32 x = 1; x < 19; ++x) {
      if (out.data[y * 20 + x] == 128 && tex.data[y * 20 + 19 - x] != 128) continue;
      ++drawn;
      EXPECT_NEAR(tex.data[y * 20 + 19 - x], out.data[y * 20 + x], 1) << x << "," << y;
    }
  }
  EXPECT_GT(drawn, 280);
  // Folding the texture of the top-left cell: drawn flat, then filled.
  vtp_Model folded = gridModel(false);
  folded.refArr[0] = ets_Float3DVec(30, 30, 0);
  r.mirrorTextureE = false;
  r.interpolateReversedE = false;
  r.renderTexture(folded, out, 20, 20);
  const uint8 flat = out.data[1 * 20 + 8];
  EXPECT_EQ(out.data[2 * 20 + 7], flat);
  r.renderReversedE = true;
  r.renderTexture(folded, out, 20, 20);
  EXPECT_NE(flat, out.data[1 * 20 + 8]);
}

TEST_F(RendererTextureTest, MirrorWeightsPastTheFloatRange) {
  // A finite blend ratio whose product with a squared node weight passes
  // the float range leans wholly to the mirror side, as a large one within
  // it does.
  vtp_Model m = gridModel(false);
  for (int32 j = 0; j < 3; ++j) {
    for (int32 i = 0; i < 3; ++i) m.symMap[3 * j + i] = 3 * j + 2 - i;
  }
  vtp_Renderer r;
  r.textureRenderMethodE = 2;
  eim_ByteImage within, past;
  r.blendRatioE = 1e30f;
  r.renderToImage(m, within, 20, 20);
  r.blendRatioE = 3e38f;
  r.renderToImage(m, past, 20, 20);
  int32 differing = 0;
  for (int32 i = 0; i < 400; ++i) differing += within.data[i] != past.data[i] ? 1 : 0;
  EXPECT_EQ(0, differing);
}

TEST_F(RendererTextureTest, PostProcessRunsAndFades) {
  vtp_Renderer r;
  eim_ByteImage mask(8, 3), image(8, 3);
  const uint8 m[24] = {1, 2, 2, 2, 1, 0, 0, 0,   2, 2, 0, 0, 0, 1, 1, 0,   0, 0, 1, 1, 0, 0, 0, 0};
  const uint8 v[24] = {10, 0, 0, 0, 50, 7, 7, 7, 0, 0, 99, 9, 9, 9, 9, 9,   128, 128, 228, 200, 128, 128, 128, 128};
  for (int32 i = 0; i < 24; ++i) mask.data[i] = m[i], image.data[i] = v[i];
  r.backgroundSmoothingE = true;
  r.postProcess(mask, image);
  // Row 0: 10 + (k + 0.5) 40 / 3; not smoothed (starts inside the face).
  EXPECT_EQ(17, image.data[1]);
  EXPECT_EQ(30, image.data[2]);
  EXPECT_EQ(43, image.data[3]);
  EXPECT_EQ(7, image.data[7]);
  // Row 1: a run at the left border takes its right neighbour whatever its
  // mask (background here).
  EXPECT_EQ(99, image.data[8]);
  EXPECT_EQ(99, image.data[9]);
  // Row 2: the fades from 228 leftwards and from 200 rightwards.
  EXPECT_EQ(227, image.data[17]);
  EXPECT_EQ(226, image.data[16]);
  EXPECT_EQ(199, image.data[20]);
  EXPECT_EQ(199, image.data[21]);
  EXPECT_EQ(198, image.data[22]);
}

TEST_F(RendererTextureTest, EntryPointsChooseTheMethod) {
  vtp_Renderer r;
  const vtp_Model model = gridModel(true);
  eim_RGBByteImage viaRender, direct;
  r.render(model, viaRender, 20, 20);
  r.renderTexture(model, direct, 20, 20);
  EXPECT_EQ(formOf(direct, esm_IO_BINARY), formOf(viaRender, esm_IO_BINARY));
  r.showTextureE = false;
  r.render(model, viaRender, 20, 20);
  r.renderSurface(model, direct, 20, 20);
  EXPECT_EQ(formOf(direct, esm_IO_BINARY), formOf(viaRender, esm_IO_BINARY));
  r.showTextureE = true;
  const vtp_Mesh& mesh = model;
  eim_ByteImage grey, greyDirect;
  r.render(vtp_Mesh(mesh), grey, 20, 20);
  r.renderSurface(mesh, greyDirect, 20, 20);
  EXPECT_EQ(formOf(greyDirect, esm_IO_BINARY), formOf(grey, esm_IO_BINARY));
  ets_FloatVec notAnImage;
  EXPECT_EQ(err("void vtp_Renderer::render( const ebs_Object& objectA, ebs_Object& imageA, int32 widthA, int32 "
                "heightA ) const:\ncannot render to ets_FloatVec"),
            errorOf([&] { r.render(model, notAnImage, 4, 4); }));
  EXPECT_EQ(err("void vtp_Renderer::renderToImage( const ebs_Object& objectA, eim_Image& imageA, int32 widthA, int32 "
                "heightA ) const:\ncannot render object 'vtp_Topology'\n"),
            errorOf([&] { r.renderToImage(vtp_Topology(), grey, 4, 4); }));
  vtp_Model bare;
  bare.triagArr = model.triagArr;
  EXPECT_EQ(err("void vtp_Renderer::renderTexture( const vtp_Model& modelA, eim_Image& imageA, int32 widthA, int32 "
                "heightA ) const:\nmodel without texture"),
            errorOf([&] { r.renderTexture(bare, grey, 4, 4); }));
  bare.texture.assign(vtp_Topology());
  EXPECT_EQ(err("void vtp_Renderer::renderTexture( const vtp_Model& modelA, eim_Image& imageA, int32 widthA, int32 "
                "heightA ) const:\ninvalid texture"),
            errorOf([&] { r.renderTexture(bare, grey, 4, 4); }));
  // Triangles whose corners lack positions or texture positions draw nothing.
  vtp_Model short_ = model;
  short_.refArr.size(4);
  r.renderSymMorphTexture(short_, direct, 20, 20);
  EXPECT_EQ(128, direct.data[19 * 20 + 19].r);
}

}  // namespace
