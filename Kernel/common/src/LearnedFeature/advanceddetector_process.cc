// The scan of vlf_AdvancedDetector: sections, scales, windows, candidates,
// clusters and faces.
#include <algorithm>
#include <cmath>
#include <functional>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/LearnedFeature/advanceddetector.h"
#include "Kernel/common/src/LearnedFeature/detectorscan.h"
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
  // The channels laid out for this scale's table pitch.
  const int32 pitch = engineE.workWidth() + 1;
  preChannelsE.prepareScan(pitch);
  mainChannelsE.prepareScan(pitch);
}

void vlf_AdvancedDetector::prepareScan(const eim_ByteImage& imageA, const ets_IntRect& regionA) const {
  // Called alone, the scales are still to be derived.
  init();
  const bool section = !regionA.isEmpty();
  const ets_IntRect S = section ? regionA : ets_IntRect(0, 0, imageA.width(), imageA.height());
  engineE.setSection(imageA, S, kProcessSig);
  scaleE = minScaleE;
  const int32 pw = patchWidth();
  const int32 ph = patchHeight();
  maxScaleE = vlf_internal::largestScale(S, pw, ph, borderWidthE, borderHeightE, useBorderInEffMaxScaleE,
                                         maxScaleLimitE);
  engineE.prepareLevel(scaleE, kProcessSig);
  engineE.createWorkImage(scaleE, engineSettings());
  createTables();
  engineE.createExclusions(objectListE, S, kProcessSig);
  engineE.updateExclusions(scaleE, pw, ph, engineSettings());
}

bool vlf_AdvancedDetector::nextScale() const {
  const float s = scaleStepE * scaleE;
  // A largest scale that is not a number (0 / 0: a one-column patch whose
  // border counts, on an image of no columns) ends the scan as one below
  // the first scale does: no scale reached it, and the scan went on to an
  // infinite scale and stayed there.
  if (!(s < maxScaleE)) return false;
  scaleE = s;
  engineE.followScale(s);
  engineE.createWorkImage(scaleE, engineSettings());
  createTables();
  engineE.updateExclusions(scaleE, patchWidth(), patchHeight(), engineSettings());
  return true;
}

void vlf_AdvancedDetector::createWorkImage() const { engineE.createWorkImage(scaleE, engineSettings()); }

void vlf_AdvancedDetector::createSectionIntImages() const { createTables(); }

void vlf_AdvancedDetector::updateIntImageSection(int32 firstRowA, int32 rowCountA) const {
  engineE.updateSection(firstRowA, rowCountA, engineSettings());
}

void vlf_AdvancedDetector::scanGrid(int32 stepA) const {
  const int32 pw = patchWidth();
  const int32 ph = patchHeight();
  const int32 half = stepA / 2;
  const int64 ww = engineE.workWidth();
  const int64 wh = engineE.workHeight();
  if (wh - ph <= 0 || ww - pw <= 0) return;
  // The half step kept free on the right is also the entry the row kernels
  // read past the last window's corners at step 2.
  const int64 xMax = ww - pw - half;
  const int64 yMax = wh - ph - half;
  const bool prePass = preChannelsE.channels() > 0;
  const vlf_internal::ScanEngine::Settings settings = engineSettings();
  vlf_Patch patch = engineE.patch(pw, ph);
  vlf_Patch fine = patch;
  // The row's windows: first stages summed for the whole row at once.
  const int32 count = xMax >= half ? static_cast<int32>((xMax - half) / stepA + 1) : 0;
  for (int64 y = half; y <= yMax; y += stepA) {
    const int32 yi = static_cast<int32>(y);
    engineE.updateSection(yi - half, 2 * half + ph, settings);
    engineE.place(patch, half, yi);
    // Windows two columns apart read their first stages from tables split
    // by column parity.
    vlf_internal::SplitRow split;
    if (stepA == 2) split = engineE.splitRow(half, yi, ph + 1);
    const vlf_internal::SplitRow* splitRow = split.sum != nullptr ? &split : nullptr;
    if (!prePass) {
      mainChannelsE.evaluateRow(patch, stepA, count, splitRow);
      for (int32 i = 0; i < count; ++i) {
        engineE.place(patch, half + i * stepA, yi);
        mainChannelsE.evaluateInRow(i, patch, *this);
      }
      continue;
    }
    preChannelsE.prefilterRow(patch, stepA, count, minVarianceE, splitRow);
    engineE.collectExcludedIntervals(yi);
    for (int32 i = preChannelsE.nextMayAccept(0, count); i < count; i = preChannelsE.nextMayAccept(i + 1, count)) {
      const int32 xi = half + i * stepA;
      if (engineE.isExcluded(xi)) continue;
      engineE.place(patch, xi, yi);
      if (preChannelsE.prefilterInRow(i, patch) <= 0) continue;
      mainChannelsE.selectActive(preChannelsE);
      // The fine windows are evaluated together, their candidates kept in
      // this order: a scale's at once where the tables cover the whole
      // work image, a row's before a section moves on.
      for (int32 yy = yi - half; yy <= yi + half; ++yy) {
        for (int32 xx = xi - half; xx <= xi + half; ++xx) {
          engineE.place(fine, xx, yy);
          mainChannelsE.queueActive(fine, *this);
        }
      }
    }
    if (settings.sectionHeight != 0) mainChannelsE.flushActive(*this);
  }
  mainChannelsE.flushActive(*this);
}

