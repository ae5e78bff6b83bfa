#include "Kernel/common/src/LearnedFeature/compactrectfeature.h"

#include <algorithm>
#include <cmath>

#include "Kernel/common/src/LearnedFeature/compactdata_internal.h"
#include "Kernel/common/src/LearnedFeature/lf_internal.h"
#include "Kernel/common/src/LearnedFeature/opinion.h"
#include "Kernel/common/src/LearnedFeature/patch.h"

namespace {

const char kIntegritySig[] = "void vlf_CompactRectFeature::checkIntegrity() const";

}  // namespace

namespace vlf_internal {

namespace {

struct CornerTable {
  CornerTable() {
    for (int32 t = 0; t < vlf_CompactRectData::kTypes; ++t) {
      const vlf_CompactRectData::Pattern& p = vlf_CompactRectData::pattern(t);
      auto f = [&](int32 cA, int32 rA) {
        return cA < 0 || rA < 0 || cA >= p.cols || rA >= p.rows ? 0 : p.factorArr[rA * p.cols + cA];
      };
      RectCorners& k = types[t];
      for (int32 r = 0; r <= p.rows; ++r) {
        for (int32 c = 0; c <= p.cols; ++c) {
          const int32 w = f(c - 1, r - 1) - f(c, r - 1) - f(c - 1, r) + f(c, r);
          if (w == 0) continue;
          k.col[k.count] = c;
          k.row[k.count] = r;
          k.weight[k.count] = w;
          ++k.count;
        }
      }
    }
  }
  RectCorners types[vlf_CompactRectData::kTypes];
};

struct BoxTable {
  BoxTable() {
    for (int32 t = 0; t < vlf_CompactRectData::kTypes; ++t) {
      const vlf_CompactRectData::Pattern& p = vlf_CompactRectData::pattern(t);
      const int32 cells = p.cols * p.rows;
      // The most common factor (the first of equals) weighs the whole grid.
      int32 base = p.factorArr[0], most = 0;
      for (int32 i = 0; i < cells; ++i) {
        const int32 n = static_cast<int32>(std::count(p.factorArr, p.factorArr + cells, p.factorArr[i]));
        if (n > most) base = p.factorArr[i], most = n;
      }
      RectBoxes& k = types[t];
      k.box[k.count++] = {0, 0, p.cols, p.rows, base};
      // The other cells in blocks: a run along a row, grown down while the
      // rows below hold the same run.
      bool taken[9] = {};
      auto delta = [&](int32 cA, int32 rA) { return p.factorArr[rA * p.cols + cA] - base; };
      for (int32 r = 0; r < p.rows; ++r) {
        for (int32 c = 0; c < p.cols; ++c) {
          const int32 d = delta(c, r);
          if (d == 0 || taken[r * p.cols + c]) continue;
          auto same = [&](int32 cA, int32 rA) { return !taken[rA * p.cols + cA] && delta(cA, rA) == d; };
          int32 c1 = c + 1;
          while (c1 < p.cols && same(c1, r)) ++c1;
          int32 r1 = r + 1;
          while (r1 < p.rows) {
            bool all = true;
            for (int32 i = c; i < c1; ++i) all = all && same(i, r1);
            if (!all) break;
            ++r1;
          }
          for (int32 j = r; j < r1; ++j) {
            for (int32 i = c; i < c1; ++i) taken[j * p.cols + i] = true;
          }
          k.box[k.count++] = {c, r, c1, r1, d};
        }
      }
    }
  }
  RectBoxes types[vlf_CompactRectData::kTypes];
};

}  // namespace

const RectCorners& rectCorners(int32 typeA) {
  static const CornerTable table;
  return table.types[typeA];
}

const RectBoxes& rectBoxes(int32 typeA) {
  static const BoxTable table;
  return table.types[typeA];
}

}  // namespace vlf_internal

