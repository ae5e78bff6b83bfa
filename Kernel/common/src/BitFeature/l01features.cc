/*
 * Packs per-cell patterns, one-bit weights and, for the 2x4 blocks, tolerances into 32-bit words
 * and rates patches against them by masking and counting bits. Each create checks its arguments,
 * takes the weights aside if they are its own data words, gets zeroed words, ORs the entries in
 * and last derives the factor from the weights. The activity methods step through the same layout:
 * a pattern and a weight word per group or column, or 13 words per group or column pair for the
 * 2x4 blocks. A change to a layout therefore has to be made in create, activity and the size check
 * for stored data together.
 */
#include "Kernel/common/src/BitFeature/l01features.h"

#include <cstdio>

#include "Kernel/common/src/BitFeature/feature_internal.h"

namespace {

const char kCpt4x4Sig[] =
    "void vbf_L01Cpt4x4Ftr::create( int16 patchWidthA, int16 patchHeightA, int16 xOffA, int16 yOffA, const "
    "ebs_ByteArr& ptnArrA, const ebs_IntArr& wgtArrA )";
const char kDns2x4Sig[] = "void vbf_L01Dns2x4Ftr::create( .... )";
const char kTld1x1Sig[] =
    "void vbf_L01Tld1x1Ftr::create( int32 patchWidthA, int32 patchHeightA, const ebs_ByteArr& ptnArrA, const "
    "ebs_ByteArr& thrArrA )";
const char kTld2x4Sig[] =
    "void vbf_L01Tld2x4Ftr::create( int32 patchWidthA, int32 patchHeightA, const ebs_ByteArr& ptnArrA, const "
    "ebs_ByteArr& thrArrA )";

// 1 / (number of non-zero weight entries, the whole array counting); a
// feature without any weighted cell gets 0 instead of 1/0.
float shareFactor(const ebs_IntArr& wgtArrA) {
  // With 8 zeros among 32 entries, 24 are weighted and the factor is 1/24, so 6 counted cells rate
  // about 0.25.
  int32 weighted = wgtArrA.size() - wgtArrA.count(0);
  return weighted == 0 ? 0.0f : static_cast<float>(1.0 / static_cast<double>(weighted));
}

// The training arrays of one length, holding at least the cells in use.
void checkLengths(const char* sigA, int32 neededA, int32 ptnA, int32 thrA, int32 wgtA) {
  // Both other lengths are compared with wgtA, so a single comparison with neededA covers all
  // three.
  if (ptnA != wgtA || thrA != wgtA || wgtA < neededA) {
    vbf_internal::refuse(sigA, "ptnArrA (%i), thrArrA (%i) and wgtArrA (%i) must be of one length, at least %i",
                         ptnA, thrA, wgtA, neededA);
  }
}

// Each training array holding at least the neededA entries that create
// reads. Longer arrays are taken as they are: their further entries set no
// bit, though the factor counts every non-zero weight, and a threshold
// array is checked over its whole length.
void checkEntries(const char* sigA, int32 neededA, int32 ptnA, int32 wgtA) {
  if (ptnA < neededA || wgtA < neededA) {
    vbf_internal::refuse(sigA, "ptnArrA (%i) and wgtArrA (%i) must hold at least %i entries each", ptnA, wgtA,
                         neededA);
  }
}
void checkEntries(const char* sigA, int32 neededA, int32 ptnA, int32 thrA, int32 wgtA) {
  if (ptnA < neededA || thrA < neededA || wgtA < neededA) {
    vbf_internal::refuse(sigA, "ptnArrA (%i), thrArrA (%i) and wgtArrA (%i) must hold at least %i entries each", ptnA,
                         thrA, wgtA, neededA);
  }
}

// Only ever sets a bit, so the words must start as zeros. The shift is done on an unsigned 1
// because bit 31 does not fit a positive int32.
void setBit(ebs_IntArr& dataA, int32 wordA, int32 bitA) { dataA[wordA] |= static_cast<int32>(1u << bitA); }

// The cell words of a group of four columns: the left pair's cells on the
// even bits, the right pair's on the odd bits (bit 2m + side: cell row m).
uint32 cellsRaa(uint32 c0, uint32 c1, uint32 c2, uint32 c3) {
  // Bit r of a is set where both left pixels of row r are. Shifting a right brings row 2m + 1 onto
  // bit 2m; shifting b left brings row 2m onto bit 2m + 1, which leaves the even bits free for the
  // left pair. With all four columns equal to 3, the left part gives 1 and the right part 2: both
  // cells of cell row 0 are on.
  uint32 a = c0 & c1;
  uint32 b = c2 & c3;
  return (a & (a >> 1) & 0x55555555u) | (b & (b << 1) & 0xAAAAAAAAu);
}
uint32 cellsRao(uint32 c0, uint32 c1, uint32 c2, uint32 c3) {
  // A cell is on when either of its rows is full. c0 = 1 and c1 = 1 turn it on; c0 = 1 and c1 = 2
  // do not, since the two pixels lie in different rows and a is 0.
  uint32 a = c0 & c1;
  uint32 b = c2 & c3;
  return ((a | (a >> 1)) & 0x55555555u) | ((b | (b << 1)) & 0xAAAAAAAAu);
}
uint32 cellsRoo(uint32 c0, uint32 c1, uint32 c2, uint32 c3) {
  // OR within the row and then across the two rows, so a single pixel is enough to turn the cell
  // on.
  uint32 a = c0 | c1;
  uint32 b = c2 | c3;
  return ((a | (a >> 1)) & 0x55555555u) | ((b | (b << 1)) & 0xAAAAAAAAu);
}
uint32 cellsSum(uint32 c0, uint32 c1, uint32 c2, uint32 c3) {
  // Two or more pixels mean either a full row (a) or exactly one pixel in each row (x in both
  // rows). c0 = 1 and c1 = 2 give a = 0 and x = 3, and x & (x >> 1) sets bit 0; a lone pixel gives
  // x = 1 and leaves it clear.
  uint32 a = c0 & c1;
  uint32 x = c0 ^ c1;
  uint32 b = c2 & c3;
  uint32 y = c2 ^ c3;
  return ((a | (a >> 1) | (x & (x >> 1))) & 0x55555555u) | ((b | (b << 1) | (y & (y << 1))) & 0xAAAAAAAAu);
}

template <uint32 (*kCells)(uint32, uint32, uint32, uint32)>
float cells2x2Activity(const vbf_WordFeature& featureA, const uint32* patchA) {
  // A width of 0 or less gives no positive group count, so neither the patch nor the words are
  // touched.
  const int32 groups = featureA.patchWidthE >> 2;
  const uint32* words = reinterpret_cast<const uint32*>(featureA.dataArrE.data);
  uint64 differing = 0;  // wide: see vbf_internal::planeSum
  for (int32 g = 0; g < groups; ++g, patchA += 4, words += 2) {
    // The weight word is applied after the XOR, so an unweighted cell never counts: a difference
    // of 0110 under weights 0011 leaves 0010, one cell.
    differing += vbf_bitCount((kCells(patchA[0], patchA[1], patchA[2], patchA[3]) ^ words[0]) & words[1]);
  }
  return ebs_timesFactor(static_cast<float>(differing), featureA.activityFactorE);
}

// The weights may be the feature's own data words (both int32 arrays): the
// create sized and cleared those before it read the weights, which came out
// as zeros or as the new words. They are taken aside first.
const ebs_IntArr& asideIfOwn(const ebs_IntArr& wgtArrA, const ebs_IntArr& dataA, ebs_IntArr& copyA) {
  // The result refers either to the caller's array or to copyA, so copyA has to live in the
  // calling create for as long as the weights are read.
  if (&wgtArrA != &dataA) return wgtArrA;
  copyA = wgtArrA;
  return copyA;
}

}  // namespace

