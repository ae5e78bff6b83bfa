// Feeds arbitrary bytes, as uint32 words in the machine's order, to the
// packed comparisons of the binary-face-cue library: the bit-vector-array
// relator (against itself and against a fixed template, both ways) and the
// twin relator with bit-vector-array relators for both halves, its zones set
// so that both halves are compared. The word count given is the bytes' whole
// words, so a comparison that trusts a size word beyond it reads past the
// buffer (ASan). Every failure must be the library's ert_Error. Given
// FUZZ_SEED_DIR, writes a template and twin exports with template halves.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/BinaryFaceCue/binaryfacecuelib.h"
#include "Kernel/common/src/BinaryFaceCue/bitvecarrcue.h"
#include "Kernel/common/src/BinaryFaceCue/bitvecarrcuerelator.h"
#include "Kernel/common/src/BinaryFaceCue/testing/bitvecarr_fixture.h"
#include "Kernel/common/src/BinaryFaceCue/twincue.h"
#include "Kernel/common/src/BinaryFaceCue/twinrelator.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Image/imagelib.h"

namespace {

std::vector<uint32> packedOf(const evc_Cue& cueA) {
  std::vector<uint32> words(static_cast<size_t>(cueA.exportArrSize()));
  cueA.exportArr(words.data(), static_cast<int32>(words.size()));
  return words;
}

vfh_TwinCue twinOf(bool secondA) {
  vfh_TwinCue twin;
  twin.cue1RefE.assign(vfh_test::bitVecArr(3, 100, 4, 1));
  if (secondA) twin.cue2RefE.assign(vfh_test::bitVecArr(2, 40, 2, 2));
  return twin;
}

// Every first-half similarity lands in the middle zone.
vfh_TwinRelator twinRelator() {
  vfh_TwinRelator relator;
  relator.rel1RefE.assign(vfh_BitVecArrCueRelator());
  relator.rel2RefE.assign(vfh_BitVecArrCueRelator());
  vfh_StagedDecision& d = relator;
  d.ls1BoundE = -2.0f;
  d.ls1ThrE = -1.0f;
  d.us1ThrE = 2.0f;
  d.us1BoundE = 3.0f;
  d.us2BoundE = 1.0f;
  d.lthSimE = 0.25f;
  d.uthSimE = 0.75f;
  d.maxSimE = 1.0f;
  d.wgt1E = 0.5f;
  d.wgt2E = 0.5f;
  return relator;
}

void writeSeed(const std::vector<uint32>& wordsA, const std::string& nameA) {
  std::string path = std::string(getenv("FUZZ_SEED_DIR")) + "/seed_" + nameA + ".bin";
  if (FILE* f = fopen(path.c_str(), "wb")) {
    fwrite(wordsA.data(), 4, wordsA.size(), f);
    fclose(f);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  eim_init();
  egp_init();
  vfh_init();
  ert_setWarningHook([](const char*) {});
  if (getenv("FUZZ_SEED_DIR") != nullptr) {
    writeSeed(packedOf(vfh_test::bitVecArr(3, 100, 4, 1)), "template");
    writeSeed(packedOf(twinOf(true)), "twin");
    writeSeed(packedOf(twinOf(false)), "twin_first_half");
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<uint32> kTemplate = packedOf(vfh_test::bitVecArr(3, 100, 4, 1));
  static const std::vector<uint32> kTwin = packedOf(twinOf(true));
  static const vfh_BitVecArrCueRelator kRelator;
  static const vfh_TwinRelator kTwinRelator = twinRelator();
  std::vector<uint32> words(size / 4);
  if (!words.empty()) memcpy(words.data(), data, words.size() * 4);
  const uint32* arr = words.empty() ? nullptr : words.data();
  const int32 count = static_cast<int32>(words.size());
  auto quietly = [](auto fA) {
    try {
      fA();
    } catch (const ert_Error&) {
    }
  };
  const int32 templateSize = static_cast<int32>(kTemplate.size());
  const int32 twinSize = static_cast<int32>(kTwin.size());
  quietly([&] { kRelator.sim(arr, count, arr, count); });
  quietly([&] { kRelator.sim(kTemplate.data(), templateSize, arr, count); });
  quietly([&] { kRelator.sim(arr, count, kTemplate.data(), templateSize); });
  quietly([&] { kTwinRelator.sim(arr, count, arr, count); });
  quietly([&] { kTwinRelator.sim(kTwin.data(), twinSize, arr, count); });
  quietly([&] { kTwinRelator.sim(arr, count, kTwin.data(), twinSize); });
  return 0;
}