void vlf_AdvancedDetector::scanScales(int32 stepA) const {
  vlf_internal::checkScaleCount(scaleE, maxScaleE, scaleStepE, kProcessSig);
  do {
    scanGrid(stepA);
  } while (nextScale());
}

void vlf_AdvancedDetector::scanTurned(const eim_ByteImage& imageA, const ets_IntRect& sectionA, float offsetA,
                                      int32 stepA) const {
  turnE.set(offsetA, sectionA.vecMax.x - sectionA.vecMin.x, sectionA.vecMax.y - sectionA.vecMin.y);
  vlf_internal::turnSection(imageA, sectionA, turnE, turnedImageE);
  const int32 from = candidateArrE.size();
  const float best = bestCandidateE.act;
  prepareScan(turnedImageE, ets_IntRect(0, 0, 0, 0));
  // The rectangles to leave out, turned with the section: each canvas
  // rectangle holds a turned one (so a little more is left out).
  turnedExclusionsE.clear();
  for (const ets_IntRect& e : sectionExclusionsE) {
    ets_IntRect t;
    if (vlf_internal::turnRect(e, turnE, t)) turnedExclusionsE.push_back(t);
  }
  engineE.replaceExclusions(turnedExclusionsE);
  engineE.updateExclusions(scaleE, patchWidth(), patchHeight(), engineSettings());
  scanScales(stepA);
  // Back into section coordinates: the window's centre sample turned back
  // (a record's centre lies half a sample, at its scale, past it).
  const double pw = patchWidth(), ph = patchHeight();
  auto back = [&](vde_DetInfo& rA) {
    const double s = rA.uls.z;
    double x = 0.0, y = 0.0;
    turnE.toSection(rA.uls.x + 0.5 * s * (pw - 1.0), rA.uls.y + 0.5 * s * (ph - 1.0), x, y);
    rA.uls.x = static_cast<float>(x - 0.5 * s * (pw - 1.0));
    rA.uls.y = static_cast<float>(y - 0.5 * s * (ph - 1.0));
  };
  // A window that reaches into the canvas's gray beyond the section sees
  // the section's edge as a straight dark-to-gray line, which no upright
  // window sees: those windows are dropped (a tenth of a side may reach
  // out, as the level images' edges do).
  const double sw = sectionA.vecMax.x - sectionA.vecMin.x, sh = sectionA.vecMax.y - sectionA.vecMin.y;
  int32 n = from;
  for (int32 i = from; i < candidateArrE.size(); ++i) {
    vde_DetInfo c = candidateArrE[i];
    const double s = c.uls.z, tol = 0.1 * s * pw;
    bool inside = true;
    for (int32 k = 0; k < 4 && inside; ++k) {
      double x = 0.0, y = 0.0;
      turnE.toSection(c.uls.x + ((k & 1) ? s * pw : 0.0), c.uls.y + ((k & 2) ? s * ph : 0.0), x, y);
      inside = x >= -tol && y >= -tol && x <= sw + tol && y <= sh + tol;
    }
    if (!inside) continue;
    back(c);
    candidateArrE[n++] = c;
  }
  candidateArrE.size(n);
  if (bestCandidateE.act > best) {
    back(bestCandidateE);
    bestCandidateE.roll = vlf_internal::wrap180Exact(bestCandidateE.roll + offsetA);
  }
  keepTurned(from, offsetA);
}

