// The scan of vlf_AdvancedDetector: sections, scales, windows, candidates,
// clusters and faces.
#include <algorithm>
#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/LearnedFeature/advanceddetector.h"
#include "Kernel/common/src/LearnedFeature/anglemap.h"
#include "Kernel/common/src/LearnedFeature/learnedfeaturelib.h"
#include "Kernel/common/src/LearnedFeature/lf_internal.h"
#include "Kernel/common/src/LearnedFeature/opinion.h"
#include "Kernel/common/src/LearnedFeature/patch.h"
#include "Kernel/common/src/LearnedFeature/specs.h"

namespace {

const char kProcessSig[] =
    "int32 vlf_AdvancedDetector::process( const eim_ByteImage& imageA, const ets_IntRect& regionA, vde_DetInfoArr& "
    "infoArrA ) const";
const char kWorkImageSig[] = "void vlf_AdvancedDetector::createWorkImage() const";
const char kSectionSig[] = "void vlf_AdvancedDetector::createSectionIntImages() const";
const char kAverageSig[] = "vdt_DetInfo vlf_AdvancedDetector::weightedAverage( .... ) const";
const float kLowestFloat = -3.4028235e38f;
// A step just above 1 would otherwise scan millions of scales.
const double kMaxScales = 1000.0;

}  // namespace

vlf_internal::ScanEngine::Settings vlf_AdvancedDetector::engineSettings() const {
  vlf_internal::ScanEngine::Settings s;
  s.borderWidth = borderWidthE;
  s.borderHeight = borderHeightE;
  s.borderSoftening = borderSofteningE;
  s.maskSoftening = true;
  s.sectionHeight = sectionHeightE;
  s.workImageSig = kWorkImageSig;
  s.sectionSig = kSectionSig;
  return s;
}

void vlf_AdvancedDetector::createTables() const {
  engineE.createTables(engineSettings(), patchHeight(), kSectionSig);
}

void vlf_AdvancedDetector::prepareScan(const eim_ByteImage& imageA, const ets_IntRect& regionA) const {
  const bool section = !regionA.isEmpty();
  const ets_IntRect S = section ? regionA : ets_IntRect(0, 0, imageA.width(), imageA.height());
  engineE.setSection(imageA, S, kProcessSig);
  scaleE = minScaleE;
  const int32 pw = patchWidth();
  const int32 ph = patchHeight();
  const float w0 = static_cast<float>(S.vecMax.x - S.vecMin.x);
  const float h0 = static_cast<float>(S.vecMax.y - S.vecMin.y);
  if (useBorderInEffMaxScaleE) {
    const int64 ew = std::max<int64>(static_cast<int64>(pw) - 2 * static_cast<int64>(borderWidthE) + 1, pw / 2);
    const int64 eh = std::max<int64>(static_cast<int64>(ph) - 2 * static_cast<int64>(borderHeightE) + 1, ph / 2);
    maxScaleE = std::min(w0 / static_cast<float>(ew), h0 / static_cast<float>(eh));
  } else {
    maxScaleE = std::min(w0 / static_cast<float>(pw + 1), h0 / static_cast<float>(ph + 1));
  }
  if (maxScaleLimitE >= 0.0f) maxScaleE = std::min(maxScaleE, maxScaleLimitE);
  engineE.prepareLevel(scaleE, kProcessSig);
  engineE.createWorkImage(scaleE, engineSettings());
  createTables();
  engineE.createExclusions(objectListE, S, kProcessSig);
  engineE.updateExclusions(scaleE, pw, ph, engineSettings());
}

bool vlf_AdvancedDetector::nextScale() const {
  const float s = scaleStepE * scaleE;
  if (s >= maxScaleE) return false;
  scaleE = s;
  engineE.followScale(s);
  engineE.createWorkImage(scaleE, engineSettings());
  createTables();
  engineE.updateExclusions(scaleE, patchWidth(), patchHeight(), engineSettings());
  return true;
}

void vlf_AdvancedDetector::scanGrid(int32 stepA) const {
  const int32 pw = patchWidth();
  const int32 ph = patchHeight();
  const int32 half = stepA / 2;
  const int64 ww = engineE.workWidth();
  const int64 wh = engineE.workHeight();
  if (wh - ph <= 0 || ww - pw <= 0) return;
  const int64 xMax = ww - pw - half;
  const int64 yMax = wh - ph - half;
  const bool prePass = preChannelsE.channels() > 0;
  const vlf_internal::ScanEngine::Settings settings = engineSettings();
  vlf_Patch patch = engineE.patch(pw, ph);
  vlf_Patch fine = patch;
  for (int64 y = half; y <= yMax; y += stepA) {
    const int32 yi = static_cast<int32>(y);
    engineE.updateSection(yi - half, 2 * half + ph, settings);
    if (!prePass) {
      for (int64 x = half; x <= xMax; x += stepA) {
        engineE.place(patch, static_cast<int32>(x), yi);
        mainChannelsE.evaluate(patch, *this);
      }
      continue;
    }
    engineE.collectExcludedIntervals(yi);
    for (int64 x = half; x <= xMax; x += stepA) {
      const int32 xi = static_cast<int32>(x);
      if (engineE.isExcluded(xi)) continue;
      engineE.place(patch, xi, yi);
      if (preChannelsE.prefilter(patch, minVarianceE) <= 0) continue;
      mainChannelsE.selectActive(preChannelsE);
      for (int32 yy = yi - half; yy <= yi + half; ++yy) {
        for (int32 xx = xi - half; xx <= xi + half; ++xx) {
          engineE.place(fine, xx, yy);
          mainChannelsE.evaluateActive(fine, *this);
        }
      }
    }
  }
}

