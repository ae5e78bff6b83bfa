// Helpers shared by the quantised-cue tests: a fixture that registers the
// library (and, through vqc_init, what it builds on), the message of an
// error without its kind, cues from a list of levels, float vectors from a
// list and back; relators and the other fixtures come from vqc_fixtures.h.
#ifndef KERNEL_COMMON_SRC_QUANTIZEDCUE_TESTING_VQC_TEST_UTIL_H_
#define KERNEL_COMMON_SRC_QUANTIZEDCUE_TESTING_VQC_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/QuantizedCue/cue.h"
#include "Kernel/common/src/QuantizedCue/quantizedcuelib.h"
#include "Kernel/common/src/QuantizedCue/relator.h"
#include "Kernel/common/src/QuantizedCue/testing/vqc_fixtures.h"
#include "Kernel/common/src/Tensor/floatvec.h"

namespace vqc_test {

using fa_test::formOf;

// The message of the plain ert_Error fA raises, without the "ert_Error "
// the error writes before it (other error kinds keep their name), or
// "(no error)".
inline std::string errorOf(const std::function<void()>& fA) {
  std::string message = fa_test::errorOf(fA);
  const std::string plain = "ert_Error ";
  return message.compare(0, plain.size(), plain) == 0 ? message.substr(plain.size()) : message;
}

class QuantizedCueTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { vqc_init(); }
};

// A cue of bitsA-bit levels packed 32 / bitsA to a word.
inline vqc_Cue cueOf(int32 bitsA, const std::vector<uint32>& levelsA) {
  vqc_Cue cue;
  cue.bitsE = bitsA;
  cue.packSizeE = 32 / bitsA;
  cue.size(static_cast<int32>(levelsA.size()));
  for (size_t k = 0; k < levelsA.size(); ++k) {
    const int32 word = static_cast<int32>(k) / cue.packSizeE;
    const int32 slot = static_cast<int32>(k) % cue.packSizeE;
    cue.dataE[word] = static_cast<int32>(static_cast<uint32>(cue.dataE[word]) | (levelsA[k] << (slot * bitsA)));
  }
  return cue;
}

inline std::vector<uint32> exported(const vqc_Cue& cueA) {
  std::vector<uint32> words(static_cast<size_t>(cueA.exportArrSize()));
  cueA.exportArr(words.data(), static_cast<int32>(words.size()));
  return words;
}

inline ets_FloatVec vecOf(std::initializer_list<float> valuesA) {
  ets_FloatVec v;
  v.size(static_cast<int32>(valuesA.size()));
  int32 i = 0;
  for (float x : valuesA) v[i++] = x;
  return v;
}

inline std::vector<float> valuesOf(const ets_FloatVec& vA) { return std::vector<float>(vA.data, vA.data + vA.size()); }

// Reads objectA from the stored form textA (text or binary by its bytes).
inline void readFrom(const std::string& textA, ebs_Object& objectA) {
  esm_InMemStream in(reinterpret_cast<const uint8*>(textA.data()), static_cast<int32>(textA.size()), esm_IO_DETECT);
  objectA.read(in);
}

}  // namespace vqc_test

#endif  // KERNEL_COMMON_SRC_QUANTIZEDCUE_TESTING_VQC_TEST_UTIL_H_
