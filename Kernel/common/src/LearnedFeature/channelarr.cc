#include "Kernel/common/src/LearnedFeature/channelarr.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/LearnedFeature/advanceddetector.h"
#include "Kernel/common/src/LearnedFeature/compactdata_internal.h"
#include "Kernel/common/src/LearnedFeature/compactrectfeature.h"
#include "Kernel/common/src/LearnedFeature/learnedfeaturelib.h"
#include "Kernel/common/src/LearnedFeature/lf_internal.h"
#include "Kernel/common/src/LearnedFeature/patch.h"
#include "Kernel/common/src/LearnedFeature/rowstage.h"
#include "Kernel/common/src/LearnedFeature/specs.h"

namespace {

const int32 kVersion = 100;
const char kReadSig[] = "esm_InStream& vlf_ChannelArr::read( esm_InStream& inA )";
const char kWriteSig[] = "esm_OutStream& vlf_ChannelArr::write( esm_OutStream& outA ) const";
const char kInitSig[] =
    "void vlf_ChannelArr::init( float rollStartA, float rollRangeA, int32 patchWidthA, int32 patchHeightA ) const";

vlf_Feature& asFeature(const ebs_ObjectPtr& ptrA) { return static_cast<vlf_Feature&>(*ptrA.get()); }

// Element indexA of the feature list as a feature. The read checks every
// element, but the list is a public member a caller may fill with anything:
// an empty element or one of another class raises the read's "incorrect
// feature" with sigA, where a cast would have run it as a feature.
vlf_Feature& listedFeature(const ebs_ObjectList& listA, int32 indexA, const char* sigA) {
  ebs_Object* element = listA.ref(indexA).get();
  if (element == nullptr) throw ert_Error("%s:\nincorrect feature (%s)", sigA, "empty element");
  vlf_Feature* feature =
      element->isA(vlf_classIdOf(vlf_CID_Feature)) ? dynamic_cast<vlf_Feature*>(element) : nullptr;
  if (feature == nullptr) throw ert_Error("%s:\nincorrect feature (%s)", sigA, element->classId().name);
  return *feature;
}

}  // namespace

vlf_ChannelArr::vlf_ChannelArr(const vlf_ChannelArr& arrA) : ert_RefCounted(), ebs_Object(arrA) { operator=(arrA); }

vlf_ChannelArr::vlf_ChannelArr(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vlf_ChannelArr::operator=(const ebs_Object& objectA) {
  return operator=(vlf_internal::assignable<vlf_ChannelArr>(objectA, vlf_CID_ChannelArr));
}

bool vlf_ChannelArr::operator==(const ebs_Object& objectA) const {
  return objectA.isA(vlf_classIdOf(vlf_CID_ChannelArr));
}

vlf_ChannelArr& vlf_ChannelArr::operator=(const vlf_ChannelArr& arrA) {
  if (this == &arrA) return *this;
  featureListE = arrA.featureListE;
  // The channels pointed into the old list.
  channelsE.clear();
  leftOutE.clear();
  activeSizeE = 0;
  dropLayouts();
  return *this;
}

const ebs_ClassId& vlf_ChannelArr::classId() const { return vlf_classIdOf(vlf_CID_ChannelArr); }

esm_OutStream& vlf_ChannelArr::write(esm_OutStream& outA) const {
  // Refused before anything is written, as the reader refuses it: written,
  // an element that is no feature made an array no read gave back.
  for (int32 i = 0; i < featureListE.size(); ++i) listedFeature(featureListE, i, kWriteSig);
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  vlf_internal::writeField(outA, "feature list = ", featureListE);
  return outA;
}

esm_InStream& vlf_ChannelArr::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  channelsE.clear();
  leftOutE.clear();
  activeSizeE = 0;
  dropLayouts();
  // A refused list stays as read: every use checks each element again.
  vlf_internal::readField(inA, "feature list =", featureListE);
  const ebs_ClassId& featureId = vlf_classIdOf(vlf_CID_Feature);
  for (int32 i = 0; i < featureListE.size(); ++i) {
    const ebs_Object* element = featureListE.ref(i).get();
    if (element == nullptr) throw ert_Error("%s:\nincorrect feature (%s)", kReadSig, "empty element");
    if (!element->isA(featureId) || dynamic_cast<const vlf_Feature*>(element) == nullptr) {
      throw ert_Error("%s:\nincorrect feature (%s)", kReadSig, element->classId().name);
    }
  }
  return inA;
}

