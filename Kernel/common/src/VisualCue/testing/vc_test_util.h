// Helpers shared by the cue-library tests: a fixture that initialises the
// library, the message of a raised error, and packed-array builders that
// fill the length and checksum words the way writers do.
#ifndef KERNEL_COMMON_SRC_VISUALCUE_TESTING_VC_TEST_UTIL_H_
#define KERNEL_COMMON_SRC_VISUALCUE_TESTING_VC_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/VisualCue/visualcuelib.h"

namespace evc_test {

using fa_test::errorOf;
using fa_test::formOf;

inline std::string err(const std::string& textA) { return "ert_Error " + textA; }

class VisualCueTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { evc_init(); }
};

template <class Object>
void readFrom(Object& objectA, const std::string& bytesA, esm_IOType typeA = esm_IO_ASCII) {
  static const char kNothing = 0;
  esm_InMemStream in(bytesA.empty() ? &kNothing : bytesA.data(), static_cast<int64>(bytesA.size()), typeA);
  objectA.read(in);
}

typedef std::vector<uint32> Words;

// A packed cue of class classIdA with the given words after word 1; word 0
// gets the byte length and word checksumWordA the complement of the others.
inline Words packed(uint32 classIdA, std::initializer_list<uint32> restA, size_t checksumWordA) {
  Words words = {0, classIdA};
  words.insert(words.end(), restA);
  words[0] = static_cast<uint32>(words.size() * 4);
  words[checksumWordA] = 0;
  uint32 sum = 0;
  for (uint32 w : words) sum += w;
  words[checksumWordA] = ~sum;
  return words;
}

// A cue array of the given members, its checksum as writers compute it.
inline Words cueArr(const std::vector<Words>& membersA) {
  Words words = {0, 0x15007, static_cast<uint32>(membersA.size()), 0};
  for (const Words& m : membersA) words.insert(words.end(), m.begin(), m.end());
  words[0] = static_cast<uint32>(words.size() * 4);
  uint32 sum = 0;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i != 3) sum += words[i];
  }
  words[3] = ~sum;
  return words;
}

}  // namespace evc_test

#endif  // KERNEL_COMMON_SRC_VISUALCUE_TESTING_VC_TEST_UTIL_H_
