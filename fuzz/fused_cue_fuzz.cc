// Feeds arbitrary bytes, as uint32 words in the machine's order, to the fused
// relator's packed comparison: the words split into two arrays at a place
// the first word picks, compared by relators of two, three and no members
// (weights to match or not). The word counts given are the bytes' whole
// words, so a comparison that trusts a declared size beyond them reads past
// the buffer (ASan). Every failure must be the library's ert_Error. Given
// FUZZ_SEED_DIR, writes a packed fused cue of two compact cues and an empty
// one as seeds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FaceRecognition/fusedcue.h"
#include "Kernel/common/src/FaceRecognition/groupcue.h"
#include "Kernel/common/src/VisualCue/compactcue.h"
#include "Kernel/common/src/VisualCue/floatcue.h"

namespace {

std::vector<uint32> packedOf(const evc_Cue& cueA) {
  std::vector<uint32> words(static_cast<size_t>(cueA.exportArrSize()));
  cueA.exportArr(words.data(), static_cast<int32>(words.size()));
  return words;
}

vfr_FusedRelator relatorOf(int32 relatorsA, int32 weightsA) {
  vfr_FusedRelator r;
  for (int32 i = 0; i < relatorsA; ++i) r.relatorArrE.pushBack(vfr_GroupRelator());
  for (int32 i = 0; i < weightsA; ++i) r.weightArrE.pushBack(1.0f);
  return r;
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
  evc_FloatCue values;
  values.vecE.size(3);
  values.vecE[0] = 0.5f;
  values.vecE[1] = -0.25f;
  values.vecE[2] = 1.0f;
  evc_CompactCue compact;
  compact.create(values, 8);
  vfr_FusedCue fused;
  fused.cueArrE.pushBack(compact);
  fused.cueArrE.pushBack(compact);
  std::vector<uint32> one = packedOf(fused);
  // Both arrays of the comparison: the first word picks the split.
  std::vector<uint32> both(1, static_cast<uint32>(one.size()));
  both.insert(both.end(), one.begin(), one.end());
  both.insert(both.end(), one.begin(), one.end());
  writeSeed(both, "fused_pair");
  writeSeed(packedOf(vfr_FusedCue()), "fused_empty");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vfr_init();
  ert_setWarningHook([](const char*) {});
  writeSeeds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const vfr_FusedRelator kRelators[] = {relatorOf(2, 2), relatorOf(3, 2), relatorOf(0, 0), relatorOf(1, 2)};
  std::vector<uint32> words(size / 4);
  if (!words.empty()) memcpy(words.data(), data, words.size() * 4);
  if (words.empty()) return 0;
  const size_t rest = words.size() - 1;
  const size_t split = rest == 0 ? 0 : words[0] % (rest + 1);
  // Copies of exactly the given lengths, so ASan sees any read beyond them.
  std::vector<uint32> first(words.begin() + 1, words.begin() + 1 + static_cast<std::ptrdiff_t>(split));
  std::vector<uint32> second(words.begin() + 1 + static_cast<std::ptrdiff_t>(split), words.end());
  for (const vfr_FusedRelator& r : kRelators) {
    try {
      r.sim(first.data(), static_cast<int32>(first.size()), second.data(), static_cast<int32>(second.size()));
    } catch (const ert_Error&) {
    }
    try {
      r.sim(second.data(), static_cast<int32>(second.size()), second.data(), static_cast<int32>(second.size()));
    } catch (const ert_Error&) {
    }
  }
  return 0;
}