const vlf_Feature& vlf_ChannelArr::feature(int32 indexA, const char* sigA) const {
  return listedFeature(featureListE, indexA, sigA);
}

int32 vlf_ChannelArr::patchWidth() const {
  return featureListE.size() == 0 ? 0 : feature(0, "int32 vlf_ChannelArr::patchWidth() const").patchWidth();
}

int32 vlf_ChannelArr::patchHeight() const {
  return featureListE.size() == 0 ? 0 : feature(0, "int32 vlf_ChannelArr::patchHeight() const").patchHeight();
}

bool vlf_ChannelArr::ownsChannel(int32 indexA) const {
  const vlf_Feature* c = channelsE[static_cast<size_t>(indexA)];
  for (const ebs_ObjectPtr& p : copyListE) {
    if (p.get() == c) return true;
  }
  return false;
}

void vlf_ChannelArr::init(float rollStartA, float rollRangeA, int32 patchWidthA, int32 patchHeightA) const {
  activeSizeE = 0;
  dropLayouts();
  // The product in 64 bits: two int32 sizes may pass the int32 range. An
  // area of 0 gives an infinite inverse: every window's variance is then no
  // number, and prefilter takes none.
  const int64 area = static_cast<int64>(patchWidthA) * patchHeightA;
  invAreaE = static_cast<float>(1.0 / static_cast<double>(area));
  const float range = std::max(rollRangeA, 1.0f);
  channelsE.clear();
  copyListE.clear();
  std::vector<vlf_Feature*> channels;
  auto overlaps = [&](const vlf_Specs& specsA) { return specsA.rollOverlap(rollStartA, range) > 0.01f; };
  auto addCopy = [&](const vlf_Feature& sourceA, int32 turnsA) {
    copyListE.push_back(sourceA.clone());
    vlf_Feature& copy = asFeature(copyListE.back());
    if (turnsA > 0) copy.roll(90.0f * static_cast<float>(turnsA));
    channels.push_back(&copy);
  };
  for (int32 i = 0; i < featureListE.size(); ++i) {
    vlf_Feature& f = listedFeature(featureListE, i, kInitSig);
    const vlf_Feature& first = feature(0, kInitSig);
    if (f.patchWidth() != first.patchWidth() || f.patchHeight() != first.patchHeight()) {
      throw ert_Error("%s:\ninconsistent feature patch size", kInitSig);
    }
    vlf_Specs specs(f.specs());
    for (int32 k = 0; k < 4; ++k) {
      if (k >= 1) specs.roll(90.0f);
      if (!overlaps(specs)) continue;
      if (k == 0) {
        channels.push_back(&f);
      } else {
        addCopy(f, k);
      }
    }
    if (f.specs().panE != 0.0f) {
      const ebs_ObjectPtr mirrored = f.clone();
      asFeature(mirrored).mirror(0.0f);
      vlf_Specs m(f.specs());
      m.mirrorLeftRight();
      for (int32 k = 0; k < 4; ++k) {
        if (k >= 1) m.roll(90.0f);
        if (overlaps(m)) addCopy(asFeature(mirrored), k);
      }
    }
  }
  channelsE = std::move(channels);
  activeE.assign(channelsE.size(), 0);
  leftOutE.clear();
}

void vlf_ChannelArr::facingOnly(bool onlyA) const {
  leftOutE.clear();
  if (!onlyA) return;
  leftOutE.assign(channelsE.size(), 0);
  for (size_t c = 0; c < channelsE.size(); ++c) {
    const vlf_Specs& s = channelsE[c]->specs();
    leftOutE[c] = std::fabs(s.panE) <= s.panDevE ? 0 : 1;
  }
}