// ---- the 2x2 cell rules

void vbf_L01Cell2x2Ftr::create(int32 patchWidthA, int32 patchHeightA, const ebs_ByteArr& ptnArrA,
                               const ebs_IntArr& wgtArrA) {
  // The four cell rules share this create, so the signature for the messages is put together at
  // run time from the name of the actual class. snprintf cuts a longer text off at the buffer's
  // end.
  char sig[200];
  snprintf(sig, sizeof sig,
           "void %s::create( int32 patchWidthA, int32 patchHeightA, const ebs_ByteArr& ptnArrA, const ebs_ByteArr& "
           "thrArrA )",
           classId().name);
  if (patchHeightA != 32) vbf_internal::refuse(sig, "patchHeightA must be 32");
  if ((patchWidthA & 3) != 0) vbf_internal::refuse(sig, "patchWidthA must multiple of 4");
  if (patchWidthA < 0) vbf_internal::refuse(sig, "patchWidthA must not be negative");
  // Has to come before the products of the width below, which are formed in int32.
  vbf_internal::refuseWide(sig, patchWidthA);
  checkEntries(sig, 8 * patchWidthA, ptnArrA.size(), wgtArrA.size());
  ebs_IntArr weightCopy;
  const ebs_IntArr& weights = asideIfOwn(wgtArrA, dataArrE, weightCopy);
  ebs_IntArr newWords;  // had first: see vbf_internal::take
  // Two words per four columns: width 8 gives 4 words for its 64 cells. They must be zero because
  // setBit only adds bits.
  vbf_internal::sizeZeros(newWords, patchWidthA / 2);
  patchWidthE = patchWidthA;
  patchHeightE = 32;
  vbf_internal::take(dataArrE, newWords);
  // Entry 37 belongs to group 1 and sets bit 5 of words 2 (pattern) and 3 (weight). Bit 5 is cell
  // row 2 of the right pair, the place the cell functions give it.
  for (int32 i = 0; i < 8 * patchWidthA; ++i) {
    if (ptnArrA[i] != 0) setBit(dataArrE, 2 * (i / 32), i % 32);
    if (weights[i] != 0) setBit(dataArrE, 2 * (i / 32) + 1, i % 32);
  }
  activityFactorE = shareFactor(weights);
}

