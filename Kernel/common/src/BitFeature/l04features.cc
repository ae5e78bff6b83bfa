#include "Kernel/common/src/BitFeature/l04features.h"

#include <cmath>

#include "Kernel/common/src/BitFeature/feature_internal.h"

namespace {

const char kCpt4x4Sig[] = "void vbf_L04Cpt4x4Ftr::create( .... )";
const char kCpt6x6Sig[] = "void vbf_L04Cpt6x6Ftr::create( .... )";
const char kTld2x4Sig[] =
    "void vbf_L04Tld2x4Ftr::create( int32 patchWidthA, int32 patchHeightA, const ebs_ByteArr& ptnArrA, const "
    "ebs_ByteArr& thrArrA, const ebs_FloatArr& ffcArrA )";
const char kDns2x2Sig[] =
    "void vbf_L04Dns2x2Ftr::create( int32 patchWidthA, int32 patchHeightA, const ebs_ByteArr& ptnArrA, const "
    "ebs_FloatArr& ffcArrA )";
const char kDns2x4Sig[] =
    "void vbf_L04Dns2x4Ftr::create( int32 patchWidthA, int32 patchHeightA, const ebs_ByteArr& ptnArrA, const "
    "ebs_ByteArr& thrArrA, const ebs_FloatArr& ffcArrA )";
const char kDns3x3Sig[] = "void vbf_L04Dns3x3Ftr::create( .... )";

// The 29 row positions of a 2x4 cell in a 32-row column.
const uint32 kRows29 = (1u << 29) - 1;

bool hasNegativeWeight(const ebs_FloatArr& ffcArrA) { return ffcArrA.size() > 0 && ffcArrA.min() < 0.0f; }

void refuseNegativeWeights(const char* sigA, const ebs_FloatArr& ffcArrA) {
  if (hasNegativeWeight(ffcArrA)) vbf_internal::refuse(sigA, "Weights must be all positive");
  vbf_internal::refuseNonFinite(sigA, ffcArrA, "ffcArrA");
}

// Each training array must hold the neededA entries (one per cell) that
// create reads. Longer arrays are taken, of any lengths: their further
// entries set no bit, though the weights take part in the scaling where the
// family scales the whole array.
void refuseShort(const char* sigA, int32 neededA, int32 firstA, int32 secondA, int32 thirdA) {
  if (firstA < neededA || secondA < neededA || thirdA < neededA) {
    vbf_internal::refuse(sigA, "the training arrays (%i, %i, %i) must hold at least one entry per cell, %i", firstA,
                         secondA, thirdA, neededA);
  }
}

// A stored data array must hold the words activity reads; further words are
// kept as stored and never read.
void refuseWordCount(const ebs_ClassId& cidA, int32 sizeA, int64 wordsA, int32 widthA) {
  if (!vbf_internal::sizeCovers(sizeA, wordsA)) {
    vbf_internal::refuseRead(cidA, "data arr holds %i words for patch width %i", sizeA, widthA);
  }
}

// Mismatch words of one cell column: bit y of d[k] is set where pixel k of
// the cell at row y (column k / rowsA, row k % rowsA) differs from the
// pattern word k.
void mismatches(const uint32* patchA, const uint32* patternA, int32 columnsA, int32 rowsA, uint32 maskA,
                uint32* dA) {
  for (int32 c = 0; c < columnsA; ++c) {
    for (int32 r = 0; r < rowsA; ++r) dA[c * rowsA + r] = ((patchA[c] >> r) ^ patternA[c * rowsA + r]) & maskA;
  }
}

}  // namespace

// ---- compact cells

VBF_FAMILY_CLASS_DEFINITIONS(vbf_L04Cpt4x4Ftr, vbf_CID_L04Cpt4x4Ftr)
VBF_CPT_FORM_DEFINITIONS(vbf_L04Cpt4x4Ftr)
VBF_FAMILY_CLASS_DEFINITIONS(vbf_L04Cpt6x6Ftr, vbf_CID_L04Cpt6x6Ftr)
VBF_CPT_FORM_DEFINITIONS(vbf_L04Cpt6x6Ftr)

