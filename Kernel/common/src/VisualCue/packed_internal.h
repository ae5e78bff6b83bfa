// The one walker over the members of a packed cue array, shared by the
// count, the comparison and the cue array's reader. corruptA (noreturn)
// raises the caller's own text for any member that does not fit; the
// comparison raises the packed compact comparison's text for a compact
// member that does not fit, as comparing it would.
#ifndef KERNEL_COMMON_SRC_VISUALCUE_PACKED_INTERNAL_H_
#define KERNEL_COMMON_SRC_VISUALCUE_PACKED_INTERNAL_H_

#include <algorithm>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/VisualCue/packed.h"
#include "Kernel/common/src/VisualCue/visualcuelib.h"

namespace evc_internal {

inline constexpr int32 kArrHeaderWords = 4;
inline constexpr int32 kCompactHeaderWords = 11;

inline constexpr char kPackedSimSig[] =
    "float evc_CompactCue::sim( const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 arr2SizeA )";

// The packed compact comparison's refusal of a cue that does not fit its words.
[[noreturn]] inline void compactCueCorrupt() { throw ert_Error("%s:\nCorrupt cue data", kPackedSimSig); }

// Fewest words a packed cue of this class id can have.
inline uint32 minimumWords(uint32 classIdA) {
  if (classIdA == evc_CID_CompactCue) return kCompactHeaderWords;
  if (classIdA == evc_CID_CueArr) return kArrHeaderWords;
  return 2;
}

// The member count of the cue array at arrA and the words its members may
// use: the given size, as the array's own length in word 0 is not what the
// walk goes by. Each member is visited with its own length as its size, so
// a nested array's members stay inside that nested array: were they given
// the words that remain of the container, they could reach into the members
// after it, and nested arrays would then walk the same words again at every
// level: visits growing with the words to the power of the nesting depth, a
// hang, where disjoint members take each word once a level. The count is at
// most what the words can hold (two words a member), checked before any
// caller sizes anything by it; a negative count is 0.
template <class Corrupt>
void arrBounds(const uint32* arrA, int32 arrSizeA, int32& countA, int32& limitA, Corrupt corruptA) {
  if (arrSizeA < kArrHeaderWords) corruptA();
  limitA = arrSizeA;
  int32 count = static_cast<int32>(arrA[2]);
  if (count < 0) count = 0;
  if (count > (limitA - kArrHeaderWords) / 2) corruptA();
  countA = count;
}

// Calls visitA(member, memberWords) for each member in order, once every
// member has been found to fit: a damaged array is refused whole, before any
// member is visited. A compact member longer than the words left, or shorter
// than its header, is refused by compactCorruptA; any other damage by
// corruptA.
template <class Visit, class Corrupt, class CompactCorrupt>
void forEachMember(const uint32* arrA, int32 arrSizeA, Visit visitA, Corrupt corruptA,
                   CompactCorrupt compactCorruptA) {
  int32 count = 0;
  int32 limit = 0;
  arrBounds(arrA, arrSizeA, count, limit, corruptA);
  for (int pass = 0; pass < 2; ++pass) {
    int32 offset = kArrHeaderWords;
    for (int32 i = 0; i < count; ++i) {
      const uint32* member = arrA + offset;
      uint32 words = 0;
      if (pass == 0) {
        int32 remaining = limit - offset;
        if (remaining < 2) corruptA();
        words = evc_memberWords(member);
        if (words < minimumWords(member[1]) || words > static_cast<uint32>(remaining)) {
          if (member[1] == evc_CID_CompactCue) compactCorruptA();
          corruptA();
        }
      } else {
        words = evc_memberWords(member);
        visitA(member, static_cast<int32>(words));
      }
      offset += static_cast<int32>(words);
    }
  }
}

template <class Visit, class Corrupt>
void forEachMember(const uint32* arrA, int32 arrSizeA, Visit visitA, Corrupt corruptA) {
  forEachMember(arrA, arrSizeA, visitA, corruptA, corruptA);
}

}  // namespace evc_internal

#endif  // KERNEL_COMMON_SRC_VISUALCUE_PACKED_INTERNAL_H_
