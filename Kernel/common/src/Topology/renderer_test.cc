// The renderer's surface drawing: coverage by the row and span rules, the
// depth test and its ties, shading and saturation, back faces, refused sizes
// and image classes, broken triangles; its stored forms.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Topology/renderer.h"
#include "Kernel/common/src/Topology/tp_internal.h"
#include "Kernel/common/src/Topology/testing/tp_test_util.h"

namespace {

using vtp_test::err;
using vtp_test::errorOf;
using vtp_test::formOf;
using vtp_test::readFrom;

class RendererTest : public vtp_test::TopologyTest {};

// One triangle per triple of corners, in the given order.
vtp_Mesh triangles(const std::vector<ets_Float3DVec>& cornersA) {
  vtp_Mesh m;
  const int32 n = static_cast<int32>(cornersA.size());
  m.posArr.size(n);
  m.triagArr.size(n / 3);
  for (int32 i = 0; i < n; ++i) {
    m.posArr[i] = cornersA[i];
    m.idArr.append(i);
    m.symMap.append(-1);
  }
  for (int32 t = 0; t < n / 3; ++t) m.triagArr[t] = ets_Int3DVec(3 * t, 3 * t + 1, 3 * t + 2);
  return m;
}

// Front-facing (normal z > 0 with y downwards) triangle over x 0..w, y y0..y1.
std::vector<ets_Float3DVec> front(float x0A, float y0A, float x1A, float y1A, float zA) {
  return {ets_Float3DVec(x0A, y0A, zA), ets_Float3DVec(x1A, y0A, zA), ets_Float3DVec(x0A, y1A, zA)};
}

std::vector<ets_Float3DVec> back(float x0A, float y0A, float x1A, float y1A, float zA) {
  return {ets_Float3DVec(x0A, y0A, zA), ets_Float3DVec(x0A, y1A, zA), ets_Float3DVec(x1A, y0A, zA)};
}

std::vector<ets_Float3DVec> operator+(std::vector<ets_Float3DVec> aA, const std::vector<ets_Float3DVec>& bA) {
  aA.insert(aA.end(), bA.begin(), bA.end());
  return aA;
}

// Normals, the light direction and the edge directions are unit vectors as
// the vector library makes them, to the bit: components times the
// reciprocal of the length (a quotient per component differs in the last
// bit for these vectors).
TEST_F(RendererTest, UnitVectorsAreTheVectorLibrarys) {
  for (const ets_Float3DVec& v : {ets_Float3DVec(3, 4, 5), ets_Float3DVec(2, 3, 7), ets_Float3DVec(0.3f, 0.7f, 1.1f),
                                  ets_Float3DVec(0, 0, 0)}) {
    const ets_Float3DVec got = vtp_internal::normalized(v), want = v.normalized();
    EXPECT_EQ(want.x, got.x);
    EXPECT_EQ(want.y, got.y);
    EXPECT_EQ(want.z, got.z);
  }
  EXPECT_EQ(0.7071068f, vtp_internal::normalized(ets_Float3DVec(3, 4, 5)).z);
  for (const ets_Float2DVec& v : {ets_Float2DVec(0.3f, 0.7f), ets_Float2DVec(3, 4), ets_Float2DVec(0, 0)}) {
    ets_Float2DVec want = v;
    want.normalize();
    const ets_Float2DVec got = vtp_internal::normalized(v);
    EXPECT_EQ(want.x, got.x);
    EXPECT_EQ(want.y, got.y);
  }
}

TEST_F(RendererTest, RowsSpansAndDefaults) {
  vtp_Renderer r;
  eim_ByteImage image;
  // A rectangle over rows 10.4 to 20.6 (two triangles): rows 10 to 20.
  const std::vector<ets_Float3DVec> rect = {{0.0f, 10.4f, 0}, {30.0f, 10.4f, 0}, {30.0f, 20.6f, 0},
                                            {0.0f, 10.4f, 0}, {30.0f, 20.6f, 0}, {0.0f, 20.6f, 0}};
  r.renderSurface(triangles(rect), image, 32, 24);
  ASSERT_EQ(32, image.width());
  const uint8 lit = image.data[12 * 32 + 15];
  EXPECT_NE(128, lit);
  for (int32 y = 0; y < 24; ++y) EXPECT_EQ(y >= 10 && y <= 20 ? lit : 128, image.data[y * 32 + 15]) << y;
  // Columns: 0 to 29 (rint( 30 ) excluded).
  EXPECT_EQ(lit, image.data[15 * 32 + 0]);
  EXPECT_EQ(lit, image.data[15 * 32 + 29]);
  EXPECT_EQ(128, image.data[15 * 32 + 30]);
  // Lit: N = (0, 0, 1), L = (1, 1, 3) / sqrt 11: 255 x 3 / sqrt 11.
  EXPECT_EQ(static_cast<uint8>(std::nearbyint(255.0f * (3.0f / std::sqrt(11.0f)))), lit);
  // Back faces take the fallback colour.
  r.renderSurface(triangles(back(0, 0, 10, 10, 0)), image, 12, 12);
  EXPECT_EQ(96, image.data[2 * 12 + 2]);
  EXPECT_EQ(128, image.data[11 * 12 + 11]);
  r.renderSurface(triangles(back(0, 0, 10, 10, 0)), image, 0, 5);
  EXPECT_EQ(0, image.width());
}

TEST_F(RendererTest, DepthTestAndShading) {
  vtp_Renderer r;
  r.lightVecE = ets_Float3DVec(0, 0, 0);  // every lit triangle at the ambient factor
  r.lightColorE = ebs_RGB(255, 200, 100);
  r.fallbackColorE = ebs_RGB(1, 2, 3);
  eim_RGBByteImage image;
  // The nearer (smaller z) triangle wins whatever the order; at equal depth
  // the earlier one keeps the pixel.
  r.renderSurface(triangles(back(0, 0, 10, 10, 5) + front(0, 0, 10, 10, 1)), image, 12, 12);
  EXPECT_EQ(51, image.data[2 * 12 + 2].r);
  EXPECT_EQ(40, image.data[2 * 12 + 2].g);
  EXPECT_EQ(20, image.data[2 * 12 + 2].b);
  r.renderSurface(triangles(back(0, 0, 10, 10, 1) + front(0, 0, 10, 10, 1)), image, 12, 12);
  EXPECT_EQ(1, image.data[2 * 12 + 2].r);
  // Inside rendering lights the back face with its negated normal.
  r.renderInsideE = true;
  r.renderSurface(triangles(back(0, 0, 10, 10, 1)), image, 12, 12);
  EXPECT_EQ(51, image.data[2 * 12 + 2].r);
  r.renderInsideE = false;
  // Saturation, a factor of one half, and a negative factor clamped at 0.
  struct Case {
    float ambient;
    uint8 channel, want;
  };
  for (const Case& c : {Case{1.2f, 255, 255}, Case{0.5f, 200, 100}, Case{-0.5f, 200, 0}}) {
    r.ambientIntensityE = c.ambient;
    r.lightColorE = ebs_RGB(c.channel, c.channel, c.channel);
    r.renderSurface(triangles(front(0, 0, 10, 10, 0)), image, 12, 12);
    EXPECT_EQ(c.want, image.data[2 * 12 + 2].g) << c.ambient;
  }
  // The default background in gray and colour.
  vtp_Renderer plain;
  plain.renderSurface(vtp_Mesh(), image, 3, 3);
  EXPECT_EQ(128, image.data[4].b);
}

TEST_F(RendererTest, RefusalsAndBrokenTriangles) {
  vtp_Renderer r;
  const char* sig =
      "void vtp_Renderer::renderSurface( const vtp_Mesh& meshA, eim_Image& imageA, int32 widthA, int32 heightA ) const";
  eim_FloatImage floats;
  EXPECT_EQ(err(std::string(sig) + ":\ntype of imageA (eim_FloatImage) not supported"),
            errorOf([&] { r.renderSurface(vtp_Mesh(), floats, 4, 4); }));
  eim_ByteImage image(3, 2);
  // A negative size or one beyond the image limit meets the depth buffer's
  // size error (a float image of the output's size) before anything changes.
  for (const auto& size : {std::pair<int32, int32>(-1, 4), {4, -1}, {-2, -3}, {65536, 65536}}) {
    EXPECT_EQ("ert_RangeError void eim_FloatImage::size( int32 widthA, int32 heightA ): " +
                  std::to_string(size.first) + " x " + std::to_string(size.second) + " pixels of 4 bytes do not fit",
              errorOf([&] { r.renderSurface(vtp_Mesh(), image, size.first, size.second); }));
    EXPECT_EQ(3, image.width());
  }
  // Corners outside the positions, NaN and huge coordinates draw nothing
  // or clip; nothing is read or written outside.
  vtp_Mesh m = triangles(front(0, 0, 10, 10, 0) + front(-1e30f, -1e30f, 1e30f, 1e30f, 0));
  m.triagArr.size(3);
  m.triagArr[2] = ets_Int3DVec(0, 1, 99);
  m.posArr[0].x = NAN;
  r.renderSurface(m, image, 8, 8);
  EXPECT_EQ(image.data[0], image.data[63]);
  // A canvas of no columns and 2^31 - 1 rows (a size of no pixels) under
  // triangles taller than that: nothing to draw, no row walked.
  fa_test::expectEachHoldsInChild({
      {"no columns, 2^31 - 1 rows", [] {
         std::vector<ets_Float3DVec> corners;
         for (int32 t = 0; t < 16; ++t) {
           const std::vector<ets_Float3DVec> one = front(0, 0, 10, 3e9f, static_cast<float>(t));
           corners.insert(corners.end(), one.begin(), one.end());
         }
         eim_ByteImage tall;
         vtp_Renderer().renderSurface(triangles(corners), tall, 0, INT32_MAX);
         return tall.width() == 0 && tall.height() == INT32_MAX;
       }},
  });
}

TEST_F(RendererTest, Forms) {
  vtp_Renderer r;
  const std::string text = formOf(r);
  EXPECT_EQ(0u, text.find("vtp_Renderer 1.00\n{\n\tbackground color =      "));
  EXPECT_NE(std::string::npos, text.find("\n\ttexture render method = 0\n\tbackground smoothing =  false\n\tblend "
                                         "ratio =           1\n\tmirror texture =        false\n}\n"));
  r.backgroundColorE = ebs_RGB(1, 2, 3);
  r.lightVecE = ets_Float3DVec(-1, 0.5f, 2);
  r.textureRenderMethodE = 2;
  r.blendRatioE = 0.25f;
  r.mirrorTextureE = true;
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    vtp_Renderer back;
    readFrom(back, formOf(r, type), type);
    EXPECT_EQ(formOf(r, type), formOf(back, type));
  }
  EXPECT_EQ(3u + 3 + 3 + 12 + 4 + 1 + 1 + 1 + 1 + 4 + 1 + 4 + 1 + 10, formOf(r, esm_IO_BINARY).size());
  vtp_Renderer other;
  readFrom(other, "vtp_Renderer 1.00 { blend ratio = 0.5 show texture = false blend ratio = 2 }");
  EXPECT_EQ(2.0f, other.blendRatioE);
  EXPECT_FALSE(other.showTextureE);
  EXPECT_EQ(128, other.backgroundColorE.g);
  EXPECT_NE(std::string::npos, errorOf([&] { readFrom(other, "vtp_Renderer 1.00 { size = 1 }"); }).find("'}' expected"));
  // A form cut or refused part-way leaves the renderer as it was: unmended,
  // the fields before the fault were taken (blend ratio 0.5, light colour
  // 1, 2, 3 out of a cut binary form).
  {
    vtp_Renderer binarySource;
    binarySource.lightColorE = ebs_RGB(1, 2, 3);
    binarySource.lightVecE = ets_Float3DVec(5, 6, 7);
    const std::string binary = formOf(binarySource, esm_IO_BINARY);
    const struct {
      const char* name;
      std::string form;
      esm_IOType type;
    } cut[] = {
        {"text, unknown key", "vtp_Renderer 1.00 { blend ratio = 0.5 size = 1 }", esm_IO_ASCII},
        {"text, cut", "vtp_Renderer 1.00 { blend ratio = 0.5 show texture = ", esm_IO_ASCII},
        {"binary, cut in the light vector", binary.substr(0, 10 + 9 + 4), esm_IO_BINARY},
    };
    for (const auto& c : cut) {
      SCOPED_TRACE(c.name);
      vtp_Renderer kept = r;
      EXPECT_NE("(no error)", errorOf([&] { readFrom(kept, c.form, c.type); }));
      EXPECT_EQ(formOf(r, esm_IO_BINARY), formOf(kept, esm_IO_BINARY));
    }
  }
  EXPECT_TRUE(other == r);
  EXPECT_EQ(err("ebs_Object& vtp_Renderer::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'vtp_Mesh&' into 'vtp_Renderer&'"),
            errorOf([&] { other = static_cast<const ebs_Object&>(vtp_Mesh()); }));
}

}  // namespace