const vbf_CptFeature::Shape vbf_L04Cpt4x4Ftr::kShape = {&vbf_L04Cpt4x4Ftr::dataWords, &vbf_L04Cpt4x4Ftr::readWords,
                                                        32767, 16, false};
const vbf_CptFeature::Shape vbf_L04Cpt6x6Ftr::kShape = {&vbf_L04Cpt6x6Ftr::dataWords, &vbf_L04Cpt6x6Ftr::dataWords,
                                                        41, 6, true};

float vbf_L04Cpt4x4Ftr::activity(const uint32* patchA) const {
  const int32 groups = (patchWidthE >> 2) >> 2;
  const uint32* words = reinterpret_cast<const uint32*>(dataArrE.data);
  int32 column = xOffE;
  uint32 levels = 0;
  for (int32 g = 0; g < groups; ++g, words += 5) {
    uint32 differing = vbf_internal::cellWord4x4(patchA, column, patchWidthE, yOffE) ^ words[0];
    levels += vbf_internal::planeSum(differing, words + 1, 4);
  }
  return ebs_timesFactor(static_cast<float>(levels), activityFactorE);
}

float vbf_L04Cpt6x6Ftr::activity(const uint32* patchA) const {
  if (dataArrE.size() < 5) return 0.0f;
  const int32 cellColumns = patchWidthE / 6;
  const uint32* words = reinterpret_cast<const uint32*>(dataArrE.data);
  int32 column = xOffE;
  uint32 cells = 0;
  for (int32 m = 0; m < cellColumns; ++m) {
    // Six-bit fields start at 13 (cell rows 0, 2, 4) or 14 (rows 1, 3): bit
    // 5 of a field is set once 19 or 18 of its 36 pixels are.
    uint32 sum = 0x0D38D38Du;
    for (int32 c = 0; c < 6; ++c) {
      const uint32 word = patchA[column] >> yOffE;
      for (int32 t = 0; t < 6; ++t) sum += (word >> t) & 0x01041041u;
      if (++column == patchWidthE) column = 0;
    }
    cells |= (sum & 0x20820820u) >> m;
  }
  uint32 levels = vbf_internal::planeSum(cells ^ words[0], words + 1, 4);
  return ebs_timesFactor(static_cast<float>(levels), activityFactorE);
}

namespace {

// Both compact classes: entry i of the arrays sets bit i % 32 of the words
// of group i / 32 (five words a group); entries beyond bitsA set nothing.
// wordsA are the new zero words, had before the feature changed.
void fillCompact(vbf_CptFeature& featureA, const ebs_ByteArr& ptnArrA, const vbf_internal::WeightLevels& levelsA,
                 ebs_IntArr& wordsA, int32 bitsA) {
  vbf_internal::take(featureA.dataArrE, wordsA);
  for (int32 i = 0; i < ptnArrA.size() && i < bitsA; ++i) {
    const int32 group = 5 * (i / 32);
    if (ptnArrA[i] != 0) featureA.dataArrE[group] |= static_cast<int32>(1u << (i % 32));
    vbf_internal::setLevelBits(featureA.dataArrE, group + 1, i % 32, static_cast<uint32>(levelsA.rounded(i)) & 15, 4);
  }
}

}  // namespace

