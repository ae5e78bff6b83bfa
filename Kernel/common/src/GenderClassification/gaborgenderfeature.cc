#include "Kernel/common/src/GenderClassification/gaborgenderfeature.h"

#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/GenderClassification/genderlib.h"
#include "Kernel/common/src/GenderClassification/vgc_internal.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/PoseFeature/feature.h"
#include "Kernel/common/src/PoseFeature/posefeaturelib.h"

using vgc_internal::field;
using vgc_internal::key;

namespace {

const int32 kVersion = 101;
const char* const kPrepareSig = "void vgc_GaborGenderFeature::prepare()";
const char* const kProcessSig =
    "float vgc_GaborGenderFeature::process( const eim_ByteImage& imageA, const egp_SpatialGraph& graphA )";
// Bound of each stored patch side: prepare runs on every read and allocates
// the patch from the two sides, so a model of a few bytes could otherwise ask
// for two gigabytes. Far above any trained model (32 x 32).
const int32 kMaxPatchSide = 4096;
// Bound of the jet entries one evaluation computes, an entry for every kernel
// at every grid point, each a sum over the kernel's support. Sizes within
// every bound above (4096 x 4096, 32 levels and orientations: 1024 kernels at
// 128 x 128 points) made each face cost 16 million entries, ten seconds under
// the sanitizers and over a hundred megabytes, on any input. A trained model
// computes 1024 (64 kernels at 4 x 4 points).
const int64 kMaxJetEntries = int64{1} << 20;

}  // namespace

vgc_GaborGenderFeature::vgc_GaborGenderFeature(const vgc_GaborGenderFeature& featureA)
    : ert_RefCounted(), ebs_Object() {
  init();
  operator=(featureA);
}

vgc_GaborGenderFeature::vgc_GaborGenderFeature(const ebs_Object& objectA) {
  init();
  operator=(objectA);
}

ebs_Object& vgc_GaborGenderFeature::operator=(const ebs_Object& objectA) {
  return operator=(vgc_internal::checkedSource<vgc_GaborGenderFeature>(
      objectA, vgc_CID_GaborGenderFeature, "ebs_Object& vgc_GaborGenderFeature::operator=( const ebs_Object& objectA )"));
}

vgc_GaborGenderFeature& vgc_GaborGenderFeature::operator=(const vgc_GaborGenderFeature& featureA) {
  if (this == &featureA) return *this;
  // The source may be the object this member holds (outer = *outer.member),
  // or a member of it, which assigning the member released while the rest of
  // the source was still to be read: what it holds is kept until the end.
  const ebs_ObjectArr formerFeatureArr(featureArrE, 1);
  featureArrE = featureA.featureArrE;  // clones
  patchWidthE = featureA.patchWidthE;
  patchHeightE = featureA.patchHeightE;
  refGraphE = featureA.refGraphE;
  levelsE = featureA.levelsE;
  orientationsE = featureA.orientationsE;
  preparedE = false;
  return *this;
}

const ebs_ClassId& vgc_GaborGenderFeature::classId() const { return vgc_classIdOf(vgc_CID_GaborGenderFeature); }

void vgc_GaborGenderFeature::init() {
  patchWidthE = 32;
  patchHeightE = 32;
  levelsE = 8;
  orientationsE = 8;
  gridStepE = 2;
  workSizeE = 128;
  preparedE = false;
}

esm_OutStream& vgc_GaborGenderFeature::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  field(outA, "feature arr = ", [&] { featureArrE.write(outA); });
  field(outA, "patch width = ", [&] { outA.write(patchWidthE); });
  field(outA, "patch height = ", [&] { outA.write(patchHeightE); });
  field(outA, "ref graph = ", [&] { refGraphE.write(outA); });
  field(outA, "levels = ", [&] { outA.write(levelsE); });
  field(outA, "orientations = ", [&] { outA.write(orientationsE); });
  return outA;
}

esm_InStream& vgc_GaborGenderFeature::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  // Read aside and taken whole once prepared: a read refused part-way
  // (after the patch sizes) kept the fields read before the refusal, sizes
  // its set-up refuses, which the feature then wrote and could not read
  // back. The fields change together with the flag, so an evaluation never
  // fills the old patch and grid with new sizes.
  vgc_GaborGenderFeature stored;
  key(inA, "feature arr =");
  stored.featureArrE.read(inA);
  key(inA, "patch width =");
  inA.read(stored.patchWidthE);
  key(inA, "patch height =");
  inA.read(stored.patchHeightE);
  key(inA, "ref graph =");
  stored.refGraphE.read(inA);
  key(inA, "levels =");
  inA.read(stored.levelsE);
  key(inA, "orientations =");
  inA.read(stored.orientationsE);
  stored.prepare();
  operator=(stored);
  prepare();
  return inA;
}

