// Feeds arbitrary bytes, as uint32 words in the machine's order, to the
// quantised cue's import, to initialised relators' packed comparison (the
// words split into two arrays at a place the first word picks) and to the
// sized template check. The word counts given are the bytes' whole words,
// in copies of exactly that length, so a read beyond them shows (ASan).
// Every failure must be the library's ert_Error. Given FUZZ_SEED_DIR,
// writes a pair of packed templates and a single one as seeds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/QuantizedCue/cue.h"
#include "Kernel/common/src/QuantizedCue/quantizedcuelib.h"
#include "Kernel/common/src/QuantizedCue/relator.h"
#include "Kernel/common/models/testing/quantized_template_seeds.h"

namespace {

std::vector<uint32> templateOf(int32 wordsA, uint32 seedA) {
  vqc_Cue cue;
  cue.bitsE = 4;
  cue.packSizeE = 8;
  cue.size(8 * wordsA);
  for (int32 i = 0; i < wordsA; ++i) cue.dataE[i] = static_cast<int32>(seedA * 2654435761u + static_cast<uint32>(i));
  std::vector<uint32> words(static_cast<size_t>(cue.exportArrSize()));
  cue.exportArr(words.data(), static_cast<int32>(words.size()));
  return words;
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
  const std::vector<uint32> one = templateOf(24, 1);
  const std::vector<uint32> two = templateOf(24, 2);
  std::vector<uint32> both(1, static_cast<uint32>(one.size()));
  both.insert(both.end(), one.begin(), one.end());
  both.insert(both.end(), two.begin(), two.end());
  writeSeed(both, "quantized_pair");
  writeSeed(templateOf(3, 3), "quantized_short");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vqc_init();
  ert_setWarningHook([](const char*) {});
  writeSeeds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<vqc_Relator> kRelators = fuzz_seed::templateRelators();
  std::vector<uint32> words(size / 4);
  if (words.empty()) return 0;
  memcpy(words.data(), data, words.size() * 4);
  const size_t rest = words.size() - 1;
  const size_t split = rest == 0 ? 0 : words[0] % (rest + 1);
  // Copies of exactly the given lengths, so ASan sees any read beyond them.
  std::vector<uint32> first(words.begin() + 1, words.begin() + 1 + static_cast<std::ptrdiff_t>(split));
  std::vector<uint32> second(words.begin() + 1 + static_cast<std::ptrdiff_t>(split), words.end());
  try {
    vqc_Cue cue;
    cue.importArr(second.data(), static_cast<int32>(second.size()));
    std::vector<uint32> again(static_cast<size_t>(cue.exportArrSize()));
    cue.exportArr(again.data(), static_cast<int32>(again.size()));
  } catch (const ert_Error&) {
  }
  for (const vqc_Relator& r : kRelators) {
    try {
      r.sim(first.data(), static_cast<int32>(first.size()), second.data(), static_cast<int32>(second.size()));
    } catch (const ert_Error&) {
    }
    ebs_String report;
    r.isConsistent(second.data(), static_cast<int32>(second.size()), &report);
  }
  return 0;
}
