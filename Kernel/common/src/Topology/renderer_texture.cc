// The renderer's texture methods, their post-processing and the entry points
// that choose among the drawing operations.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Tensor/float2dalt.h"
#include "Kernel/common/src/Tensor/triangle.h"
#include "Kernel/common/src/Topology/model.h"
#include "Kernel/common/src/Topology/render_internal.h"
#include "Kernel/common/src/Topology/renderer.h"
#include "Kernel/common/src/Topology/topologylib.h"

using namespace vtp_render;

namespace {

const char kTextureSig[] =
    "void vtp_Renderer::renderTexture( const vtp_Model& modelA, eim_Image& imageA, int32 widthA, int32 heightA ) const";
const char kSymSig[] = "void vtp_Renderer::renderSymMorphTexture( const vtp_Model& modelA, eim_Image& imageA, int32 "
                       "widthA, int32 heightA ) const";

// The z of (t2 - t1) x (t3 - t2) over texture positions: twice the signed
// area, negative when the triangle is folded over.
float orientation(const ets_Float2DVec& t1A, const ets_Float2DVec& t2A, const ets_Float2DVec& t3A) {
  // Corners (0, 0), (10, 0), (0, 10) give 10 * 10 - 0 * (-10) = 100, twice the area of 50;
  // swapping two corners gives -100.
  return (t2A.x - t1A.x) * (t3A.y - t2A.y) - (t2A.y - t1A.y) * (t3A.x - t2A.x);
}

ets_Triangle3D triangleOf(const ets_Float3DVec& p1A, const ets_Float3DVec& p2A, const ets_Float3DVec& p3A) {
  ets_Triangle3D t;
  t.p1E = p1A;
  t.p2E = p2A;
  t.p3E = p3A;
  return t;
}

// Indexes uvA unchecked, so the corners must have passed inside() against the usable count first.
ets_Triangle3D textureTriangle(const std::vector<ets_Float2DVec>& uvA, const ets_Int3DVec& cA) {
  return triangleOf(ets_Float3DVec(uvA[cA.x].x, uvA[cA.x].y, 0.0f), ets_Float3DVec(uvA[cA.y].x, uvA[cA.y].y, 0.0f),
                    ets_Float3DVec(uvA[cA.z].x, uvA[cA.z].y, 0.0f));
}

// With nA = 0 no triangle passes, so a model lacking one of the node arrays draws nothing rather
// than failing.
bool inside(const ets_Int3DVec& cA, int32 nA) {
  return cA.x >= 0 && cA.x < nA && cA.y >= 0 && cA.y < nA && cA.z >= 0 && cA.z < nA;
}

// A byte from a float colour value: clamped in float, rounded half to even.
uint8 byteOf(float vA) { return static_cast<uint8>(rintClamped(vA, 0.0f, 255.0f)); }

// What every texture method shares: the canvas, the mask, the texture
// positions, the light and the flat colour of a triangle.
struct TextureRun {
  // The initialisers run before the texture checks in the body, so an error raised by the canvas
  // or the mask comes ahead of the two texture errors.
  TextureRun(const char* sigA, const vtp_Renderer& rA, const vtp_Model& modelA, eim_Image& imageA, int32 widthA,
             int32 heightA)
      : keptTexture(keptWhenDrawnInto(modelA, imageA)),
        canvas(sigA, rA, imageA, widthA, heightA),
        mask(widthA, heightA) {
    if (modelA.texture.isNull()) throw ert_Error("%s:\nmodel without texture", sigA);
    // The texture is held as a general object, so the cast yields null for a stored object that is
    // no image. The private copy takes precedence when there is one.
    texture = dynamic_cast<const eim_Image*>(keptTexture.get() != nullptr ? keptTexture.get() : modelA.texture.get());
    if (texture == nullptr) throw ert_Error("%s:\ninvalid texture", sigA);
    mask.fill(0);
    uv.resize(static_cast<size_t>(modelA.refArr.size()));
    for (int32 i = 0; i < modelA.refArr.size(); ++i) uv[i] = ets_Float2DVec(modelA.refArr[i].x, modelA.refArr[i].y);
    light = normalized(rA.lightVecE);
    // Usable corners have a position, a texture position and a mirror entry.
    usable = std::min(std::min(modelA.nodes(), modelA.refArr.size()), modelA.symMap.size());
  }
  // Only ever sets reversedA, never clears it, so a caller's earlier decision to draw flat
  // survives. A back face gets the unshaded fallback colour unless inside rendering is on.
  // Otherwise the ambient value is a floor for the light factor, not an addition: n * light = 0.1
  // with ambient 0.2 shades by 0.2.
  ebs_RGB flatColour(const vtp_Renderer& rA, const ets_Float3DVec& nA, bool& reversedA) const {
    if (nA.z < 0.0f && !rA.renderInsideE) {
      reversedA = true;
      return rA.fallbackColorE;
    }
    const float f = std::max(nA * light, rA.ambientIntensityE);
    auto lit = [&](uint8 chA) { return byteOf(static_cast<float>(chA) * f); };
    return ebs_RGB(lit(rA.lightColorE.r), lit(rA.lightColorE.g), lit(rA.lightColorE.b));
  }
  // Back-facing flat pixels are marked 0, like background, so row interpolation leaves them alone;
  // front-facing ones are marked 2 and may be filled.
  void flat(int32 xA, int32 yA, const ebs_RGB& cA, bool backA) {
    canvas.put(xA, yA, cA);
    mask.data[static_cast<int64>(yA) * mask.width() + xA] = backA ? 0 : 2;
  }
  // Channels are rounded to bytes before the gray conversion, so a gray canvas takes the gray of
  // the rounded colour.
  void textured(int32 xA, int32 yA, const ets_Float3DVec& rgbA) {
    const int64 i = static_cast<int64>(yA) * canvas.width() + xA;
    const ebs_RGB c(byteOf(rgbA.x), byteOf(rgbA.y), byteOf(rgbA.z));
    if (canvas.isRgb()) canvas.rgb()[i] = c;
    else canvas.grey()[i] = grayOf(c);
    mask.data[i] = 1;
  }
  // Corners with positions, texture positions and mirror entries, finite.
  bool drawable(const vtp_Model& modelA, const ets_Int3DVec& cA) const {
    // The index test must stay first: the position reads after it rely on its short circuit.
    return inside(cA, usable) && finite(modelA.posArr[cA.x]) && finite(modelA.posArr[cA.y]) &&
           finite(modelA.posArr[cA.z]);
  }
  // The mirror triangle of t when every corner has a partner that is a
  // usable node.
  bool mirror(const vtp_Model& modelA, int32 tA, ets_Int3DVec& outA) const {
    // Works on a local so that outA keeps its value when there is no usable partner.
    ets_Int3DVec s;
    if (!modelA.symTriangle(tA, s) || !inside(s, usable)) return false;
    outA = s;
    return true;
  }

