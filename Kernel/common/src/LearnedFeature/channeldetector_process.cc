// The scan of vlf_ChannelDetector: scales, windows (prescan or direct),
// candidates, clusters and faces, over the shared image engine.
#include <algorithm>
#include <cmath>
#include <functional>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/LearnedFeature/channeldetector.h"
#include "Kernel/common/src/LearnedFeature/detectorscan.h"
#include "Kernel/common/src/LearnedFeature/feature.h"
#include "Kernel/common/src/LearnedFeature/learnedfeaturelib.h"
#include "Kernel/common/src/LearnedFeature/lf_internal.h"
#include "Kernel/common/src/LearnedFeature/patch.h"
#include "Kernel/common/src/LearnedFeature/specs.h"

namespace {

const char kProcessSig[] =
    "int32 vlf_ChannelDetector::process( const eim_ByteImage& imageA, const ets_IntRect& regionA, vde_DetInfoArr& "
    "infoArrA ) const";
const char kWorkImageSig[] = "void vlf_ChannelDetector::createWorkImage() const";
const char kSectionSig[] = "void vlf_ChannelDetector::createSectionIntImages() const";
const char kAverageSig[] = "vdt_DetInfo vlf_ChannelDetector::weightedAverage( .... ) const";
const float kLowestFloat = -3.4028235e38f;

// The most pixels a work image may have. A stored smallest scale far below
// the scales in use asks for work images of the region over that scale
// (0.01 on a 640 x 480 frame: 64000 x 48000 pixels, and with the level image
// and the two integral tables tens of gigabytes); the scales whose work
// image is larger are left out, from the smallest on. 2^25 holds a 1280 x
// 720 frame scanned at the range setter's 0.2 (6400 x 3600), and keeps a
// scan's images, tables and candidates within a gigabyte or so.
const int64 kMaxWorkPixels = int64{1} << 25;

const vlf_Feature& featureOf(const ebs_ObjectPtr& ptrA) { return static_cast<const vlf_Feature&>(*ptrA); }

}  // namespace

vlf_internal::ScanEngine::Settings vlf_ChannelDetector::engineSettings() const {
  vlf_internal::ScanEngine::Settings s;
  s.borderWidth = borderWidthE;
  s.borderHeight = borderHeightE;
  s.borderSoftening = borderSofteningE;
  s.maskSoftening = false;  // this detector keeps the softened sums whole
  s.sectionHeight = sectionHeightE;
  s.workImageSig = kWorkImageSig;
  s.sectionSig = kSectionSig;
  return s;
}

void vlf_ChannelDetector::createTables() const {
  engineE.createTables(engineSettings(), patchHeight(), kSectionSig);
}

bool vlf_ChannelDetector::startScan(const eim_ByteImage& imageA, const ets_IntRect& regionA) const {
  const ets_IntRect S = regionA.isEmpty() ? ets_IntRect(0, 0, imageA.width(), imageA.height()) : regionA;
  engineE.setSection(imageA, S, kProcessSig);
  curScaleE = minScaleE;
  const int32 pw = patchWidth();
  const int32 ph = patchHeight();
  maxScaleEffE = vlf_internal::largestScale(S, pw, ph, borderWidthE, borderHeightE, useBorderInEffMaxScaleE, maxScaleE);
  // The scales of the sequence whose work image would pass kMaxWorkPixels
  // (a scale that is not positive has none) are skipped, as nextScale steps:
  // a sequence that ends, or stops growing (not a number, not positive, too
  // small to change), before a scale fits scans nothing.
  // The scales are counted from the stored smallest one, skipped ones too:
  // 1e-30 in steps of 1.0000001 would otherwise step about 10^9 times
  // through scales that do not fit, on every frame. (A scale that is not
  // positive scans nothing and has no count.)
  if (curScaleE > 0.0f) vlf_internal::checkScaleCount(curScaleE, maxScaleEffE, scaleStepE, kProcessSig);
  const int32 w = S.vecMax.x - S.vecMin.x;
  const int32 h = S.vecMax.y - S.vecMin.y;
  for (;;) {
    const int64 pixels = vlf_internal::ScanEngine::workPixels(w, h, curScaleE, borderWidthE, borderHeightE);
    if (pixels >= 0 && pixels <= kMaxWorkPixels) break;
    const float s = scaleStepE * curScaleE;
    if (!(s > curScaleE) || !(s < maxScaleEffE)) return false;
    curScaleE = s;
  }
  engineE.prepareLevel(curScaleE, kProcessSig);
  engineE.createWorkImage(curScaleE, engineSettings());
  createTables();
  return true;
}

