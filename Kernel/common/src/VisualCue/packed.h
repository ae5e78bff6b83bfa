// Packed cues (templates): uint32 words in the machine's byte order, word 0
// the length in bytes, word 1 the writing class id, all words summing to
// 0xFFFFFFFF; cue arrays (0x15007) nest complete packed cues. The Gabor
// arrays 0x16020/0x16022 keep their own layout, whose word 0 is the plain
// word count; evc_memberWords knows both, and every walker steps by it.
// Stored templates are outside input: the sized functions never read past
// the given size, refuse members that overrun it (a nested member: its
// nested array) or are shorter than their header, and nesting deeper than
// 16 levels. The sizeless forms trust word 0 and are kept for callers that
// hold nothing else.
#ifndef KERNEL_COMMON_SRC_VISUALCUE_PACKED_H_
#define KERNEL_COMMON_SRC_VISUALCUE_PACKED_H_

#include "Kernel/common/src/Basic/string.h"
#include "Kernel/common/src/Basic/types.h"

// Nested cue arrays deeper than this are refused as corrupt.
inline constexpr int32 evc_kMaxNesting = 16;

// Word count of the packed cue at arrA (at least two readable words), by the
// layout its class id selects.
uint32 evc_memberWords(const uint32* arrA);

// True when the word-0 length is 1 to 65535 words and the words sum to
// 0xFFFFFFFF. The sized form also refuses a length beyond arrSizeA.
bool evc_checksumOk(const uint32* arrA);
bool evc_checksumOk(const uint32* arrA, int32 arrSizeA);
inline bool evc_checkSumOk(const uint32* arrA) { return evc_checksumOk(arrA); }

// The relators' plausibility test of a template: 128 to 32768 words and a
// passing checksum. On failure the reason replaces *reportPtrA when given.
bool evc_isConsistentTemplate(const uint32* arrA, ebs_String* reportPtrA);
bool evc_isConsistentTemplate(const uint32* arrA, int32 arrSizeA, ebs_String* reportPtrA);

// Number of elementary cues in a packed compact cue or (nested) cue array.
int32 evc_cueCount(const uint32* arrA, int32 arrSizeA);

// Similarity of two packed cues: compact cues directly, cue arrays by their
// best member (at least 0). The two-argument form takes each size from word 0.
float evc_sim(const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 arr2SizeA);
float evc_sim(const uint32* arr1A, const uint32* arr2A);

#endif  // KERNEL_COMMON_SRC_VISUALCUE_PACKED_H_
