// What the bit-feature classes share beyond vbf_Feature: the class check of
// their assignment from ebs_Object, the keyed field lines of their stored
// forms, the refusals of create and read, and the quantisation of training
// weights to levels. Stored forms are read whole into temporaries and
// checked before the feature takes them, so a refused or broken stream
// leaves the feature as it was and activity never meets counts that do not
// fit its patch.
#ifndef KERNEL_COMMON_SRC_BITFEATURE_FEATURE_INTERNAL_H_
#define KERNEL_COMMON_SRC_BITFEATURE_FEATURE_INTERNAL_H_

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/nearestint16.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Basic/timesfactor.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/BitFeature/bitfeaturelib.h"
#include "Kernel/common/src/BitFeature/feature.h"

namespace vbf_internal {

// The source must be the class classIdA or derive from it; the library's
// text has a blank before the colon. Nothing changes on refusal.
inline void checkAssignable(const ebs_Object& objectA, uint32 classIdA) {
  ebs_checkAssignableTo(objectA, vbf_classIdOf(classIdA));
}

// "<signatureA>:\n<reason>".
[[noreturn]] void refuse(const char* signatureA, const char* formatA, ...) ERT_PRINTF(2, 3);

// A stored form whose counts or positions do not fit the patch:
// "esm_InStream& <class>::read( esm_InStream& inA ):\n<reason>".
[[noreturn]] void refuseRead(const ebs_ClassId& cidA, const char* formatA, ...) ERT_PRINTF(2, 3);

// The class tag and the version on the tag's line (text) or as int32.
void writeHead(const ebs_Object& objectA, esm_OutStream& outA, int32 versionA);
// The tag and the stored version; a newer one is refused.
int32 readHead(ebs_Object& objectA, esm_InStream& inA, int32 versionA);

// One field: in text the key padded with blanks to columnA characters, the
// value and a line end; in binary the raw value (arrays as whole objects).
class FieldWriter {
 public:
  explicit FieldWriter(esm_OutStream& outA) : out_(outA), text_(outA.ioType() == esm_IO_ASCII) {}
  template <class Value>
  void value(const char* keyA, int32 columnA, Value valueA) {
    key(keyA, columnA);
    out_.write(valueA);
    end();
  }
  void object(const char* keyA, int32 columnA, const ebs_Object& objectA) {
    key(keyA, columnA);
    objectA.write(out_);
    end();
  }

 private:
  void key(const char* keyA, int32 columnA);
  void end() {
    if (text_) out_.put('\n');
  }
  esm_OutStream& out_;
  bool text_;
};

// The mirror: in text the unpadded key is required before each value.
class FieldReader {
 public:
  explicit FieldReader(esm_InStream& inA) : in_(inA), text_(inA.ioType() == esm_IO_ASCII) {}
  template <class Value>
  void value(const char* keyA, Value& valueA) {
    if (text_) in_.expect(keyA);
    in_.read(valueA);
  }
  void object(const char* keyA, ebs_Object& objectA) {
    if (text_) in_.expect(keyA);
    objectA.read(in_);
  }
  // The activity factor of every family. One that is not a number would
  // rate every patch NaN (each activity is a count times the factor), and
  // create never makes one, so it is refused; an infinite factor is taken
  // (a count of 0 rates 0).
  void activityFactor(const ebs_ClassId& cidA, float& valueA) {
    value("activity factor =", valueA);
    if (std::isnan(valueA)) refuseRead(cidA, "activity factor is not a number");
  }

