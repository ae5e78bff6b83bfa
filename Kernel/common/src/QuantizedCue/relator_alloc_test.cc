// The template check's report that cannot be allocated: the check raises the
// library's array error (never std::bad_alloc) and leaves the caller's
// report as it was. This binary's global operator new and new[]
// (testing/refused_new.h) refuse requests of an armed range of sizes; the
// range leaves out the 1,024 bytes that every error message and formatted
// piece starts with.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "Kernel/common/src/QuantizedCue/testing/vqc_test_util.h"
#include "testing/refused_new.h"

namespace {

using vqc_test::cueOf;
using vqc_test::exported;
using vqc_test::relatorOf;

class QuantizedCueRelatorAlloc : public vqc_test::QuantizedCueTest {};

// What the call raised, written into a fixed buffer while the refusal is
// armed (building a std::string there would itself be refused).
struct Outcome {
  char text[512] = "(no error)";
};

Outcome checkWithRefusals(const vqc_Relator& relatorA, const std::vector<uint32>& wordsA, ebs_String& reportA,
                          std::size_t fromA, std::size_t toA) {
  Outcome outcome;
  refused_new::RefusedAllocations refused(fromA, toA);
  try {
    relatorA.isConsistent(wordsA.data(), static_cast<int32>(wordsA.size()), &reportA);
  } catch (const ert_Error& errorA) {
    std::snprintf(outcome.text, sizeof outcome.text, "%s", errorA.message);
  } catch (const std::bad_alloc&) {
    std::snprintf(outcome.text, sizeof outcome.text, "std::bad_alloc");
  }
  return outcome;
}

TEST_F(QuantizedCueRelatorAlloc, ReportThatCannotBeAllocatedRaisesTheArrayError) {
  vqc_Relator r = relatorOf(std::vector<float>(192, 1.0f), 4);
  r.cueFormatIdE = 0;
  std::vector<uint32> levels(192);
  std::mt19937 rng(5);
  for (uint32& v : levels) v = rng() & 15u;
  vqc_Cue cue = cueOf(4, levels);
  cue.invNormE = 1.0f / std::sqrt(r.rawSim(cue, cue));
  // Length, checksum and quantum exponent wrong: four report lines, the
  // first of 53 characters and its terminating zero.
  std::vector<uint32> three = exported(cue);
  three[0] = 124;
  three[5] = 3;
  ebs_String report("old");
  const Outcome refused = checkWithRefusals(r, three, report, 32, 1024);
  EXPECT_EQ(std::string("ert_Error void ert_TmplArr<Type>::size( int32 sizeA ):\nFailed to allocate 54 units of 1 "
                        "bytes\n"),
            refused.text);
  EXPECT_STREQ("old", report.cStr());
  // With room the same check reports.
  EXPECT_EQ(std::string("(no error)"), checkWithRefusals(r, three, report, SIZE_MAX, SIZE_MAX).text);
  EXPECT_STREQ("Template header contains incorrect size value (124).\nChecksum test failed\n"
               "Quantum exponent 3 is incorrect. Expected was 4\nAlignment test passed\n",
               report.cStr());
}

}  // namespace