bool vlf_ChannelDetector::nextScale() const {
  const float s = scaleStepE * curScaleE;
  // A largest scale that is not a number (0 / 0: a one-column patch whose
  // border counts, on an image of no columns) ends the scan as one below
  // the first scale does: no scale reached it, and the scan went on to an
  // infinite scale and stayed there.
  if (!(s < maxScaleEffE)) return false;
  curScaleE = s;
  engineE.followScale(s);
  engineE.createWorkImage(curScaleE, engineSettings());
  createTables();
  return true;
}

int32 vlf_ChannelDetector::prescan(const vlf_Patch& patchA) const {
  const int64 w = patchA.widthE;
  const int64 hp = static_cast<int64>(patchA.heightE) * patchA.intWidthE;
  auto cornerSum = [&](const int32* tA) {
    return static_cast<uint32>(tA[0]) - static_cast<uint32>(tA[w]) + static_cast<uint32>(tA[hp + w]) -
           static_cast<uint32>(tA[hp]);
  };
  const float mean = static_cast<float>(cornerSum(patchA.sumPtrE)) * invPatchAreaE;
  const float variance = static_cast<float>(cornerSum(patchA.sqrSumPtrE)) * invPatchAreaE - mean * mean;
  if (!(variance > minVarianceE)) return -1;
  const float invDev = static_cast<float>(1.0 / std::sqrt(static_cast<double>(variance)));
  int32 best = -1;
  for (size_t k = 0; k < prescanArrE.size(); ++k) {
    const int32 r = featureOf(prescanArrE[k]).evaluate(patchA, invDev);
    channelStateArrE[k] = r;
    best = std::max(best, r);
  }
  return best;
}

int32 vlf_ChannelDetector::evaluateChannels(const vlf_Patch& patchA) const {
  int32 best = -1;
  for (size_t k = 0; k < mainArrE.size(); ++k) {
    if (channelStateArrE[k] == -1) continue;
    const vlf_Feature& f = featureOf(mainArrE[k]);
    opinionE.reset();
    const int32 r = f.evaluate(patchA, opinionE);
    best = std::max(best, r);
    const bool accepted = r != -1;
    if (!accepted && !(opinionE.confidenceE > bestE.act)) continue;
    const vlf_Specs& specs = f.specs();
    const ets_Float3DVec uls(static_cast<float>(patchA.xE - borderWidthE) * curScaleE,
                             static_cast<float>(patchA.yE - borderHeightE) * curScaleE, curScaleE);
    const vde_DetInfo record(uls, opinionE.confidenceE, specs.tiltE, specs.panE, specs.rollE, static_cast<int32>(k),
                             opinionE.hitE);
    if (accepted) candidateArrE.pushBack(record);
    if (opinionE.confidenceE > bestE.act) bestE = record;
  }
  return best;
}

