// Feeds arbitrary bytes, as uint32 words in the machine's order, to every
// sized reader of stored templates after the cue library's init: the
// checksum and consistency tests, the cue count, the packed comparison
// (against itself and against a fixed compact cue) and the compact cue's and
// cue array's importArr. The word count given is the bytes' whole words, so
// a reader that trusts word 0 beyond it reads past the buffer (ASan). Every
// failure must be the library's ert_Error. Given FUZZ_SEED_DIR, writes an
// 11-word compact cue, a cue array of two and a nested array as seeds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/VisualCue/compactcue.h"
#include "Kernel/common/src/VisualCue/cuecollection.h"
#include "Kernel/common/src/VisualCue/floatcue.h"
#include "Kernel/common/src/VisualCue/packed.h"
#include "Kernel/common/src/VisualCue/visualcuelib.h"

namespace {

std::vector<uint32> packedOf(const evc_Cue& cueA) {
  std::vector<uint32> words(static_cast<size_t>(cueA.exportArrSize()));
  cueA.exportArr(words.data(), static_cast<int32>(words.size()));
  return words;
}

evc_CompactCue probe() {
  evc_FloatCue values;
  values.vecE.size(3);
  values.vecE[0] = 0.5f;
  values.vecE[1] = -0.25f;
  values.vecE[2] = 1.0f;
  evc_CompactCue cue;
  cue.create(values, 8);
  return cue;
}

void writeSeed(const std::vector<uint32>& wordsA, const std::string& nameA) {
  std::string path = std::string(getenv("FUZZ_SEED_DIR")) + "/seed_" + nameA + ".bin";
  if (FILE* f = fopen(path.c_str(), "wb")) {
    fwrite(wordsA.data(), 4, wordsA.size(), f);
    fclose(f);
  }
}

void writeSeeds() {
  if (getenv("FUZZ_SEED_DIR") == nullptr) return;
  evc_CompactCue cue = probe();
  writeSeed(packedOf(cue), "compact");
  evc_CueArr arr;
  arr.cueArrE.pushBack(cue);
  arr.cueArrE.pushBack(evc_CompactCue());
  writeSeed(packedOf(arr), "cue_arr");
  evc_CueArr nested;
  nested.cueArrE.pushBack(arr);
  nested.cueArrE.pushBack(cue);
  writeSeed(packedOf(nested), "nested");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  evc_init();
  ert_setWarningHook([](const char*) {});
  writeSeeds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<uint32> kProbe = packedOf(probe());
  std::vector<uint32> words(size / 4);
  if (!words.empty()) memcpy(words.data(), data, words.size() * 4);
  const uint32* arr = words.empty() ? nullptr : words.data();
  int32 count = static_cast<int32>(words.size());
  evc_checksumOk(arr, count);
  evc_isConsistentTemplate(arr, count, nullptr);
  auto quietly = [](auto fA) {
    try {
      fA();
    } catch (const ert_Error&) {
    }
  };
  quietly([&] { evc_cueCount(arr, count); });
  quietly([&] { evc_sim(arr, count, arr, count); });
  quietly([&] { evc_sim(kProbe.data(), static_cast<int32>(kProbe.size()), arr, count); });
  quietly([&] { evc_CompactCue::sim(arr, count, kProbe.data(), static_cast<int32>(kProbe.size()), evc_SM_RAW_SIM); });
  quietly([&] {
    evc_CompactCue cue;
    cue.importArr(arr, count);
    std::vector<uint32> again(static_cast<size_t>(cue.exportArrSize()));
    cue.exportArr(again.data(), static_cast<int32>(again.size()));
  });
  quietly([&] {
    evc_CueArr cues;
    cues.importArr(arr, count);
    std::vector<uint32> again(static_cast<size_t>(cues.exportArrSize()));
    cues.exportArr(again.data(), static_cast<int32>(again.size()));
  });
  return 0;
}