  // A model drawn into its own texture: the canvas resized and filled the
  // texture before it was read (every textured pixel the background), so
  // the texture is copied first.
  static ebs_ObjectPtr keptWhenDrawnInto(const vtp_Model& modelA, const eim_Image& imageA) {
    return modelA.texture.get() == &imageA ? imageA.clone() : ebs_ObjectPtr();
  }

  // Members are initialised in declaration order; moved below the canvas, this would clone an
  // image already prepared for output.
  ebs_ObjectPtr keptTexture;  // before the canvas, which prepares the output
  Canvas canvas;
  // Per pixel: 0 background or a back face drawn flat, 1 textured, 2 a front face drawn flat.
  eim_ByteImage mask;
  // Not owned: points into keptTexture or the model's texture, so the model must outlive the run.
  const eim_Image* texture = nullptr;
  std::vector<ets_Float2DVec> uv;
  ets_Float3DVec light;
  int32 usable = 0;
};

// Works in float on pixels of channelsA components, reached through getA and setA. For each row it
// first fills the runs of mask 2, then fades the background. The mask itself is not changed, so
// filled pixels still count as face in the second step, and the fade can start from their new
// colour; swapping the steps would fade from the flat colour.
template <class Pixel, class Get, class Set>
void postProcessRows(const vtp_Renderer& rA, const eim_ByteImage& maskA, int32 channelsA, const Pixel& bgA, Get getA,
                     Set setA) {
  const int32 w = maskA.width(), h = maskA.height();
  // The smoothing test reads the first mask pixel of each row, which needs at least one column.
  if (w == 0 || h == 0) return;
  const uint8* mask = maskA.data;
  for (int32 y = 0; y < h; ++y) {
    const uint8* m = mask + static_cast<int64>(y) * w;
    if (rA.interpolateReversedE) {
      for (int32 x = 0; x < w;) {
        if (m[x] != 2) {
          ++x;
          continue;
        }
        // The run is [x0, x1): mask 1 2 2 2 1 gives x0 = 1 and x1 = 4. Being maximal, its
        // neighbours are not mask 2, so the colours read beside it are never ones written by this
        // step.
        const int32 x0 = x;
        while (x < w && m[x] == 2) ++x;
        const int32 x1 = x;
        const bool hasLeft = x0 > 0, hasRight = x1 < w;
        for (int32 k = 0; k < x1 - x0; ++k) {
          // The background stays when the run spans the whole row, or when it has pixels on both
          // sides and neither is textured.
          Pixel v = bgA;
          if (hasLeft && hasRight) {
            const bool l = m[x0 - 1] == 1, r = m[x1] == 1;
            const Pixel lv = getA(x0 - 1, y), rv = getA(x1, y);
            for (int32 ch = 0; ch < channelsA; ++ch) {
              // Samples at pixel centres, so neither end repeats its neighbour: between 100 and
              // 200 a run of four gets 112.5, 137.5, 162.5 and 187.5, stored as 112, 138, 162 and
              // 188.
              if (l && r) v[ch] = lv[ch] + (static_cast<float>(k) + 0.5f) * (rv[ch] - lv[ch]) / static_cast<float>(x1 - x0);
              else if (l) v[ch] = lv[ch];
              else if (r) v[ch] = rv[ch];
            }
          } else if (hasLeft) {
            v = getA(x0 - 1, y);
          } else if (hasRight) {
            v = getA(x1, y);
          }
          setA(x0 + k, y, v);
        }
      }
    }
    // The first pixel decides for both sides: a row that starts inside the face gets no fade on
    // the right either.
    if (rA.backgroundSmoothingE && m[0] == 0) {
      int32 x1 = 0;
      while (x1 < w && m[x1] == 0) ++x1;
      // A row without face pixels has no colour to fade from, and x1 would lie past its end.
      if (x1 == w) continue;
      // Starts beside fromA, which keeps its colour, and keeps 99% of the remaining difference per
      // pixel: 200 over a background of 100 becomes 199, then 198.01, and about half the
      // difference is left after 69 pixels.
      auto fade = [&](const Pixel& vA, int32 fromA, int32 stepA, int32 countA) {
        float f = 1.0f;
        for (int32 k = 1; k <= countA; ++k) {
          f *= 0.99f;
          Pixel out = vA;
          for (int32 ch = 0; ch < channelsA; ++ch) out[ch] = bgA[ch] + f * (vA[ch] - bgA[ch]);
          setA(fromA + stepA * k, y, out);
        }
      };
      fade(getA(x1, y), x1, -1, x1);
      int32 x2 = x1 + 1;
      while (x2 < w && m[x2] != 0) ++x2;
      if (x2 < w) fade(getA(x2 - 1, y), x2 - 1, 1, w - x2);
    }
  }
}

}  // namespace