void vbf_L04Cpt4x4Ftr::create(int16 patchWidthA, int16 patchHeightA, int16 xOffA, int16 yOffA,
                              const ebs_ByteArr& ptnArrA, const ebs_FloatArr& ffcArrA) {
  if (const char* problem = createProblem(kShape, patchWidthA, xOffA, yOffA)) vbf_internal::refuse(kCpt4x4Sig, "%s", problem);
  const int32 words = dataWords(patchWidthA);
  if (ptnArrA.size() != ffcArrA.size() || ptnArrA.size() > 32 * (words / 5)) {
    vbf_internal::refuse(kCpt4x4Sig, "ptnArrA (%i) and ffcArrA (%i) must be of one length, at most %i",
                         ptnArrA.size(), ffcArrA.size(), 32 * (words / 5));
  }
  // Before the numbers change: refused after them, a feature of a new width
  // kept its previous words, fewer than its rating reads (none after a
  // default construction).
  refuseNegativeWeights(kCpt4x4Sig, ffcArrA);
  vbf_internal::WeightLevels levels(ffcArrA, 15.0, false);
  ebs_IntArr newWords;  // had first: see vbf_internal::take
  vbf_internal::sizeZeros(newWords, words);
  patchWidthE = patchWidthA;
  patchHeightE = patchHeightA;
  xOffE = xOffA;
  yOffE = yOffA;
  activityFactorE = levels.factor;
  fillCompact(*this, ptnArrA, levels, newWords, ptnArrA.size());
}

void vbf_L04Cpt6x6Ftr::create(int16 patchWidthA, int16 patchHeightA, int16 xOffA, int16 yOffA,
                              const ebs_ByteArr& ptnArrA, const ebs_FloatArr& ffcArrA) {
  if (patchWidthA > 32) vbf_internal::refuse(kCpt6x6Sig, "Patch width must not exceed 32");
  if (const char* problem = createProblem(kShape, patchWidthA, xOffA, yOffA)) vbf_internal::refuse(kCpt6x6Sig, "%s", problem);
  if (ptnArrA.size() != ffcArrA.size()) {
    vbf_internal::refuse(kCpt6x6Sig, "ptnArrA (%i) and ffcArrA (%i) must be of one length", ptnArrA.size(),
                         ffcArrA.size());
  }
  // Before anything changes; a negative weight keeps its own refusal below.
  if (!hasNegativeWeight(ffcArrA)) vbf_internal::refuseNonFinite(kCpt6x6Sig, ffcArrA, "ffcArrA");
  patchWidthE = patchWidthA;
  patchHeightE = patchHeightA;
  xOffE = xOffA;
  yOffE = yOffA;
  refuseNegativeWeights(kCpt6x6Sig, ffcArrA);
  vbf_internal::WeightLevels levels(ffcArrA, 15.0, false);
  ebs_IntArr newWords;
  vbf_internal::sizeZeros(newWords, 5);
  activityFactorE = levels.factor;
  fillCompact(*this, ptnArrA, levels, newWords, 32);
}

// ---- vbf_L04Tld2x4Ftr

VBF_FAMILY_CLASS_DEFINITIONS(vbf_L04Tld2x4Ftr, vbf_CID_L04Tld2x4Ftr)
VBF_WORD_FORM_DEFINITIONS(vbf_L04Tld2x4Ftr)

float vbf_L04Tld2x4Ftr::activity(const uint32* patchA) const {
  const int32 groups = patchWidthE >> 3;
  const uint32* words = reinterpret_cast<const uint32*>(dataArrE.data);
  uint64 levels = 0;  // wide: see vbf_internal::planeSum
  for (int32 g = 0; g < groups; ++g, patchA += 8, words += 16) {
    levels += vbf_internal::planeSum(~vbf_internal::tileFails(patchA, words), words + 12, 4);
  }
  return ebs_timesFactor(static_cast<float>(levels), activityFactorE);
}

