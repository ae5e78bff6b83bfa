#include "Kernel/common/src/BitFeature/l06features.h"

#include <cstdint>
#include <cstdio>

#include "Kernel/common/src/BitFeature/feature_internal.h"

namespace {

// The level sum of the matching cells of one cell column of S x S cells.
template <int32 kSize>
uint32 columnLevels(const uint32* patchA, const uint32* blockA, uint32 rowsA) {
  const int32 pixels = kSize * kSize;
  uint32 d[16];
  for (int32 c = 0; c < kSize; ++c) {
    for (int32 r = 0; r < kSize; ++r) d[c * kSize + r] = ((patchA[c] >> r) ^ blockA[c * kSize + r]) & rowsA;
  }
  // 16 mismatches do not fit a nibble: the 4x4 cell's last pixel is added
  // in the 8-bit lanes instead.
  const uint32 fails = pixels == 16 ? vbf_internal::failsOf16(d, 15, d[15], blockA + 16)
                                    : vbf_internal::failsOf16(d, pixels, 0, blockA + pixels);
  return vbf_internal::planeSum(~fails, blockA + pixels + 4, 6);
}

// The data words of blocksA cell columns of kSize x kSize cells, had
// before the create changes a field (see vbf_internal::take).
template <int32 kSize>
void newBlocks(ebs_IntArr& wordsA, int32 blocksA) {
  vbf_internal::sizeZeros(wordsA, (kSize * kSize + 10) * blocksA);
}

// The shared create of the three classes over blocksA cell columns of
// kSize x kSize cells with rowsA row positions, entry b * rowsA + y; the
// feature takes blocksA's words from newWordsA.
template <int32 kSize>
float createDense(vbf_WordFeature& featureA, const char* sigA, int32 blocksA, ebs_IntArr& newWordsA,
                  const ebs_ShortArr& ptnArrA, const ebs_ShortArr& thrArrA, const ebs_FloatArr& ffcArrA,
                  float* offsetPtrA) {
  const int32 pixels = kSize * kSize;
  const int32 words = pixels + 10;
  const int32 rows = 33 - kSize;
  const int32 cells = blocksA * rows;
  vbf_internal::take(featureA.dataArrE, newWordsA);
  for (int32 i = 0; i < cells; ++i) {
    for (int32 k = 0; k < pixels; ++k) {
      if ((static_cast<uint16>(ptnArrA[i]) >> k) & 1) {
        featureA.dataArrE[words * (i / rows) + k] |= static_cast<int32>(1u << (i % rows));
      }
    }
  }
  // A tolerance field holds 0 to 15: a negative tolerance, sign-extended,
  // also filled the fields after its own in its tolerance word, and the
  // cells of those rows then took tolerance 15 (a 3x3 cell matched any
  // patch). It is refused as outside the field, as one above 15 is.
  for (int32 i = 0; i < thrArrA.size(); ++i) {
    if (thrArrA[i] > 15 || thrArrA[i] < 0) vbf_internal::refuse(sigA, " threshold > 15 found");
  }
  vbf_internal::WeightLevels levels(ffcArrA, 63.0, false);
  featureA.activityFactorE = levels.factor;
  uint64 levelSum = 0;  // wide: see vbf_internal::planeSum
  for (int32 b = 0; b < blocksA; ++b) {
    for (int32 j = 0; j < 4; ++j) {
      featureA.dataArrE[words * b + pixels + j] = static_cast<int32>(
          vbf_internal::toleranceWord(j, rows, [&](int32 yA) { return static_cast<int32>(thrArrA[b * rows + yA]); }));
    }
    for (int32 y = 0; y < rows; ++y) {
      const uint32 level = static_cast<uint8>(levels.rounded(b * rows + y));
      vbf_internal::setLevelBits(featureA.dataArrE, words * b + pixels + 4, y, level & 63, 6);
      levelSum += level;
    }
  }
  if (offsetPtrA != nullptr) {
    *offsetPtrA = ebs_timesFactor(static_cast<float>(levelSum), -0.5f * featureA.activityFactorE);
  }
  return 2.0f * levels.magnitudeSum();
}

// What the three creates check before anything changes.
// rowsA cells a cell column of sizeA x sizeA cells must have entries (0:
// the layered class, which takes as many whole layers of 29-cell columns as
// ptnArrA holds). Each array must hold the entries in use; longer ones are
// taken, of any lengths: every tolerance is checked and every weight scaled,
// those past the cells too, while further patterns are never read.
void checkCreate(const char* sigA, int32 patchWidthA, int32 patchHeightA, int32 leastWidthA, int32 sizeA,
                 int32 rowsA, const ebs_ShortArr& ptnArrA, const ebs_ShortArr& thrArrA, const ebs_FloatArr& ffcArrA) {
  if (patchHeightA != 32) vbf_internal::refuse(sigA, " patchHeightA must be 32");
  if (patchWidthA < leastWidthA) vbf_internal::refuse(sigA, "patchWidthA must be at least %i", leastWidthA);
  vbf_internal::refuseWide(sigA, patchWidthA);
  const int32 columns = patchWidthA - sizeA + 1;
  const int32 needed = rowsA > 0 ? rowsA * columns : ptnArrA.size() / (29 * columns) * (29 * columns);
  if (ptnArrA.size() < needed || thrArrA.size() < needed || ffcArrA.size() < needed) {
    vbf_internal::refuse(sigA, "ptnArrA (%i), thrArrA (%i) and ffcArrA (%i) must hold at least %i entries each",
                         ptnArrA.size(), thrArrA.size(), ffcArrA.size(), needed);
  }
  // A weight below 0 would be stored as the low six bits of its level.
  if (ffcArrA.size() > 0 && ffcArrA.min() < 0.0f) vbf_internal::refuse(sigA, "Weights must be all positive");
  vbf_internal::refuseNonFinite(sigA, ffcArrA, "ffcArrA");
  vbf_internal::refuseUnreturnableSum(sigA, ffcArrA);
}

// The stored height is taken as it is: activity masks its rows by it.
void checkWords(const ebs_ClassId& cidA, int32 sizeA, int64 wordsA) {
  // Words past those activity reads are kept as stored and never read.
  if (wordsA < 0) vbf_internal::refuseRead(cidA, "the layers need more words than a data arr holds");
  if (!vbf_internal::sizeCovers(sizeA, wordsA)) {
    vbf_internal::refuseRead(cidA, "data arr holds %i words, fewer than %lli", sizeA, static_cast<long long>(wordsA));
  }
}

}  // namespace

