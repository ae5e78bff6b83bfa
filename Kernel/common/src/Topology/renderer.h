// vtp_Renderer: draws a face mesh into a gray or colour image, orthographic
// along z with a depth buffer (the smallest z wins; equal depths keep the
// earlier triangle). A pixel's centre is (x + 0.5, y + 0.5); rows run from
// rint of the lowest corner y, spans from rint of the edge x at the row's
// centre, rint rounding halves to even. renderSurface shades each triangle
// flat (lit front faces, the fallback colour behind). Triangles with a
// corner outside the positions, or not finite, draw nothing; rows, columns
// and colours are clamped in float before conversion; negative sizes and
// sizes beyond the image limit meet the depth buffer's (a float image's)
// size error before anything changes. Any two
// renderers compare equal.
#ifndef KERNEL_COMMON_SRC_TOPOLOGY_RENDERER_H_
#define KERNEL_COMMON_SRC_TOPOLOGY_RENDERER_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/pixel.h"
#include "Kernel/common/src/Image/image.h"
#include "Kernel/common/src/Tensor/vec3d.h"
#include "Kernel/common/src/Topology/mesh.h"

class eim_ByteImage;
class eim_RGBByteImage;
class vtp_Model;

class vtp_Renderer : public ebs_Object {
 public:
  vtp_Renderer() {}
  vtp_Renderer(const vtp_Renderer& rendererA) : ert_RefCounted(), ebs_Object() { operator=(rendererA); }
  explicit vtp_Renderer(const ebs_Object& objectA) { operator=(objectA); }
  ~vtp_Renderer() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  virtual vtp_Renderer& operator=(const vtp_Renderer& rendererA);

  void renderSurface(const vtp_Mesh& meshA, eim_Image& imageA, int32 widthA, int32 heightA) const;
  // The model with its texture: each triangle's own texture triangle, its
  // mirror partner's (mirrorTextureE), or the better of both (method 1).
  // Triangles folded over in the texture are drawn flat (mask 2) and filled
  // by the post-processing. A model without a texture raises.
  void renderTexture(const vtp_Model& modelA, eim_Image& imageA, int32 widthA, int32 heightA) const;
  // Per pixel the own and the mirror texture mixed by how frontally each
  // side was seen in the texture.
  void renderSymMorphTexture(const vtp_Model& modelA, eim_Image& imageA, int32 widthA, int32 heightA) const;
  // Fills reversed runs (mask 2) from their textured neighbours and fades
  // the background into the face edge, as the settings ask.
  void postProcess(const eim_ByteImage& maskA, eim_ByteImage& imageA) const;
  void postProcess(const eim_ByteImage& maskA, eim_RGBByteImage& imageA) const;
  // A mesh or model into any image, by the class of objectA and the
  // texture settings.
  void renderToImage(const ebs_Object& objectA, eim_Image& imageA, int32 widthA, int32 heightA) const;
  // The same when imageA is an image.
  void render(const ebs_Object& objectA, ebs_Object& imageA, int32 widthA, int32 heightA) const;

  ebs_RGB backgroundColorE{128, 128, 128};
  ebs_RGB fallbackColorE{96, 96, 96};
  ebs_RGB lightColorE{255, 255, 255};
  ets_Float3DVec lightVecE{1.0f, 1.0f, 3.0f};
  float ambientIntensityE = 0.2f;
  bool showTextureE = true;
  bool renderInsideE = false;
  bool renderReversedE = false;
  bool interpolateReversedE = true;
  int32 textureRenderMethodE = 0;
  bool backgroundSmoothingE = false;
  float blendRatioE = 1.0f;
  bool mirrorTextureE = false;
};

#endif  // KERNEL_COMMON_SRC_TOPOLOGY_RENDERER_H_