float vbf_L04Tld2x4Ftr::create(int32 patchWidthA, int32 patchHeightA, const ebs_ByteArr& ptnArrA,
                               const ebs_ByteArr& thrArrA, const ebs_FloatArr& ffcArrA, float* offsetPtrA) {
  if ((patchWidthA & 7) != 0) vbf_internal::refuse(kTld2x4Sig, "patchWidthA must be a multiple of 8");
  if (patchHeightA != 32) vbf_internal::refuse(kTld2x4Sig, "patchHeightA must be 32");
  if (patchWidthA < 0) vbf_internal::refuse(kTld2x4Sig, "patchWidthA must not be negative");
  vbf_internal::refuseWide(kTld2x4Sig, patchWidthA);
  const int32 tiles = 4 * patchWidthA;
  refuseShort(kTld2x4Sig, tiles, ptnArrA.size(), thrArrA.size(), ffcArrA.size());
  refuseNegativeWeights(kTld2x4Sig, ffcArrA);
  // Weights in the order of the level bits: bit 4k + p of group g. Weights
  // past the tiles have no place and take no part in the scaling.
  ebs_FloatArr ordered;
  ordered.size(tiles);
  for (int32 i = 0; i < tiles; ++i) ordered[32 * (i / 32) + 4 * (i % 8) + (i / 8) % 4] = ffcArrA[i];
  vbf_internal::refuseUnreturnableSum(kTld2x4Sig, ordered);
  ebs_IntArr newWords;  // had first: see vbf_internal::take
  vbf_internal::sizeZeros(newWords, 16 * (patchWidthA / 8));
  patchWidthE = patchWidthA;
  patchHeightE = 32;
  vbf_internal::take(dataArrE, newWords);
  // Entry i = 32g + 8p + k: pair p's words start at 16g + 3p.
  for (int32 i = 0; i < tiles; ++i) {
    const int32 pair = 16 * (i / 32) + 3 * ((i / 8) % 4);
    const int32 shift = 4 * (i % 8);
    dataArrE[pair] |= static_cast<int32>(static_cast<uint32>(ptnArrA[i] & 15) << shift);
    dataArrE[pair + 1] |= static_cast<int32>(static_cast<uint32>(ptnArrA[i] >> 4) << shift);
  }
  // Every tolerance given is checked, those past the tiles in use too.
  for (int32 i = 0; i < thrArrA.size(); ++i) {
    if (thrArrA[i] > 7) vbf_internal::refuse(kTld2x4Sig, "threshold >= 8 found");
  }
  for (int32 i = 0; i < tiles; ++i) {
    const int32 pair = 16 * (i / 32) + 3 * ((i / 8) % 4);
    dataArrE[pair + 2] |= static_cast<int32>(static_cast<uint32>(7 - thrArrA[i]) << (4 * (i % 8)));
  }
  vbf_internal::WeightLevels levels(ordered, 15.0, false);
  activityFactorE = levels.factor;
  uint32 levelSum = 0;
  for (int32 i = 0; i < tiles; ++i) {
    uint32 level = static_cast<uint32>(levels.rounded(i)) & 15;
    vbf_internal::setLevelBits(dataArrE, 16 * (i / 32) + 12, i % 32, level, 4);
    levelSum += level;
  }
  if (offsetPtrA != nullptr) {
    *offsetPtrA = ebs_timesFactor(static_cast<float>(levelSum), -0.5f * activityFactorE);
  }
  return 2.0f * levels.magnitudeSum();
}

void vbf_L04Tld2x4Ftr::checkRead(int32 widthA, int32, const ebs_IntArr& dataA) const {
  refuseWordCount(classId(), dataA.size(), 16 * static_cast<int64>(widthA > 0 ? widthA / 8 : 0), widthA);
}

// ---- vbf_L04Dns2x2Ftr

VBF_FAMILY_CLASS_DEFINITIONS(vbf_L04Dns2x2Ftr, vbf_CID_L04Dns2x2Ftr)

float vbf_L04Dns2x2Ftr::activity(const uint32* patchA) const {
  if (patchWidthE <= 1) return 0.0f;
  const uint32 rows = vbf_internal::rowMask(patchHeightE, 2);
  const uint32* words = reinterpret_cast<const uint32*>(dataArrE.data);
  uint64 levels = 0;  // wide: see vbf_internal::planeSum
  uint64 matches = 0;  // wide: see vbf_internal::planeSum
  for (int32 c = 0; c + 1 < patchWidthE; ++c, words += 8) {
    uint32 d[4];
    mismatches(patchA + c, words, 2, 2, rows, d);
    // The pattern words are stored inverted: all four survive only where
    // every pixel equals the pattern.
    const uint32 match = d[0] & d[1] & d[2] & d[3];
    levels += vbf_internal::planeSum(match, words + 4, 4);
    matches += vbf_bitCount(match);
  }
  const float levelPart = ebs_timesFactor(static_cast<float>(levels), activityFactorE);
  const float shiftPart = ebs_timesFactor(static_cast<float>(matches), wShiftE);
  // Finite factor and shift of opposite signs whose products both leave the
  // float range (3e38 and -3e38) added inf and -inf, a NaN rating: those two
  // parts are summed in double instead.
  if (std::isinf(levelPart) && std::isinf(shiftPart) && levelPart != shiftPart && std::isfinite(activityFactorE) &&
      std::isfinite(wShiftE)) {
    return static_cast<float>(static_cast<double>(levels) * activityFactorE + static_cast<double>(matches) * wShiftE);
  }
  return levelPart + shiftPart;
}