// ---- vbf_L06Dns3x3Ftr

VBF_FAMILY_CLASS_DEFINITIONS(vbf_L06Dns3x3Ftr, vbf_CID_L06Dns3x3Ftr)
VBF_WORD_FORM_DEFINITIONS(vbf_L06Dns3x3Ftr)

float vbf_L06Dns3x3Ftr::activity(const uint32* patchA) const {
  const uint32* block = reinterpret_cast<const uint32*>(dataArrE.data);
  const uint32 rows = vbf_internal::rowMask(patchHeightE, 3);
  uint64 levels = 0;  // wide: see vbf_internal::planeSum
  for (int32 c = 0; c + 2 < patchWidthE; ++c, block += 19) levels += columnLevels<3>(patchA + c, block, rows);
  return ebs_timesFactor(static_cast<float>(levels), activityFactorE);
}

float vbf_L06Dns3x3Ftr::create(int32 patchWidthA, int32 patchHeightA, const ebs_ShortArr& ptnArrA,
                               const ebs_ShortArr& thrArrA, const ebs_FloatArr& ffcArrA, float* offsetPtrA) {
  const char sig[] = "void vbf_L06Dns3x3Ftr::create( .... )";
  checkCreate(sig, patchWidthA, patchHeightA, 2, 3, 30, ptnArrA, thrArrA, ffcArrA);
  ebs_IntArr words;
  newBlocks<3>(words, patchWidthA - 2);
  patchWidthE = patchWidthA;
  patchHeightE = 32;
  return createDense<3>(*this, sig, patchWidthA - 2, words, ptnArrA, thrArrA, ffcArrA, offsetPtrA);
}

void vbf_L06Dns3x3Ftr::checkRead(int32 widthA, int32 /*heightA*/, const ebs_IntArr& dataA) const {
  checkWords(classId(), dataA.size(), 19 * static_cast<int64>(widthA > 2 ? widthA - 2 : 0));
}

// ---- vbf_L06Dns4x4Ftr

VBF_FAMILY_CLASS_DEFINITIONS(vbf_L06Dns4x4Ftr, vbf_CID_L06Dns4x4Ftr)
VBF_WORD_FORM_DEFINITIONS(vbf_L06Dns4x4Ftr)

float vbf_L06Dns4x4Ftr::activity(const uint32* patchA) const {
  const uint32* block = reinterpret_cast<const uint32*>(dataArrE.data);
  const uint32 rows = vbf_internal::rowMask(patchHeightE, 4);
  uint64 levels = 0;  // wide: see vbf_internal::planeSum
  for (int32 c = 0; c + 3 < patchWidthE; ++c, block += 26) levels += columnLevels<4>(patchA + c, block, rows);
  return ebs_timesFactor(static_cast<float>(levels), activityFactorE);
}