// Two words per full group of four columns are all that activity reads (a
// width of 6 reads two): fewer would be read past.
void vbf_L01Cell2x2Ftr::checkRead(int32 widthA, int32, const ebs_IntArr& dataA) const {
  if (!vbf_internal::sizeCovers(dataA.size(), 2 * static_cast<int64>(widthA > 0 ? widthA >> 2 : 0))) {
    vbf_internal::refuseRead(classId(), "data arr holds %i words for patch width %i", dataA.size(), widthA);
  }
}

VBF_FAMILY_CLASS_DEFINITIONS(vbf_L01Raa2x2Ftr, vbf_CID_L01Raa2x2Ftr)
VBF_WORD_FORM_DEFINITIONS(vbf_L01Raa2x2Ftr)
VBF_FAMILY_CLASS_DEFINITIONS(vbf_L01Rao2x2Ftr, vbf_CID_L01Rao2x2Ftr)
VBF_WORD_FORM_DEFINITIONS(vbf_L01Rao2x2Ftr)
VBF_FAMILY_CLASS_DEFINITIONS(vbf_L01Roo2x2Ftr, vbf_CID_L01Roo2x2Ftr)
VBF_WORD_FORM_DEFINITIONS(vbf_L01Roo2x2Ftr)
VBF_FAMILY_CLASS_DEFINITIONS(vbf_L01Sum2x2Ftr, vbf_CID_L01Sum2x2Ftr)
VBF_WORD_FORM_DEFINITIONS(vbf_L01Sum2x2Ftr)

float vbf_L01Raa2x2Ftr::activity(const uint32* patchA) const { return cells2x2Activity<cellsRaa>(*this, patchA); }
float vbf_L01Rao2x2Ftr::activity(const uint32* patchA) const { return cells2x2Activity<cellsRao>(*this, patchA); }
float vbf_L01Roo2x2Ftr::activity(const uint32* patchA) const { return cells2x2Activity<cellsRoo>(*this, patchA); }
float vbf_L01Sum2x2Ftr::activity(const uint32* patchA) const { return cells2x2Activity<cellsSum>(*this, patchA); }

// ---- vbf_L01Cpt4x4Ftr

VBF_FAMILY_CLASS_DEFINITIONS(vbf_L01Cpt4x4Ftr, vbf_CID_L01Cpt4x4Ftr)
VBF_CPT_FORM_DEFINITIONS(vbf_L01Cpt4x4Ftr)

const vbf_CptFeature::Shape vbf_L01Cpt4x4Ftr::kShape = {&vbf_L01Cpt4x4Ftr::dataWords, &vbf_L01Cpt4x4Ftr::readWords,
                                                        32767, 16, false};