// Each triangle gets one affine map from canvas to texture positions, evaluated afresh at every
// textured pixel, so the span start and step callbacks are empty.
void vtp_Renderer::renderTexture(const vtp_Model& modelA, eim_Image& imageA, int32 widthA, int32 heightA) const {
  TextureRun run(kTextureSig, *this, modelA, imageA, widthA, heightA);
  const std::vector<ets_Float2DVec>& uv = run.uv;
  for (int32 t = 0; t < modelA.triangles(); ++t) {
    const ets_Int3DVec& c = modelA.triagArr[t];
    if (!run.drawable(modelA, c)) continue;
    const ets_Float3DVec &p1 = modelA.posArr[c.x], &p2 = modelA.posArr[c.y], &p3 = modelA.posArr[c.z];
    const ets_Float3DVec n3 = (p2 - p1).cross(p3 - p2);
    ets_Triangle3D u = textureTriangle(uv, c);
    float nu = orientation(uv[c.x], uv[c.y], uv[c.z]);
    ets_Int3DVec s;
    const bool hasMirror = run.mirror(modelA, t, s);
    if (hasMirror && (textureRenderMethodE == 1 || mirrorTextureE)) {
      const float ns = orientation(uv[s.x], uv[s.y], uv[s.z]);
      // Method 1 takes whichever side is larger in the texture, even when mirrorTextureE is set;
      // otherwise mirrorTextureE takes the partner outright. The partner winds the other way,
      // hence the sign: nu = 40 and ns = -100 compare as 40 < 100, so the partner is used and nu
      // becomes 100.
      if (textureRenderMethodE != 1 || nu < -ns) {
        u = textureTriangle(uv, s);
        nu = -ns;
      }
    }
    const ets_Float2DAlt map = triangleOf(p1, p2, p3).alt(u);
    const ets_Float3DVec n = normalized(n3);
    // Judged on the side chosen above, so a folded triangle with a sound partner can still be
    // textured. flatColour may yet turn this on for a back face.
    bool reversed = nu < 0.0f ? !renderReversedE : false;
    const bool back = n.z < 0.0f;
    const ebs_RGB colour = run.flatColour(*this, n, reversed);
    scanTriangle(
        run.canvas, p1, p2, p3, n, [](float, float) {},
        [&](int32 xA, int32 yA) {
          if (reversed) {
            run.flat(xA, yA, colour, back);
            return;
          }
          // Samples at the pixel's centre: column 7 is mapped from x = 7.5.
          const ets_Float2DVec at = map * ets_Float2DVec(static_cast<float>(xA) + 0.5f, static_cast<float>(yA) + 0.5f);
          run.textured(xA, yA, vtp_rgbVec(*run.texture, at));
        },
        [] {});
  }
  if (run.canvas.isRgb()) postProcess(run.mask, static_cast<eim_RGBByteImage&>(imageA));
  else postProcess(run.mask, static_cast<eim_ByteImage&>(imageA));
}

