#include "Kernel/common/src/LearnedFeature/preparedfeature.h"

#include <cmath>
#include <typeinfo>

#include "Kernel/common/src/LearnedFeature/compactdata_internal.h"
#include "Kernel/common/src/LearnedFeature/compactquadfeature.h"
#include "Kernel/common/src/LearnedFeature/compactrectfeature.h"
#include "Kernel/common/src/LearnedFeature/lf_internal.h"
#include "Kernel/common/src/LearnedFeature/patch.h"
#include "Kernel/common/src/LearnedFeature/rowstage.h"
#include "Kernel/common/src/LearnedFeature/sequence.h"

namespace vlf_internal {

namespace {

// Offsets are int32: an atom reaches at most 1275 rows below the window's
// corner, so pitches up to this bound keep them far from overflow.
const int32 kMaxPitch = 1 << 20;

// The stage layout of a compact feature: every stage run non-negative and
// inside the atoms, else false (the feature then runs by itself).
bool stageLayout(const vlf_CompactFeature& featureA, int32 atomsA, int32 runStagesA, std::vector<int32>& firstA) {
  firstA.assign(static_cast<size_t>(runStagesA > 0 ? runStagesA : 0), 0);
  int64 first = 0;
  for (int32 s = 0; s < runStagesA; ++s) {
    const int32 size = featureA.stageSizeArrE[s];
    if (size < 0 || first + size > atomsA) return false;
    firstA[static_cast<size_t>(s)] = static_cast<int32>(first);
    first += size;
  }
  return featureA.rejThrArrE.size() >= runStagesA;
}

}  // namespace

void PreparedFeature::prepare(const vlf_Feature& featureA, int32 pitchA) {
  featureE = &featureA;
  pitchE = pitchA;
  memberE.clear();
  rectE.clear();
  quadE.clear();
  cornerE.clear();
  cornerAtE.clear();
  workE.reset();
  sequenceE = typeid(featureA) == typeid(vlf_Sequence) && pitchA > 0 && pitchA <= kMaxPitch;
  rowStageE = false;
  if (!sequenceE) return;
  const vlf_Sequence& sequence = static_cast<const vlf_Sequence&>(featureA);
  activeSizeE = sequence.activeSize();
  runCountE = activeSizeE < sequence.size() ? activeSizeE : sequence.size();
  for (int32 i = 0; i < runCountE; ++i) {
    Member m;
    m.feature = &sequence.member(i);
    std::vector<int32> first;
    if (typeid(*m.feature) == typeid(vlf_CompactRectFeature)) {
      const auto& f = static_cast<const vlf_CompactRectFeature&>(*m.feature);
      if (f.activeStagesE <= f.stages() && stageLayout(f, f.atomArrE.size(), f.activeStagesE, first)) {
        m.kind = kRect;
        m.runStages = f.activeStagesE;
      }
    } else if (typeid(*m.feature) == typeid(vlf_CompactQuadFeature)) {
      const auto& f = static_cast<const vlf_CompactQuadFeature&>(*m.feature);
      const int32 n = f.activeStagesE < f.stages() ? f.activeStagesE : f.stages();
      if (stageLayout(f, f.atomArrE.size(), n, first)) {
        m.kind = kQuad;
        m.runStages = n;
      }
    }
    if (m.kind != kOther) {
      m.featureFirst = std::move(first);
      m.stageStart.assign(m.featureFirst.size(), -1);
      m.stagePitch.assign(m.featureFirst.size(), 0);
    }
    memberE.push_back(std::move(m));
  }
  rowStageE = !memberE.empty() && memberE[0].kind == kRect && memberE[0].runStages > 0;
  if (rowStageE) {
    // The stage test from activity 0 (never NaN: the sum is finite),
    // false from some sum on; bisected over int32.
    const float thr = static_cast<const vlf_CompactRectFeature&>(*memberE[0].feature).rejThrArrE[0];
    auto rejects = [&](int64 sumA) { return addStageSum(0.0f, static_cast<int32>(sumA)) < thr; };
    int64 lo = INT32_MIN, hi = static_cast<int64>(INT32_MAX) + 1;
    if (!rejects(lo)) hi = lo;
    while (lo < hi) {
      const int64 mid = lo + (hi - lo) / 2;
      if (rejects(mid)) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    firstPassE = hi;
  }
}

void PreparedFeature::boxAt(QuadAtom& atomA) const {
  const int32 pitch = pitchE;
  atomA.box[0] = atomA.boxRow[0] * pitch + atomA.boxCol[0];
  atomA.box[1] = atomA.boxRow[0] * pitch + atomA.boxCol[1];
  atomA.box[2] = atomA.boxRow[1] * pitch + atomA.boxCol[0];
  atomA.box[3] = atomA.boxRow[1] * pitch + atomA.boxCol[1];
}

void PreparedFeature::ensureStage(const Member& memberA, int32 stageA) const {
  Member& m = const_cast<Member&>(memberA);
  const size_t s = static_cast<size_t>(stageA);
  if (m.stageStart[s] < 0) {
    layOut(m, stageA);
  } else if (m.stagePitch[s] != pitchE) {
    // Laid out at another scale: only the table offsets change.
    const int32 first = m.stageStart[s];
    const int32 end = first + static_cast<const vlf_CompactFeature&>(*m.feature).stageSizeArrE[stageA];
    auto relocate = [&](int32 cornerA, int32 countA) {
      for (int32 k = cornerA; k < cornerA + countA; ++k) {
        const RowCol& at = cornerAtE[static_cast<size_t>(k)];
        cornerE[static_cast<size_t>(k)].offset = at.row * pitchE + at.col;
      }
    };
    for (int32 i = first; i < end; ++i) {
      if (m.kind == kRect) {
        relocate(rectE[static_cast<size_t>(i)].firstCorner, rectE[static_cast<size_t>(i)].corners);
      } else {
        QuadAtom& q = quadE[static_cast<size_t>(i)];
        boxAt(q);
        relocate(q.firstCorner, q.corners);
      }
    }
  }
  m.stagePitch[s] = pitchE;
}

void PreparedFeature::repitch(int32 pitchA) {
  if (!sequenceE || pitchA <= 0 || pitchA > kMaxPitch) {
    prepare(*featureE, pitchA);
    return;
  }
  pitchE = pitchA;
}

void PreparedFeature::layOut(Member& memberA, int32 stageA) const {
  const size_t s = static_cast<size_t>(stageA);
  const int32 pitch = pitchE;
  const int32 first = memberA.featureFirst[s];
  const int32 end = first + static_cast<const vlf_CompactFeature&>(*memberA.feature).stageSizeArrE[stageA];
  memberA.stageStart[s] = static_cast<int32>(memberA.kind == kRect ? rectE.size() : quadE.size());
  if (memberA.kind == kRect) {
    const auto& f = static_cast<const vlf_CompactRectFeature&>(*memberA.feature);
    for (int32 i = first; i < end; ++i) {
      const vlf_CompactRectData& a = f.atomArrE[i];
      PreparedRectAtom r;
      r.firstCorner = static_cast<int32>(cornerE.size());
      r.corners = 0;
      // The pattern sum times the arg weight, in 32 bits that wrap: each
      // corner's weight may carry the arg weight.
      if (a.typeE < vlf_CompactRectData::kTypes) {
        const RectCorners& k = rectCorners(a.typeE);
        for (int32 c = 0; c < k.count; ++c) {
          const int32 row = a.yE + k.row[c] * a.hE, col = a.xE + k.col[c] * a.wE;
          cornerE.push_back({static_cast<int32>(row * pitch + col), static_cast<uint32>(k.weight[c]) * a.argWeightE});
          cornerAtE.push_back({row, col});
        }
        r.corners = k.count;
      }
      r.argOffset = static_cast<uint32>(a.argOffsetE);
      for (int32 b = 0; b < 16; ++b) r.code[b] = shiftedCode(a.actArrE[b], a.actShiftE);
      rectE.push_back(r);
    }
  } else {
    const auto& f = static_cast<const vlf_CompactQuadFeature&>(*memberA.feature);
    for (int32 i = first; i < end; ++i) {
      const vlf_CompactQuadData& a = f.atomArrE[i];
      QuadAtom q{};
      const int32 x0 = a.xE, y0 = a.yE;
      q.boxRow[0] = y0;
      q.boxRow[1] = y0 + 4 * a.hE;
      q.boxCol[0] = x0;
      q.boxCol[1] = x0 + 4 * a.wE;
      boxAt(q);
      q.n = static_cast<float>(16 * a.wE * a.hE);
      q.floor = q.n * q.n * f.minVarianceE;
      q.firstCorner = static_cast<int32>(cornerE.size());
      q.corners = 0;
      for (int32 row = 0; row < 5; ++row) {
        for (int32 c = 0; c < 5; ++c) {
          const int8 weight = a.cornerWeightArrE[row * 5 + c];
          if (weight == 0) continue;
          const int32 r = y0 + row * a.hE, col = x0 + c * a.wE;
          cornerE.push_back({static_cast<int32>(r * pitch + col), static_cast<uint32>(static_cast<int32>(weight))});
          cornerAtE.push_back({r, col});
          ++q.corners;
        }
      }
      q.argOffset = a.argOffsetE;
      q.argWeight = a.argWeightE;
      for (int32 b = 0; b < 15; ++b) q.thr[b] = a.thrArrE[b];
      for (int32 b = 0; b < 16; ++b) q.act[b] = codeActivity(a.actArrE[b], a.actShiftE);
      quadE.push_back(q);
    }
  }
}

int32 PreparedFeature::rectStageSum(const Member& memberA, int32 stageA, const uint32* tableA, int32 scaleA) const {
  const size_t s = static_cast<size_t>(stageA);
  ensureStage(memberA, stageA);
  const auto& f = static_cast<const vlf_CompactRectFeature&>(*memberA.feature);
  return rectStageSumAt(rectE.data() + memberA.stageStart[s], f.stageSizeArrE[stageA], cornerE.data(), tableA,
                        scaleA);
}

void PreparedFeature::rowScales(const vlf_Patch& firstA, int32 stepA, int32 countA, int32* scaleA,
                                uint8* okA) const {
  const auto& f = static_cast<const vlf_CompactRectFeature&>(*memberE[0].feature);
  vlf_Patch window = firstA;
  for (int32 i = 0; i < countA; ++i) {
    window.sumPtrE = firstA.sumPtrE + static_cast<int64>(i) * stepA;
    window.sqrSumPtrE = firstA.sqrSumPtrE + static_cast<int64>(i) * stepA;
    const float var = f.windowVariance(window);
    okA[i] = var < f.minVarianceE || std::isnan(var) ? 0 : 1;
    scaleA[i] = okA[i] != 0 ? vlf_CompactRectFeature::scaleOfVariance(var) : 0;
  }
}

bool PreparedFeature::firstStageRejects(int32 stageSumA, vlf_Opinion& opinionA) const {
  if (!firstStageRejects(stageSumA)) return false;
  // runRect's answer for a rejection at stage 0, from a fresh opinion.
  opinionA.stagesE += static_cast<uint32>(memberE[0].runStages);
  opinionA.activityE = addStageSum(opinionA.activityE, stageSumA);
  opinionA.statusE = -1;
  return true;
}

float PreparedFeature::firstThreshold(int32 stageA) const {
  return static_cast<const vlf_CompactRectFeature&>(*memberE[0].feature).rejThrArrE[stageA];
}

void PreparedFeature::rowStageSums(const vlf_Patch& firstA, int32 stepA, int32 countA, const int32* scaleA,
                                   int32* sumA, int32 stageA) const {
  const Member& m = memberE[0];
  ensureStage(m, stageA);
  const auto& f = static_cast<const vlf_CompactRectFeature&>(*m.feature);
  rectStageRow(rectE.data() + m.stageStart[static_cast<size_t>(stageA)], f.stageSizeArrE[stageA], cornerE.data(),
               reinterpret_cast<const uint32*>(firstA.sumPtrE), stepA, countA, scaleA, sumA);
}

float PreparedFeature::quadAtomActivity(const QuadAtom& atomA, const uint32* sumA, const uint32* sqrA) const {
  return quadAtomActivityAt(atomA, cornerE.data(), sumA, sqrA);
}

int32 PreparedFeature::runRect(const Member& memberA, const vlf_Patch& patchA, vlf_Opinion& opinionA,
                               bool withInvDevA, float invDevA, const Known* knownA) const {
  const auto& f = static_cast<const vlf_CompactRectFeature&>(*memberA.feature);
  int32 scale;
  if (knownA != nullptr) {
    scale = knownA->scale;
  } else if (withInvDevA) {
    scale = vlf_CompactRectFeature::scaleOfInvDev(invDevA);
  } else {
    const float var = f.windowVariance(patchA);
    if (var < f.minVarianceE || std::isnan(var)) {
      opinionA.statusE = -1;
      return -1;
    }
    scale = vlf_CompactRectFeature::scaleOfVariance(var);
  }
  const uint32* table = reinterpret_cast<const uint32*>(patchA.sumPtrE);
  const float* thr = f.rejThrArrE.data;
  float a = opinionA.activityE;
  float c = opinionA.confidenceE;
  int32 status = 0;
  int32 passed = 0;
  for (; passed < memberA.runStages; ++passed) {
    const int32 sum = knownA != nullptr && passed < knownA->stages ? knownA->sums[passed * knownA->stride]
                                                                   : rectStageSum(memberA, passed, table, scale);
    a = addStageSum(a, sum);
    if (a < thr[passed] || std::isnan(a)) {
      status = -1;
      break;
    }
    c = c + (a - thr[passed]);
  }
  opinionA.stagesE += static_cast<uint32>(memberA.runStages);
  opinionA.stageE += static_cast<uint32>(status < 0 ? passed : memberA.runStages);
  opinionA.activityE = a;
  opinionA.confidenceE = c;
  opinionA.statusE = status;
  return status;
}

int32 PreparedFeature::runQuad(const Member& memberA, const vlf_Patch& patchA, vlf_Opinion& opinionA) const {
  const auto& f = static_cast<const vlf_CompactQuadFeature&>(*memberA.feature);
  const uint32* sum = reinterpret_cast<const uint32*>(patchA.sumPtrE);
  const uint32* sqr = reinterpret_cast<const uint32*>(patchA.sqrSumPtrE);
  return quadCascade(memberA.runStages, f.rejThrArrE.data, opinionA, [&](int32 sA, float aA) {
    ensureStage(memberA, sA);
    const int32 first = memberA.stageStart[static_cast<size_t>(sA)];
    const int32 end = first + f.stageSizeArrE[sA];
    for (int32 i = first; i < end; ++i) aA = aA + quadAtomActivity(quadE[static_cast<size_t>(i)], sum, sqr);
    return aA;
  });
}

int32 PreparedFeature::runMembers(const vlf_Patch& patchA, vlf_Opinion& opinionA, bool withInvDevA,
                                  float invDevA, const Known* knownA) const {
  for (const Member& m : memberE) {
    int32 status;
    if (m.kind == kRect) {
      status = runRect(m, patchA, opinionA, withInvDevA, invDevA, &m == &memberE[0] ? knownA : nullptr);
    } else if (m.kind == kQuad) {
      status = runQuad(m, patchA, opinionA);
    } else {
      status = withInvDevA ? m.feature->evaluate(patchA, opinionA, invDevA) : m.feature->evaluate(patchA, opinionA);
    }
    if (status != 0) break;
  }
  return opinionA.statusE;
}

int32 PreparedFeature::evaluate(const vlf_Patch& patchA, vlf_Opinion& opinionA) const {
  if (!sequenceE) return featureE->evaluate(patchA, opinionA);
  return runMembers(patchA, opinionA, false, 0.0f, nullptr);
}

int32 PreparedFeature::evaluate(const vlf_Patch& patchA, vlf_Opinion& opinionA, int32 scaleA,
                                int32 stageSumA) const {
  const Known known = {scaleA, &stageSumA, 0, 1};
  return runMembers(patchA, opinionA, false, 0.0f, &known);
}

int32 PreparedFeature::evaluate(const vlf_Patch& patchA, vlf_Opinion& opinionA, int32 scaleA, const int32* sumsA,
                                int32 strideA, int32 stagesA) const {
  const Known known = {scaleA, sumsA, strideA, stagesA};
  return runMembers(patchA, opinionA, false, 0.0f, &known);
}

int32 PreparedFeature::evaluate(const vlf_Patch& patchA, float invDevA, int32 scaleA, int32 stageSumA) const {
  const Known known = {scaleA, &stageSumA, 0, 1};
  workE.reset();
  return runMembers(patchA, workE, true, invDevA, &known);
}

int32 PreparedFeature::evaluate(const vlf_Patch& patchA, float invDevA) const {
  if (!sequenceE) return featureE->evaluate(patchA, invDevA);
  workE.reset();
  if (activeSizeE <= 0) return -1;
  return runMembers(patchA, workE, true, invDevA, nullptr);
}

}  // namespace vlf_internal
