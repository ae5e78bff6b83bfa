#include "Kernel/common/src/QuantizedCue/cue.h"

#include <cstdint>
#include <cstring>

namespace {

const int32 kVersion = 100;
const char kImportSig[] = "int32 vqc_Cue::importArr( const uint32* arrA, int32 arrSizeA )";

uint32 wordSum(const uint32* arrA, int32 countA) {
  uint32 sum = 0;
  for (int32 i = 0; i < countA; ++i) sum += arrA[i];
  return sum;
}

// Whether the header of the n words at arrA describes exactly them: fewer
// than the header or data words past n would be read past the template.
// Size, bits and pack size are taken as they stand, as the stored forms
// take them, so that every cue the export writes reads back.
bool describesItsWords(const uint32* arrA, uint32 nA) {
  return nA >= static_cast<uint32>(vqc_kHeaderWords) && arrA[9] == nA - vqc_kHeaderWords;
}

}  // namespace

VQC_COMMON_MEMBERS(vqc_Cue, evc_Cue, vqc_CID_Cue)

vqc_Cue& vqc_Cue::operator=(const vqc_Cue& cueA) {
  if (this == &cueA) return *this;
  sizeE = cueA.sizeE;
  bitsE = cueA.bitsE;
  packSizeE = cueA.packSizeE;
  dataE = cueA.dataE;
  formatIdE = cueA.formatIdE;
  invNormE = cueA.invNormE;
  imageStampE = cueA.imageStampE;
  return *this;
}

void vqc_Cue::size(int32 sizeA) {
  // The word count divides by the pack size: a cue whose pack size was never
  // set (0, the default) divided by zero, and -1 with the smallest size
  // overflowed. Refused before anything changes.
  if (packSizeE < 1) throw ert_RangeError("void vqc_Cue::size( int32 sizeA ):\npack size %i is below 1", packSizeE);
  const int32 words = sizeA / packSizeE + (sizeA % packSizeE != 0 ? 1 : 0);
  dataE.fitMemory = false;
  dataE.size(words);
  for (int32 i = 0; i < words; ++i) dataE[i] = 0;
  sizeE = sizeA;
}

esm_OutStream& vqc_Cue::write(esm_OutStream& outA) const {
  vqc_internal::writeHead(*this, outA, kVersion);
  vqc_internal::writeField(outA, "size =      ", [&] { outA.write(sizeE); });
  vqc_internal::writeField(outA, "bits =      ", [&] { outA.write(bitsE); });
  vqc_internal::writeField(outA, "pack size = ", [&] { outA.write(packSizeE); });
  vqc_internal::writeField(outA, "data =      ", [&] { dataE.write(outA); });
  vqc_internal::writeField(outA, "format id = ", [&] { outA.write(formatIdE); });
  vqc_internal::writeField(outA, "inv norm =  ", [&] { outA.write(invNormE); });
  vqc_internal::writeField(outA, "image stamp = ", [&] { outA.write(imageStampE); });
  return outA;
}

esm_InStream& vqc_Cue::read(esm_InStream& inA) {
  vqc_internal::readHead(*this, inA, kVersion);
  vqc_internal::expectKey(inA, "size =");
  inA.read(sizeE);
  vqc_internal::expectKey(inA, "bits =");
  inA.read(bitsE);
  vqc_internal::expectKey(inA, "pack size =");
  inA.read(packSizeE);
  vqc_internal::expectKey(inA, "data =");
  dataE.read(inA);
  vqc_internal::expectKey(inA, "format id =");
  inA.read(formatIdE);
  vqc_internal::expectKey(inA, "inv norm =");
  inA.read(invNormE);
  vqc_internal::expectKey(inA, "image stamp =");
  inA.read(imageStampE);
  return inA;
}