void vgc_GaborGenderFeature::prepare() {
  if (preparedE) return;
  // The mosaic's own conditions: every size positive (levels, orientations
  // and n are divisors), n at most the work size (else the grid step is 0),
  // at least one grid point per block side and the blocks inside the patch
  // (else the mosaic reads past the grid or writes past the patch), and
  // sides within the patch bound (the patch is allocated from them). The
  // kernel count has the Gabor kernels' own bound.
  const bool sizesOk = patchWidthE > 0 && patchWidthE <= kMaxPatchSide && patchHeightE > 0 &&
                       patchHeightE <= kMaxPatchSide && levelsE > 0 && orientationsE > 0;
  const int32 n = sizesOk ? patchWidthE / levelsE : 0;
  const int32 b = sizesOk ? patchWidthE / orientationsE : 0;
  if (!sizesOk || n < 1 || n > workSizeE || b < 1 || b > n || static_cast<int64>(levelsE) * b > patchWidthE ||
      static_cast<int64>(orientationsE) * b > patchHeightE) {
    throw ert_Error("%s:\nvgc_GaborGenderFeature:: patch width %i, patch height %i, levels %i and orientations %i do "
                    "not make a Gabor patch\n",
                    kPrepareSig, patchWidthE, patchHeightE, levelsE, orientationsE);
  }
  patchE.size(patchWidthE * patchHeightE);
  workImageE.size(workSizeE, workSizeE);
  gridStepE = workSizeE / n;
  gridE.size(n * n);
  for (int32 row = 0; row < n; ++row) {
    for (int32 col = 0; col < n; ++col) {
      gridE[row * n + col] = ets_Float2DVec(static_cast<float>(col * gridStepE + gridStepE / 2),
                                            static_cast<float>(row * gridStepE + gridStepE / 2));
    }
  }
  gaborParamE.init(levelsE, orientationsE, 1.4, 0.8333, 4.63, 6.0);
  if (static_cast<int64>(levelsE) * orientationsE * n * n > kMaxJetEntries) {
    throw ert_Error("%s:\nvgc_GaborGenderFeature:: patch width %i, patch height %i, levels %i and orientations %i do "
                    "not make a Gabor patch\n",
                    kPrepareSig, patchWidthE, patchHeightE, levelsE, orientationsE);
  }
  preparedE = true;
}

float vgc_GaborGenderFeature::squash(float activityA) {
  const double x = static_cast<double>(0.01f * activityA);
  if (x > 0) {
    const double e = std::exp(-x);
    return static_cast<float>((1.0 - e) / (1.0 + e));
  }
  const double e = std::exp(x);
  return static_cast<float>((e - 1.0) / (e + 1.0));
}

float vgc_GaborGenderFeature::process(const eim_ByteImage& imageA, const egp_SpatialGraph& graphA) {
  // The first feature must be a patch feature whose patch fits the mosaic.
  const vpf_Feature& patchFeature = vgc_internal::firstPoseFeature(featureArrE, kProcessSig);
  prepare();
  if (patchFeature.patchWidth() < 0 || patchFeature.patchHeight() < 0 || patchFeature.patchWidth() > patchWidthE ||
      patchFeature.patchHeight() > patchHeightE) {
    throw ert_Error("%s:\npatch feature of %i x %i does not fit the %i x %i Gabor patch", kProcessSig,
                    patchFeature.patchWidth(), patchFeature.patchHeight(), patchWidthE, patchHeightE);
  }
  const ebs_BitField all(0xffffffffu);
  egp_SpatialGraph normal = refGraphE;
  const ets_Float3DVec centre = normal.centerOfGravity(all);
  normal.translate(ets_Float3DVec(-centre.x, -centre.y, -centre.z), all);
  const float s = static_cast<float>(workSizeE) / static_cast<float>(patchWidthE);
  normal.scale(s, normal.centerOfGravity(all), egp_SpatialGraph(normal), all);
  normal.translate(ets_Float3DVec(static_cast<float>(workSizeE / 2), static_cast<float>(workSizeE / 2), 0), all);
  const ets_Float2DAlt alt = egp_alt2D(graphA, normal, ets_RIGID);
  workImageE.warp(imageA, alt, workSizeE, workSizeE);
  cueImageE.image(workImageE, gaborParamE);
  cueImageE.extractCues(gridE, cueArrE);
  const int32 b = patchWidthE / orientationsE;
  for (int32 level = 0; level < levelsE; ++level) {
    for (int32 orientation = 0; orientation < orientationsE; ++orientation) {
      const int32 entry = orientation * levelsE + level;
      for (int32 v = 0; v < b; ++v) {
        for (int32 u = 0; u < b; ++u) {
          const float t = 255.0f * cueArrE.jet(u + v * b)[entry].abs;
          // Clamped in float first: NaN gives 0, huge values 255.
          const float clamped = t >= 255.0f ? 255.0f : (t > 0.0f ? t : 0.0f);
          patchE[(orientation * b + v) * patchWidthE + level * b + u] = static_cast<uint8>(clamped);
        }
      }
    }
  }
  return squash(patchFeature.activity(patchE.data, patchWidthE));
}
