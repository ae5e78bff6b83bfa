#include "Kernel/common/src/Topology/renderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Topology/topologylib.h"
#include "Kernel/common/src/Topology/tp_internal.h"

namespace {

const int32 kVersion = 100;
const float kMaxFloat = 3.4028235e38f;

uint8 grayOf(const ebs_RGB& cA) { return static_cast<uint8>((19596u * cA.r + 38469u * cA.g + 7471u * cA.b + 32768u) >> 16); }

// rint in float, clamped to [loA, hiA] first so that no value outside int32
// (or NaN, which goes to loA) reaches the conversion.
int32 rintClamped(float vA, float loA, float hiA) {
  if (std::isnan(vA)) return static_cast<int32>(loA);
  return static_cast<int32>(std::nearbyint(std::fmax(loA, std::fmin(vA, hiA))));
}

ets_Float3DVec normalized(const ets_Float3DVec& vA) {
  const float length = std::sqrt(vA * vA);
  return length > 0.0f ? ets_Float3DVec(vA.x / length, vA.y / length, vA.z / length) : vA;
}

ets_Float2DVec normalized(const ets_Float2DVec& vA) {
  const float sq = vA.x * vA.x + vA.y * vA.y;
  if (!(sq > 0.0f)) return vA;
  const float length = std::sqrt(sq);
  return ets_Float2DVec(vA.x / length, vA.y / length);
}

float inverseOf(float vA) { return vA != 0.0f ? static_cast<float>(1.0 / static_cast<double>(vA)) : 0.0f; }

bool finite(const ets_Float3DVec& pA) { return std::isfinite(pA.x) && std::isfinite(pA.y) && std::isfinite(pA.z); }

// The output of one render call: the image sized and filled, the depth
// buffer, and how a pixel is written.
class Canvas {
 public:
  Canvas(const char* signatureA, const vtp_Renderer& rA, eim_Image& imageA, int32 widthA, int32 heightA)
      : image_(imageA), width_(widthA), height_(heightA) {
    const int64 count = static_cast<int64>(widthA) * heightA;
    if (widthA < 0 || heightA < 0 || count * 4 > INT32_MAX) {
      throw ert_Error("%s:\n%i x %i pixels are not an image size", signatureA, widthA, heightA);
    }
    depth_.assign(static_cast<size_t>(count), kMaxFloat);
    imageA.size(widthA, heightA);
    if (imageA.isA(eim_classIdOf(eim_CID_RGBByteImage))) {
      rgb_ = static_cast<eim_RGBByteImage&>(imageA).data;
      static_cast<eim_RGBByteImage&>(imageA).fill(rA.backgroundColorE);
    } else if (imageA.isA(eim_classIdOf(eim_CID_ByteImage))) {
      grey_ = static_cast<eim_ByteImage&>(imageA).data;
      static_cast<eim_ByteImage&>(imageA).fill(grayOf(rA.backgroundColorE));
    } else {
      throw ert_Error("%s:\ntype of imageA (%s) not supported", signatureA, imageA.classId().name);
    }
  }
  int32 width() const { return width_; }
  int32 height() const { return height_; }
  // Takes the pixel when zA is nearer than what it holds.
  bool test(int32 xA, int32 yA, float zA) {
    float& d = depth_[static_cast<size_t>(yA) * width_ + xA];
    if (!(zA < d)) return false;
    d = zA;
    return true;
  }
  void put(int32 xA, int32 yA, const ebs_RGB& cA) {
    const int64 i = static_cast<int64>(yA) * width_ + xA;
    if (rgb_ != nullptr) rgb_[i] = cA;
    else grey_[i] = grayOf(cA);
  }