int32 vqc_Cue::exportArr(uint32* arrA, int32 arrSizeA) const {
  const int32 n = exportArrSize();
  if (n > arrSizeA) {
    throw ert_Error("int32 vqc_Cue::exportArr( uint32* arrA, int32 arrSizeA ) const:\ninsufficient external "
                    "cue-memory allocated\n%lld bytes required\n%lld bytes allocated\n",
                    // In 64 bits: four times an array size below -2^29 (the
                    // caller's count) overflowed int32.
                    4LL * n, 4LL * arrSizeA);
  }
  const int32 m = dataE.size();
  uint32 invNormBits = 0;
  std::memcpy(&invNormBits, &invNormE, sizeof invNormBits);
  // The header and data need 11 + m words; a derived count may claim more
  // (zeros) but the words written never pass n.
  for (int32 i = 0; i < n; ++i) arrA[i] = 0;
  if (n < vqc_kHeaderWords) return n;
  arrA[0] = static_cast<uint32>(4 * n);
  arrA[1] = vqc_CID_Cue;
  arrA[2] = 0;
  arrA[3] = static_cast<uint32>(formatIdE);
  arrA[4] = static_cast<uint32>(sizeE);
  arrA[5] = static_cast<uint32>(bitsE);
  arrA[6] = static_cast<uint32>(packSizeE);
  arrA[7] = invNormBits;
  arrA[8] = imageStampE;
  arrA[9] = static_cast<uint32>(m);
  const int32 copied = m < n - vqc_kHeaderWords ? m : n - vqc_kHeaderWords;
  for (int32 i = 0; i < copied; ++i) arrA[vqc_kHeaderWords + i] = static_cast<uint32>(dataE[i]);
  arrA[10] = ~wordSum(arrA, n);
  return n;
}

int32 vqc_Cue::importArr(const uint32* arrA, int32 arrSizeA) {
  if (arrSizeA < 1) throw ert_Error("%s:\nCorrupt data", kImportSig);
  const uint32 n = arrA[0] / 4;
  if (n > static_cast<uint32>(arrSizeA)) throw ert_Error("%s:\nCorrupt data", kImportSig);
  if (n == 0 || wordSum(arrA, static_cast<int32>(n)) != 0xFFFFFFFFu) {
    throw ert_Error("%s:\nChecksum error", kImportSig);
  }
  // A passing sum over fewer than three words cannot also name this class
  // with export format 0, so the two header words below lie inside n.
  if (n < 2 || arrA[1] != vqc_CID_Cue) {
    throw ert_Error("%s:\nFormat Error (Different object associated)", kImportSig);
  }
  if (n < 3 || arrA[2] != 0) throw ert_Error("%s:\nFormat Error (Unsupported export format number)", kImportSig);
  if (!describesItsWords(arrA, n)) throw ert_Error("%s:\nCorrupt data", kImportSig);
  const int32 m = static_cast<int32>(arrA[9]);
  formatIdE = static_cast<int32>(arrA[3]);
  sizeE = static_cast<int32>(arrA[4]);
  bitsE = static_cast<int32>(arrA[5]);
  packSizeE = static_cast<int32>(arrA[6]);
  std::memcpy(&invNormE, &arrA[7], sizeof invNormE);
  imageStampE = arrA[8];
  // A template held in this cue's own data block (the words its data array
  // holds, imported back) was read after the resize had freed that block:
  // its data words are then taken aside first.
  const uint32* words = arrA + vqc_kHeaderWords;
  ebs_IntArr aside;
  const uintptr_t begin = reinterpret_cast<uintptr_t>(dataE.data);
  const uintptr_t end = begin + sizeof(int32) * static_cast<size_t>(dataE.allocatedSize);
  const uintptr_t from = reinterpret_cast<uintptr_t>(words);
  if (m > 0 && dataE.data != nullptr && from < end && from + sizeof(uint32) * static_cast<size_t>(m) > begin) {
    aside.size(m);
    std::memcpy(aside.data, words, sizeof(uint32) * static_cast<size_t>(m));
    words = reinterpret_cast<const uint32*>(aside.data);
  }
  dataE.size(m);
  for (int32 i = 0; i < m; ++i) dataE[i] = static_cast<int32>(words[i]);
  return static_cast<int32>(n);
}