void vlf_ChannelArr::clipStages(int32 clipA) const {
  dropLayouts();
  for (vlf_Feature* c : channelsE) {
    int64 stages = static_cast<int64>(c->stages()) - clipA;
    // A clip of every stage leaves one: a compact feature without stages
    // accepted every window (a detector's sensitivity of a channel's stage
    // count made each window of each scale a candidate, and faces of no
    // weight at the window's origin), and a cascade refused the 0, so that
    // every scan failed.
    if (clipA > 0) stages = std::max<int64>(stages, 1);
    c->activeStages(static_cast<int32>(std::clamp<int64>(stages, INT32_MIN, INT32_MAX)));
  }
}

bool vlf_ChannelArr::windowInvDev(const vlf_Patch& patchA, float minVarianceA, float& invDevA) const {
  return vlf_internal::windowInvDevAt(reinterpret_cast<const uint32*>(patchA.sumPtrE),
                                      reinterpret_cast<const uint32*>(patchA.sqrSumPtrE), patchA.widthE,
                                      static_cast<int64>(patchA.heightE) * patchA.intWidthE, invAreaE, minVarianceA,
                                      invDevA);
}

int32 vlf_ChannelArr::prefilter(const vlf_Patch& patchA, float minVarianceA) const {
  if (channelsE.empty()) return 0;
  float invDev = 0.0f;
  if (!windowInvDev(patchA, minVarianceA, invDev)) return 0;
  activeSizeE = 0;
  if (prepared(patchA)) {
    for (size_t i = 0; i < channelsE.size(); ++i) {
      if (leftOut(i)) continue;
      if (preparedE[i].evaluate(patchA, invDev) >= 0) activeE[static_cast<size_t>(activeSizeE++)] = static_cast<int32>(i);
    }
    return activeSizeE;
  }
  for (size_t i = 0; i < channelsE.size(); ++i) {
    if (leftOut(i)) continue;
    if (channelsE[i]->evaluate(patchA, invDev) >= 0) activeE[static_cast<size_t>(activeSizeE++)] = static_cast<int32>(i);
  }
  return activeSizeE;
}

void vlf_ChannelArr::prefilterRow(const vlf_Patch& firstA, int32 stepA, int32 countA, float minVarianceA,
                                  const vlf_internal::SplitRow* splitA) const {
  const size_t n = static_cast<size_t>(countA > 0 ? countA : 0);
  rowCountE = 0;
  rowMinVarianceE = minVarianceA;
  if (channelsE.empty() || !prepared(firstA) || n == 0) return;
  rowOkE.resize(n);
  rowInvDevE.resize(n);
  rowScaleE.resize(n);
  vlf_internal::rowInvDev(reinterpret_cast<const uint32*>(firstA.sumPtrE),
                          reinterpret_cast<const uint32*>(firstA.sqrSumPtrE), firstA.widthE,
                          static_cast<int64>(firstA.heightE) * firstA.intWidthE, invAreaE, minVarianceA, stepA, countA,
                          rowOkE.data(), rowInvDevE.data(), rowScaleE.data());
  rowChannelE.assign(channelsE.size(), 0);
  rowSumE.resize(channelsE.size() * n);
  rowLiveE.assign(channelsE.size() * n, 0);
  rowAnyE.assign(n, 0);
  // listPassing's room beyond the windows.
  rowWindowE.resize(n + 7);
  rowWindowSumE.resize(n + 7);
  rowRejectE.resize(n);
  // Raw pointers: the byte stores below would otherwise make the compiler
  // reload every vector's data after each one.
  const uint8* ok = rowOkE.data();
  uint8* any = rowAnyE.data();
  int32* listed = rowWindowE.data();
  int32* windowSum = rowWindowSumE.data();
  uint8* reject = rowRejectE.data();
  for (size_t c = 0; c < channelsE.size(); ++c) {
    const vlf_internal::PreparedFeature& p = preparedE[c];
    uint8* live = rowLiveE.data() + c * n;
    if (leftOut(c)) {
      // Its windows all stay rejected.
      rowChannelE[c] = 2;
      continue;
    }
    if (!p.rowStage()) {
      std::fill(live, live + n, 1);
      std::fill(any, any + n, 1);
      continue;
    }
    rowChannelE[c] = 1;
    int32* sums = rowSumE.data() + c * n;
    p.rowStageSums(firstA, stepA, countA, rowScaleE.data(), sums, 0, splitA);
    // The windows that pass the variance test and the first stage go on to
    // the second member's first stage together where it is a quad stage.
    const size_t passing = static_cast<size_t>(vlf_internal::listPassing(sums, ok, countA, p.firstPass(), listed, windowSum));
    if (passing == 0) continue;
    if (p.rowWhole()) {
      // A channel of one rectangle feature: its later stages run here for
      // the windows still running, together, and the row holds its answers.
      rowChannelE[c] = 2;
      const int32 kept = p.rowPassStages(firstA, stepA, rowScaleE.data(), listed, windowSum, static_cast<int32>(passing));
      for (int32 k = 0; k < kept; ++k) {
        const size_t i = static_cast<size_t>(listed[k]);
        live[i] = 1;
        any[i] = 1;
      }
      continue;
    }
    if (p.rowQuad()) {
      p.rowQuadRejects(firstA, stepA, listed, windowSum, static_cast<int32>(passing), reject);
    } else {
      std::fill(reject, reject + passing, 0);
    }
    for (size_t k = 0; k < passing; ++k) {
      const size_t i = static_cast<size_t>(listed[k]);
      live[i] = static_cast<uint8>(reject[k] ^ 1);
      any[i] |= live[i];
    }
  }
  rowCountE = countA;
}