void vbf_L04Dns2x2Ftr::create(int32 patchWidthA, int32 patchHeightA, const ebs_ByteArr& ptnArrA,
                              const ebs_FloatArr& ffcArrA) {
  if (patchWidthA < 1) vbf_internal::refuse(kDns2x2Sig, "patchWidthA must be at least 1");
  vbf_internal::refuseWide(kDns2x2Sig, patchWidthA);
  if (patchHeightA < 2 || patchHeightA > 32) vbf_internal::refuse(kDns2x2Sig, "patchHeightA must be 2 to 32");
  const int32 rows = patchHeightA - 1;
  const int32 cells = (patchWidthA - 1) * rows;
  refuseShort(kDns2x2Sig, cells, ptnArrA.size(), ffcArrA.size(), cells);
  vbf_internal::refuseNonFinite(kDns2x2Sig, ffcArrA, "ffcArrA");
  ebs_IntArr newWords;  // had first: see vbf_internal::take
  vbf_internal::sizeZeros(newWords, 8 * (patchWidthA - 1));
  patchWidthE = patchWidthA;
  patchHeightE = patchHeightA;
  vbf_internal::take(dataArrE, newWords);
  vbf_internal::WeightLevels levels(ffcArrA, 15.0, true);
  wShiftE = levels.shift;
  activityFactorE = levels.factor;
  for (int32 i = 0; i < cells; ++i) {
    const int32 block = 8 * (i / rows);
    for (int32 k = 0; k < 4; ++k) {
      if (((ptnArrA[i] >> k) & 1) == 0) dataArrE[block + k] |= static_cast<int32>(1u << (i % rows));
    }
    vbf_internal::setLevelBits(dataArrE, block + 4, i % rows, static_cast<uint32>(levels.rounded(i)) & 15, 4);
  }
}

esm_OutStream& vbf_L04Dns2x2Ftr::write(esm_OutStream& outA) const {
  vbf_internal::writeHead(*this, outA, 100);
  vbf_internal::FieldWriter fields(outA);
  fields.value("patch width =", 18, patchWidthE);
  fields.value("patch height =", 18, patchHeightE);
  fields.object("data arr =", 11, dataArrE);
  fields.value("w shift =", 11, wShiftE);
  fields.value("activity factor =", 18, activityFactorE);
  return outA;
}

esm_InStream& vbf_L04Dns2x2Ftr::read(esm_InStream& inA) {
  vbf_internal::readHead(*this, inA, 100);
  vbf_L04Dns2x2Ftr in;
  vbf_internal::FieldReader fields(inA);
  fields.value("patch width =", in.patchWidthE);
  fields.value("patch height =", in.patchHeightE);
  fields.object("data arr =", in.dataArrE);
  fields.value("w shift =", in.wShiftE);
  fields.activityFactor(classId(), in.activityFactorE);
  checkRead(in.patchWidthE, in.patchHeightE, in.dataArrE);
  operator=(in);
  return inA;
}

// The stored height is taken as it is: activity masks its rows by it.
void vbf_L04Dns2x2Ftr::checkRead(int32 widthA, int32 /*heightA*/, const ebs_IntArr& dataA) const {
  const int32 columns = widthA > 1 ? widthA - 1 : 0;
  refuseWordCount(classId(), dataA.size(), 8 * static_cast<int64>(columns), widthA);
}