 private:
  eim_Image& image_;
  int32 width_, height_;
  std::vector<float> depth_;
  ebs_RGB* rgb_ = nullptr;
  uint8* grey_ = nullptr;
};

// The shared scan conversion of one triangle: calls pixelA( x, y, z ) for
// every pixel of its rows and spans that passes the depth test.
template <class Pixel>
void scanTriangle(Canvas& canvasA, const ets_Float3DVec& p1A, const ets_Float3DVec& p2A, const ets_Float3DVec& p3A,
                  const ets_Float3DVec& nA, Pixel pixelA) {
  const float iz = nA.z != 0.0f ? 1.0f / -nA.z : 0.0f;
  auto depthAt = [&](float xA, float yA) { return ((xA - p1A.x) * nA.x + (yA - p1A.y) * nA.y) * iz + p1A.z; };
  const float h = static_cast<float>(canvasA.height()), w = static_cast<float>(canvasA.width());
  const float minY = std::fmin(std::fmin(p1A.y, p2A.y), p3A.y);
  const float maxY = std::fmax(std::fmax(p1A.y, p2A.y), p3A.y);
  const int32 y0 = std::max(0, rintClamped(minY, -1.0f, h + 1.0f));
  const int32 y1 = std::min(canvasA.height(), rintClamped(maxY, -1.0f, h + 1.0f));
  ets_Float2DVec a(p1A.x, p1A.y), b(p2A.x, p2A.y), c(p3A.x, p3A.y);
  if (b.y > a.y) std::swap(a, b);
  if (b.y < c.y) std::swap(b, c);
  if (b.y > a.y) std::swap(a, b);
  if (a == b || c == b) return;
  const ets_Float2DVec d = a - c;
  const float k = d.y != 0.0f ? 1.0f / d.y : 0.0f;
  const float t = (b.y - c.y) * k;
  ets_Float2DVec q(c.x + d.x * t, c.y + d.y * t);
  ets_Float2DVec m = b;
  if (m.x > q.x) std::swap(m, q);
  const ets_Float2DVec e1 = normalized(m - a), e2 = normalized(q - a), e3 = normalized(m - c), e4 = normalized(q - c);
  const float s1 = inverseOf(e1.y), s2 = inverseOf(e2.y), s3 = inverseOf(e3.y), s4 = inverseOf(e4.y);
  const float dz = nA.x * iz;
  for (int32 y = y0; y < y1; ++y) {
    const float yc = static_cast<float>(y) + 0.5f;
    float xl, xr;
    if (yc >= b.y) {
      xl = e1.x * s1 * (yc - a.y) + a.x;
      xr = e2.x * s2 * (yc - a.y) + a.x;
    } else {
      xl = e3.x * s3 * (yc - c.y) + c.x;
      xr = e4.x * s4 * (yc - c.y) + c.x;
    }
    const int32 xs = std::max(0, rintClamped(xl, -1.0f, w + 1.0f));
    const int32 xe = std::min(canvasA.width(), rintClamped(xr, -1.0f, w + 1.0f));
    float z = depthAt(static_cast<float>(xs) + 0.5f, yc);
    for (int32 x = xs; x < xe; ++x, z += dz) {
      if (canvasA.test(x, y, z)) pixelA(x, y);
    }
  }
}

}  // namespace

ebs_Object& vtp_Renderer::operator=(const ebs_Object& objectA) {
  if (!objectA.isA(vtp_classIdOf(vtp_CID_Renderer))) {
    throw ert_Error("ebs_Object& vtp_Renderer::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' "
                    "into '%s&'",
                    objectA.classId().name, "vtp_Renderer");
  }
  return operator=(static_cast<const vtp_Renderer&>(objectA));
}

vtp_Renderer& vtp_Renderer::operator=(const vtp_Renderer& rendererA) {
  if (&rendererA == this) return *this;
  backgroundColorE = rendererA.backgroundColorE;
  fallbackColorE = rendererA.fallbackColorE;
  lightColorE = rendererA.lightColorE;
  lightVecE = rendererA.lightVecE;
  ambientIntensityE = rendererA.ambientIntensityE;
  showTextureE = rendererA.showTextureE;
  renderInsideE = rendererA.renderInsideE;
  renderReversedE = rendererA.renderReversedE;
  interpolateReversedE = rendererA.interpolateReversedE;
  textureRenderMethodE = rendererA.textureRenderMethodE;
  backgroundSmoothingE = rendererA.backgroundSmoothingE;
  blendRatioE = rendererA.blendRatioE;
  mirrorTextureE = rendererA.mirrorTextureE;
  return *this;
}

bool vtp_Renderer::operator==(const ebs_Object& objectA) const {
  return objectA.isA(vtp_classIdOf(vtp_CID_Renderer));
}

const ebs_ClassId& vtp_Renderer::classId() const { return vtp_classIdOf(vtp_CID_Renderer); }

