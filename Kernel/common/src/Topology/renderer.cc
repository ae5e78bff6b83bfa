/*
 * Draws a mesh with flat shading and stores and restores the renderer's settings. Rendering runs
 * from a Canvas that sizes and clears the image, through one colour chosen per triangle, to
 * scanTriangle, which calls back for the pixels that pass the depth test. The settings are the
 * shared state: renderSurface reads some of them, while write and read carry them all in a
 * labelled text form or a bare binary one. Both forms depend on write and read agreeing on keys,
 * types and order, and read commits its result through the typed assignment.
 */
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
#include "Kernel/common/src/Topology/render_internal.h"
#include "Kernel/common/src/Topology/tp_internal.h"

namespace {

// Written ahead of the settings by write and handed to ebs_version by read, so both sides have to
// use the same constant.
const int32 kVersion = 100;

}  // namespace

using namespace vtp_render;

// Checks the class at run time before the downcast, then passes on to the typed overload, which
// does the copying. An object of another class raises an error naming both classes, and no setting
// has changed by then.
ebs_Object& vtp_Renderer::operator=(const ebs_Object& objectA) {
  if (!objectA.isA(vtp_classIdOf(vtp_CID_Renderer))) {
    throw ert_Error("ebs_Object& vtp_Renderer::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' "
                    "into '%s&'",
                    objectA.classId().name, "vtp_Renderer");
  }
  return operator=(static_cast<const vtp_Renderer&>(objectA));
}

// Copies field by field, so a new setting has to be added here as well. The copy constructor and
// the last step of read both go through this method, and a setting left out would silently keep
// its old value in both.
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

// The canvas comes first because its constructor sizes the image and fills it with the background
// colour; a mesh with no drawable triangle therefore still yields a plain background image. The
// signature string is there for the canvas's error about an unsupported image type.
void vtp_Renderer::renderSurface(const vtp_Mesh& meshA, eim_Image& imageA, int32 widthA, int32 heightA) const {
  Canvas canvas("void vtp_Renderer::renderSurface( const vtp_Mesh& meshA, eim_Image& imageA, int32 widthA, int32 "
                "heightA ) const",
                *this, imageA, widthA, heightA);
  const ets_Float3DVec light = normalized(lightVecE);
  const int32 n = meshA.nodes();
  for (int32 t = 0; t < meshA.triangles(); ++t) {
    const ets_Int3DVec& c = meshA.triagArr[t];
    // Indices are tested before posArr is touched: with 3 nodes, 0 to 2 pass and an index of 3 or
    // -1 skips the triangle.
    if (c.x < 0 || c.x >= n || c.y < 0 || c.y >= n || c.z < 0 || c.z >= n) continue;
    const ets_Float3DVec &p1 = meshA.posArr[c.x], &p2 = meshA.posArr[c.y], &p3 = meshA.posArr[c.z];
    if (!finite(p1) || !finite(p2) || !finite(p3)) continue;
    // The corner order decides the facing. Corners (0,0,0), (1,0,0), (0,1,0) give edges (1,0,0)
    // and (-1,1,0), whose cross product is (0,0,1), a front face; swapping two corners turns z
    // negative.
    const ets_Float3DVec plane = normalized((p2 - p1).cross(p3 - p2));
    ets_Float3DVec nrm = plane;
    // Flips the shading normal alone, so back faces are lit as front faces. The depth slope still
    // comes from plane.
    if (renderInsideE && nrm.z < 0.0f) nrm = ets_Float3DVec(-nrm.x, -nrm.y, -nrm.z);
    // Ambient is a floor, not an addend. With the default light (1,1,3), a normal of (0,0,1) gives
    // 3/sqrt(11), about 0.905, and a white channel becomes 231; a face turned away from the light
    // falls back to 0.2, giving 51.
    const float f = std::max(nrm * light, ambientIntensityE);
    ebs_RGB colour = fallbackColorE;
    // An edge-on triangle, with z exactly 0, counts as not facing front and keeps the fallback
    // colour.
    if (nrm.z > 0.0f) {
      // Negative products (a negative ambient) clamp at 0.
      auto lit = [&](uint8 chA) { return static_cast<uint8>(rintClamped(static_cast<float>(chA) * f, 0.0f, 255.0f)); };
      colour = ebs_RGB(lit(lightColorE.r), lit(lightColorE.g), lit(lightColorE.b));
    }
    // The span and step callbacks are empty because the colour is constant over the triangle,
    // leaving nothing to interpolate.
    scanTriangle(canvas, p1, p2, p3, plane, [](float, float) {}, [&](int32 xA, int32 yA) { canvas.put(xA, yA, colour); },
                 [] {});
  }
}