float vbf_L06Dns4x4Ftr::create(int32 patchWidthA, int32 patchHeightA, const ebs_ShortArr& ptnArrA,
                               const ebs_ShortArr& thrArrA, const ebs_FloatArr& ffcArrA, float* offsetPtrA) {
  const char sig[] = "void vbf_L06Dns4x4Ftr::create( .... )";
  checkCreate(sig, patchWidthA, patchHeightA, 3, 4, 29, ptnArrA, thrArrA, ffcArrA);
  ebs_IntArr words;
  newBlocks<4>(words, patchWidthA - 3);
  patchWidthE = patchWidthA;
  patchHeightE = 32;
  return createDense<4>(*this, sig, patchWidthA - 3, words, ptnArrA, thrArrA, ffcArrA, offsetPtrA);
}

void vbf_L06Dns4x4Ftr::checkRead(int32 widthA, int32 /*heightA*/, const ebs_IntArr& dataA) const {
  checkWords(classId(), dataA.size(), 26 * static_cast<int64>(widthA > 3 ? widthA - 3 : 0));
}

// ---- vbf_L06DnsNx4x4Ftr

VBF_FAMILY_CLASS_DEFINITIONS(vbf_L06DnsNx4x4Ftr, vbf_CID_L06DnsNx4x4Ftr)

float vbf_L06DnsNx4x4Ftr::activity(const uint32* patchA) const {
  // Without a cell column no layer contributes (and a stored layer count
  // then holds no words to bound the walk).
  if (patchWidthE <= 3) return 0.0f;
  const uint32* block = reinterpret_cast<const uint32*>(dataArrE.data);
  const uint32 rows = vbf_internal::rowMask(patchHeightE, 4);
  uint64 levels = 0;  // wide: see vbf_internal::planeSum
  for (int32 layer = 0; layer < layersE; ++layer) {
    for (int32 c = 0; c + 3 < patchWidthE; ++c, block += 26) levels += columnLevels<4>(patchA + c, block, rows);
  }
  return ebs_timesFactor(static_cast<float>(levels), activityFactorE);
}

float vbf_L06DnsNx4x4Ftr::create(int32 patchWidthA, int32 patchHeightA, const ebs_ShortArr& ptnArrA,
                                 const ebs_ShortArr& thrArrA, const ebs_FloatArr& ffcArrA, float* offsetPtrA) {
  const char sig[] = "void vbf_L06DnsNx4x4Ftr::create( .... )";
  // Below width 4 the layer count would divide by no cell column.
  checkCreate(sig, patchWidthA, patchHeightA, 4, 4, 0, ptnArrA, thrArrA, ffcArrA);
  const int32 columns = patchWidthA - 3;
  const int32 layers = ptnArrA.size() / (29 * columns);
  ebs_IntArr words;
  newBlocks<4>(words, layers * columns);
  patchWidthE = patchWidthA;
  patchHeightE = 32;
  layersE = layers;
  return createDense<4>(*this, sig, layersE * columns, words, ptnArrA, thrArrA, ffcArrA, offsetPtrA);
}

esm_OutStream& vbf_L06DnsNx4x4Ftr::write(esm_OutStream& outA) const {
  vbf_internal::writeHead(*this, outA, 100);
  vbf_internal::FieldWriter fields(outA);
  fields.value("patch width =", 15, patchWidthE);
  fields.value("patch height =", 15, patchHeightE);
  fields.value("layers =", 18, layersE);
  fields.object("data arr =", 18, dataArrE);
  fields.value("activity factor =", 18, activityFactorE);
  return outA;
}

esm_InStream& vbf_L06DnsNx4x4Ftr::read(esm_InStream& inA) {
  vbf_internal::readHead(*this, inA, 100);
  vbf_L06DnsNx4x4Ftr in;
  vbf_internal::FieldReader fields(inA);
  fields.value("patch width =", in.patchWidthE);
  fields.value("patch height =", in.patchHeightE);
  fields.value("layers =", in.layersE);
  fields.object("data arr =", in.dataArrE);
  fields.activityFactor(classId(), in.activityFactorE);
  // Widths without a cell column and layer counts that are not positive are
  // taken: activity then rates no layer.
  in.vbf_L06DnsNx4x4Ftr::checkRead(in.patchWidthE, in.patchHeightE, in.dataArrE);
  operator=(in);
  return inA;
}

void vbf_L06DnsNx4x4Ftr::checkRead(int32 widthA, int32 /*heightA*/, const ebs_IntArr& dataA) const {
  // Stored layer counts and widths may be anything: a need beyond what an
  // array can hold is refused without forming the product.
  const int64 perLayer = 26 * static_cast<int64>(widthA > 3 ? widthA - 3 : 0);
  const int64 layers = layersE > 0 ? layersE : 0;
  const int64 words = layers != 0 && perLayer > INT32_MAX / layers ? -1 : perLayer * layers;
  checkWords(classId(), dataA.size(), words);
}