void vtp_Renderer::renderSurface(const vtp_Mesh& meshA, eim_Image& imageA, int32 widthA, int32 heightA) const {
  Canvas canvas("void vtp_Renderer::renderSurface( const vtp_Mesh& meshA, eim_Image& imageA, int32 widthA, int32 "
                "heightA ) const",
                *this, imageA, widthA, heightA);
  const ets_Float3DVec light = normalized(lightVecE);
  const int32 n = meshA.nodes();
  for (int32 t = 0; t < meshA.triangles(); ++t) {
    const ets_Int3DVec& c = meshA.triagArr[t];
    if (c.x < 0 || c.x >= n || c.y < 0 || c.y >= n || c.z < 0 || c.z >= n) continue;
    const ets_Float3DVec &p1 = meshA.posArr[c.x], &p2 = meshA.posArr[c.y], &p3 = meshA.posArr[c.z];
    if (!finite(p1) || !finite(p2) || !finite(p3)) continue;
    const ets_Float3DVec plane = normalized((p2 - p1).cross(p3 - p2));
    ets_Float3DVec nrm = plane;
    if (renderInsideE && nrm.z < 0.0f) nrm = ets_Float3DVec(-nrm.x, -nrm.y, -nrm.z);
    const float f = std::max(nrm * light, ambientIntensityE);
    ebs_RGB colour = fallbackColorE;
    if (nrm.z > 0.0f) {
      // Negative products (a negative ambient) clamp at 0.
      auto lit = [&](uint8 chA) { return static_cast<uint8>(rintClamped(static_cast<float>(chA) * f, 0.0f, 255.0f)); };
      colour = ebs_RGB(lit(lightColorE.r), lit(lightColorE.g), lit(lightColorE.b));
    }
    scanTriangle(canvas, p1, p2, p3, plane, [&](int32 xA, int32 yA) { canvas.put(xA, yA, colour); });
  }
}

esm_OutStream& vtp_Renderer::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  const bool text = vtp_internal::isText(outA);
  if (text) {
    outA.write("{\n");
    outA.indent();
  }
  auto key = [&](const char* keyA) {
    if (text) outA.write(keyA);
  };
  auto end = [&]() {
    if (text) outA.newLine();
  };
  auto colour = [&](const char* keyA, const ebs_RGB& cA) {
    key(keyA);
    if (text) cA.write(outA);
    else outA.write(cA.r), outA.write(cA.g), outA.write(cA.b);
    end();
  };
  colour("background color =      ", backgroundColorE);
  colour("fallback color =        ", fallbackColorE);
  colour("light color =           ", lightColorE);
  key("light vec =             ");
  if (text) lightVecE.write(outA);
  else outA.write(lightVecE.x), outA.write(lightVecE.y), outA.write(lightVecE.z);
  end();
  key("ambient intensity =     "), outA.write(ambientIntensityE), end();
  key("show texture =          "), outA.write(showTextureE), end();
  key("render inside =         "), outA.write(renderInsideE), end();
  key("render reversed =       "), outA.write(renderReversedE), end();
  key("interpolate reversed =  "), outA.write(interpolateReversedE), end();
  key("texture render method = "), outA.write(textureRenderMethodE), end();
  key("background smoothing =  "), outA.write(backgroundSmoothingE), end();
  key("blend ratio =           "), outA.write(blendRatioE), end();
  key("mirror texture =        "), outA.write(mirrorTextureE), end();
  if (text) {
    outA.unindent();
    outA.write("}\n");
  }
  return outA;
}

esm_InStream& vtp_Renderer::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  const bool text = vtp_internal::isText(inA);
  auto colour = [&](ebs_RGB& cA) {
    if (text) cA.read(inA);
    else inA.read(cA.r), inA.read(cA.g), inA.read(cA.b);
  };
  auto vec = [&](ets_Float3DVec& vA) {
    if (text) vA.read(inA);
    else inA.read(vA.x), inA.read(vA.y), inA.read(vA.z);
  };
  if (!text) {
    colour(backgroundColorE);
    colour(fallbackColorE);
    colour(lightColorE);
    vec(lightVecE);
    inA.read(ambientIntensityE);
    inA.read(showTextureE);
    inA.read(renderInsideE);
    inA.read(renderReversedE);
    inA.read(interpolateReversedE);
    inA.read(textureRenderMethodE);
    inA.read(backgroundSmoothingE);
    inA.read(blendRatioE);
    inA.read(mirrorTextureE);
    return inA;
  }
  inA.expect("{");
  while (!inA.match("}")) {
    const int64 before = inA.tell();
    auto field = [&](const char* keyA, auto readA) {
      if (inA.match(keyA)) {
        inA.expect("=");
        readA();
      }
    };
    field("background color", [&] { colour(backgroundColorE); });
    field("fallback color", [&] { colour(fallbackColorE); });
    field("light color", [&] { colour(lightColorE); });
    field("light vec", [&] { vec(lightVecE); });
    field("ambient intensity", [&] { inA.read(ambientIntensityE); });
    field("show texture", [&] { inA.read(showTextureE); });
    field("render inside", [&] { inA.read(renderInsideE); });
    field("render reversed", [&] { inA.read(renderReversedE); });
    field("interpolate reversed", [&] { inA.read(interpolateReversedE); });
    field("texture render method", [&] { inA.read(textureRenderMethodE); });
    field("background smoothing", [&] { inA.read(backgroundSmoothingE); });
    field("blend ratio", [&] { inA.read(blendRatioE); });
    field("mirror texture", [&] { inA.read(mirrorTextureE); });
    if (inA.tell() == before) inA.parseError("'}' expected");
  }
  return inA;
}