int32 vlf_ChannelArr::prefilterInRow(int32 iA, const vlf_Patch& patchA) const {
  if (rowCountE == 0) return prefilter(patchA, rowMinVarianceE);
  const size_t i = static_cast<size_t>(iA);
  if (rowOkE[i] == 0) return 0;
  activeSizeE = 0;
  if (rowAnyE[i] == 0) return 0;
  const float invDev = rowInvDevE[i];
  for (size_t c = 0; c < channelsE.size(); ++c) {
    int32 status;
    if (rowChannelE[c] == 2) {
      status = rowLiveE[c * static_cast<size_t>(rowCountE) + i] != 0 ? 0 : -1;
    } else if (rowChannelE[c] != 0) {
      const size_t at = c * static_cast<size_t>(rowCountE) + i;
      status = rowLiveE[at] == 0 ? -1 : preparedE[c].evaluate(patchA, invDev, rowScaleE[i], rowSumE[at]);
    } else {
      status = leftOut(c) ? -1 : preparedE[c].evaluate(patchA, invDev);
    }
    if (status >= 0) activeE[static_cast<size_t>(activeSizeE++)] = static_cast<int32>(c);
  }
  return activeSizeE;
}

int32 vlf_ChannelArr::nextMayAccept(int32 fromA, int32 countA) const {
  if (rowCountE == 0 || fromA >= countA) return fromA < countA ? fromA : countA;
  // Most windows of a row are known to find no channel: eight at a time.
  const uint8* ok = rowOkE.data();
  const uint8* any = rowAnyE.data();
  int32 i = fromA;
  for (; i + 8 <= countA; i += 8) {
    uint64 a, b;
    std::memcpy(&a, ok + i, sizeof a);
    std::memcpy(&b, any + i, sizeof b);
    if ((a & b) != 0) break;
  }
  for (; i < countA; ++i) {
    if ((ok[i] & any[i]) != 0) return i;
  }
  return countA;
}

void vlf_ChannelArr::selectActive(const vlf_ChannelArr& preArrA) const {
  activeSizeE = 0;
  for (size_t j = 0; j < channelsE.size(); ++j) {
    const vlf_Specs& c = channelSpecs(static_cast<int32>(j));
    for (int32 k = 0; k < preArrA.activeSizeE; ++k) {
      if (preArrA.channelSpecs(preArrA.active(k)).covers(c.tiltE, c.panE, c.rollE, 0.1f)) {
        activeE[static_cast<size_t>(activeSizeE++)] = static_cast<int32>(j);
        break;
      }
    }
  }
}

