// Feeds arbitrary bytes, as uint32 words in the machine's order, to the
// Gabor library's packed jet-array readers after its init: the compact and
// reduced arrays' importArr (and the re-export of what they took), and the
// compact relator's packed comparison of the words with themselves and with
// a fixed compact array, containers included. The word count given is the
// bytes' whole words, so a reader that trusts word 0 beyond it reads past
// the buffer (ASan). Every failure must be the library's ert_Error. Given
// FUZZ_SEED_DIR, writes a compact array, its reduction, and a cue array
// holding both as seeds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/GaborCue/aphcompactcuearrrelator.h"
#include "Kernel/common/src/GaborCue/aphreducedcuearr.h"
#include "Kernel/common/src/GaborCue/gaborcuelib.h"
#include "Kernel/common/src/VisualCue/cuecollection.h"

namespace {

std::vector<uint32> packedOf(const evc_Cue& cueA) {
  std::vector<uint32> words(static_cast<size_t>(cueA.exportArrSize()));
  cueA.exportArr(words.data(), static_cast<int32>(words.size()));
  return words;
}

egc_APhCompactCueArr probe() {
  egc_GaborParam p;
  p.init(2, 3, 1.5, 0.7, 6.0, 2.0);
  egc_APhCompactCueArr arr;
  arr.gaborParam(2, p);
  for (int32 i = 0; i < arr.valueArrE.size(); ++i) arr.valueArrE[i] = static_cast<int16>(i * 2731 - 9000);
  return arr;
}

void writeSeed(const std::vector<uint32>& wordsA, const std::string& nameA) {
  std::string path = std::string(getenv("FUZZ_SEED_DIR")) + "/seed_" + nameA + ".bin";
  if (FILE* f = fopen(path.c_str(), "wb")) {
    fwrite(wordsA.data(), 4, wordsA.size(), f);
    fclose(f);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  egc_init();
  ert_setWarningHook([](const char*) {});
  if (getenv("FUZZ_SEED_DIR") != nullptr) {
    egc_APhCompactCueArr compact = probe();
    writeSeed(packedOf(compact), "compact");
    egc_APhReducedCueArr reduced;
    reduced.absBitsE = 9;
    reduced.phsBitsE = 7;
    reduced = compact;
    writeSeed(packedOf(reduced), "reduced");
    evc_CueArr both;
    both.cueArrE.pushBack(compact);
    both.cueArrE.pushBack(reduced);
    writeSeed(packedOf(both), "cue_arr");
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint32> words(size / 4);
  if (!words.empty()) memcpy(words.data(), data, words.size() * 4);
  const uint32* arr = words.empty() ? nullptr : words.data();
  int32 n = static_cast<int32>(words.size());
  static const egc_APhCompactCueArr kFixed = probe();
  static const std::vector<uint32> kFixedWords = packedOf(kFixed);
  try {
    egc_APhCompactCueArr compact;
    compact.importArr(arr, n);
    packedOf(compact);
  } catch (const ert_Error&) {
  }
  try {
    egc_APhReducedCueArr reduced;
    reduced.importArr(arr, n);
    packedOf(reduced);
    ebs_ShortArr values;
    reduced.extractCues(values);
  } catch (const ert_Error&) {
  }
  egc_APhCompactCueArrRelator relator;
  try {
    relator.sim(arr, n, arr, n);
  } catch (const ert_Error&) {
  }
  try {
    relator.sim(kFixedWords.data(), static_cast<int32>(kFixedWords.size()), arr, n);
  } catch (const ert_Error&) {
  }
  return 0;
}
