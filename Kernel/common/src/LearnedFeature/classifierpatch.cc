#include "Kernel/common/src/LearnedFeature/classifierpatch.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Kernel/common/src/DetectionFramework/detectionlib.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/LearnedFeature/feature.h"
#include "Kernel/common/src/LearnedFeature/intimages.h"
#include "Kernel/common/src/LearnedFeature/lf_internal.h"
#include "Kernel/common/src/LearnedFeature/opinion.h"
#include "Kernel/common/src/LearnedFeature/patchimagetrafo.h"
#include "Kernel/common/src/Operator/logitsclop.h"
#include "Kernel/common/src/Tensor/scalarmap.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

const vde_ImageTrafo& vlf_ClassifierPatch::checkedTrafo(const eim_Image& imageA, const ebs_ObjectRef& trafoA,
                                                       const char* sigA) {
  if (!imageA.isA(eim_classIdOf(eim_CID_ByteImage))) throw ert_Error("%s:\nimageA must be eim_ByteImage", sigA);
  if (trafoA.isNull()) throw ert_Error("%s:\npatch trafo missing", sigA);
  const vde_ImageTrafo* trafo = vlf_internal::heldAs<vde_ImageTrafo>(trafoA, vde_classIdOf(vde_CID_ImageTrafo));
  if (trafo == nullptr) throw ert_Error("%s:\ninvalid patch trafo", sigA);
  return *trafo;
}

const ets_ScalarOperator* vlf_ClassifierPatch::optionalOperator(const ebs_ObjectRef& operatorA, const char* sigA) {
  if (operatorA.isNull()) return nullptr;
  const ets_ScalarOperator* op =
      vlf_internal::heldAs<ets_ScalarOperator>(operatorA, ets_classIdOf(ets_CID_ScalarOperator));
  if (op == nullptr) throw ert_Error("%s:\ninvalid conf operator %s", sigA, operatorA.get()->classId().name);
  return op;
}

namespace {

const int64 kMaxBorderedSide = 4096;

}  // namespace

void vlf_ClassifierPatch::checkSize(const vlf_PatchSize& sizeA, int32 borderA, const char* sigA) {
  if (borderA < 0) throw ert_Error("%s:\nnegative border %i", sigA, borderA);
  const int64 wide = static_cast<int64>(sizeA.widthE) + 2 * static_cast<int64>(borderA);
  const int64 high = static_cast<int64>(sizeA.heightE) + 2 * static_cast<int64>(borderA);
  // The window is tried at every one of (2 x border + 1)^2 shifts over
  // tables built in full: a stored border of ten thousand made one call
  // allocate gigabytes and evaluate the feature 4e8 times. A patch is a face
  // window of a few hundred pixels; a bordered side past kMaxBorderedSide is
  // refused.
  if (sizeA.widthE < 0 || sizeA.heightE < 0 || wide > kMaxBorderedSide || high > kMaxBorderedSide) {
    throw ert_Error("%s:\npatch %i x %i with border %i out of range", sigA, sizeA.widthE, sizeA.heightE, borderA);
  }
}

float vlf_ClassifierPatch::dampedConfidence(const vlf_Feature& featureA, const vlf_Patch& patchA,
                                            vlf_Opinion& opinionA, int32 activeA, float stageBaseA,
                                            const char* sigA) {
  opinionA.reset();
  featureA.evaluate(patchA, opinionA);
  float v = opinionA.confidenceE;
  if (opinionA.statusE == -1) {
    // The stage counter is unsigned: the difference wraps as the stored
    // models' arithmetic does before it is read as int32.
    const int32 missed = static_cast<int32>(static_cast<uint32>(activeA) - opinionA.stageE);
    const int32 k = std::max(0, missed);
    const double damped = std::pow(static_cast<double>(stageBaseA), k) * v;
    // A stored base above 1 (or infinite, or no number) raised to the
    // stages a window missed gave a score that is infinite or no number
    // for a finite confidence: refused.
    if (!(std::fabs(damped) <= FLT_MAX) && std::isfinite(v)) {
      throw ert_Error("%s:\nstage base %g over %i stages takes confidence %g past the float range", sigA,
                      static_cast<double>(stageBaseA), k, static_cast<double>(v));
    }
    v = static_cast<float>(damped);
  }
  return v;
}