 private:
  esm_InStream& in_;
  bool text_;
};

// An object reference field: the key as given (padding included) in text,
// the reference and a line end; the reader expects the unpadded key.
inline void writeRef(esm_OutStream& outA, const char* keyA, const ebs_ObjectRef& refA) {
  if (outA.ioType() == esm_IO_ASCII) outA.write(keyA);
  refA.write(outA);
  if (outA.ioType() == esm_IO_ASCII) outA.put('\n');
}
inline void readRef(esm_InStream& inA, const char* keyA, ebs_ObjectRef& refA) {
  if (inA.ioType() == esm_IO_ASCII) inA.expect(keyA);
  refA.read(inA);
}

// No patch is wider than this many columns; create refuses wider ones so
// that every count it derives from a width (at most 32 a column) fits int32.
const int32 kWidestPatch = 1 << 24;
inline void refuseWide(const char* signatureA, int32 patchWidthA) {
  if (patchWidthA > kWidestPatch) refuse(signatureA, "patchWidthA must not exceed %i", kWidestPatch);
}

// The widest (and highest) window a stored detector may ask of a scanner.
// Every count a scanner derives from a side (the window's area, a position
// past the window) then stays within int32, and a side shifted by the scale
// exp stays within int64; stored detectors use windows of a few dozen pixels.
const int32 kMaxStoredPatchSide = 32767;

// The largest scale exp of the local scanner and of the detectors that set
// it: the offsets run to 1 << scale exp in int32, which overflows from 31
// on. (Below that every exponent is taken: one that leaves no pixels raises
// the scanner's " image is too small".)
const int32 kMaxScaleExp = 30;

// A stored detector's window: each side unsetA (the detector's "not given"
// value) or within 1 .. kMaxStoredPatchSide, else "<signatureA>:\npatch size
// %i x %i is neither <unsetA> nor within 1 .. 32767".
void checkStoredPatch(int32 widthA, int32 heightA, int32 unsetA, const char* signatureA);

// The value of one level: largestA times 1/levelsA, formed in double and
// stored as float.
inline float levelFactor(float largestA, double levelsA) {
  return static_cast<float>(static_cast<double>(largestA) * (1.0 / levelsA));
}

// The larger of the largest element and the negated smallest (0 for an
// empty array, which warns through the array's own min and max). 0 - x
// rather than -x: a minimum of +0 gives +0, where -x stored the factor -0
// ("-0" in the text form) for a table without groups.
inline float largestMagnitude(const ebs_FloatArr& arrA) {
  float largest = arrA.max();
  float smallest = arrA.min();
  return largest > -smallest ? largest : 0.0f - smallest;
}

// weightA / factorA in float, rounded to the nearest integer (halves to
// even) and held as int16; a factor of 0 (all weights 0) gives level 0
// instead of 0/0.
inline int16 quantise(float weightA, float factorA) {
  if (factorA == 0.0f) return 0;
  return ebs_nearestInt16(weightA / factorA);
}

// The training weights of a levelled family: a copy scaled to a unit sum
// of magnitudes (optionally shifted so that the smallest is 0), the value of
// one level (the largest times 1/levelsA) and each weight's rounded level.
struct WeightLevels {
  WeightLevels(const ebs_FloatArr& weightsA, double levelsA, bool shiftA);
  // Weight iA over the factor, rounded halves to even (0 when the factor is).
  int16 rounded(int32 iA) const { return quantise(weights[iA], factor); }
  // The sum of the weights' magnitudes as the normalisation saw it (the
  // reciprocal of its scale), 1 when they are all 0.
  float magnitudeSum() const { return scale == 0.0f ? 1.0f : static_cast<float>(1.0 / static_cast<double>(scale)); }