// Blends each pixel from the triangle's own texture and its mirror partner's, weighted by how
// large and unfolded each side is in the texture. A first pass over the triangles must finish the
// node weights before the second draws with them.
void vtp_Renderer::renderSymMorphTexture(const vtp_Model& modelA, eim_Image& imageA, int32 widthA,
                                         int32 heightA) const {
  TextureRun run(kSymSig, *this, modelA, imageA, widthA, heightA);
  const std::vector<ets_Float2DVec>& uv = run.uv;
  const float b = blendRatioE;
  // Per node the mean orientation of its triangles in the texture (library
  // arrays: a failed allocation raises their error).
  ert_TmplArr<float> weightArr;
  ert_TmplArr<int32> countArr;
  weightArr.size(run.usable);
  countArr.size(run.usable);
  float* weight = weightArr.data;
  int32* count = countArr.data;
  std::fill(weight, weight + run.usable, 0.0f);
  std::fill(count, count + run.usable, 0);
  for (int32 t = 0; t < modelA.triangles(); ++t) {
    const ets_Int3DVec& c = modelA.triagArr[t];
    // Needs only texture positions, so a triangle whose canvas positions are not finite still
    // counts towards its nodes' weights.
    if (!inside(c, run.usable)) continue;
    const float w = orientation(uv[c.x], uv[c.y], uv[c.z]);
    for (int32 v : {c.x, c.y, c.z}) weight[v] += w, ++count[v];
  }
  for (int32 i = 0; i < run.usable; ++i) {
    // A node in no usable triangle keeps weight 0 instead of dividing by zero.
    if (count[i] >= 1) weight[i] = static_cast<float>(static_cast<double>(weight[i]) / count[i]);
  }
  for (int32 t = 0; t < modelA.triangles(); ++t) {
    const ets_Int3DVec& c = modelA.triagArr[t];
    if (!run.drawable(modelA, c)) continue;
    const ets_Float3DVec &p1 = modelA.posArr[c.x], &p2 = modelA.posArr[c.y], &p3 = modelA.posArr[c.z];
    const ets_Float3DVec n3 = (p2 - p1).cross(p3 - p2);
    ets_Triangle3D u = textureTriangle(uv, c);
    float nu = orientation(uv[c.x], uv[c.y], uv[c.z]);
    // Without a usable partner both sides stay identical, so the blend gives the plain texture
    // whatever the ratio.
    ets_Triangle3D s = u;
    float ns = nu;
    // Inverting the rows (x, y, 1) turns three corner weights into a plane. Corners (0, 0), (10,
    // 0), (0, 10) with weights 100, 200, 300 give (10, 20, 100), hence 50 + 100 + 100 = 250 at (5,
    // 5).
    const ets_Float3DMat k = ets_Float3DMat(p1.x, p1.y, 1.0f, p2.x, p2.y, 1.0f, p3.x, p3.y, 1.0f).inverted();
    ets_Float3DVec cu = k * ets_Float3DVec(weight[c.x], weight[c.y], weight[c.z]);
    ets_Float3DVec cs = cu;
    ets_Int3DVec m;
    if (run.mirror(modelA, t, m)) {
      s = textureTriangle(uv, m);
      ns = -orientation(uv[m.x], uv[m.y], uv[m.z]);
      cs = k * ets_Float3DVec(weight[m.x], weight[m.y], weight[m.z]);
      // Triangle, orientation and weight plane must change places together. The blend ratio then
      // scales the triangle's own side instead of the partner's.
      if (mirrorTextureE) {
        std::swap(u, s);
        std::swap(nu, ns);
        std::swap(cu, cs);
      }
    }
    const ets_Triangle3D tri = triangleOf(p1, p2, p3);
    const ets_Float2DAlt mu = tri.alt(u);
    const ets_Float2DAlt ms = tri.alt(s);
    const ets_Float3DVec n = normalized(n3);
    // One unfolded side is enough to texture the triangle; flat drawing needs both folded.
    bool reversed = (nu < 0.0f && ns < 0.0f) ? !renderReversedE : false;
    const bool back = n.z < 0.0f;
    const ebs_RGB colour = run.flatColour(*this, n, reversed);
    // Texture positions and weights advance along a span by their x
    // derivatives.
    ets_Float2DVec atU, atS;
    float wU = 0.0f, wS = 0.0f;
    const ets_Float2DVec du(mu.mat.xx, mu.mat.yx), ds(ms.mat.xx, ms.mat.yx);
    scanTriangle(
        run.canvas, p1, p2, p3, n,
        [&](float xA, float yA) {
          const ets_Float2DVec p(xA, yA);
          atU = mu * p;
          atS = ms * p;
          wU = cu.x * xA + cu.y * yA + cu.z;
          wS = cs.x * xA + cs.y * yA + cs.z;
        },
        [&](int32 xA, int32 yA) {
          if (reversed) {
            run.flat(xA, yA, colour, back);
            return;
          }
          // A side whose weight is negative here gets no share. With weights of 100 on both sides
          // and a ratio of 0.25, sS = 2500 and tt = 12500, so kU = 0.8 and kS = 0.2.
          const float aU = std::max(0.0f, wU), aS = std::max(0.0f, wS);
          const float sS = aS * aS * b;
          const float tt = sS + aU * aU;
          // Equal shares remain when both weights are clamped to 0, which avoids dividing by zero.
          float kU = 0.5f, kS = 0.5f;
          if (tt > 0.0f && std::isfinite(tt)) {
            const float inv = static_cast<float>(1.0 / static_cast<double>(tt));
            kU = aU * aU * inv;
            kS = sS * inv;
          } else if (tt > 0.0f) {
            // The float squares passed the float range (a blend ratio of
            // 3e38 times a squared weight of 4): 1 / t was 0, the mirror side's
            // share infinity times 0, and the pixel NaN, drawn black. The
            // shares are taken in double there.
            const double su = static_cast<double>(aU) * aU, ss = static_cast<double>(aS) * aS * b;
            kU = static_cast<float>(su / (ss + su));
            kS = static_cast<float>(ss / (ss + su));
          }
          if (run.canvas.isRgb()) {
            const ets_Float3DVec ru = vtp_rgbVec(*run.texture, atU), rs = vtp_rgbVec(*run.texture, atS);
            run.textured(xA, yA, ets_Float3DVec(kS * rs.x + kU * ru.x, kS * rs.y + kU * ru.y, kS * rs.z + kU * ru.z));
          } else {
            // Blends gray values in float and rounds once, unlike textured(), so it has to mark
            // the mask itself.
            const int64 i = static_cast<int64>(yA) * run.canvas.width() + xA;
            run.canvas.grey()[i] =
                byteOf(kS * vtp_floatPixel(*run.texture, atS) + kU * vtp_floatPixel(*run.texture, atU));
            run.mask.data[i] = 1;
          }
        },
        [&] {
          // Adding the first matrix column equals moving one pixel right in the map. All four
          // values must advance together, or colours and weights drift apart along the span.
          atU = atU + du;
          atS = atS + ds;
          wU += cu.x;
          wS += cs.x;
        });
  }
  if (run.canvas.isRgb()) postProcess(run.mask, static_cast<eim_RGBByteImage&>(imageA));
  else postProcess(run.mask, static_cast<eim_ByteImage&>(imageA));
}