void vlf_ChannelArr::evaluateChannel(int32 indexA, const vlf_Patch& patchA,
                                     const vlf_AdvancedDetector& detectorA) const {
  const vlf_Feature& c = *channelsE[static_cast<size_t>(indexA)];
  opinionE.reset();
  if (prepared(patchA)) {
    preparedE[static_cast<size_t>(indexA)].evaluate(patchA, opinionE);
  } else {
    c.evaluate(patchA, opinionE);
  }
  detectorA.addCandidate(patchA, opinionE, c.specs(), indexA);
}

void vlf_ChannelArr::evaluateRow(const vlf_Patch& firstA, int32 stepA, int32 countA,
                                 const vlf_internal::SplitRow* splitA) const {
  const size_t n = static_cast<size_t>(countA > 0 ? countA : 0);
  rowCountE = 0;
  if (!prepared(firstA) || n == 0) return;
  const size_t channels = channelsE.size();
  rowChannelE.assign(channels, 0);
  rowChannelScaleE.resize(channels * n);
  rowChannelOkE.resize(channels * n);
  rowSumE.resize(channels * kRowStages * n);
  rowActivityE.resize(n);
  rowAliveE.resize(n);
  for (size_t c = 0; c < channels; ++c) {
    const vlf_internal::PreparedFeature& p = preparedE[c];
    if (!p.rowStage()) continue;
    int32* scale = rowChannelScaleE.data() + c * n;
    uint8* ok = rowChannelOkE.data() + c * n;
    int32* sums = rowSumE.data() + c * kRowStages * n;
    p.rowScales(firstA, stepA, countA, scale, ok);
    p.rowStageSums(firstA, stepA, countA, scale, sums, 0, splitA);
    // Further stages summed for the whole row while enough of its windows
    // live on (activities from a fresh opinion, as the run forms them).
    size_t alive = 0;
    for (size_t i = 0; i < n; ++i) {
      rowAliveE[i] = ok[i] != 0 && !p.firstStageRejects(sums[i]) ? 1 : 0;
      rowActivityE[i] = vlf_internal::addStageSum(0.0f, sums[i]);
      alive += rowAliveE[i];
    }
    int32 stages = 1;
    const int32 most = std::min<int32>(p.firstStages(), static_cast<int32>(kRowStages));
    for (int32 s = 1; s < most && alive * 8 >= n; ++s) {
      int32* stageSums = sums + static_cast<size_t>(s) * n;
      p.rowStageSums(firstA, stepA, countA, scale, stageSums, s, splitA);
      const float thr = p.firstThreshold(s);
      alive = 0;
      for (size_t i = 0; i < n; ++i) {
        if (rowAliveE[i] == 0) continue;
        float& a = rowActivityE[i];
        a = vlf_internal::addStageSum(a, stageSums[i]);
        rowAliveE[i] = a < thr || std::isnan(a) ? 0 : 1;
        alive += rowAliveE[i];
      }
      stages = s + 1;
    }
    rowChannelE[c] = static_cast<uint8>(stages);
  }
  rowCountE = countA;
}

void vlf_ChannelArr::evaluateInRow(int32 iA, const vlf_Patch& patchA, const vlf_AdvancedDetector& detectorA) const {
  if (rowCountE == 0) {
    evaluate(patchA, detectorA);
    return;
  }
  const size_t i = static_cast<size_t>(iA);
  const size_t n = static_cast<size_t>(rowCountE);
  for (size_t c = 0; c < channelsE.size(); ++c) {
    if (rowChannelE[c] == 0) {
      evaluateChannel(static_cast<int32>(c), patchA, detectorA);
      continue;
    }
    const size_t at = c * n + i;
    const int32* sums = rowSumE.data() + c * kRowStages * n + i;
    opinionE.reset();
    if (rowChannelOkE[at] == 0) {
      // The first member's variance test fails: its answer ends the run.
      opinionE.statusE = -1;
    } else if (!preparedE[c].firstStageRejects(sums[0], opinionE)) {
      preparedE[c].evaluate(patchA, opinionE, rowChannelScaleE[at], sums, rowCountE, rowChannelE[c]);
    }
    detectorA.addCandidate(patchA, opinionE, channelsE[c]->specs(), static_cast<int32>(c));
  }
}

