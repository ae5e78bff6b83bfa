/*
 * Packs a pattern given as one byte per pixel into one 32-bit word per column and rates a patch by
 * counting the bits in which the two differ. create builds the words and derives the factor 1 /
 * (32 * width), so activity only has to XOR, count and scale. write and read carry the same four
 * fields in the same order, and both read and the generic assignment end in the typed assignment.
 */
#include "Kernel/common/src/BitFeature/l00tld1x1ftr.h"

#include "Kernel/common/src/BitFeature/feature_internal.h"

namespace {

const int32 kVersion = 100;
const char kCreateSig[] =
    "void vbf_L00Tld1x1Ftr::create( int32 patchWidthA, int32 patchHeightA, const ebs_ByteArr& ptnArrA, const "
    "ebs_ByteArr& thrArrA )";

}  // namespace

ebs_Object& vbf_L00Tld1x1Ftr::operator=(const ebs_Object& objectA) {
  // static_cast does no check at run time, so the class of objectA has to be tested before the
  // cast.
  vbf_internal::checkAssignable(objectA, vbf_CID_L00Tld1x1Ftr);
  return operator=(static_cast<const vbf_L00Tld1x1Ftr&>(objectA));
}

vbf_L00Tld1x1Ftr& vbf_L00Tld1x1Ftr::operator=(const vbf_L00Tld1x1Ftr& featureA) {
  if (&featureA == this) return *this;
  patchWidthE = featureA.patchWidthE;
  patchHeightE = featureA.patchHeightE;
  dataArrE = featureA.dataArrE;
  activityFactorE = featureA.activityFactorE;
  return *this;
}

const ebs_ClassId& vbf_L00Tld1x1Ftr::classId() const { return vbf_classIdOf(vbf_CID_L00Tld1x1Ftr); }

float vbf_L00Tld1x1Ftr::activity(const uint32* patchA) const {
  const uint32* pattern = reinterpret_cast<const uint32*>(dataArrE.data);
  // Clearing the two low bits rounds down to full groups: width 6 gives 4 columns, and -1 gives
  // -4, so the loop does not run.
  const int32 columns = patchWidthE & ~3;
  uint64 differing = 0;  // wide: see vbf_internal::planeSum
  for (int32 x = 0; x < columns; x += 4) {
    differing += vbf_bitCount(patchA[x] ^ pattern[x]) + vbf_bitCount(patchA[x + 1] ^ pattern[x + 1]) +
                 vbf_bitCount(patchA[x + 2] ^ pattern[x + 2]) + vbf_bitCount(patchA[x + 3] ^ pattern[x + 3]);
  }
  return ebs_timesFactor(static_cast<float>(differing), activityFactorE);
}

void vbf_L00Tld1x1Ftr::create(int32 patchWidthA, int32 patchHeightA, const ebs_ByteArr& ptnArrA,
                              const ebs_ByteArr& /*thrArrA*/) {
  if (patchHeightA != 32) vbf_internal::refuse(kCreateSig, "patchHeightA must be 32");
  if ((patchWidthA & 3) != 0) vbf_internal::refuse(kCreateSig, "patchWidthA must multiple of 4");
  // A negative multiple of 4 such as -4 passes the mask test above and needs this one.
  if (patchWidthA < 0) vbf_internal::refuse(kCreateSig, "patchWidthA must not be negative");
  // The product is formed in int64 because a width of 134217728 already needs 4294967296 bytes,
  // beyond int32.
  if (!vbf_internal::sizeIs(ptnArrA.size(), 32 * static_cast<int64>(patchWidthA))) {
    vbf_internal::refuse(kCreateSig, "ptnArrA must hold 32 * patchWidthA bytes");
  }
  ebs_IntArr newWords;  // had first: see vbf_internal::take
  newWords.size(patchWidthA);
  patchWidthE = patchWidthA;
  patchHeightE = 32;
  vbf_internal::take(dataArrE, newWords);
  // Each word is built aside and assigned whole, so newWords needs a size but no zeros. Byte 35 is
  // column 1, row 3, and sets bit 3 of word 1.
  for (int32 x = 0; x < patchWidthA; ++x) {
    uint32 word = 0;
    for (int32 y = 0; y < 32; ++y) {
      if (ptnArrA[32 * x + y] != 0) word |= 1u << y;
    }
    dataArrE[x] = static_cast<int32>(word);
  }
  // A width of 0 has no bit to share; its factor is 0 rather than 1/0.
  activityFactorE = patchWidthA == 0 ? 0.0f : static_cast<float>(1.0 / (static_cast<double>(patchWidthA) * 32.0));
}

esm_OutStream& vbf_L00Tld1x1Ftr::write(esm_OutStream& outA) const {
  vbf_internal::writeHead(*this, outA, kVersion);
  vbf_internal::FieldWriter fields(outA);
  fields.value("patch width =", 18, patchWidthE);
  fields.value("patch height =", 18, patchHeightE);
  fields.object("data arr =", 18, dataArrE);
  fields.value("activity factor =", 18, activityFactorE);
  return outA;
}

esm_InStream& vbf_L00Tld1x1Ftr::read(esm_InStream& inA) {
  vbf_internal::readHead(*this, inA, kVersion);
  // The fields go into a local feature first; the members of this one change only after the size
  // check below.
  vbf_L00Tld1x1Ftr in;
  vbf_internal::FieldReader fields(inA);
  fields.value("patch width =", in.patchWidthE);
  fields.value("patch height =", in.patchHeightE);
  fields.object("data arr =", in.dataArrE);
  fields.activityFactor(classId(), in.activityFactorE);
  // activity reads the words of the full groups of four columns: more are
  // kept as stored, fewer would be read past. A negative width is taken as
  // stored: it has no group, and activity reads no word.
  if (in.dataArrE.size() < (in.patchWidthE & ~3)) {
    vbf_internal::refuseRead(classId(), "data arr holds %i words for patch width %i", in.dataArrE.size(),
                             in.patchWidthE);
  }
  operator=(in);
  return inA;
}
