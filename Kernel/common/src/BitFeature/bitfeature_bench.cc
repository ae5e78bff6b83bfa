// Bit-feature activity per window for every family, on one thread, as the
// scanners use it: one feature slid over a work row of random column words.
// Beside the library's word-parallel activity: the naive cell-by-cell
// reference of the tests (testing/bf_families.h), and for the families that
// count the bits of XOR-ed words a variant of the same loop that counts with
// std::popcount instead of the byte table. Items are windows. Registered at
// start-up; the program's main is the rectangle-feature benchmark's.
#include <benchmark/benchmark.h>

#include <bit>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Kernel/common/src/BitFeature/feature_internal.h"
#include "Kernel/common/src/BitFeature/testing/bf_families.h"

namespace {

const int32 kWindows = 320;

// The widest of a few draws, so that the window is a patch of a realistic
// width for the family.
vbf_test::Trial widestTrial(const vbf_test::Family& familyA) {
  std::mt19937 rng(7);
  vbf_test::Trial best = familyA.make(rng);
  for (int i = 0; i < 24; ++i) {
    vbf_test::Trial t = familyA.make(rng);
    if (t.feature->patchWidth() > best.feature->patchWidth()) best = t;
  }
  return best;
}

void slide(benchmark::State& stateA, int32 widthA, const std::function<float(const uint32*)>& evalA) {
  std::mt19937 rng(11);
  std::vector<uint32> row = vbf_test::randomPatch(rng, kWindows + widthA + 1);
  float sink = 0.0f;
  for (auto _ : stateA) {
    for (int32 x = 0; x < kWindows; ++x) sink += evalA(row.data() + x);
    benchmark::DoNotOptimize(sink);
  }
  stateA.SetItemsProcessed(stateA.iterations() * kWindows);
  stateA.counters["width"] = widthA;
}

// The std::popcount variants, the library's loops with another bit count.
float popcountL00(const vbf_L00Tld1x1Ftr& fA, const uint32* patchA) {
  const uint32* pattern = reinterpret_cast<const uint32*>(fA.dataArrE.data);
  uint32 differing = 0;
  for (int32 x = 0; x < (fA.patchWidthE & ~3); ++x) differing += std::popcount(patchA[x] ^ pattern[x]);
  return static_cast<float>(differing) * fA.activityFactorE;
}

float popcountL01Tld1x1(const vbf_L01Tld1x1Ftr& fA, const uint32* patchA) {
  const uint32* words = reinterpret_cast<const uint32*>(fA.dataArrE.data);
  uint32 differing = 0;
  for (int32 x = 0; x < (fA.patchWidthE & ~3); ++x) differing += std::popcount((words[2 * x] ^ patchA[x]) & words[2 * x + 1]);
  return static_cast<float>(differing) * fA.activityFactorE;
}

float popcountCover(const vbf_CoverFeature& fA, const uint32* patchA) {
  const int32 n = fA.tfcArrE.size() / 2;
  const uint32* pattern = reinterpret_cast<const uint32*>(fA.ptnArrE.data);
  uint32 sum = 0;
  for (int32 i = 0; i < n; ++i, pattern += fA.patchWidthE) {
    int32 differing = 0;
    for (int32 j = 0; j < fA.patchWidthE; ++j) differing += std::popcount(pattern[j] ^ patchA[j]);
    uint32 vote = static_cast<uint32>(static_cast<int32>(fA.tfcArrE[2 * i + 1]));
    sum += differing > fA.tfcArrE[2 * i] ? 0u - vote : vote;
  }
  return static_cast<float>(static_cast<int32>(sum)) * fA.activityFactorE;
}

float popcountL04Tld2x4(const vbf_L04Tld2x4Ftr& fA, const uint32* patchA) {
  const uint32* words = reinterpret_cast<const uint32*>(fA.dataArrE.data);
  uint32 levels = 0;
  for (int32 g = 0; g < (fA.patchWidthE >> 3); ++g, patchA += 8, words += 16) {
    const uint32 match = ~vbf_internal::tileFails(patchA, words);
    for (int32 p = 0; p < 4; ++p) levels = 2 * levels + std::popcount(match & words[12 + p]);
  }
  return static_cast<float>(levels) * fA.activityFactorE;
}

const bool kRegistered = [] {
  vbf_init();
  ert_setWarningHook([](const char*) {});
  static std::vector<vbf_test::Trial> trials;
  trials.reserve(vbf_test::families().size());
  for (const vbf_test::Family& family : vbf_test::families()) {
    trials.push_back(widestTrial(family));
    const vbf_test::Trial* t = &trials.back();
    const std::string name = family.name;
    const int32 width = t->feature->patchWidth();
    benchmark::RegisterBenchmark(("BM_BitFeature/activity/" + name).c_str(), [t, width](benchmark::State& s) {
      slide(s, width, [t](const uint32* p) { return t->feature->activity(p); });
    });
    benchmark::RegisterBenchmark(("BM_BitFeature/naive/" + name).c_str(),
                                 [t, width](benchmark::State& s) { slide(s, width, t->naive); });
    const vbf_Feature* f = t->feature.get();
    std::function<float(const uint32*)> popcount;
    if (name == "vbf_L00Tld1x1Ftr") {
      popcount = [f](const uint32* p) { return popcountL00(static_cast<const vbf_L00Tld1x1Ftr&>(*f), p); };
    } else if (name == "vbf_L01Tld1x1Ftr") {
      popcount = [f](const uint32* p) { return popcountL01Tld1x1(static_cast<const vbf_L01Tld1x1Ftr&>(*f), p); };
    } else if (name == "vbf_CoverFeature") {
      popcount = [f](const uint32* p) { return popcountCover(static_cast<const vbf_CoverFeature&>(*f), p); };
    } else if (name == "vbf_L04Tld2x4Ftr") {
      popcount = [f](const uint32* p) { return popcountL04Tld2x4(static_cast<const vbf_L04Tld2x4Ftr&>(*f), p); };
    }
    if (popcount) {
      benchmark::RegisterBenchmark(("BM_BitFeature/popcount/" + name).c_str(),
                                   [popcount, width](benchmark::State& s) { slide(s, width, popcount); });
    }
  }
  return true;
}();

}  // namespace