void vlf_AdvancedDetector::keepTurned(int32 fromA, float offsetA) const {
  const float lo = rollStartE, hi = rollStartE + rollWidthE;
  int32 n = fromA;
  for (int32 i = fromA; i < candidateArrE.size(); ++i) {
    vde_DetInfo c = candidateArrE[i];
    const int32 g = c.gdx;
    if (g < 0 || g >= mainChannelsE.channels()) continue;
    const vlf_Specs& specs = mainChannelsE.channel(g).specs();
    // The channel's rolls as this pass reports them, against the range
    // (either way round the circle).
    bool reaches = false;
    for (int32 k = -1; k <= 1 && !reaches; ++k) {
      const float centre = specs.rollE + offsetA + 360.0f * static_cast<float>(k);
      reaches = std::min(hi, centre + specs.rollDevE) - std::max(lo, centre - specs.rollDevE) > 0.01f ||
                (rollWidthE == 0.0f && std::fabs(centre - lo) <= specs.rollDevE);
    }
    if (!reaches) continue;
    if (offsetA != 0.0f) c.roll = vlf_internal::wrap180Exact(c.roll + offsetA);
    candidateArrE[n++] = c;
  }
  candidateArrE.size(n);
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

vlf_internal::MergeSettings vlf_AdvancedDetector::mergeSettings() const {
  vlf_internal::MergeSettings s;
  s.patchWidth = patchWidth();
  s.patchHeight = patchHeight();
  s.outlierRollDev = outlierRollDevE;
  s.outlierLogScaleDev = outlierLogScaleDevE;
  s.outlierCenterDev = outlierCenterDevE;
  s.sig = kAverageSig;
  return s;
}

vde_DetInfo vlf_AdvancedDetector::weightedAverage(const vde_DetInfoArr& infoArrA, const ebs_IntArr& indexArrA,
                                                  int32 offsetA, int32 sizeA) const {
  return vlf_internal::weightedAverage(infoArrA, indexArrA, offsetA, sizeA, mergeSettings());
}

vde_DetInfo vlf_AdvancedDetector::refineRoll(const eim_ByteImage& imageA, const vlf_Feature& featureA,
                                             const vde_DetInfo& infoA) const {
  refinerE.patchWidth = patchWidth();
  refinerE.patchHeight = patchHeight();
  refinerE.doubleRadians = true;
  refinerE.forgetLayouts();
  return refinerE.refineRoll(imageA, featureA, infoA);
}

vlf_Opinion vlf_AdvancedDetector::evaluateRotated(const eim_ByteImage& imageA, const vlf_Feature& featureA,
                                                  const ets_Float3DVec& ulsA, float angleA) const {
  refinerE.patchWidth = patchWidth();
  refinerE.patchHeight = patchHeight();
  refinerE.doubleRadians = true;
  refinerE.forgetLayouts();
  return refinerE.evaluateRotated(imageA, featureA, ulsA, angleA);
}

int32 vlf_AdvancedDetector::process(const eim_ByteImage& imageA, const ets_IntRect& regionA,
                                    vde_DetInfoArr& infoArrA) const {
  init();
  const ets_IntRect region = vlf_internal::scanRegion(regionA, imageA, kProcessSig);
  candidateArrE.size(0);
  bestCandidateE.act = kLowestFloat;
  if (mainChannelsE.channels() == 0) throw ert_Error("%s:\nno active channels", kProcessSig);
  const bool prePass = preChannelsE.channels() > 0;
  const int32 step = (prePass ? preChannelsE : mainChannelsE).channel(0).stepSize();
  {
    // The laid-out channels live only while this scan runs.
    struct Release {
      const vlf_AdvancedDetector& d;
      ~Release() {
        d.preChannelsE.facingOnly(false);
        d.preChannelsE.releaseScan();
        d.mainChannelsE.releaseScan();
      }
    } release{*this};
    if (turnOffsetsE.empty()) {
      prepareScan(imageA, region);
      scanScales(step);
    } else {
      const ets_IntRect section = region.isEmpty() ? ets_IntRect(0, 0, imageA.width(), imageA.height()) : region;
      engineE.createExclusions(objectListE, section, kProcessSig);
      sectionExclusionsE = engineE.exclusions();
      candidatePassE.clear();
      for (size_t pass = 0; pass < turnOffsetsE.size(); ++pass) {
        const float offset = turnOffsetsE[pass];
        if (offset == 0.0f) {
          const int32 from = candidateArrE.size();
          prepareScan(imageA, region);
          scanScales(step);
          keepTurned(from, 0.0f);
        } else {
          // The turned passes find faces rolled beyond the upright pass's
          // reach that face the camera; faces turned away are found
          // upright only.
          preChannelsE.facingOnly(true);
          scanTurned(imageA, section, offset, step);
          preChannelsE.facingOnly(false);
        }
        candidatePassE.resize(static_cast<size_t>(candidateArrE.size()), static_cast<int32>(pass));
      }
    }
  }

  infoArrA.size(0);
  std::function<vde_DetInfo(const vde_DetInfo&)> refine;
  if (rollRefinementE) {
    // The layouts of the channels serve every face of this detection and
    // of the next ones until the channels change (their array's stamp).
    refinerE.patchWidth = patchWidth();
    refinerE.patchHeight = patchHeight();
    refinerE.doubleRadians = true;
    refinerE.keepLayoutsFor(mainChannelsE.layoutStamp());
    refine = [&](const vde_DetInfo& faceA) {
      if (faceA.gdx < 0 || faceA.gdx >= mainChannelsE.channels()) return faceA;
      const vlf_Feature& channel = mainChannelsE.channel(faceA.gdx);
      // A face of a turned pass: the window turned by the pass's offset
      // (its roll less its channel's) shows the channel its pose.
      const float base =
          turnOffsetsE.empty() ? 0.0f : vlf_internal::wrap180Exact(faceA.roll - channel.specs().rollE);
      return refinerE.refineRoll(imageA, channel, faceA, base);
    };
  }
  vlf_internal::reportFaces(candidateArrE, overlapThrE, minHitsE, mergeSettings(),
                            region.isEmpty() ? ets_Int2DVec(0, 0) : region.vecMin, refine, panMapE, tiltMapE,
                            infoArrA, turnOffsetsE.size() > 1 ? &candidatePassE : nullptr);
  if (infoArrA.size() == 0) {
    bestCandidateE.act = -1.0f;
    infoArrA.pushBack(bestCandidateE);
  }
  return infoArrA.size();
}