// Emits the same sequence of settings in both forms; text adds braces, keys and line ends, while
// binary holds just the values after the version.
esm_OutStream& vtp_Renderer::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  const bool text = vtp_internal::isText(outA);
  if (text) {
    outA.write("{\n");
    outA.indent();
  }
  // The labels include the "=" that read expects separately after matching the key, so the wording
  // before it must stay equal to the key used there.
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

// Starts from a copy of the current settings, so a key missing from the text form leaves that
// setting as it was.
esm_InStream& vtp_Renderer::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  const bool text = vtp_internal::isText(inA);
  // Read aside and taken once the whole form is read: a form cut or refused
  // part-way left the fields before the fault changed, a renderer neither
  // the old nor the stored one.
  vtp_Renderer aside(*this);
  auto colour = [&](ebs_RGB& cA) {
    if (text) cA.read(inA);
    else inA.read(cA.r), inA.read(cA.g), inA.read(cA.b);
  };
  auto vec = [&](ets_Float3DVec& vA) {
    if (text) vA.read(inA);
    else inA.read(vA.x), inA.read(vA.y), inA.read(vA.z);
  };
  // Binary data has no keys to identify a value, so these reads must follow the order and types
  // used in write exactly.
  if (!text) {
    colour(aside.backgroundColorE);
    colour(aside.fallbackColorE);
    colour(aside.lightColorE);
    vec(aside.lightVecE);
    inA.read(aside.ambientIntensityE);
    inA.read(aside.showTextureE);
    inA.read(aside.renderInsideE);
    inA.read(aside.renderReversedE);
    inA.read(aside.interpolateReversedE);
    inA.read(aside.textureRenderMethodE);
    inA.read(aside.backgroundSmoothingE);
    inA.read(aside.blendRatioE);
    inA.read(aside.mirrorTextureE);
    operator=(aside);
    return inA;
  }
  inA.expect("{");
  // Each pass tries the keys in the order write emits them, and further passes pick up keys that
  // come in another order. A repeated key overwrites the earlier value.
  while (!inA.match("}")) {
    const int64 before = inA.tell();
    auto field = [&](const char* keyA, auto readA) {
      if (inA.match(keyA)) {
        inA.expect("=");
        readA();
      }
    };
    field("background color", [&] { colour(aside.backgroundColorE); });
    field("fallback color", [&] { colour(aside.fallbackColorE); });
    field("light color", [&] { colour(aside.lightColorE); });
    field("light vec", [&] { vec(aside.lightVecE); });
    field("ambient intensity", [&] { inA.read(aside.ambientIntensityE); });
    field("show texture", [&] { inA.read(aside.showTextureE); });
    field("render inside", [&] { inA.read(aside.renderInsideE); });
    field("render reversed", [&] { inA.read(aside.renderReversedE); });
    field("interpolate reversed", [&] { inA.read(aside.interpolateReversedE); });
    field("texture render method", [&] { inA.read(aside.textureRenderMethodE); });
    field("background smoothing", [&] { inA.read(aside.backgroundSmoothingE); });
    field("blend ratio", [&] { inA.read(aside.blendRatioE); });
    field("mirror texture", [&] { inA.read(aside.mirrorTextureE); });
    // If no key matched, the position has not moved and another pass would find the same input, so
    // an unknown key is reported here instead of looping on it.
    if (inA.tell() == before) inA.parseError("'}' expected");
  }
  operator=(aside);
  return inA;
}