float vlf_ClassifierPatch::windowMean(float floatSumA, double wideSumA, int32 shiftsA, float meanA) {
  // Finite window values whose float sum overflowed: the mean would be
  // infinite (and no number once squashed with a factor of 0).
  if (std::isfinite(floatSumA) || !std::isfinite(wideSumA)) return meanA;
  const double mean = wideSumA / (static_cast<double>(shiftsA) * shiftsA);
  return static_cast<float>(std::clamp(mean, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

void vlf_ClassifierPatch::make(const vde_ImageTrafo& trafoA, const eim_Image& imageA, const egp_SpatialGraph& graphA,
                               const vlf_PatchSize& sizeA, int32 borderA, const char* sigA) {
  const int32 w = sizeA.widthE + 2 * borderA;
  const int32 h = sizeA.heightE + 2 * borderA;
  imageE.size(w, h);
  trafoA.process(imageA, graphA, imageE);
  // A transform of its own size may hand back less than asked for.
  if (imageE.width() < w || imageE.height() < h) {
    throw ert_Error("%s:\npatch image %i x %i smaller than %i x %i", sigA, imageE.width(), imageE.height(), w, h);
  }
  vlf_createIntImages(imageE, intImageE, sqrIntImageE);
  patchE = vlf_Patch(sizeA.widthE, sizeA.heightE, imageE.width(), imageE.height(), intImageE.width());
  shiftsE = 2 * borderA + 1;
}

void vlf_ClassifierPatch::checkFits(const vlf_Feature& featureA, const char* nameA, const char* sigA) const {
  // The transform may hand back more than the bordered patch: what counts is
  // the image the windows move over (make keeps it at least that large).
  const int32 roomW = imageE.width() - (shiftsE - 1);
  const int32 roomH = imageE.height() - (shiftsE - 1);
  if (featureA.patchWidth() > roomW || featureA.patchHeight() > roomH) {
    throw ert_Error("%s:\n%s (%i x %i) larger than the patch (%i x %i)", sigA, nameA, featureA.patchWidth(),
                    featureA.patchHeight(), roomW, roomH);
  }
}

const vlf_Patch& vlf_ClassifierPatch::at(int32 xA, int32 yA) {
  patchE.xE = xA;
  patchE.yE = yA;
  patchE.pixelPtrE = imageE.data + xA + static_cast<int64>(yA) * patchE.imgWidthE;
  patchE.sumPtrE = intImageE.data + xA + static_cast<int64>(yA) * patchE.intWidthE;
  patchE.sqrSumPtrE = sqrIntImageE.data + xA + static_cast<int64>(yA) * patchE.intWidthE;
  return patchE;
}

void vlf_ClassifierFields::readTrafo(esm_InStream& inA, ebs_ObjectRef& trafoA) {
  if (versionE == 100) {
    vlf_internal::readField(inA, "ref graph =", refGraphE);
    vlf_internal::readField(inA, "ref distance =", refDistanceE);
  } else if (versionE > 100) {
    vlf_internal::readField(inA, "patch trafo =", trafoA);
  }
}

void vlf_ClassifierFields::readOperator(esm_InStream& inA, ebs_ObjectRef& trafoA, ebs_ObjectRef& operatorA,
                                        float offsetShiftA, const char* classNameA) {
  if (versionE > 100) {
    vlf_internal::readField(inA, "conf operator =", operatorA);
    return;
  }
  if (versionE < 100) return;
  float factor = 0.0f, offset = 0.0f;
  vlf_internal::readField(inA, "conf factor =", factor);
  vlf_internal::readField(inA, "conf offset =", offset);
  if (!std::isfinite(factor) || std::isnan(offset - offsetShiftA)) {
    throw ert_Error("esm_InStream& %s::read( esm_InStream& inA ):\nconf factor %g and offset %g give confidences that "
                    "are not finite",
                    classNameA, static_cast<double>(factor), static_cast<double>(offset));
  }
  vlf_PatchImageTrafo trafo;
  trafo.refGraphE = refGraphE;
  trafo.fullWarpE = false;
  trafo.widthE = -1;
  trafo.heightE = -1;
  trafo.refDistanceE = vde_RefDistance(0, 1, refDistanceE);
  trafo.offsetE = ets_Float2DVec(0.0f, 0.0f);
  trafoA.assign(trafo);
  operatorA.assign(vop_LogitSclOp(factor, offset - offsetShiftA, 0.0f, 1.0f));
}
