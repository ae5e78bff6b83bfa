#include "Kernel/common/src/BinaryFaceCue/bitvecarrcuerelator.h"

#include <algorithm>

#include "Kernel/common/src/BinaryFaceCue/bitvecarrcue.h"

namespace {

const int32 kVersion = 100;
const char kPackedSig[] =
    "float vfh_BitVecArrCueRelator::sim( const uint32* arr1A, int32 size1A, const uint32* arr2A, int32 size2A ) const";

}  // namespace

VFH_COMMON_MEMBERS(vfh_BitVecArrCueRelator, evc_Relator, vfh_CID_BitVecArrCueRelator)

esm_OutStream& vfh_BitVecArrCueRelator::write(esm_OutStream& outA) const {
  vfh_internal::writeHead(*this, outA, kVersion);
  return outA;
}

esm_InStream& vfh_BitVecArrCueRelator::read(esm_InStream& inA) {
  vfh_internal::readHead(*this, inA, kVersion);
  return inA;
}

float vfh_BitVecArrCueRelator::sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const { return cue1A.sim(cue2A); }

float vfh_BitVecArrCueRelator::sim(const uint32* arr1A, int32 size1A, const uint32* arr2A, int32 size2A) const {
  if (size1A <= 1 || size2A <= 1) throw ert_Error("%s:\ninconsistent cue data", kPackedSig);
  if (arr1A[0] != arr2A[0]) throw ert_Error("%s:\ncues have different size", kPackedSig);
  if (arr1A[1] != vfh_CID_BitVecArrCue) throw ert_Error("%s:\ncues have incorrect class id", kPackedSig);
  if (arr1A[1] != arr2A[1]) throw ert_Error("%s:\ncues have different class ids", kPackedSig);
  // Every word read below lies inside both arrays: the header words here,
  // the weights and vectors once their counts are known. Word 0 is the
  // caller's to match with the sizes; it bounds nothing read.
  if (size1A < 8 || size2A < 8) throw ert_Error("%s:\ninconsistent cue data", kPackedSig);
  const char* const differ[] = {"format ids", "size values", "sub size values", "block size values",
                                "fermi center values", "fermi factor values"};
  for (int32 k = 2; k <= 7; ++k) {
    if (arr1A[k] != arr2A[k]) throw ert_Error("%s:\ncues have different %s", kPackedSig, differ[k - 2]);
  }
  const int32 n = static_cast<int32>(arr1A[3]);
  const int32 subSize = static_cast<int32>(arr1A[4]);
  const int32 blockSize = static_cast<int32>(arr1A[5]);
  if (blockSize < vfh_internal::wordCount(subSize)) throw ert_Error("%s:\nsize32 > blockSize", kPackedSig);
  // No vector (a count of 0 or below) reads nothing past the header; with
  // vectors, a sub size of no bit has no similarity.
  const int64 needed = 8 + static_cast<int64>(n) + static_cast<int64>(n) * blockSize;
  if (n > 0 && (subSize <= 0 || needed > std::min(size1A, size2A))) {
    throw ert_Error("%s:\ninconsistent cue data", kPackedSig);
  }
  const uint32* data1 = arr1A + 8 + n;
  const uint32* data2 = arr2A + 8 + n;
  float sum = 0.0f;
  for (int32 i = 0; i < n; ++i) {
    const int64 at = static_cast<int64>(i) * blockSize;
    sum += vfh_bitVecSim(data1 + at, data2 + at, subSize) * static_cast<float>(static_cast<int32>(arr1A[8 + i]));
  }
  sum = sum * 9.313226e-10f;
  const float center = static_cast<float>(arr1A[6]) / 65536.0f;
  const float factor = static_cast<float>(arr1A[7]) / 65536.0f;
  return evc_fermi((sum - center) * factor);
}