// Width 20 has five cell columns, hence one full group; the fifth is not compared, although create
// gives it a place in a second pair of words.
float vbf_L01Cpt4x4Ftr::activity(const uint32* patchA) const {
  // No cell column: 0, whatever the factor.
  if ((patchWidthE >> 2) <= 0) return 0.0f;
  // Only complete groups of four cell columns are compared.
  const int32 groups = (patchWidthE >> 2) >> 2;
  const uint32* words = reinterpret_cast<const uint32*>(dataArrE.data);
  int32 column = xOffE;
  // 32 bits are enough for a feature made by create: an int16 width has at most 2047 groups, or
  // 65504 cells.
  uint32 differing = 0;
  // Only words moves on in this loop. patchA stays at the patch start, and the position within it
  // is carried by column, which cellWord4x4 receives for each group.
  for (int32 g = 0; g < groups; ++g, words += 2) {
    uint32 cells = vbf_internal::cellWord4x4(patchA, column, patchWidthE, yOffE);
    differing += vbf_bitCount((cells ^ words[0]) & words[1]);
  }
  return ebs_timesFactor(static_cast<float>(differing), activityFactorE);
}

void vbf_L01Cpt4x4Ftr::create(int16 patchWidthA, int16 patchHeightA, int16 xOffA, int16 yOffA,
                              const ebs_ByteArr& ptnArrA, const ebs_IntArr& wgtArrA) {
  // The width and offsets are checked before dataWords uses the width. The text is passed through
  // %s so that it is not itself read as a format.
  if (const char* problem = createProblem(kShape, patchWidthA, xOffA, yOffA)) vbf_internal::refuse(kCpt4x4Sig, "%s", problem);
  const int32 words = dataWords(patchWidthA);
  // Two words hold 32 entries, hence 16 per word: width 16 allows 32 entries and width 20 allows
  // 64. Shorter arrays are accepted; cells without an entry keep weight bit 0 and take no part.
  if (ptnArrA.size() != wgtArrA.size() || ptnArrA.size() > 16 * words) {
    vbf_internal::refuse(kCpt4x4Sig, "ptnArrA (%i) and wgtArrA (%i) must be of one length, at most %i",
                         ptnArrA.size(), wgtArrA.size(), 16 * words);
  }
  ebs_IntArr weightCopy;
  const ebs_IntArr& weights = asideIfOwn(wgtArrA, dataArrE, weightCopy);
  ebs_IntArr newWords;  // had first: see vbf_internal::take
  vbf_internal::sizeZeros(newWords, words);
  patchWidthE = patchWidthA;
  patchHeightE = patchHeightA;
  xOffE = xOffA;
  yOffE = yOffA;
  vbf_internal::take(dataArrE, newWords);
  // Runs over the entries given rather than the cells of the grid; the limit checked above keeps i
  // / 32 within the words.
  for (int32 i = 0; i < ptnArrA.size(); ++i) {
    if (ptnArrA[i] != 0) setBit(dataArrE, 2 * (i / 32), i % 32);
    if (weights[i] != 0) setBit(dataArrE, 2 * (i / 32) + 1, i % 32);
  }
  activityFactorE = shareFactor(weights);
}

// ---- vbf_L01Dns2x4Ftr

VBF_FAMILY_CLASS_DEFINITIONS(vbf_L01Dns2x4Ftr, vbf_CID_L01Dns2x4Ftr)
VBF_WORD_FORM_DEFINITIONS(vbf_L01Dns2x4Ftr)

