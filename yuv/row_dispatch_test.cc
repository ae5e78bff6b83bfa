// The kernel choice patterns, the any-width wrapper forms and the composite
// forms, exercised with stand-in "vector" kernels: portable rows wrapped so
// that they honour the vector contract (whole steps, at least one step).
#include "yuv/row_dispatch.h"

#include <algorithm>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "yuv/cpu_id.h"
#include "yuv/row.h"
#include "yuv/row_any.h"
#include "yuv/row_composite.h"
#include "yuv/test_util.h"

namespace yuv {
namespace {

// Scope guard for the process-wide CPU flags: the mask holds from construction to the end of the
// enclosing block, and the destructor runs detection again, so a failed ASSERT that leaves a test
// early cannot leak the restriction into later tests.
class CpuTier {
 public:
  explicit CpuTier(int mask) { RestrictCpuFlags(mask); }
  ~CpuTier() { InitCpuFlags(); }
};

using Fn = void (*)(int);
// These four are never called; the tests compare only their addresses to see which tier was
// chosen.
void Portable(int) {}
void Any(int) {}
void Unaligned(int) {}
void Aligned(int) {}

// Every case uses step 8 with the SSE2 flag, so the vector outcomes expect a CPU that reports
// SSE2. For example, width 9 under pattern A leaves remainder 1 and stops at the wrapper, while
// width 16 goes on to the unaligned kernel and, if aligned, to the aligned one.
TEST(ChooseRow, PatternsPickTheTierTheirConditionsAllow) {
  const VectorTiers<Fn> all{Any, Unaligned, Aligned};
  struct Case {
    const char* name;
    Pattern pattern;
    int width;
    bool aligned;
    Fn expected;
  };
  // The empty row uses pattern D on purpose: D has no minimum-width test, and 0 % 8 == 0 counts as
  // whole steps, so only the early return for width <= 0 keeps the portable row there.
  const Case cases[] = {
      {"A narrow", Pattern::kA, 7, true, Portable},
      {"A any width", Pattern::kA, 9, true, Any},
      {"A whole steps", Pattern::kA, 16, false, Unaligned},
      {"A aligned", Pattern::kA, 16, true, Aligned},
      {"B unaligned", Pattern::kB, 16, false, Portable},
      {"B any width", Pattern::kB, 17, true, Any},
      {"B whole steps", Pattern::kB, 24, true, Aligned},
      {"C narrow", Pattern::kC, 3, true, Portable},
      {"C any width", Pattern::kC, 13, false, Any},
      {"C whole steps", Pattern::kC, 8, false, Unaligned},
      {"D not whole", Pattern::kD, 12, true, Portable},
      {"D unaligned", Pattern::kD, 16, false, Portable},
      {"D", Pattern::kD, 16, true, Aligned},
      {"empty row", Pattern::kD, 0, true, Portable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset for each case, because ChooseRow leaves the pointer as it was when no tier fits and an
    // earlier choice would otherwise carry over.
    Fn row = Portable;
    ChooseRow(&row, c.pattern, kCpuHasSSE2, 8, c.width, c.aligned, all);
    EXPECT_EQ(row, c.expected);
  }
}

TEST(ChooseRow, EmptySlotsAndMissingFlagsKeepTheCurrentRow) {
  Fn row = Portable;
  // Width 64 and aligned = true pass all of pattern A's conditions, so only the null slots can
  // keep the row unchanged.
  ChooseRow(&row, Pattern::kA, kCpuHasSSE2, 8, 64, true, VectorTiers<Fn>{});
  EXPECT_EQ(row, Portable);
  ChooseRow(&row, Pattern::kA, kCpuHasSSE2, 8, 64, true,
            VectorTiers<Fn>{Any, nullptr, nullptr});
  EXPECT_EQ(row, Any) << "a missing whole-step kernel keeps the wrapper";

  // Declared after the checks above, which need the SSE2 flag on; the restriction then lasts until
  // the test ends.
  CpuTier portable_only(0);
  row = Portable;
  ChooseRow(&row, Pattern::kA, kCpuHasSSE2, 8, 64, true,
            VectorTiers<Fn>{Any, Unaligned, Aligned});
  EXPECT_EQ(row, Portable);
}

// Aligned16 ORs all values and tests the low four bits, so one bad value is enough to fail. The
// stride -64 passes because its conversion to unsigned keeps those bits zero; 36 fails because 36
// = 32 + 4.
TEST(ChooseRow, AlignmentCoversEveryPointerAndStride) {
  alignas(16) uint8_t buffer[64];
  EXPECT_TRUE(Aligned16(buffer, 32, buffer + 16, -64));
  EXPECT_FALSE(Aligned16(buffer, 36));
  EXPECT_FALSE(Aligned16(buffer, 32, buffer + 1, 16));
}

// --- Wrappers ------------------------------------------------------------------

// Counts passed to the stand-in vector kernels, for the split-rule check.
std::vector<int> g_vector_counts;

// Gives the width a vector kernel really processes: at least one step, and a partial step counts
// as a whole one. With step 16, counts 0 and 1 give 16, and 17 gives 32.
int RoundUpToSteps(int count, int step) {
  const int steps = std::max(1, (count + step - 1) / step);
  return steps * step;
}

// The count is recorded before rounding, so the tests see what the wrapper asked for. The portable
// row then runs on the rounded width and touches as many pixels as a kernel working in whole
// steps.
template <auto Row, int kStep>
void Vector11(const uint8_t* src, uint8_t* dst, int width) {
  g_vector_counts.push_back(width);
  Row(src, dst, RoundUpToSteps(width, kStep));
}
template <auto Row, int kStep>
void Vector11P(const uint8_t* src, uint8_t* dst, const uint8_t* param,
               int width) {
  g_vector_counts.push_back(width);
  Row(src, dst, param, RoundUpToSteps(width, kStep));
}
template <auto Row, int kStep>
void Vector21(const uint8_t* a, const uint8_t* b, uint8_t* dst, int width) {
  g_vector_counts.push_back(width);
  Row(a, b, dst, RoundUpToSteps(width, kStep));
}
template <auto Row, int kStep>
void Vector31(const uint8_t* y, const uint8_t* u, const uint8_t* v,
              uint8_t* dst, int width) {
  g_vector_counts.push_back(width);
  Row(y, u, v, dst, RoundUpToSteps(width, kStep));
}
template <auto Row, int kStep>
void Vector12(const uint8_t* src, uint8_t* u, uint8_t* v, int width) {
  g_vector_counts.push_back(width);
  Row(src, u, v, RoundUpToSteps(width, kStep));
}
// Only the width is rounded; the stride passes through unchanged, since the row also reads the
// source line below.
template <auto Row, int kStep>
void VectorUV(const uint8_t* src, int stride, uint8_t* u, uint8_t* v,
              int width) {
  g_vector_counts.push_back(width);
  Row(src, stride, u, v, RoundUpToSteps(width, kStep));
}
// Names InterpolateRow directly instead of taking it as a template argument; its order differs
// from the other forms, with the destination first and the fraction after the width.
template <int kStep>
void VectorInterpolate(uint8_t* dst, const uint8_t* src, ptrdiff_t stride,
                       int width, int fraction) {
  g_vector_counts.push_back(width);
  InterpolateRow(dst, src, stride, RoundUpToSteps(width, kStep), fraction);
}

// Starts at one step because the patterns that use a wrapper require width >= step. The run up to
// 130 covers every remainder for the steps used here, and 1001 adds a long odd row.
std::vector<int> WidthsFrom(int step) {
  std::vector<int> widths;
  for (int w = step; w <= 130; ++w) widths.push_back(w);
  widths.push_back(1001);
  return widths;
}

// Runs `call` with the wrapper and with the portable row into two output
// buffers and compares them; the vector part must only see whole steps.
template <typename Call>
void ExpectWrapperMatchesPortable(int step, bool overlap, Call call) {
  for (int width : WidthsFrom(overlap ? 16 : step)) {
    SCOPED_TRACE(::testing::Message() << "width " << width);
    // Cleared for each width so that the counts checked below belong to this wrapper call; the
    // portable call records nothing.
    g_vector_counts.clear();
    std::vector<uint8_t> wrapped, portable;
    call(width, true, &wrapped);
    call(width, false, &portable);
    EXPECT_EQ(wrapped, portable);
    // Proves that the wrapper reached the vector kernel; a wrapper that did everything with the
    // portable row would still match byte for byte.
    ASSERT_FALSE(g_vector_counts.empty());
    // The overlap form is exempt because its first count may be a partial step, such as 1 for
    // width 17.
    if (!overlap) {
      for (int count : g_vector_counts) EXPECT_EQ(count % step, 0);
    }
  }
}

TEST(AnyWrappers, SplitRuleMatchesOnePortablePass) {
  // Two lines of 4400 bytes, enough for 1001 ARGB pixels (4004 bytes) each; the rows that take a
  // stride read the second line.
  const std::vector<uint8_t> src = RandomBytes(4 * 1100 * 2, 11);
  const int stride = 4 * 1100;

  ExpectWrapperMatchesPortable(16, false, [&](int w, bool any, auto* out) {
    out->assign(3 * w, 0);
    (any ? AnyRow11<Vector11<ARGBToRGB24Row, 16>, ARGBToRGB24Row, 16, 4, 3>
         : ARGBToRGB24Row)(src.data(), out->data(), w);
  });
  // Each group of four indices swaps bytes 0 and 2 of its own pixel, and the groups are offset by
  // 4.
  alignas(16) const uint8_t mask[16] = {2, 1, 0, 3, 6, 5, 4, 7,
                                        10, 9, 8, 11, 14, 13, 12, 15};
  ExpectWrapperMatchesPortable(4, false, [&](int w, bool any, auto* out) {
    out->assign(4 * w, 0);
    (any ? AnyRow11P<Vector11P<ARGBShuffleRow, 4>, ARGBShuffleRow, 4, 4, 4,
                     const uint8_t*>
         : ARGBShuffleRow)(src.data(), out->data(), mask, w);
  });
  ExpectWrapperMatchesPortable(8, false, [&](int w, bool any, auto* out) {
    out->assign(4 * w, 0);
    (any ? AnyRow21<Vector21<NV12ToARGBRow, 8>, NV12ToARGBRow, 8, 1, 1, 1, 4>
         : NV12ToARGBRow)(src.data(), src.data() + 1500, out->data(), w);
  });
  ExpectWrapperMatchesPortable(16, false, [&](int w, bool any, auto* out) {
    out->assign(2 * w, 0);
    (any ? AnyRow21<Vector21<MergeUVRow, 16>, MergeUVRow, 16, 1, 1, 1, 2>
         : MergeUVRow)(src.data(), src.data() + 1500, out->data(), w);
  });
  // The plane offsets leave room for the widest row: 1001 bytes of Y fit before 1200, and 501
  // bytes of U fit between 1200 and 2000.
  ExpectWrapperMatchesPortable(8, false, [&](int w, bool any, auto* out) {
    out->assign(4 * w, 0);
    (any ? AnyRow31<Vector31<I422ToARGBRow, 8>, I422ToARGBRow, 8, 2, 4>
         : I422ToARGBRow)(src.data(), src.data() + 1200, src.data() + 2000,
                          out->data(), w);
  });
  ExpectWrapperMatchesPortable(8, false, [&](int w, bool any, auto* out) {
    out->assign(4 * w, 0);
    (any ? AnyRow31<Vector31<I411ToARGBRow, 8>, I411ToARGBRow, 8, 4, 4>
         : I411ToARGBRow)(src.data(), src.data() + 1200, src.data() + 2000,
                          out->data(), w);
  });
  ExpectWrapperMatchesPortable(16, false, [&](int w, bool any, auto* out) {
    out->assign(2 * w + 2, 0);  // an odd width ends with a whole group
    (any ? AnyRow31<Vector31<I422ToYUY2Row, 16>, I422ToYUY2Row, 16, 2, 2>
         : I422ToYUY2Row)(src.data(), src.data() + 1200, src.data() + 2000,
                          out->data(), w);
  });
  ExpectWrapperMatchesPortable(16, false, [&](int w, bool any, auto* out) {
    // V starts at w / 2 + 1. For width 17, U fills bytes 0..8 and V bytes 9..17. For width 16,
    // byte 8 lies between them and must stay zero, so a write past the end of U shows up as a
    // mismatch.
    out->assign(w + 2, 0);  // (w + 1) / 2 bytes each of U and V
    (any ? AnyRow12<Vector12<ARGBToUV422Row, 16>, ARGBToUV422Row, 16, 4, 2>
         : ARGBToUV422Row)(src.data(), out->data(), out->data() + w / 2 + 1, w);
  });
  ExpectWrapperMatchesPortable(16, false, [&](int w, bool any, auto* out) {
    out->assign(w + 2, 0);
    (any ? AnyRowUV<VectorUV<ARGBToUVRow, 16>, ARGBToUVRow, 16, 4>
         : ARGBToUVRow)(src.data(), stride, out->data(),
                        out->data() + w / 2 + 1, w);
  });
  ExpectWrapperMatchesPortable(16, false, [&](int w, bool any, auto* out) {
    out->assign(w, 0);
    (any ? AnyInterpolateRow<VectorInterpolate<16>, InterpolateRow, 16>
         : InterpolateRow)(out->data(), src.data(), stride, w, 77);
  });
}

TEST(AnyWrappers, OverlapRuleGivesEveryByteOfTheRow) {
  const std::vector<uint8_t> src = RandomBytes(4 * 1100, 12);
  ExpectWrapperMatchesPortable(16, true, [&](int w, bool any, auto* out) {
    // Exactly w bytes, with no slack: both overlapping calls must stay inside the row.
    out->assign(w, 0);
    (any ? AnyLumaRow<Vector11<ARGBToYRow, 16>, 4> : ARGBToYRow)(
        src.data(), out->data(), w);
  });
  // Width 17: the first call gets a count of 1 (one step, pixels 0..15), the
  // second converts pixels 1..16.
  g_vector_counts.clear();
  std::vector<uint8_t> out(17);
  AnyLumaRow<Vector11<YUY2ToYRow, 16>, 2>(src.data(), out.data(), 17);
  // Also fixes the order of the calls: the start of the row first, then the last 16 pixels. The 1
  // appears because counts are stored before rounding.
  EXPECT_EQ(g_vector_counts, (std::vector<int>{1, 16}));
}

// --- Composites --------------------------------------------------------------------

template <typename Call>
void ExpectCompositeMatchesPortable(int step, Call call) {
  // Covers a single short piece, exactly one full piece, a second piece of only one step, and
  // several pieces. With step 16 the last width is 1936 = 3 * 512 + 400, so four pieces run.
  for (int width : {step, 3 * step, kCompositePiece, kCompositePiece + step,
                    1920 + step}) {
    SCOPED_TRACE(::testing::Message() << "width " << width);
    std::vector<uint8_t> composite, portable;
    call(width, true, &composite);
    call(width, false, &portable);
    EXPECT_EQ(composite, portable);
  }
}

// The chained kernels are the portable rows themselves, so a mismatch points to the chaining:
// pointer advances between pieces, or the order of the template arguments.
TEST(Composites, ChainedKernelsGiveThePortableBytes) {
  const std::vector<uint8_t> src = RandomBytes(4 * 4096, 13);
  ExpectCompositeMatchesPortable(16, [&](int w, bool composite, auto* out) {
    out->assign(4 * w, 0);
    (composite ? Packed422ToARGBComposite<YUY2ToUV422Row, YUY2ToYRow,
                                          I422ToARGBRow>
               : YUY2ToARGBRow)(src.data(), out->data(), w);
  });
  ExpectCompositeMatchesPortable(16, [&](int w, bool composite, auto* out) {
    out->assign(4 * w, 0);
    (composite ? Packed422ToARGBComposite<UYVYToUV422Row, UYVYToYRow,
                                          I422ToARGBRow>
               : UYVYToARGBRow)(src.data(), out->data(), w);
  });
  // Here U and V must advance by n / 2 for each piece; an error would show only at widths above
  // 512, where a second piece starts.
  ExpectCompositeMatchesPortable(8, [&](int w, bool composite, auto* out) {
    out->assign(2 * w, 0);
    (composite ? I422To16Composite<I422ToARGBRow, ARGBToARGB4444Row>
               : I422ToARGB4444Row)(src.data(), src.data() + 5000,
                                    src.data() + 9000, out->data(), w);
  });
  ExpectCompositeMatchesPortable(8, [&](int w, bool composite, auto* out) {
    out->assign(2 * w, 0);
    (composite ? I422To16Composite<I422ToARGBRow, ARGBToARGB1555Row>
               : I422ToARGB1555Row)(src.data(), src.data() + 5000,
                                    src.data() + 9000, out->data(), w);
  });
  // The interleaved chroma pointer advances by n, not n / 2, since every two pixels share a
  // two-byte pair.
  ExpectCompositeMatchesPortable(8, [&](int w, bool composite, auto* out) {
    out->assign(2 * w, 0);
    (composite ? NVTo16Composite<NV21ToARGBRow, ARGBToRGB565Row>
               : NV21ToRGB565Row)(src.data(), src.data() + 5000, out->data(),
                                  w);
  });
}

}  // namespace
}  // namespace yuv