bool vlf_ChannelArr::prepared(const vlf_Patch& patchA) const {
  return preparedPitchE != 0 && patchA.intWidthE == preparedPitchE;
}

void vlf_ChannelArr::prepareScan(int32 pitchA) const {
  // Until the channels change (init, clipStages, reading, assignment) their
  // layouts carry over, from scale to scale and from scan to scan.
  const bool within = layoutsKeptE && preparedE.size() == channelsE.size();
  preparedE.resize(channelsE.size());
  for (size_t i = 0; i < channelsE.size(); ++i) {
    if (within) {
      preparedE[i].repitch(pitchA);
    } else {
      preparedE[i].prepare(*channelsE[i], pitchA);
    }
  }
  preparedPitchE = pitchA;
  layoutsKeptE = true;
  channelSpecsE.assign(channelsE.size(), nullptr);
}

const vlf_Specs& vlf_ChannelArr::firstSpecs(int32 indexA) const {
  const size_t i = static_cast<size_t>(indexA);
  const vlf_Specs& specs = channelsE[i]->specs();
  if (preparedPitchE != 0 && i < channelSpecsE.size()) channelSpecsE[i] = &specs;
  return specs;
}

void vlf_ChannelArr::releaseScan() const {
  preparedPitchE = 0;
  channelSpecsE.clear();
  queueE.clear();
  queueWindowE.clear();
  queueFirstE.clear();
}

void vlf_ChannelArr::dropLayouts() const {
  releaseScan();
  layoutsKeptE = false;
  layoutStampE = nextLayoutStamp();
}