float vbf_L01Dns2x4Ftr::activity(const uint32* patchA) const {
  // Must stay ahead of the shift below: a height under 3 would make its count negative, and
  // checkRead does not test the height for these widths.
  if (patchWidthE <= 1) return 0.0f;
  // Height 32 gives 29 one bits, the rows 0 to 28 at which a block of four rows still fits.
  const uint32 rows = (1u << (patchHeightE - 3)) - 1;
  const uint32* words = reinterpret_cast<const uint32*>(dataArrE.data);
  // Agreeing blocks are summed per byte across all pairs (at most 8 a pair,
  // 31 pairs) and folded once at the end.
  uint32 bytes = 0;
  for (int32 p = 0; p + 1 < patchWidthE; ++p, words += 13) {
    uint32 d[8];
    for (int32 k = 0; k < 4; ++k) {
      // After the shift by k, bit r stands for pixel row r + k, so bit r of the eight words
      // together describes the block that starts at row r. d[0] to d[3] come from the left column,
      // d[4] to d[7] from the right.
      d[k] = ((patchA[p] >> k) ^ words[k]) & rows;
      d[4 + k] = ((patchA[p + 1] >> k) ^ words[4 + k]) & rows;
    }
    uint32 agree = words[8] & ~vbf_internal::failsOf8(d, words + 9);
    // Bits are added in pairs, then in fours, then in bytes. The second mask is shorter because
    // agree ends at bit 28, which has no partner at bit 29.
    uint32 sums = (agree & 0x15555555u) + ((agree >> 1) & 0x05555555u);
    sums = (sums & 0x33333333u) + ((sums >> 2) & 0x33333333u);
    // No byte can carry into the next: 31 pairs of at most 8 make 248, below 256.
    bytes += (sums & 0x0F0F0F0Fu) + ((sums >> 4) & 0x0F0F0F0Fu);
  }
  // Neighbouring bytes are added into 16-bit halves, at most 496 each. The two halves are then
  // added and the upper one is masked off; the total is at most 31 * 29 = 899.
  uint32 halves = ((bytes >> 8) & 0x00FF00FFu) + (bytes & 0x00FF00FFu);
  return ebs_timesFactor(static_cast<float>(((halves >> 16) + halves) & 0xffffu), activityFactorE);
}

void vbf_L01Dns2x4Ftr::create(int32 patchWidthA, int32 patchHeightA, const ebs_ByteArr& ptnArrA,
                              const ebs_ByteArr& thrArrA, const ebs_IntArr& wgtArrA) {
  if (patchHeightA != 32) vbf_internal::refuse(kDns2x4Sig, "patchHeightA must be 32");
  if (patchWidthA > 32) vbf_internal::refuse(kDns2x4Sig, "patchWidthA must not exceed 32");
  if (patchWidthA < 1) vbf_internal::refuse(kDns2x4Sig, "patchWidthA must be at least 1");
  // Width 1 has no column pair: no blocks, no words, and activity returns 0.
  const int32 blocks = 29 * (patchWidthA - 1);
  checkLengths(kDns2x4Sig, blocks, ptnArrA.size(), thrArrA.size(), wgtArrA.size());
  ebs_IntArr weightCopy;
  const ebs_IntArr& weights = asideIfOwn(wgtArrA, dataArrE, weightCopy);
  ebs_IntArr newWords;  // had first: see vbf_internal::take
  vbf_internal::sizeZeros(newWords, 13 * (patchWidthA - 1));
  patchWidthE = patchWidthA;
  patchHeightE = 32;
  vbf_internal::take(dataArrE, newWords);
  for (int32 i = 0; i < blocks; ++i) {
    for (int32 k = 0; k < 8; ++k) {
      // Pixel k of block c goes to word k of its pair at bit c, the order in which activity builds
      // d. Entry 31 is block 2 of pair 1, so its pixel 5 sets bit 2 of word 18.
      if ((ptnArrA[i] >> k) & 1) setBit(dataArrE, 13 * (i / 29) + k, i % 29);
    }
  }
  for (int32 i = 0; i < blocks; ++i) {
    // Has to precede the subtraction: 7 - 8 would be negative, and its bits would cover the
    // neighbouring fields.
    if (thrArrA[i] > 7) vbf_internal::refuse(kDns2x4Sig, "threshold >= 8 found");
    const int32 c = i % 29;
    // The field holds 7 - t, so a mismatch count above t is one that brings the sum to 8 or more,
    // which sets bit 3 of the four-bit field. Block 10 with tolerance 2 stores 5 in word 11,
    // shifted by 8; three mismatches make 5 + 3 = 8.
    dataArrE[13 * (i / 29) + 9 + c % 4] |= static_cast<int32>(static_cast<uint32>(7 - thrArrA[i]) << (4 * (c / 4)));
  }
  for (int32 i = 0; i < blocks; ++i) {
    // Word 8 of the pair, which activity uses as the mask on the agreeing blocks.
    if (weights[i] != 0) setBit(dataArrE, 13 * (i / 29) + 8, i % 29);
  }
  activityFactorE = shareFactor(weights);
}

