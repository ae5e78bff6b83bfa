/*
 * Counts, compares and checks packed cues directly on their words, without building cue objects.
 * Counting and comparison recurse through nested arrays by way of forEachMember, which hands each
 * member on with its own length as its size, while a depth counter limits the nesting. The
 * checksum and template tests report failure by their result instead of raising an error. In both
 * groups, sizes are tested before the words they cover are read.
 */
#include "Kernel/common/src/VisualCue/packed.h"

#include <algorithm>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/VisualCue/compactcue.h"
#include "Kernel/common/src/VisualCue/packed_internal.h"
#include "Kernel/common/src/VisualCue/visualcuelib.h"

namespace {

// Counting errors carry this signature as well, so a failed evc_cueCount names evc_sim.
const char kSimSig[] = "float evc_sim( const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 arr2SizeA )";

// Gabor cue arrays count words, not bytes, in word 0.
const uint32 kGaborArrIds[] = {0x16020, 0x16022};

[[noreturn]] void corrupt() { throw ert_Error("%s:\nCorrupt data", kSimSig); }

[[noreturn]] void unsupported() {
  throw ert_Error("%s:\nCannot compare cues (unsupported format)\nPlease check if you loaded the correct relator module "
                  "for this cue type\n",
                  kSimSig);
}

void checkDepth(int32 depthA) {
  // The outermost cue has depth 0. A compact cue inside 16 arrays is at depth 16 and passes;
  // inside 17 it is refused.
  if (depthA > evc_kMaxNesting) corrupt();
}

int32 cueCount(const uint32* arrA, int32 arrSizeA, int32 depthA) {
  checkDepth(depthA);
  // Two words are the least that allows reading the class id in word 1.
  if (arrA == nullptr || arrSizeA <= 1) corrupt();
  if (arrA[1] == evc_CID_CompactCue) return 1;
  if (arrA[1] != evc_CID_CueArr) throw ert_Error("%s:\n(unsupported format)", kSimSig);
  int32 count = 0;
  evc_internal::forEachMember(
      arrA, arrSizeA,
      [&](const uint32* memberA, int32 wordsA) {
        int32 inner = cueCount(memberA, wordsA, depthA + 1);
        // Each level is bounded by its words, so the sum stays far below 2^31.
        count += inner;
      },
      corrupt);
  return count;
}

// Each side's nesting is bounded on its own: two templates the writer
// makes (each up to the readers' 16 levels) compare, where a bound on the
// summed depth refused two of 9 levels as corrupt.
float sim(const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 arr2SizeA, int32 depth1A, int32 depth2A) {
  checkDepth(depth1A);
  checkDepth(depth2A);
  if (arr2SizeA <= 1 || arr1SizeA <= 1 || arr1A == nullptr || arr2A == nullptr) corrupt();
  if (arr1A[1] == evc_CID_CompactCue) {
    if (arr2A[1] == evc_CID_CueArr) {
      // Starting from 0 gives an empty array the similarity 0 and keeps negative member results
      // from showing.
      float best = 0.0f;
      evc_internal::forEachMember(
          arr2A, arr2SizeA,
          [&](const uint32* memberA, int32 wordsA) {
            best = std::max(best, sim(arr1A, arr1SizeA, memberA, wordsA, depth1A, depth2A + 1));
          },
          corrupt, evc_internal::compactCueCorrupt);
      return best;
    }
    if (arr2A[1] == evc_CID_CompactCue) {
      return evc_CompactCue::sim(arr1A, arr1SizeA, arr2A, arr2SizeA, evc_SM_STD_FERMI_SIM);
    }
    unsupported();
  }
  // The first side is unfolded before the second: arrays {a, b} and {c, d} are compared as a-c,
  // a-d, b-c, b-d, and the largest result is returned.
  if (arr1A[1] == evc_CID_CueArr) {
    float best = 0.0f;
    evc_internal::forEachMember(
        arr1A, arr1SizeA,
        [&](const uint32* memberA, int32 wordsA) {
          best = std::max(best, sim(memberA, wordsA, arr2A, arr2SizeA, depth1A + 1, depth2A));
        },
        corrupt, evc_internal::compactCueCorrupt);
    return best;
  }
  unsupported();
}

const char kNullReport[] = "Template pointer is NULL\n";
const char kSizeReport[] = "Suspect corruption: Template header contains incorrect size value.\n";
const char kChecksumReport[] = "Suspect corruption: Checksum test failed\n";

bool fail(ebs_String* reportPtrA, const char* reasonA) {
  // The report is written on failure only; a passing test leaves the caller's text as it was.
  if (reportPtrA != nullptr) *reportPtrA = reasonA;
  return false;
}

}  // namespace

uint32 evc_memberWords(const uint32* arrA) {
  for (uint32 id : kGaborArrIds) {
    if (arrA[1] == id) return arrA[0];
  }
  // Other layouts count bytes: 20 gives 5 words, and a length of 1 to 3 bytes gives 0, which the
  // walker refuses as too short.
  return arrA[0] >> 2;
}

bool evc_checksumOk(const uint32* arrA) {
  if (arrA == nullptr) return false;
  uint32 words = arrA[0] >> 2;
  // The limit is tested before the loop because word 0 alone decides how far the sum reads.
  if (words == 0 || words > 65535) return false;
  uint32 sum = 0;
  // The sum wraps modulo 2^32. For an empty cue array, 16 + 0x15007 + 0 + 0xFFFEAFE8 gives
  // 0xFFFFFFFF.
  for (uint32 i = 0; i < words; ++i) sum += arrA[i];
  return sum == 0xFFFFFFFFu;
}

bool evc_checksumOk(const uint32* arrA, int32 arrSizeA) {
  if (arrA == nullptr || arrSizeA < 1) return false;
  // Comparing the claimed length with the given size first keeps the sum within arrSizeA words.
  if ((arrA[0] >> 2) > static_cast<uint32>(arrSizeA)) return false;
  return evc_checksumOk(arrA);
}

bool evc_isConsistentTemplate(const uint32* arrA, ebs_String* reportPtrA) {
  if (arrA == nullptr) return fail(reportPtrA, kNullReport);
  uint32 words = arrA[0] >> 2;
  // In bytes, 512 and 131072 are the smallest and largest lengths accepted; 508 fails.
  if (words < 128 || words > 32768) return fail(reportPtrA, kSizeReport);
  if (evc_checksumOk(arrA)) return true;
  return fail(reportPtrA, kChecksumReport);
}

bool evc_isConsistentTemplate(const uint32* arrA, int32 arrSizeA, ebs_String* reportPtrA) {
  if (arrA == nullptr) return fail(reportPtrA, kNullReport);
  if (arrSizeA < 1 || (arrA[0] >> 2) > static_cast<uint32>(arrSizeA)) return fail(reportPtrA, kSizeReport);
  return evc_isConsistentTemplate(arrA, reportPtrA);
}

int32 evc_cueCount(const uint32* arrA, int32 arrSizeA) { return cueCount(arrA, arrSizeA, 0); }

float evc_sim(const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 arr2SizeA) {
  return sim(arr1A, arr1SizeA, arr2A, arr2SizeA, 0, 0);
}

float evc_sim(const uint32* arr1A, const uint32* arr2A) {
  // Word 0 is read for the sizes in the next statement, so null must be refused here, before the
  // sized form can do it.
  if (arr1A == nullptr || arr2A == nullptr) corrupt();
  return evc_sim(arr1A, static_cast<int32>(arr1A[0] >> 2), arr2A, static_cast<int32>(arr2A[0] >> 2));
}
