// Feeds arbitrary bytes as a command text to vlf_configure on each of the
// three compact features (square and oblong patches) and on a cascade of
// them, then evaluates every configured feature at the corners and middle of
// a small gray image. Every failure must be the library's ert_Error; a mirrored or
// turned feature must keep its atoms inside its patch (ASan and UBSan watch
// the integral-table reads). Given FUZZ_SEED_DIR, writes a few valid command
// texts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/string.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/LearnedFeature/configure.h"
#include "Kernel/common/src/LearnedFeature/feature.h"
#include "Kernel/common/src/LearnedFeature/learnedfeaturelib.h"
#include "Kernel/common/src/LearnedFeature/opinion.h"
#include "Kernel/common/src/LearnedFeature/patch.h"
#include "Kernel/common/src/LearnedFeature/sequence.h"
#include "Kernel/common/src/LearnedFeature/testing/compact_test_util.h"
#include "Kernel/common/models/testing/learned_feature_seeds.h"

namespace {

const int32 kWidth = 40;
const int32 kHeight = 40;

void writeSeeds(const char* dirA) {
  static const char* const kSeeds[] = {
      "mirror hor;",
      "roll 90; active stages = 1;",
      "mirror ver; roll -90;",
      "specs roll = 30; specs pan = -20; specs tilt = 10;",
      "clip stages = 1; active stages = all;",
      "roll 180; mirror hor; clip stages = -1;",
  };
  int32 n = 0;
  for (const char* seed : kSeeds) {
    const std::string path = std::string(dirA) + "/seed-command-" + std::to_string(n++) + ".txt";
    if (FILE* f = fopen(path.c_str(), "wb")) {
      (void)fwrite(seed, 1, std::string(seed).size(), f);
      fclose(f);
    }
  }
}

void evaluateEverywhere(const vlf_Feature& featureA, const eim_ByteImage& imageA) {
  const int32 w = featureA.patchWidth();
  const int32 h = featureA.patchHeight();
  if (w <= 0 || h <= 0 || w > kWidth || h > kHeight) return;
  ebs_IntArr sums, squares;
  vlf_Patch patch;
  patch.integralImages(imageA, sums, squares);
  patch.widthE = w;
  patch.heightE = h;
  // The corners and the middle: an atom outside its patch reads outside
  // the tables at the far corner.
  vlf_Opinion opinion;
  for (int32 y : {0, (kHeight - h) / 2, kHeight - h}) {
    for (int32 x : {0, (kWidth - w) / 2, kWidth - w}) {
      patch.moveTo(x, y);
      opinion.reset();
      featureA.evaluate(patch, opinion);
      featureA.activity(patch);
    }
  }
}

// Each configured feature separately, so one refusal does not hide the others.
template <class Feature>
void configureAndUse(const Feature& originalA, const ebs_String& commandA, const eim_ByteImage& imageA) {
  Feature feature = originalA;
  try {
    vlf_configure(feature, commandA);
  } catch (const ert_Error&) {
    // Commands before the failing one stay applied: use what is left.
  }
  feature.checkIntegrity();
  evaluateEverywhere(feature, imageA);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  vlf_init();
  ert_setWarningHook([](const char*) {});
  if (const char* dir = getenv("FUZZ_SEED_DIR")) writeSeeds(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const eim_ByteImage image = fuzz_seed::picture(kWidth, kHeight);
  static const vlf_CompactRectFeature rect = vlf_test::rectFeature(20, 20, {2, 3}, {-1.0f, 0.0f}, 1);
  static const vlf_CompactQuadFeature quad = vlf_test::quadFeature(24, 20, {3, 1}, {-0.5f, -1.0f}, 2);
  static const vlf_CompactWaveFeature wave = vlf_test::waveFeature(20, 20, 4, {2, 2}, {-1.0f, -2.0f}, 3);
  static const vlf_Sequence cascade = [] {
    vlf_Sequence s;
    s.add(vlf_test::rectFeature(20, 20, {1, 2}, {-1.0f, -0.5f}, 4));
    s.add(vlf_test::quadFeature(20, 20, {2}, {-0.5f}, 5));
    s.add(vlf_test::waveFeature(20, 20, 4, {1}, {-1.0f}, 6));
    return s;
  }();
  if (size > 4096) return 0;
  // The text up to the first NUL, as a C string reaches the library.
  const ebs_String command(std::string(reinterpret_cast<const char*>(data), size).c_str());
  try {
    configureAndUse(rect, command, image);
    configureAndUse(quad, command, image);
    configureAndUse(wave, command, image);
    configureAndUse(cascade, command, image);
  } catch (const ert_Error&) {
  }
  return 0;
}