void vlf_ChannelDetector::scanScale(int32 stepA) const {
  const int32 pw = patchWidth();
  const int32 ph = patchHeight();
  const int64 ww = engineE.workWidth();
  const int64 wh = engineE.workHeight();
  if (wh <= ph || ww <= pw) return;
  const int32 half = stepA / 2;
  const int64 xEnd = ww - pw - half;
  const int64 yEnd = wh - ph - half;
  const vlf_internal::ScanEngine::Settings settings = engineSettings();
  vlf_Patch patch = engineE.patch(pw, ph);
  vlf_Patch fine = patch;
  if (prescanArrE.empty()) {
    std::fill(channelStateArrE.begin(), channelStateArrE.end(), 0);
    for (int64 y = half; y <= yEnd; y += stepA) {
      engineE.updateSection(static_cast<int32>(y) - half, 2 * half + ph, settings);
      for (int64 x = half; x <= xEnd; x += stepA) {
        engineE.place(patch, static_cast<int32>(x), static_cast<int32>(y));
        evaluateChannels(patch);
      }
    }
    return;
  }
  for (int64 y0 = 0; y0 + half <= yEnd; y0 += stepA) {
    const int32 y = static_cast<int32>(y0) + half;
    engineE.updateSection(static_cast<int32>(y0), 2 * half + ph, settings);
    for (int64 x = half; x <= xEnd; x += stepA) {
      const int32 xi = static_cast<int32>(x);
      engineE.place(patch, xi, y);
      if (prescan(patch) == -1) continue;
      for (int32 yy = y - half; yy <= y + half; ++yy) {
        for (int32 xx = xi - half; xx <= xi + half; ++xx) {
          engineE.place(fine, xx, yy);
          evaluateChannels(fine);
        }
      }
    }
  }
}

vlf_internal::MergeSettings vlf_ChannelDetector::mergeSettings() const {
  vlf_internal::MergeSettings s;
  s.patchWidth = patchWidth();
  s.patchHeight = patchHeight();
  s.outlierRollDev = outlierRollDevE;
  s.outlierLogScaleDev = outlierLogScaleDevE;
  s.outlierCenterDev = outlierCenterDevE;
  s.sig = kAverageSig;
  return s;
}

vde_DetInfo vlf_ChannelDetector::weightedAverage(const vde_DetInfoArr& infoArrA, const ebs_IntArr& indexArrA,
                                                 int32 offsetA, int32 sizeA) const {
  return vlf_internal::weightedAverage(infoArrA, indexArrA, offsetA, sizeA, mergeSettings());
}

int32 vlf_ChannelDetector::process(const eim_ByteImage& imageA, const ets_IntRect& regionA,
                                   vde_DetInfoArr& infoArrA) const {
  init();
  const ets_IntRect region = vlf_internal::scanRegion(regionA, imageA, kProcessSig);
  candidateArrE.size(0);
  bestE = vde_DetInfo();
  bestE.act = kLowestFloat;
  if (mainArrE.empty()) throw ert_Error("%s:\nno active channels", kProcessSig);
  const bool prescanMode = prescanArrE.size() == mainArrE.size();
  const int32 step = featureOf(prescanMode ? prescanArrE[0] : mainArrE[0]).stepSize();
  if (startScan(imageA, region)) {
    do {
      scanScale(step);
    } while (nextScale());
  }

  infoArrA.size(0);
  std::function<vde_DetInfo(const vde_DetInfo&)> refine;
  if (rollRefinementE) {
    refinerE.patchWidth = patchWidth();
    refinerE.patchHeight = patchHeight();
    refinerE.doubleRadians = false;  // the float degree constant
    // The channels stay as they are while this detection's faces are
    // refined, so their layouts serve every face.
    refinerE.forgetLayouts();
    refine = [&](const vde_DetInfo& faceA) {
      if (faceA.gdx < 0 || faceA.gdx >= channels()) return faceA;
      return refinerE.refineRoll(imageA, mainChannel(faceA.gdx), faceA);
    };
  }
  // A region wholly outside the image scans the image but still adds the
  // scanned section's corner, which is (0, 0).
  vlf_internal::reportFaces(candidateArrE, overlapThrE, hitLimitE, mergeSettings(),
                            region.isEmpty() ? ets_Int2DVec(0, 0) : region.vecMin, refine, panMapE, tiltMapE,
                            infoArrA);
  if (infoArrA.size() == 0) {
    bestE.act = -1.0f;
    infoArrA.pushBack(bestE);
  }
  return infoArrA.size();
}