int32 vlf_rectResponse(const vlf_CompactRectData& atomA, const int32* sumA, int32 intWidthA) {
  if (atomA.typeE >= vlf_CompactRectData::kTypes) return 0;
  const vlf_internal::RectCorners& k = vlf_internal::rectCorners(atomA.typeE);
  const uint32* base = reinterpret_cast<const uint32*>(sumA) + atomA.yE * static_cast<int64>(intWidthA) + atomA.xE;
  uint32 sum = 0;
  for (int32 i = 0; i < k.count; ++i) {
    const int64 at = k.row[i] * atomA.hE * static_cast<int64>(intWidthA) + k.col[i] * atomA.wE;
    sum += static_cast<uint32>(k.weight[i]) * base[at];
  }
  return static_cast<int32>(sum * atomA.argWeightE);
}

vlf_CompactRectFeature::vlf_CompactRectFeature(const vlf_CompactRectFeature& featureA)
    : ert_RefCounted(), vlf_CompactFeatureOf() {
  operator=(featureA);
}

vlf_CompactRectFeature::vlf_CompactRectFeature(const ebs_Object& objectA) { operator=(objectA); }

vlf_CompactRectFeature& vlf_CompactRectFeature::operator=(const vlf_CompactRectFeature& featureA) {
  if (this == &featureA) return *this;
  assignShared(featureA);
  invAreaE = featureA.invAreaE;
  atomArrE = featureA.atomArrE;
  return *this;
}

void vlf_CompactRectFeature::checkIntegrity() const { checkTables(true); }

void vlf_CompactRectFeature::checkTables(bool activeA) const {
  for (int32 i = 0; i < atomArrE.size(); ++i) {
    // A pattern kind above 18 reads no table (its atom answers 0): refused
    // by the check, yet nothing that evaluation could overrun.
    if (!activeA && atomArrE[i].typeE >= vlf_CompactRectData::kTypes) continue;
    atomArrE[i].checkIntegrity(patchWidthE, patchHeightE);
  }
  checkStages(atomArrE.size(), kIntegritySig, activeA);
}

float vlf_CompactRectFeature::windowVariance(const vlf_Patch& patchA) const {
  const float s = static_cast<float>(patchA.rectSum(0, patchA.widthE, 0, patchA.heightE));
  const float ss = static_cast<float>(patchA.rectSqrSum(0, patchA.widthE, 0, patchA.heightE));
  const float mean = s * invAreaE;
  return ss * invAreaE - mean * mean;
}

int32 vlf_CompactRectFeature::scaleOfVariance(float varianceA) {
  return vlf_internal::roundToInt32(static_cast<float>(16384.0 / std::sqrt(static_cast<double>(varianceA))));
}

int32 vlf_CompactRectFeature::scaleOfInvDev(float invDevA) { return vlf_internal::roundToInt32(invDevA * 16384.0f); }

int32 vlf_CompactRectFeature::stageSum(const vlf_Patch& patchA, int32 scaleA, int32 firstA, int32 countA) const {
  uint32 total = 0;
  for (int32 i = firstA; i < firstA + countA; ++i) {
    const vlf_CompactRectData& atom = atomArrE[i];
    const uint32 q = static_cast<uint32>(vlf_rectResponse(atom, patchA.sumPtrE, patchA.intWidthE)) *
                         static_cast<uint32>(scaleA) +
                     static_cast<uint32>(atom.argOffsetE);
    int32 bin = static_cast<int32>(q) >> 24;
    bin = bin < 0 ? 0 : (bin > 15 ? 15 : bin);
    total += static_cast<uint32>(vlf_internal::shiftedCode(atom.actArrE[bin], atom.actShiftE));
  }
  return static_cast<int32>(total);
}