  ebs_FloatArr weights;
  float scale = 0.0f;
  float factor = 0.0f;
  float shift = 0.0f;
};

// A training weight (or vote) that is NaN or infinite made the unit-sum
// scaling NaN: the factor came out NaN (every activity NaN) or every level 0,
// and create reported the feature built. Refused with "<signatureA>:\n
// <nameA>[i] = <value> is not a finite number", changing nothing.
void refuseNonFinite(const char* signatureA, const ebs_FloatArr& weightsA, const char* nameA);

// The levelled creates return twice the weights' sum of magnitudes (the
// factor that turns an activity back into the training weights). Finite
// weights not below 0 whose sum lies past half the float range (two of
// 1e38) returned inf: refused with "<signatureA>:\n...", changing nothing.
// Weights below 0, infinite or no number are left to their own handling.
void refuseUnreturnableSum(const char* signatureA, const ebs_FloatArr& weightsA);

// ---- Word-parallel pieces of activity: all rows of a column at once.

// Per-nibble bit counts of a word (each nibble 0 to 4).
inline uint32 nibbleCounts(uint32 wordA) {
  uint32 pairs = ((wordA >> 1) & 0x55555555u) + (wordA & 0x55555555u);
  return ((pairs >> 2) & 0x33333333u) + (pairs & 0x33333333u);
}

// Row positions whose block fails: mismatch words dA[0..7] (bit y set where
// one of the block's eight pixels at position y differs) are counted nibble
// by nibble, four rows interleaved; biasA[r] holds 7 - tolerance of row
// 4i + r in nibble i, so a count above the tolerance carries into bit 3.
inline uint32 failsOf8(const uint32* dA, const uint32* biasA) {
  uint32 fails = 0;
  for (int32 r = 0; r < 4; ++r) {
    const uint32 lane = 0x11111111u << r;
    uint32 count = 0;
    for (int32 k = 0; k < 8; ++k) count += dA[k] & lane;
    count = (count >> r) + biasA[r];
    fails |= (count & 0x88888888u) >> (3 - r);
  }
  return fails;
}

// The same with 15 - tolerance fields and counts up to 15 from dA[0..countA-1]
// (countA at most 15) plus one bit per row from extraA: the sums are taken in
// 8-bit lanes, even and odd nibbles apart, so that count + field (at most 31)
// carries into bit 4 of its lane exactly when the count exceeds the tolerance.
// Each word is moved down to its lane before it is added: summed in place, the
// counts of a 3x3 cell at row 29 (bit 29, the top nibble) carried out of the
// word, so eight or nine mismatches there counted as none or one and the cell
// matched against a smaller tolerance.
inline uint32 failsOf16(const uint32* dA, int32 countA, uint32 extraA, const uint32* fieldsA) {
  uint32 fails = 0;
  for (int32 r = 0; r < 4; ++r) {
    uint32 count = 0;
    for (int32 k = 0; k < countA; ++k) count += (dA[k] >> r) & 0x11111111u;
    uint32 even = (count & 0x0F0F0F0Fu) + (fieldsA[r] & 0x0F0F0F0Fu) + ((extraA >> r) & 0x01010101u);
    uint32 odd = ((count >> 4) & 0x0F0F0F0Fu) + ((fieldsA[r] >> 4) & 0x0F0F0F0Fu) + ((extraA >> (4 + r)) & 0x01010101u);
    fails |= ((even & 0x10101010u) >> (4 - r)) | ((odd & 0x10101010u) << r);
  }
  return fails;
}

// The 2x4 tiles of eight columns: pair q's two columns against pattern
// words wordsA[3q] and wordsA[3q + 1], with 7 - tolerance of tile row n in
// nibble n of wordsA[3q + 2]; the failing tile (q, n) sets bit 4n + q.
inline uint32 tileFails(const uint32* patchA, const uint32* wordsA) {
  uint32 fails = 0;
  for (int32 q = 0; q < 4; ++q) {
    uint32 count = nibbleCounts(patchA[2 * q] ^ wordsA[3 * q]) + nibbleCounts(patchA[2 * q + 1] ^ wordsA[3 * q + 1]) +
                   wordsA[3 * q + 2];
    fails |= (count & 0x88888888u) >> (3 - q);
  }
  return fails;
}

// The cell word of four 4x4 cell columns from column colA on (wrapping at
// widthA, rows shifted up by yOffA): bit 4j + 3 - m is set when cell row j
// of cell column m has at least 8 of its 16 pixels set. colA moves on by 16.
inline uint32 cellWord4x4(const uint32* patchA, int32& colA, int32 widthA, int32 yOffA) {
  uint32 cells = 0;
  for (int32 m = 0; m < 4; ++m) {
    uint32 sum = 0;
    for (int32 c = 0; c < 4; ++c) {
      // At most 12 after three columns: where bit 3 is set, clearing bit 2
      // keeps the fourth column's count from carrying out of the nibble.
      if (c == 3) sum &= ~((sum & 0x88888888u) >> 1);
      sum += nibbleCounts(patchA[colA] >> yOffA);
      if (++colA == widthA) colA = 0;
    }
    cells |= (sum & 0x88888888u) >> m;
  }
  return cells;
}

// The row positions a dense family compares, 2^(H - S + 1) - 1 for cells
// S rows high from the stored height H (at height 32: 29 rows of 4-row
// cells, 30 of 3-row ones). Heights that reach past bit 31 compare every
// row; heights that leave no position compare none (every position then
// matches), so no stored height shifts out of the word.
inline uint32 rowMask(int32 heightA, int32 cellRowsA) {
  const int64 rows = static_cast<int64>(heightA) - cellRowsA + 1;
  if (rows >= 32) return 0xffffffffu;
  return rows <= 0 ? 0u : (1u << rows) - 1;
}

// Where a rating counts bits or adds levels over a stored feature's columns
// (or layers), the sum is kept in 64 bits (each site points here):
// a stored form of some millions of columns, or a width beyond 2.3 million
// given to a six-bit create, summed past 2^32 in 32 bits and wrapped to a
// small rating (or offset). A column's own count stays in 32 bits.
//
// The levels of the cells set in matchA, from countA level planes (most
// significant first: plane p weighs 2^(countA - 1 - p)).
inline uint32 planeSum(uint32 matchA, const uint32* planesA, int32 countA) {
  uint32 sum = 0;
  for (int32 p = 0; p < countA; ++p) sum = 2 * sum + vbf_bitCount(matchA & planesA[p]);
  return sum;
}

// Sets the bit of a cell in countA level planes from planeA on, most
// significant first, for its level levelA.
inline void setLevelBits(ebs_IntArr& dataA, int32 planeA, int32 bitA, uint32 levelA, int32 countA) {
  for (int32 p = 0; p < countA; ++p) {
    if ((levelA >> (countA - 1 - p)) & 1) dataA[planeA + p] |= static_cast<int32>(1u << bitA);
  }
}

// The tolerance words of a dense family: word j holds the complement of
// the OR of tolerance(4i + j) << 4i over the rows in use (tolerance of row y
// at toleranceA(y)), so every field reads 15 - t and unused fields 15.
template <class Tolerance>
uint32 toleranceWord(int32 jA, int32 rowsA, Tolerance toleranceA) {
  uint32 word = 0;
  for (int32 y = jA; y < rowsA; y += 4) word |= static_cast<uint32>(toleranceA(y)) << (4 * (y / 4));
  return ~word;
}

// A float sum of finite terms near the float range's end overflows where the
// same sum kept in double (wideA) does not: only then the double sum is
// taken, held to the float range; every other float sum keeps its bits.
inline float finiteSum(float floatA, double wideA) {
  if (std::isfinite(floatA) || !std::isfinite(wideA)) return floatA;
  return static_cast<float>(std::clamp(wideA, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

// Whether a count of elements of a stored array is exactly countA, computed
// wide so that no product of stored numbers overflows.
inline bool sizeIs(int32 sizeA, int64 countA) { return countA >= 0 && static_cast<int64>(sizeA) == countA; }
// Whether a stored array of sizeA elements holds the countA that activity
// reads (words beyond them are kept and never read).
inline bool sizeCovers(int32 sizeA, int64 countA) { return countA >= 0 && static_cast<int64>(sizeA) >= countA; }

// A create has every new array (and every copy of its weights) before it
// changes a field, and hands each new array to the feature with take(),
// which allocates nothing. Sized in place after the patch size, an
// allocation that failed (the array's "Failed to allocate" error) left a
// feature of the new width over an emptied array, or over its previous,
// shorter words when the copy of the weights failed first, and activity
// read past them; now such a failure leaves the feature as it was.
template <class Type>
void take(ert_TmplArr<Type>& toA, ert_TmplArr<Type>& fromA) {
  toA.free();
  toA.data = fromA.data;
  toA.sizeE = fromA.sizeE;
  toA.allocatedSize = fromA.allocatedSize;
  toA.ownData = fromA.ownData;
  fromA.data = nullptr;
  fromA.sizeE = 0;
  fromA.allocatedSize = 0;
  fromA.ownData = false;
}

// The create's new array of countA zeros (raising the allocation error
// before the feature changes).
template <class Type>
void sizeZeros(ert_TmplArr<Type>& arrA, int32 countA) {
  arrA.size(countA);
  for (int32 i = 0; i < countA; ++i) arrA.data[i] = 0;
}

}  // namespace vbf_internal

#endif  // KERNEL_COMMON_SRC_BITFEATURE_FEATURE_INTERNAL_H_