// ---- vbf_L04Dns2x4Ftr

VBF_FAMILY_CLASS_DEFINITIONS(vbf_L04Dns2x4Ftr, vbf_CID_L04Dns2x4Ftr)
VBF_WORD_FORM_DEFINITIONS(vbf_L04Dns2x4Ftr)

float vbf_L04Dns2x4Ftr::activity(const uint32* patchA) const {
  const uint32* words = reinterpret_cast<const uint32*>(dataArrE.data);
  const uint32 rows = vbf_internal::rowMask(patchHeightE, 4);
  uint64 levels = 0;  // wide: see vbf_internal::planeSum
  for (int32 c = 0; c + 1 < patchWidthE; ++c, words += 16) {
    uint32 d[8];
    mismatches(patchA + c, words, 2, 4, rows, d);
    const uint32 match = ~vbf_internal::failsOf8(d, words + 8) & kRows29;
    levels += vbf_internal::planeSum(match, words + 12, 4);
  }
  return ebs_timesFactor(static_cast<float>(levels), activityFactorE);
}

float vbf_L04Dns2x4Ftr::create(int32 patchWidthA, int32 patchHeightA, const ebs_ByteArr& ptnArrA,
                               const ebs_ByteArr& thrArrA, const ebs_FloatArr& ffcArrA, float* offsetPtrA) {
  if (patchHeightA != 32) vbf_internal::refuse(kDns2x4Sig, "patchHeightA must be 32");
  if (patchWidthA < 1) vbf_internal::refuse(kDns2x4Sig, "patchWidthA must be at least 1");
  vbf_internal::refuseWide(kDns2x4Sig, patchWidthA);
  const int32 cells = 29 * (patchWidthA - 1);
  refuseShort(kDns2x4Sig, cells, ptnArrA.size(), thrArrA.size(), ffcArrA.size());
  // Before anything changes; a negative weight keeps its own refusal below.
  if (!hasNegativeWeight(ffcArrA)) vbf_internal::refuseNonFinite(kDns2x4Sig, ffcArrA, "ffcArrA");
  vbf_internal::refuseUnreturnableSum(kDns2x4Sig, ffcArrA);
  ebs_IntArr newWords;  // had first: see vbf_internal::take
  vbf_internal::sizeZeros(newWords, 16 * (patchWidthA - 1));
  patchWidthE = patchWidthA;
  patchHeightE = 32;
  vbf_internal::take(dataArrE, newWords);
  for (int32 i = 0; i < cells; ++i) {
    for (int32 k = 0; k < 8; ++k) {
      if ((ptnArrA[i] >> k) & 1) dataArrE[16 * (i / 29) + k] |= static_cast<int32>(1u << (i % 29));
    }
  }
  for (int32 i = 0; i < cells; ++i) {
    if (thrArrA[i] > 7) vbf_internal::refuse(kDns2x4Sig, "threshold >= 8 found");
    const int32 y = i % 29;
    dataArrE[16 * (i / 29) + 8 + y % 4] |= static_cast<int32>(static_cast<uint32>(7 - thrArrA[i]) << (4 * (y / 4)));
  }
  refuseNegativeWeights(kDns2x4Sig, ffcArrA);
  vbf_internal::WeightLevels levels(ffcArrA, 15.0, false);
  activityFactorE = levels.factor;
  uint64 levelSum = 0;  // wide: see vbf_internal::planeSum
  for (int32 i = 0; i < cells; ++i) {
    uint32 level = static_cast<uint32>(levels.rounded(i)) & 15;
    vbf_internal::setLevelBits(dataArrE, 16 * (i / 29) + 12, i % 29, level, 4);
    levelSum += level;
  }
  if (offsetPtrA != nullptr) {
    *offsetPtrA = ebs_timesFactor(static_cast<float>(levelSum), -0.5f * activityFactorE);
  }
  return 2.0f * levels.magnitudeSum();
}