uint64 vlf_ChannelArr::nextLayoutStamp() {
  // Shared by every array (and thread), so a stamp names one array's
  // channels in one state.
  static std::atomic<uint64> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

void vlf_ChannelArr::evaluate(const vlf_Patch& patchA, const vlf_AdvancedDetector& detectorA) const {
  for (size_t i = 0; i < channelsE.size(); ++i) evaluateChannel(static_cast<int32>(i), patchA, detectorA);
}

void vlf_ChannelArr::evaluateActive(const vlf_Patch& patchA, const vlf_AdvancedDetector& detectorA) const {
  for (int32 k = 0; k < activeSizeE; ++k) evaluateChannel(activeE[static_cast<size_t>(k)], patchA, detectorA);
}

void vlf_ChannelArr::queueActive(const vlf_Patch& patchA, const vlf_AdvancedDetector& detectorA) const {
  const vlf_Patch& model = queueModelE;
  if (!prepared(patchA) ||
      (!queueWindowE.empty() && (model.intWidthE != patchA.intWidthE || model.widthE != patchA.widthE ||
                                 model.heightE != patchA.heightE))) {
    flushActive(detectorA);
    evaluateActive(patchA, detectorA);
    return;
  }
  if (activeSizeE == 0) return;
  // The queue's windows share the rest of their fields: a window that does
  // not starts a new queue.
  if (!queueWindowE.empty() && (model.imgWidthE != patchA.imgWidthE || model.imgHeightE != patchA.imgHeightE ||
                                model.strideE != patchA.strideE)) {
    flushActive(detectorA);
  }
  if (queueWindowE.empty()) queueModelE = patchA;
  const int32 window = static_cast<int32>(queueWindowE.size());
  queueWindowE.push_back({patchA.xE, patchA.yE, patchA.pixelPtrE, patchA.sumPtrE, patchA.sqrSumPtrE});
  queueFirstE.push_back(static_cast<int32>(queueE.size()));
  for (int32 k = 0; k < activeSizeE; ++k) queueE.push_back({window, activeE[static_cast<size_t>(k)]});
}

void vlf_ChannelArr::orderQueue() const {
  const size_t windows = queueWindowE.size();
  windowOrderE.resize(windows);
  auto byColumn = [&](int32 aA, int32 bA) {
    return queueWindowE[static_cast<size_t>(aA)].x < queueWindowE[static_cast<size_t>(bA)].x;
  };
  int32 yMin = queueWindowE[0].y, yMax = yMin;
  for (const QueuedWindow& q : queueWindowE) {
    yMin = std::min(yMin, q.y);
    yMax = std::max(yMax, q.y);
  }
  const int64 rows = static_cast<int64>(yMax) - yMin + 1;
  if (rows > static_cast<int64>(2 * windows + 64)) {
    // Rows far apart (counting them would cost more than the windows):
    // compared.
    for (size_t w = 0; w < windows; ++w) windowOrderE[w] = static_cast<int32>(w);
    std::sort(windowOrderE.begin(), windowOrderE.end(), [&](int32 aA, int32 bA) {
      const QueuedWindow& a = queueWindowE[static_cast<size_t>(aA)];
      const QueuedWindow& b = queueWindowE[static_cast<size_t>(bA)];
      return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    return;
  }
  // Row by row (counted), in queue order within a row: the scan queues a
  // row's windows by column, so a row needs sorting only where two rows
  // of accepted windows reach it.
  const size_t n = static_cast<size_t>(rows);
  rowStartE.assign(n + 1, 0);
  for (const QueuedWindow& q : queueWindowE) ++rowStartE[static_cast<size_t>(q.y - yMin) + 1];
  for (size_t r = 0; r < n; ++r) rowStartE[r + 1] += rowStartE[r];
  for (size_t w = 0; w < windows; ++w) {
    int32& next = rowStartE[static_cast<size_t>(queueWindowE[w].y - yMin)];
    windowOrderE[static_cast<size_t>(next++)] = static_cast<int32>(w);
  }
  // Each row start now is the next row's.
  int32* first = windowOrderE.data();
  for (size_t r = 0; r < n; ++r) {
    int32* last = windowOrderE.data() + rowStartE[r];
    if (!std::is_sorted(first, last, byColumn)) std::sort(first, last, byColumn);
    first = last;
  }
}

void vlf_ChannelArr::flushActive(const vlf_AdvancedDetector& detectorA) const {
  if (queueE.empty()) {
    queueWindowE.clear();
    queueFirstE.clear();
    return;
  }
  // Emptied whatever happens below: an error leaves no stale windows.
  struct Empty {
    const vlf_ChannelArr& a;
    ~Empty() {
      a.queueE.clear();
      a.queueWindowE.clear();
      a.queueFirstE.clear();
    }
  } empty{*this};
  const size_t entries = queueE.size();
  const size_t windows = queueWindowE.size();
  const size_t channels = channelsE.size();
  // The distinct windows in table order.
  orderQueue();
  windowPlaceE.resize(windows);
  int32 places = 0;
  const QueuedWindow* last = nullptr;
  for (int32 w : windowOrderE) {
    const QueuedWindow& q = queueWindowE[static_cast<size_t>(w)];
    if (last == nullptr || q.y != last->y || q.x != last->x) {
      ++places;
      last = &q;
    }
    windowPlaceE[static_cast<size_t>(w)] = places - 1;
  }
  // Their patches: the model's fields with each one's own (kept from flush
  // to flush, so made only as the most places grow).
  if (placeWindowE.size() < static_cast<size_t>(places)) placeWindowE.resize(static_cast<size_t>(places));
  for (size_t w = 0; w < windows; ++w) {
    const QueuedWindow& q = queueWindowE[w];
    vlf_Patch& p = placeWindowE[static_cast<size_t>(windowPlaceE[w])];
    p.widthE = queueModelE.widthE;
    p.heightE = queueModelE.heightE;
    p.imgWidthE = queueModelE.imgWidthE;
    p.imgHeightE = queueModelE.imgHeightE;
    p.intWidthE = queueModelE.intWidthE;
    p.strideE = queueModelE.strideE;
    p.xE = q.x;
    p.yE = q.y;
    p.pixelPtrE = q.pixels;
    p.sumPtrE = q.sums;
    p.sqrSumPtrE = q.sqrSums;
  }
  // The entries channel by channel (counted), by place within a channel:
  // taken window by window in table order.
  channelStartE.assign(channels + 1, 0);
  for (const Queued& q : queueE) ++channelStartE[static_cast<size_t>(q.channel) + 1];
  for (size_t c = 0; c < channels; ++c) channelStartE[c + 1] += channelStartE[c];
  channelEntryE.resize(entries);
  channelNextE.assign(channelStartE.begin(), channelStartE.end() - 1);
  for (int32 w : windowOrderE) {
    const size_t at = static_cast<size_t>(w);
    const size_t first = static_cast<size_t>(queueFirstE[at]);
    const size_t end = at + 1 < windows ? static_cast<size_t>(queueFirstE[at + 1]) : entries;
    for (size_t e = first; e < end; ++e) {
      int32& next = channelNextE[static_cast<size_t>(queueE[e].channel)];
      channelEntryE[static_cast<size_t>(next++)] = static_cast<int32>(e);
    }
  }
  // One slot per distinct window of a channel.
  queueSlotE.resize(entries);
  slotWindowE.clear();
  slotPlaceE.clear();
  for (size_t c = 0; c < channels; ++c) {
    for (int32 k = channelStartE[c]; k < channelStartE[c + 1]; ++k) {
      const int32 e = channelEntryE[static_cast<size_t>(k)];
      const int32 place = windowPlaceE[static_cast<size_t>(queueE[static_cast<size_t>(e)].window)];
      if (k == channelStartE[c] || place != slotPlaceE.back()) {
        slotWindowE.push_back(&placeWindowE[static_cast<size_t>(place)]);
        slotPlaceE.push_back(place);
      }
      queueSlotE[static_cast<size_t>(e)] = static_cast<int32>(slotWindowE.size()) - 1;
    }
  }
  // The windows' variances and normalisers, once for every channel whose
  // rectangle features have the first such channel's area.
  const vlf_CompactRectFeature* varianceBy = nullptr;
  for (size_t c = 0; c < channels && varianceBy == nullptr; ++c) {
    if (channelStartE[c] != channelStartE[c + 1]) varianceBy = preparedE[c].firstRect();
  }
  vlf_internal::PreparedFeature::WindowVariances variances{};
  if (varianceBy != nullptr) {
    placeVarianceE.resize(static_cast<size_t>(places));
    placeScaleE.resize(static_cast<size_t>(places));
    for (size_t u = 0; u < static_cast<size_t>(places); ++u) {
      const float var = varianceBy->windowVariance(placeWindowE[u]);
      placeVarianceE[u] = var;
      placeScaleE[u] = vlf_CompactRectFeature::scaleOfVariance(var);
    }
    const size_t slots = slotWindowE.size();
    slotVarianceE.resize(slots);
    slotScaleE.resize(slots);
    for (size_t k = 0; k < slots; ++k) {
      slotVarianceE[k] = placeVarianceE[static_cast<size_t>(slotPlaceE[k])];
      slotScaleE[k] = placeScaleE[static_cast<size_t>(slotPlaceE[k])];
    }
    variances.invArea = varianceBy->invAreaE;
  }
  opinionE.reset();
  slotOpinionE.assign(slotWindowE.size(), opinionE);
  for (size_t c = 0; c < channels; ++c) {
    if (channelStartE[c] == channelStartE[c + 1]) continue;
    const int32 firstSlot = queueSlotE[static_cast<size_t>(channelEntryE[static_cast<size_t>(channelStartE[c])])];
    const int32 lastSlot = queueSlotE[static_cast<size_t>(channelEntryE[static_cast<size_t>(channelStartE[c + 1] - 1)])];
    if (varianceBy != nullptr) {
      variances.variance = slotVarianceE.data() + firstSlot;
      variances.scale = slotScaleE.data() + firstSlot;
    }
    preparedE[c].evaluateWindows(slotWindowE.data() + firstSlot, lastSlot - firstSlot + 1,
                                 slotOpinionE.data() + firstSlot, varianceBy != nullptr ? &variances : nullptr);
  }
  for (size_t e = 0; e < entries; ++e) {
    const int32 c = queueE[e].channel;
    detectorA.addCandidate(*slotWindowE[static_cast<size_t>(queueSlotE[e])],
                           slotOpinionE[static_cast<size_t>(queueSlotE[e])], channelSpecs(c), c);
  }
}