int32 vlf_CompactRectFeature::cascade(const vlf_Patch& patchA, int32 scaleA, float& aA, float& cA,
                                      int32& passedA) const {
  // Capped at the stage count, as the quad and wave features cap it: a read
  // keeps a stored "active stages" above it, and the thresholds and stage
  // sizes end at the stage count.
  const int32 n = evaluatedStages();
  int32 first = 0;
  for (passedA = 0; passedA < n; ++passedA) {
    const int32 s = passedA;
    aA = vlf_internal::addStageSum(aA, stageSum(patchA, scaleA, first, stageSizeArrE[s]));
    first += stageSizeArrE[s];
    if (aA < rejThrArrE[s] || std::isnan(aA)) return -1;
    cA = vlf_internal::addMargin(cA, aA, rejThrArrE[s]);
  }
  return 0;
}

int32 vlf_CompactRectFeature::evaluateWithScale(const vlf_Patch& patchA, vlf_Opinion& opinionA, int32 scaleA) const {
  float a = opinionA.activityE;
  float c = opinionA.confidenceE;
  int32 passed = 0;
  const int32 status = cascade(patchA, scaleA, a, c, passed);
  opinionA.stagesE += static_cast<uint32>(evaluatedStages());
  opinionA.stageE += static_cast<uint32>(status < 0 ? passed : std::max(evaluatedStages(), 0));
  opinionA.activityE = a;
  opinionA.confidenceE = c;
  opinionA.statusE = status;
  return status;
}

int32 vlf_CompactRectFeature::evaluate(const vlf_Patch& patchA, vlf_Opinion& opinionA) const {
  const float var = windowVariance(patchA);
  if (var < minVarianceE || std::isnan(var)) {
    opinionA.statusE = -1;
    return -1;
  }
  return evaluateWithScale(patchA, opinionA, scaleOfVariance(var));
}

int32 vlf_CompactRectFeature::evaluate(const vlf_Patch& patchA, vlf_Opinion& opinionA, float invDevA) const {
  return evaluateWithScale(patchA, opinionA, scaleOfInvDev(invDevA));
}

int32 vlf_CompactRectFeature::evaluate(const vlf_Patch& patchA) const {
  const float var = windowVariance(patchA);
  if (var < minVarianceE || std::isnan(var)) return -1;
  float a = 0.0f, c = 0.0f;
  int32 passed = 0;
  return cascade(patchA, scaleOfVariance(var), a, c, passed);
}

int32 vlf_CompactRectFeature::evaluate(const vlf_Patch& patchA, float invDevA) const {
  float a = 0.0f, c = 0.0f;
  int32 passed = 0;
  return cascade(patchA, scaleOfInvDev(invDevA), a, c, passed);
}

float vlf_CompactRectFeature::activity(const vlf_Patch& patchA) const {
  float var = windowVariance(patchA);
  if (var < minVarianceE || std::isnan(var)) var = minVarianceE;
  const int32 scale = scaleOfVariance(var);
  const int32 n = activeStagesE >= 0 && activeStagesE <= stages() ? activeStagesE : stages();
  float a = 0.0f;
  int32 first = 0;
  for (int32 s = 0; s < n; ++s) {
    a = vlf_internal::addStageSum(a, stageSum(patchA, scale, first, stageSizeArrE[s]));
    first += stageSizeArrE[s];
  }
  return a;
}

void vlf_CompactRectFeature::writeLeading(esm_OutStream& outA) const {
  vlf_internal::writeField(outA, "patch width =    ", patchWidthE);
  vlf_internal::writeField(outA, "patch height =   ", patchHeightE);
  vlf_internal::writeField(outA, "inv area =       ", invAreaE);
  vlf_internal::writeField(outA, "min variance =   ", minVarianceE);
}

void vlf_CompactRectFeature::readLeading(esm_InStream& inA) {
  vlf_internal::readField(inA, "patch width =", patchWidthE);
  vlf_internal::readField(inA, "patch height =", patchHeightE);
  vlf_internal::readField(inA, "inv area =", invAreaE);
  vlf_internal::readField(inA, "min variance =", minVarianceE);
}