void vbf_L04Dns2x4Ftr::checkRead(int32 widthA, int32 /*heightA*/, const ebs_IntArr& dataA) const {
  const int32 columns = widthA > 1 ? widthA - 1 : 0;
  refuseWordCount(classId(), dataA.size(), 16 * static_cast<int64>(columns), widthA);
}

// ---- vbf_L04Dns3x3Ftr

VBF_FAMILY_CLASS_DEFINITIONS(vbf_L04Dns3x3Ftr, vbf_CID_L04Dns3x3Ftr)
VBF_WORD_FORM_DEFINITIONS(vbf_L04Dns3x3Ftr)

float vbf_L04Dns3x3Ftr::activity(const uint32* patchA) const {
  const uint32* words = reinterpret_cast<const uint32*>(dataArrE.data);
  const uint32 rows = vbf_internal::rowMask(patchHeightE, 3);
  uint64 levels = 0;  // wide: see vbf_internal::planeSum
  for (int32 c = 0; c + 2 < patchWidthE; ++c, words += 17) {
    uint32 d[9];
    mismatches(patchA + c, words, 3, 3, rows, d);
    levels += vbf_internal::planeSum(~vbf_internal::failsOf16(d, 9, 0, words + 9), words + 13, 4);
  }
  return ebs_timesFactor(static_cast<float>(levels), activityFactorE);
}

void vbf_L04Dns3x3Ftr::create(int32 patchWidthA, int32 patchHeightA, const ebs_ShortArr& ptnArrA,
                              const ebs_ByteArr& thrArrA, const ebs_FloatArr& ffcArrA) {
  if (patchHeightA != 32) vbf_internal::refuse(kDns3x3Sig, " patchHeightA must be 32");
  if (patchWidthA < 2) vbf_internal::refuse(kDns3x3Sig, "patchWidthA must be at least 2");
  vbf_internal::refuseWide(kDns3x3Sig, patchWidthA);
  const int32 cells = 30 * (patchWidthA - 2);
  refuseShort(kDns3x3Sig, cells, ptnArrA.size(), thrArrA.size(), ffcArrA.size());
  // A tolerance field holds 0 to 15; more would reach into its neighbour.
  for (int32 i = 0; i < cells; ++i) {
    if (thrArrA[i] > 15) vbf_internal::refuse(kDns3x3Sig, " threshold > 15 found");
  }
  refuseNegativeWeights(kDns3x3Sig, ffcArrA);
  ebs_IntArr newWords;  // had first: see vbf_internal::take
  vbf_internal::sizeZeros(newWords, 17 * (patchWidthA - 2));
  patchWidthE = patchWidthA;
  patchHeightE = 32;
  vbf_internal::take(dataArrE, newWords);
  vbf_internal::WeightLevels levels(ffcArrA, 15.0, false);
  activityFactorE = levels.factor;
  for (int32 c = 0; c < patchWidthA - 2; ++c) {
    const int32 block = 17 * c;
    for (int32 y = 0; y < 30; ++y) {
      const int32 i = 30 * c + y;
      for (int32 k = 0; k < 9; ++k) {
        if ((static_cast<uint16>(ptnArrA[i]) >> k) & 1) dataArrE[block + k] |= static_cast<int32>(1u << y);
      }
      vbf_internal::setLevelBits(dataArrE, block + 13, y, static_cast<uint32>(levels.rounded(i)) & 15, 4);
    }
    for (int32 j = 0; j < 4; ++j) {
      dataArrE[block + 9 + j] = static_cast<int32>(
          vbf_internal::toleranceWord(j, 30, [&](int32 yA) { return static_cast<int32>(thrArrA[30 * c + yA]); }));
    }
  }
}

void vbf_L04Dns3x3Ftr::checkRead(int32 widthA, int32 /*heightA*/, const ebs_IntArr& dataA) const {
  const int32 columns = widthA > 2 ? widthA - 2 : 0;
  refuseWordCount(classId(), dataA.size(), 17 * static_cast<int64>(columns), widthA);
}