// The image must have the mask's size: the rows and columns walked are the mask's, while offsets
// use the image's width.
void vtp_Renderer::postProcess(const eim_ByteImage& maskA, eim_ByteImage& imageA) const {
  typedef std::array<float, 1> Pixel;
  const Pixel bg = {static_cast<float>(grayOf(backgroundColorE))};
  const int32 w = imageA.width();
  postProcessRows(
      *this, maskA, 1, bg,
      [&](int32 xA, int32 yA) { return Pixel{static_cast<float>(imageA.data[static_cast<int64>(yA) * w + xA])}; },
      [&](int32 xA, int32 yA, const Pixel& vA) { imageA.data[static_cast<int64>(yA) * w + xA] = byteOf(vA[0]); });
}

void vtp_Renderer::postProcess(const eim_ByteImage& maskA, eim_RGBByteImage& imageA) const {
  typedef std::array<float, 3> Pixel;
  const Pixel bg = {static_cast<float>(backgroundColorE.r), static_cast<float>(backgroundColorE.g),
                    static_cast<float>(backgroundColorE.b)};
  const int32 w = imageA.width();
  postProcessRows(
      *this, maskA, 3, bg,
      [&](int32 xA, int32 yA) {
        const ebs_RGB& c = imageA.data[static_cast<int64>(yA) * w + xA];
        return Pixel{static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b)};
      },
      [&](int32 xA, int32 yA, const Pixel& vA) {
        imageA.data[static_cast<int64>(yA) * w + xA] = ebs_RGB(byteOf(vA[0]), byteOf(vA[1]), byteOf(vA[2]));
      });
}

