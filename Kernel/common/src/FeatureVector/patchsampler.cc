#include "Kernel/common/src/FeatureVector/patchsampler.h"

#include <cmath>

#include "Kernel/common/src/Basic/dot.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/FeatureVector/facenorm.h"
#include "Kernel/common/src/Image/filterwarp.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/imagevecmap.h"
#include "Kernel/common/src/Tensor/tensorlib.h"
#include "Kernel/common/src/Tensor/vectormap.h"

int32 vfv_patchSide(float radiusA, const char* sigA) {
  // A radius that is not a number is refused with those below 1: its side
  // has no int32 value.
  if (!(radiusA >= 1.0f)) throw ert_Error("%s:\nradius < 1", sigA);
  const float side = std::nearbyint(2.0f * radiusA);
  // The patch (side x side bytes) and its vector are allocated by the side:
  // a stored radius could ask for any size.
  if (!(side <= static_cast<float>(vfv_kMaxPatchSide))) {
    throw ert_Error("%s:\npatch side of radius %g is above %i", sigA, static_cast<double>(radiusA), vfv_kMaxPatchSide);
  }
  return static_cast<int32>(side);
}

void vfv_warpPatch(const eim_ByteImage& imageA, const ets_Float2DVec& centreA, const ets_Float2DMat& frameA,
                   bool turnA, float angDegA, int32 sideA, eim_ByteImage& patchA, ebs_ByteArr& bufferA) {
  ets_Float2DMat t = frameA.inverse();  // singular: the zero matrix
  if (turnA) {
    ets_Float2DMat turn;
    turn.setRotation(static_cast<float>(-angDegA * 0.017453292519943295));
    t = turn * t;
  }
  const float h = static_cast<float>(sideA - 1) * 0.5f;
  const ets_Float2DVec tc = t * centreA;
  const ets_Float2DAlt toPatch(ets_Float2DVec(h - tc.x, h - tc.y), t);
  eim_filterWarp(patchA, imageA, toPatch, sideA, sideA, 3.0f, bufferA, true);
}

void vfv_patchVector(const eim_ByteImage& patchA, ets_FloatVec& vecA) {
  const int32 n = patchA.width() * patchA.height();
  vecA.size(n);
  double sum = 0.0;
  for (int32 i = 0; i < n; ++i) {
    vecA[i] = static_cast<float>(patchA.data[i]);
    sum += vecA[i];
  }
  if (n == 0) return;
  const float mean = static_cast<float>(sum / n);
  for (int32 i = 0; i < n; ++i) vecA[i] -= mean;
  const float d = ebs_dot(vecA.data, vecA.data, n);
  if (!(d > 0.0f)) return;
  const float scale = static_cast<float>(1.0 / std::sqrt(static_cast<double>(d)));
  for (int32 i = 0; i < n; ++i) vecA[i] *= scale;
}

const ets_VectorMap* vfv_cueMap(const ebs_ObjectRef& mapA, const char* sigA) {
  if (mapA.isNull()) return nullptr;
  const ets_VectorMap* map = mapA.get()->isA(ets_classIdOf(ets_CID_VectorMap))
                                 ? dynamic_cast<const ets_VectorMap*>(mapA.get())
                                 : nullptr;
  if (map == nullptr) throw ert_Error("%s:\ninvalid vector map %s", sigA, mapA.get()->classId().name);
  return map;
}

void vfv_cueVector(const eim_ByteImage& patchA, const eim_ImageVecMap* imageMapA, const ets_VectorMap* cueMapA,
                   ets_FloatVec& vecA) {
  if (imageMapA == nullptr && cueMapA == nullptr) {
    vfv_patchVector(patchA, vecA);
    return;
  }
  // A cue map that raised (an input of a length it does not take) left vecA
  // holding the patch's own vector: the vector is built aside.
  ets_FloatVec vec;
  if (imageMapA == nullptr) {
    vfv_patchVector(patchA, vec);
  } else {
    imageMapA->map(patchA, vec);
  }
  if (cueMapA != nullptr) {
    ets_FloatVec mapped;
    cueMapA->map(vec, mapped);
    vecA = mapped;
  } else {
    vecA = vec;
  }
}

void vfv_cuePatch(const vfv_CueInfo& infoA, const eim_ByteImage& imageA, const ebs_ObjectRef& localImgVecMapA,
                  eim_ByteImage& patchA, ebs_ByteArr& bufferA, ets_FloatVec& vecA, const char* sigA) {
  const int32 side = vfv_patchSide(infoA.radiusE, sigA);
  // The tilt's 2x2 block as the arithmetic gives it. A normal at right
  // angles to the image (z = 0) turns by arccos(0) rounded to float, not
  // exactly a quarter turn: the block is nearly, not exactly, singular, so
  // such a cue gives a squeezed patch (one value a row), not the all-zero
  // patch the exact rotation would; the stated arithmetic is kept.
  const ets_Float3DMat r = vfv_surfaceRotation(infoA.surfaceE);
  vfv_warpPatch(imageA, ets_Float2DVec(infoA.positionE.x, infoA.positionE.y), ets_Float2DMat(r.xx, r.xy, r.yx, r.yy),
                true, infoA.angE, side, patchA, bufferA);
  if (infoA.spinE < 0) patchA.mirrorX();
  if (!localImgVecMapA.isNull() && !infoA.ivmapE.isNull()) {
    throw ert_Error("%s:\nlocalImgVecMapE and ivmap in cue info cannot both be specified at the same time", sigA);
  }
  const ebs_ObjectRef& ivmap = localImgVecMapA.isNull() ? infoA.ivmapE : localImgVecMapA;
  const eim_ImageVecMap* imageMap = nullptr;
  if (!ivmap.isNull()) {
    imageMap = ivmap.get()->isA(eim_classIdOf(eim_CID_ImageVecMap)) ? dynamic_cast<const eim_ImageVecMap*>(ivmap.get())
                                                                     : nullptr;
    if (imageMap == nullptr) throw ert_Error("%s:\ninvalid image vector map %s", sigA, ivmap.get()->classId().name);
  }
  // Every refusal comes before vecA is written: a failing call leaves it as it was.
  const ets_VectorMap* cueMap = vfv_cueMap(infoA.mapE, sigA);
  vfv_cueVector(patchA, imageMap, cueMap, vecA);
}