void vbf_L01Dns2x4Ftr::checkRead(int32 widthA, int32 heightA, const ebs_IntArr& dataA) const {
  // The per-byte sums of activity hold 31 column pairs at most.
  if (widthA > 32) vbf_internal::refuseRead(classId(), "patch width %i beyond 32", widthA);
  // The height sets the shift in activity and thereby the number of block rows, so it matters only
  // when there is a column pair.
  if (widthA > 1 && heightA != 32) vbf_internal::refuseRead(classId(), "patch height %i is not 32", heightA);
  // The width is at most 32 here, so the product stays at or below 403 and needs no int64.
  if (!vbf_internal::sizeCovers(dataA.size(), widthA > 1 ? 13 * (widthA - 1) : 0)) {
    vbf_internal::refuseRead(classId(), "data arr holds %i words for patch width %i", dataA.size(), widthA);
  }
}

// ---- vbf_L01Tld1x1Ftr

VBF_FAMILY_CLASS_DEFINITIONS(vbf_L01Tld1x1Ftr, vbf_CID_L01Tld1x1Ftr)
VBF_WORD_FORM_DEFINITIONS(vbf_L01Tld1x1Ftr)

float vbf_L01Tld1x1Ftr::activity(const uint32* patchA) const {
  const int32 columns = patchWidthE & ~3;
  const uint32* words = reinterpret_cast<const uint32*>(dataArrE.data);
  uint64 differing = 0;  // wide: see vbf_internal::planeSum
  // Even words hold the pattern and odd words the weights of a column; the mask drops unweighted
  // pixels after the comparison.
  for (int32 x = 0; x < columns; ++x) differing += vbf_bitCount((words[2 * x] ^ patchA[x]) & words[2 * x + 1]);
  return ebs_timesFactor(static_cast<float>(differing), activityFactorE);
}

void vbf_L01Tld1x1Ftr::create(int32 patchWidthA, int32 patchHeightA, const ebs_ByteArr& ptnArrA,
                              const ebs_IntArr& wgtArrA) {
  if (patchHeightA != 32) vbf_internal::refuse(kTld1x1Sig, "patchHeightA must be 32");
  if ((patchWidthA & 3) != 0) vbf_internal::refuse(kTld1x1Sig, "patchWidthA must multiple of 4");
  if (patchWidthA < 0) vbf_internal::refuse(kTld1x1Sig, "patchWidthA must not be negative");
  // Comes before 32 * patchWidthA and 2 * patchWidthA, both formed in int32.
  vbf_internal::refuseWide(kTld1x1Sig, patchWidthA);
  checkEntries(kTld1x1Sig, 32 * patchWidthA, ptnArrA.size(), wgtArrA.size());
  ebs_IntArr weightCopy;
  const ebs_IntArr& weights = asideIfOwn(wgtArrA, dataArrE, weightCopy);
  ebs_IntArr newWords;  // had first: see vbf_internal::take
  vbf_internal::sizeZeros(newWords, 2 * patchWidthA);
  patchWidthE = patchWidthA;
  patchHeightE = 32;
  vbf_internal::take(dataArrE, newWords);
  // Entry 70 is column 2, row 6: bit 6 of word 4 for the pattern and of word 5 for the weight.
  for (int32 i = 0; i < 32 * patchWidthA; ++i) {
    if (ptnArrA[i] != 0) setBit(dataArrE, 2 * (i / 32), i % 32);
    if (weights[i] != 0) setBit(dataArrE, 2 * (i / 32) + 1, i % 32);
  }
  activityFactorE = shareFactor(weights);
}

void vbf_L01Tld1x1Ftr::checkRead(int32 widthA, int32, const ebs_IntArr& dataA) const {
  // Asks for two words per column even where activity reads fewer: width 6 needs 12 words, of
  // which the full group of four columns uses 8.
  if (!vbf_internal::sizeCovers(dataA.size(), 2 * static_cast<int64>(widthA > 0 ? widthA : 0))) {
    vbf_internal::refuseRead(classId(), "data arr holds %i words for patch width %i", dataA.size(), widthA);
  }
}

// ---- vbf_L01Tld2x4Ftr

VBF_FAMILY_CLASS_DEFINITIONS(vbf_L01Tld2x4Ftr, vbf_CID_L01Tld2x4Ftr)
VBF_WORD_FORM_DEFINITIONS(vbf_L01Tld2x4Ftr)