void vtp_Renderer::renderToImage(const ebs_Object& objectA, eim_Image& imageA, int32 widthA, int32 heightA) const {
  // The model test comes first because a model is also a mesh; the other way round no model would
  // be textured. With showTextureE off a model falls through to surface drawing.
  if (showTextureE && objectA.isA(vtp_classIdOf(vtp_CID_Model))) {
    const vtp_Model& model = static_cast<const vtp_Model&>(objectA);
    // Every other method value goes to renderTexture, which itself treats 1 specially.
    if (textureRenderMethodE == 2) renderSymMorphTexture(model, imageA, widthA, heightA);
    else renderTexture(model, imageA, widthA, heightA);
    return;
  }
  if (objectA.isA(vtp_classIdOf(vtp_CID_Mesh))) {
    renderSurface(static_cast<const vtp_Mesh&>(objectA), imageA, widthA, heightA);
    return;
  }
  throw ert_Error("%s:\ncannot render object '%s'\n",
                  "void vtp_Renderer::renderToImage( const ebs_Object& objectA, eim_Image& imageA, int32 widthA, "
                  "int32 heightA ) const",
                  objectA.classId().name);
}

void vtp_Renderer::render(const ebs_Object& objectA, ebs_Object& imageA, int32 widthA, int32 heightA) const {
  // Guards the cast below, and only asks for some image class; whether the pixel type can be drawn
  // into is left to the drawing methods.
  if (!imageA.isA(eim_classIdOf(eim_CID_Image))) {
    throw ert_Error("%s:\ncannot render to %s",
                    "void vtp_Renderer::render( const ebs_Object& objectA, ebs_Object& imageA, int32 widthA, int32 "
                    "heightA ) const",
                    imageA.classId().name);
  }
  renderToImage(objectA, static_cast<eim_Image&>(imageA), widthA, heightA);
}