void vlf_AdvancedDetector::addCandidate(const vlf_Patch& patchA, const vlf_Opinion& opinionA,
                                        const vlf_Specs& specsA, int32 channelA) const {
  const bool rejected = opinionA.statusE < 0;
  if (rejected && !(opinionA.confidenceE > bestCandidateE.act)) return;
  const ets_Float3DVec uls(static_cast<float>(patchA.xE - borderWidthE) * scaleE,
                           static_cast<float>(patchA.yE - borderHeightE) * scaleE, scaleE);
  const vde_DetInfo record(uls, opinionA.confidenceE, specsA.tiltE, specsA.panE, specsA.rollE, channelA,
                           opinionA.hitE);
  if (!rejected) candidateArrE.pushBack(record);
  if (opinionA.confidenceE > bestCandidateE.act) bestCandidateE = record;
}

vde_DetInfo vlf_AdvancedDetector::weightedAverage(const vde_DetInfoArr& infoArrA, const ebs_IntArr& indexArrA,
                                                  int32 offsetA, int32 sizeA) const {
  vlf_internal::MergeSettings s;
  s.patchWidth = patchWidth();
  s.patchHeight = patchHeight();
  s.outlierRollDev = outlierRollDevE;
  s.outlierLogScaleDev = outlierLogScaleDevE;
  s.outlierCenterDev = outlierCenterDevE;
  s.sig = kAverageSig;
  return vlf_internal::weightedAverage(infoArrA, indexArrA, offsetA, sizeA, s);
}

vde_DetInfo vlf_AdvancedDetector::refineRoll(const eim_ByteImage& imageA, const vlf_Feature& featureA,
                                             const vde_DetInfo& infoA) const {
  refinerE.patchWidth = patchWidth();
  refinerE.patchHeight = patchHeight();
  refinerE.doubleRadians = true;
  return refinerE.refineRoll(imageA, featureA, infoA);
}

int32 vlf_AdvancedDetector::process(const eim_ByteImage& imageA, const ets_IntRect& regionA,
                                    vde_DetInfoArr& infoArrA) const {
  init();
  if (regionA.vecMax.x < regionA.vecMin.x || regionA.vecMax.y < regionA.vecMin.y) {
    throw ert_Error("%s:\nregion ( %i, %i, %i, %i ) has inverted corners", kProcessSig, regionA.vecMin.x,
                    regionA.vecMin.y, regionA.vecMax.x, regionA.vecMax.y);
  }
  ets_IntRect region(0, 0, 0, 0);
  const int64 area = static_cast<int64>(regionA.vecMax.x - static_cast<int64>(regionA.vecMin.x)) *
                     (static_cast<int64>(regionA.vecMax.y) - regionA.vecMin.y);
  if (area != 0) {
    auto clampTo = [](int32 vA, int32 hiA) { return std::min(std::max(vA, 0), hiA); };
    region.set(clampTo(regionA.vecMin.x, imageA.width()), clampTo(regionA.vecMin.y, imageA.height()),
               clampTo(regionA.vecMax.x, imageA.width()), clampTo(regionA.vecMax.y, imageA.height()));
  }
  candidateArrE.size(0);
  bestCandidateE.act = kLowestFloat;
  if (mainChannelsE.channels() == 0) throw ert_Error("%s:\nno active channels", kProcessSig);
  const bool prePass = preChannelsE.channels() > 0;
  prepareScan(imageA, region);
  if (maxScaleE > scaleE &&
      std::log(static_cast<double>(maxScaleE) / scaleE) / std::log(static_cast<double>(scaleStepE)) > kMaxScales) {
    throw ert_Error("%s:\nscale step %g gives more than %g scales", kProcessSig, static_cast<double>(scaleStepE),
                    kMaxScales);
  }
  const int32 step = (prePass ? preChannelsE : mainChannelsE).channel(0).stepSize();
  do {
    scanGrid(step);
  } while (nextScale());

  infoArrA.size(0);
  if (candidateArrE.size() > 0) {
    ebs_IntArr indexArr, countArr;
    const int32 clusters =
        candidateArrE.clusterOverlaps(patchWidth(), patchHeight(), indexArr, countArr, overlapThrE);
    const ets_Int2DVec corner = region.isEmpty() ? ets_Int2DVec(0, 0) : region.vecMin;
    const vlf_AngleMap* panMap = vlf_internal::heldAs<vlf_AngleMap>(panMapE, vlf_classIdOf(vlf_CID_AngleMap));
    const vlf_AngleMap* tiltMap = vlf_internal::heldAs<vlf_AngleMap>(tiltMapE, vlf_classIdOf(vlf_CID_AngleMap));
    int32 offset = 0;
    for (int32 c = 0; c < clusters; ++c) {
      const int32 size = countArr[c];
      if (size >= minHitsE) {
        vde_DetInfo face = weightedAverage(candidateArrE, indexArr, offset, size);
        face.uls.x += static_cast<float>(corner.x);
        face.uls.y += static_cast<float>(corner.y);
        if (rollRefinementE && face.gdx >= 0 && face.gdx < mainChannelsE.channels()) {
          face = refineRoll(imageA, mainChannelsE.channel(face.gdx), face);
        }
        face.act = static_cast<float>(vlf_halfTanh(0.0001 * static_cast<double>(face.act)));
        if (panMap != nullptr) face.pan = panMap->map(face.pan);
        if (tiltMap != nullptr) face.tilt = tiltMap->map(face.tilt);
        infoArrA.pushBack(face);
      }
      offset += size;
    }
  }
  if (infoArrA.size() == 0) {
    bestCandidateE.act = -1.0f;
    infoArrA.pushBack(bestCandidateE);
  }
  return infoArrA.size();
}