float vbf_L01Tld2x4Ftr::activity(const uint32* patchA) const {
  // A group is eight columns, or four column pairs of eight tile rows: 32 tiles, one bit each in
  // the result word.
  const int32 groups = patchWidthE >> 3;
  const uint32* words = reinterpret_cast<const uint32*>(dataArrE.data);
  uint64 agreeing = 0;  // wide: see vbf_internal::planeSum
  for (int32 g = 0; g < groups; ++g, patchA += 8, words += 13) {
    // Tiles within their tolerance are counted here, not those that differ, so a higher activity
    // means a better match. The weight mask also clears the unweighted tiles that the complement
    // turned on.
    agreeing += vbf_bitCount(words[0] & ~vbf_internal::tileFails(patchA, words + 1));
  }
  return ebs_timesFactor(static_cast<float>(agreeing), activityFactorE);
}

void vbf_L01Tld2x4Ftr::create(int32 patchWidthA, int32 patchHeightA, const ebs_ByteArr& ptnArrA,
                              const ebs_ByteArr& thrArrA, const ebs_IntArr& wgtArrA) {
  if ((patchWidthA & 7) != 0) vbf_internal::refuse(kTld2x4Sig, "patchWidthA must be a multiple of 8");
  if (patchHeightA != 32) vbf_internal::refuse(kTld2x4Sig, "patchHeightA must be 32");
  if (patchWidthA < 0) vbf_internal::refuse(kTld2x4Sig, "patchWidthA must not be negative");
  vbf_internal::refuseWide(kTld2x4Sig, patchWidthA);
  const int32 tiles = 4 * patchWidthA;
  checkEntries(kTld2x4Sig, tiles, ptnArrA.size(), thrArrA.size(), wgtArrA.size());
  ebs_IntArr weightCopy;
  const ebs_IntArr& weights = asideIfOwn(wgtArrA, dataArrE, weightCopy);
  ebs_IntArr newWords;  // had first: see vbf_internal::take
  vbf_internal::sizeZeros(newWords, 13 * (patchWidthA / 8));
  patchWidthE = patchWidthA;
  patchHeightE = 32;
  vbf_internal::take(dataArrE, newWords);
  // Entry i = 32g + 8k + j: pair k's words start at 13g + 1 + 3k.
  for (int32 i = 0; i < tiles; ++i) {
    // Entry 45 is tile row 5 of pair 1 in group 1: its words start at 13 + 1 + 3 = 17, and its
    // fields at bit 20.
    const int32 pair = 13 * (i / 32) + 1 + 3 * ((i / 8) % 4);
    const int32 shift = 4 * (i % 8);
    // The eight pattern bits are split into two four-bit halves in neighbouring words: for entry
    // 45, a value of 0xA6 puts 6 into word 17 and 0xA into word 18.
    dataArrE[pair] |= static_cast<int32>(static_cast<uint32>(ptnArrA[i] & 15) << shift);
    dataArrE[pair + 1] |= static_cast<int32>(static_cast<uint32>(ptnArrA[i] >> 4) << shift);
  }
  // Runs to its end before the loop below subtracts, so 7 - thrArrA[i] stays within 0 to 7 and
  // fits its field.
  for (int32 i = 0; i < thrArrA.size(); ++i) {
    if (thrArrA[i] > 7) vbf_internal::refuse(kTld2x4Sig, "threshold >= 8 found");
  }
  for (int32 i = 0; i < tiles; ++i) {
    const int32 pair = 13 * (i / 32) + 1 + 3 * ((i / 8) % 4);
    dataArrE[pair + 2] |= static_cast<int32>(static_cast<uint32>(7 - thrArrA[i]) << (4 * (i % 8)));
    // Weights use bit 4 * row + pair, unlike the fields above, because activity masks the result
    // of tileFails with this word directly. Entry 45 sets bit 21 of word 13.
    if (weights[i] != 0) setBit(dataArrE, 13 * (i / 32), 4 * (i % 8) + (i / 8) % 4);
  }
  activityFactorE = shareFactor(weights);
}

void vbf_L01Tld2x4Ftr::checkRead(int32 widthA, int32, const ebs_IntArr& dataA) const {
  // Width 20 has two full groups and needs 26 words; its last four columns have none. The product
  // is in int64 because a stored width has no upper limit here.
  if (!vbf_internal::sizeCovers(dataA.size(), 13 * static_cast<int64>(widthA > 0 ? widthA / 8 : 0))) {
    vbf_internal::refuseRead(classId(), "data arr holds %i words for patch width %i", dataA.size(), widthA);
  }
}
