// Differential tests of the vector row kernels against the portable rows:
// seeded random rows, widths around each step, misaligned rows for the
// kernels that allow them, rows allocated to their exact length (so the
// sanitizer sees any access past them), and every tier of the public
// functions forced with RestrictCpuFlags.
#include "yuv/row_simd.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "yuv/argb_filters.h"
#include "yuv/argb_functions.h"
#include "yuv/convert_argb.h"
#include "yuv/convert_from_argb.h"
#include "yuv/cpu_id.h"
#include "yuv/planar_functions.h"
#include "yuv/row.h"
#include "yuv/row_simd_any.h"
#include "yuv/test_util.h"

namespace yuv {
namespace {

using Bytes = std::vector<uint8_t>;

// A row of exactly n bytes starting `offset` bytes past a 16-byte boundary.
class Row {
 public:
  // Allocates offset + n bytes on a 16-byte boundary and hands out the address offset bytes in, so
  // Row(48, 3) owns 51 bytes and starts 3 past the boundary. Nothing is added after the row, which
  // puts its end at the end of the allocation. The maximum with 1 keeps an empty row a real
  // allocation. The contents are undefined until Fill.
  Row(size_t n, int offset)
      : base_(static_cast<uint8_t*>(::operator new[](std::max<size_t>(n + offset, 1), std::align_val_t{16}))),
        data_(base_ + offset),
        size_(n) {}
  // Memory from the aligned form of new has to go back through the aligned delete with the same
  // alignment, and it is base_, not the shifted data_, that was allocated.
  ~Row() { ::operator delete[](base_, std::align_val_t{16}); }
  // A copy would hold the same base_ and free it a second time.
  Row(const Row&) = delete;
  Row& operator=(const Row&) = delete;
  uint8_t* get() const { return data_; }
  // Copies the row out, so the result outlives the buffer; the bytes before data_ are left out.
  Bytes bytes() const { return Bytes(data_, data_ + size_); }
  // Takes one generator value per byte and keeps its low 8 bits. The order of Fill calls is thus
  // part of the input: two runs see the same data if they start from the same seed and fill rows
  // of the same sizes in the same order.
  void Fill(std::mt19937& rng) {
    for (size_t i = 0; i < size_; ++i) data_[i] = static_cast<uint8_t>(rng());
  }

 private:
  // Declared before data_, which is computed from it; members are initialized in order of
  // declaration.
  uint8_t* base_;
  uint8_t* data_;
  size_t size_;
};

// One kernel against its portable row: runs either on the same random input
// and returns every output row.
struct KernelCase {
  // Becomes the test's name through CaseName, so it must stay unique after the characters are
  // replaced there.
  std::string name;
  // The processor feature the kernel needs; the test is skipped where TestCpuFlag does not report
  // it.
  int flag;
  // Pixels per vector step. Widths below it are not run, and without any_width only its multiples
  // are.
  int step;
  bool aligned;    // rows must start on 16-byte boundaries
  bool any_width;  // a wrapper: any width from the step on
  int max_diff;    // 0: the same bytes
  // True picks the vector kernel, false the portable row. The closure rebuilds its input from the
  // seed, so two calls that differ only in the first argument work on equal data.
  std::function<std::vector<Bytes>(bool vector, int width, int offset, uint32_t seed)> run;
};

template <typename Fn>
using Kernel = Fn*;

// Width times num / den, rounded up: 7 pixels with one chroma sample for two give (7 + 1) / 2 = 4
// samples. The cast comes first so that the product is formed in size_t.
size_t Scaled(int width, int num, int den) { return (static_cast<size_t>(width) * num + den - 1) / den; }

// Source rows hold whole pixel pairs: packed 4:2:2 rows of an odd width end
// in a whole group, which the portable rows read.
size_t SourceBytes(int width, int num) { return Scaled(width + (width & 1), num, 1); }

// (src, dst, width) with src and dst bytes per pixel as fractions.
template <typename Fn>
KernelCase Case11(std::string name, Fn* vec, Fn* plain, int flag, int step, bool aligned,
                  int src_num, int dst_num, int dst_den = 1, int max_diff = 0) {
  // The fields are set by position; the false after aligned is any_width, which AnyWidth turns on
  // later. The closure copies the function pointers and sizes, as it is called long after this
  // function has returned.
  return {name, flag, step, aligned, false, max_diff,
          [=](bool v, int w, int off, uint32_t seed) {
            std::mt19937 rng(seed);
            // The source is rounded up to whole pixel pairs, the destination is not: 7 pixels of 2
            // bytes make a 16-byte source, while 7 pixels of 3 bytes make a 21-byte destination.
            Row src(SourceBytes(w, src_num), off), dst(Scaled(w, dst_num, dst_den), off);
            src.Fill(rng);
            // Gives both runs the same old destination contents. Bytes that a row leaves alone
            // then compare equal, and a byte written by just one of the two rows can show up.
            dst.Fill(rng);
            (v ? vec : plain)(src.get(), dst.get(), w);
            return std::vector<Bytes>{dst.bytes()};
          }};
}

// (src, dst, param, width).
template <typename Fn, typename P>
KernelCase Case11P(std::string name, Fn* vec, Fn* plain, P param, int flag, int step, bool aligned,
                   int src_num, int dst_num, int dst_den = 1) {
  // The parameter is copied into the closure. For a shuffle mask that copies the pointer, so the
  // array must outlive the case; the masks below have static storage. No tolerance can be passed:
  // the bytes must agree.
  return {name, flag, step, aligned, false, 0,
          [=](bool v, int w, int off, uint32_t seed) {
            std::mt19937 rng(seed);
            Row src(SourceBytes(w, src_num), off), dst(Scaled(w, dst_num, dst_den), off);
            src.Fill(rng);
            dst.Fill(rng);
            (v ? vec : plain)(src.get(), dst.get(), param, w);
            return std::vector<Bytes>{dst.bytes()};
          }};
}

// (src0, src1, dst, width).
template <typename Fn>
KernelCase Case21(std::string name, Fn* vec, Fn* plain, int flag, int step, bool aligned,
                  int src0_num, int src1_num, int dst_num) {
  return {name, flag, step, aligned, false, 0,
          [=](bool v, int w, int off, uint32_t seed) {
            std::mt19937 rng(seed);
            // All three rows get the same offset, so a misaligned run misaligns them together. For
            // semi-planar input the second source is given as 1 byte per pixel: 7 pixels round up
            // to 8 bytes, four U, V pairs.
            Row a(SourceBytes(w, src0_num), off), b(SourceBytes(w, src1_num), off),
                dst(Scaled(w, dst_num, 1), off);
            a.Fill(rng);
            b.Fill(rng);
            dst.Fill(rng);
            (v ? vec : plain)(a.get(), b.get(), dst.get(), w);
            return std::vector<Bytes>{dst.bytes()};
          }};
}

// (y, u, v, dst, width) with chroma of width / chroma_den samples.
template <typename Fn>
KernelCase Case31(std::string name, Fn* vec, Fn* plain, int flag, int step, bool aligned,
                  int chroma_den, int dst_num) {
  // Chroma lengths round up, so 9 pixels with a divisor of 4 have 3 samples in each plane. The
  // tolerance is fixed at 0 for all three-plane kernels.
  return {name, flag, step, aligned, false, 0,
          [=](bool v, int w, int off, uint32_t seed) {
            std::mt19937 rng(seed);
            // Two bytes a pixel: packed 4:2:2 rows end in a whole group.
            Row y(w, off), u(Scaled(w, 1, chroma_den), off), vv(Scaled(w, 1, chroma_den), off),
                dst(dst_num == 2 ? SourceBytes(w, 2) : Scaled(w, dst_num, 1), off);
            y.Fill(rng);
            u.Fill(rng);
            vv.Fill(rng);
            dst.Fill(rng);
            (v ? vec : plain)(y.get(), u.get(), vv.get(), dst.get(), w);
            return std::vector<Bytes>{dst.bytes()};
          }};
}

// (src, u, v, width) with chroma of width / chroma_den samples.
template <typename Fn>
KernelCase Case12(std::string name, Fn* vec, Fn* plain, int flag, int step, bool aligned,
                  int src_num, int chroma_den, int max_diff = 0) {
  return {name, flag, step, aligned, false, max_diff,
          [=](bool v, int w, int off, uint32_t seed) {
            std::mt19937 rng(seed);
            // Both chroma rows are exactly as long as the rounded-up sample count, so a kernel
            // that stores a full register past the last sample runs off the allocation.
            Row src(SourceBytes(w, src_num), off), u(Scaled(w, 1, chroma_den), off),
                vv(Scaled(w, 1, chroma_den), off);
            src.Fill(rng);
            (v ? vec : plain)(src.get(), u.get(), vv.get(), w);
            // U comes first: in a failure message output 0 is the U row and output 1 the V row.
            return std::vector<Bytes>{u.bytes(), vv.bytes()};
          }};
}

// (src, stride, u, v, width): two rows in one buffer, 4:2:0 chroma.
template <typename Fn>
KernelCase CaseUV(std::string name, Fn* vec, Fn* plain, int flag, int step, bool aligned,
                  int src_num, int max_diff = 0) {
  return {name, flag, step, aligned, false, max_diff,
          [=](bool v, int w, int off, uint32_t seed) {
            std::mt19937 rng(seed);
            // Rounds the row up to 16 bytes and adds 16 more. For 17 pixels of 4 bytes the row is
            // 72 bytes, rounded to 80, and the stride 96. Being a multiple of 16, it gives the
            // second row the alignment of the first, and the bytes between the rows hold random
            // data that must not reach the result.
            const int stride = static_cast<int>((SourceBytes(w, src_num) + 15) & ~size_t{15}) + 16;
            // The buffer ends with the second row itself, not with its stride, so reading past
            // that row is an access outside the allocation.
            Row src(static_cast<size_t>(stride) + SourceBytes(w, src_num), off),
                u(Scaled(w, 1, 2), off), vv(Scaled(w, 1, 2), off);
            src.Fill(rng);
            (v ? vec : plain)(src.get(), stride, u.get(), vv.get(), w);
            return std::vector<Bytes>{u.bytes(), vv.bytes()};
          }};
}

// A kernel case whose vector form is a wrapper over any width >= step.
KernelCase AnyWidth(KernelCase c) {
  // The suffix sets the wrapper's test name apart. The case arrives by value, so the caller's copy
  // keeps its settings.
  c.name += " wrapper";
  c.any_width = true;
  // Makes the test use misaligned offsets as well. A wrapper whose kernel needs aligned rows has
  // to have this set back afterwards, as the RGB repacking loop below does.
  c.aligned = false;
  return c;
}

constexpr int kSSE2 = kCpuHasSSE2;
constexpr int kSSSE3 = kCpuHasSSSE3;

// Entry i names the source byte that goes to byte i of a 16-byte block, so each group of four
// repeats the first with 4, 8 and 12 added. This one reverses the bytes of each pixel.
alignas(16) const uint8_t kShuffleBGRA[16] = {3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12};
alignas(16) const uint8_t kShuffleRGBA[16] = {1, 2, 3, 0, 5, 6, 7, 4, 9, 10, 11, 8, 13, 14, 15, 12};
alignas(16) const uint8_t kShuffleABGR[16] = {2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15};
alignas(16) const uint8_t kShuffleOdd[16] = {3, 0, 1, 2, 7, 4, 5, 6, 11, 8, 9, 10, 15, 12, 13, 14};
// Repeats byte 0 in three places, so it is not a reordering of the four bytes like the masks
// above.
alignas(16) const uint8_t kShuffleSlow[16] = {0, 0, 0, 3, 4, 4, 4, 7, 8, 8, 8, 11, 12, 12, 12, 15};
// From the low byte up this is 1, 5, 9, 13: the byte at position 1 of four successive 4-byte
// pixels.
constexpr uint32_t kGreenSelector = 0x0D090501;
// The first four floats are the constant terms, one for each byte of a pixel.
alignas(16) const float kPoly[16] = {2.f,    -1.f, 0.f,    10.f, 1.2f,   0.9f,  1.f,    0.5f,
                                     0.001f, 0.f,  -0.002f, 0.001f, 0.0001f, 0.f, 0.00001f, 0.f};
// Each group of four weighs B, G, R and A for one output byte, with 64 standing for one. The first
// three rows compute alpha minus the colour and the last keeps alpha.
alignas(16) const int8_t kNegate[16] = {-64, 0, 0, 64, 0, -64, 0, 64, 0, 0, -64, 64, 0, 0, 0, 64};
// The colour rows sum to 120, 120 and 114 against a unit of 64, so bright pixels go beyond a byte:
// white gives 120 * 255 / 64 = 478 in the first row. This brings the upper limit into the
// comparison.
alignas(16) const int8_t kSepiaLike[16] = {17, 68, 35, 0, 22, 88, 10, 0, 24, 40, 50, 0, 0, 0, 0, 64};

// Building the list runs no kernel: it stores function pointers and closures. The list can thus be
// built on a processor that lacks some instruction sets, and the check is left to the test body.
std::vector<KernelCase> KernelCases() {
  std::vector<KernelCase> c;
  // RGB repacking and channel shuffles.
  for (const auto* mask : {kShuffleBGRA, kShuffleRGBA, kShuffleABGR, kShuffleOdd}) {
    // The first four mask entries, such as 3210, go into the name. Without them the four masks
    // would produce the same test names, which googletest rejects.
    const std::string m = std::to_string(mask[0]) + std::to_string(mask[1]) +
                          std::to_string(mask[2]) + std::to_string(mask[3]);
    c.push_back(Case11P("ARGBShuffleRow_SSSE3 " + m, ARGBShuffleRow_SSSE3, ARGBShuffleRow, mask,
                        kSSSE3, 8, true, 4, 4));
    c.push_back(Case11P("ARGBShuffleRow_Unaligned_SSSE3 " + m, ARGBShuffleRow_Unaligned_SSSE3,
                        ARGBShuffleRow, mask, kSSSE3, 8, false, 4, 4));
    c.push_back(AnyWidth(Case11P("ARGBShuffleRow_Any_SSSE3 " + m, ARGBShuffleRow_Any_SSSE3,
                                 ARGBShuffleRow, mask, kSSSE3, 8, false, 4, 4)));
    // Four pixels a step and run at misaligned offsets, unlike the aligned SSSE3 kernel with its
    // step of 8.
    c.push_back(Case11P("ARGBShuffleRow_SSE2 " + m, ARGBShuffleRow_SSE2, ARGBShuffleRow, mask,
                        kSSE2, 4, false, 4, 4));
  }
  // The one-pixel path takes any width.
  c.push_back(AnyWidth(Case11P("ARGBShuffleRow_SSE2 slow", ARGBShuffleRow_SSE2, ARGBShuffleRow,
                               kShuffleSlow, kSSE2, 1, false, 4, 4)));
  c.push_back(Case11("RGB24ToARGBRow_SSSE3", RGB24ToARGBRow_SSSE3, RGB24ToARGBRow, kSSSE3, 16,
                     true, 3, 4));
  c.push_back(Case11("RAWToARGBRow_SSSE3", RAWToARGBRow_SSSE3, RAWToARGBRow, kSSSE3, 16, true, 3, 4));
  c.push_back(Case11("RGB565ToARGBRow_SSE2", RGB565ToARGBRow_SSE2, RGB565ToARGBRow, kSSE2, 8, true,
                     2, 4));
  c.push_back(Case11("ARGB1555ToARGBRow_SSE2", ARGB1555ToARGBRow_SSE2, ARGB1555ToARGBRow, kSSE2, 8,
                     true, 2, 4));
  c.push_back(Case11("ARGB4444ToARGBRow_SSE2", ARGB4444ToARGBRow_SSE2, ARGB4444ToARGBRow, kSSE2, 8,
                     true, 2, 4));
  // This direction is run at misaligned offsets too, where the unpacking kernels above are held to
  // 16-byte boundaries.
  c.push_back(Case11("ARGBToRGB24Row_SSSE3", ARGBToRGB24Row_SSSE3, ARGBToRGB24Row, kSSSE3, 16,
                     false, 4, 3));
  c.push_back(Case11("ARGBToRAWRow_SSSE3", ARGBToRAWRow_SSSE3, ARGBToRAWRow, kSSSE3, 16, false, 4, 3));
  c.push_back(Case11("ARGBToRGB565Row_SSE2", ARGBToRGB565Row_SSE2, ARGBToRGB565Row, kSSE2, 4, true,
                     4, 2));
  c.push_back(Case11("ARGBToARGB1555Row_SSE2", ARGBToARGB1555Row_SSE2, ARGBToARGB1555Row, kSSE2, 4,
                     true, 4, 2));
  c.push_back(Case11("ARGBToARGB4444Row_SSE2", ARGBToARGB4444Row_SSE2, ARGBToARGB4444Row, kSSE2, 4,
                     true, 4, 2));
  c.push_back(Case11P("ARGBToBayerRow_SSSE3", ARGBToBayerRow_SSSE3, ARGBToBayerRow, kGreenSelector,
                      kSSSE3, 8, true, 4, 1));
  c.push_back(Case11P("ARGBToBayerGGRow_SSE2", ARGBToBayerGGRow_SSE2, ARGBToBayerGGRow,
                      kGreenSelector, kSSE2, 8, true, 4, 1));
  // These wrap kernels that have no unaligned twin in the cases above. AnyWidth clears the
  // alignment flag whatever was passed to it, so the loop body puts it back.
  for (auto& any : {AnyWidth(Case11("RGB24ToARGBRow_Any_SSSE3", RGB24ToARGBRow_Any_SSSE3,
                                    RGB24ToARGBRow, kSSSE3, 16, true, 3, 4)),
                    AnyWidth(Case11("ARGBToRGB565Row_Any_SSE2", ARGBToRGB565Row_Any_SSE2,
                                    ARGBToRGB565Row, kSSE2, 4, true, 4, 2)),
                    AnyWidth(Case11("RGB565ToARGBRow_Any_SSE2", RGB565ToARGBRow_Any_SSE2,
                                    RGB565ToARGBRow, kSSE2, 8, true, 2, 4)),
                    AnyWidth(Case11("ARGBToRAWRow_Any_SSSE3", ARGBToRAWRow_Any_SSSE3, ARGBToRAWRow,
                                    kSSSE3, 16, false, 4, 3))}) {
    c.push_back(any);
    // Changes the copy just pushed, since the elements of the braced list are const. The first
    // three names match a pattern and stay on aligned rows; ARGBToRAWRow matches none and keeps
    // the misaligned offsets.
    c.back().aligned = any.name.find("RGB24ToARGB") != std::string::npos ||
                       any.name.find("ToRGB565") != std::string::npos ||
                       any.name.find("565ToARGB") != std::string::npos;
  }

  // ARGB processing.
  // The blends agree on premultiplied foregrounds (a straight one wraps in
  // the portable row and saturates in the vector kernels).
  for (const auto& [name, blend, flag] :
       {std::tuple{"ARGBBlendRow_SSE2", &ARGBBlendRow_SSE2, kSSE2},
        std::tuple{"ARGBBlendRow_SSSE3", &ARGBBlendRow_SSSE3, kSSSE3}}) {
    // The step is 1 and AnyWidth sets any_width, so widths 1 to 3 are covered as well as those
    // that mix single pixels with four-pixel steps.
    c.push_back(AnyWidth({name, flag, 1, false, false, 0,
                          [blend](bool v, int w, int off, uint32_t seed) {
                            std::mt19937 rng(seed);
                            Row fg(4 * static_cast<size_t>(w), off), bg(4 * static_cast<size_t>(w), off),
                                dst(4 * static_cast<size_t>(w), off);
                            fg.Fill(rng);
                            bg.Fill(rng);
                            dst.Fill(rng);
                            // Premultiplies in place with the portable row in both runs, so both
                            // blends get the same foreground. Afterwards no colour exceeds its
                            // alpha: at alpha 100 the foreground adds at most 100 and a background
                            // of 255 adds (255 * 156) >> 8 = 155, which makes exactly 255.
                            ARGBAttenuateRow(fg.get(), fg.get(), w);
                            (v ? blend : ARGBBlendRow)(fg.get(), bg.get(), dst.get(), w);
                            return std::vector<Bytes>{dst.bytes()};
                          }}));
  }
  c.push_back(Case11("ARGBAttenuateRow_SSE2", ARGBAttenuateRow_SSE2, ARGBAttenuateRow, kSSE2, 4,
                     true, 4, 4));
  c.push_back(Case11("ARGBAttenuateRow_SSSE3", ARGBAttenuateRow_SSSE3, ARGBAttenuateRow, kSSSE3, 4,
                     false, 4, 4));
  c.push_back(AnyWidth(Case11("ARGBAttenuateRow_Any_SSSE3", ARGBAttenuateRow_Any_SSSE3,
                              ARGBAttenuateRow, kSSSE3, 4, false, 4, 4)));
  // The last two arguments are the destination divisor and a tolerance of 1, for quotients that
  // lie between two integers.
  c.push_back(Case11("ARGBUnattenuateRow_SSE2", ARGBUnattenuateRow_SSE2, ARGBUnattenuateRow, kSSE2,
                     4, false, 4, 4, 1, 1));
  c.push_back(Case11("ARGBGrayRow_SSSE3", ARGBGrayRow_SSSE3, ARGBGrayRow, kSSSE3, 8, true, 4, 4));
  c.push_back({"ARGBSepiaRow_SSSE3", kSSSE3, 8, true, false, 0,
               [](bool v, int w, int off, uint32_t seed) {
                 std::mt19937 rng(seed);
                 // One row is both source and destination, because this kernel works in place; the
                 // returned bytes are the row after the call.
                 Row row(4 * static_cast<size_t>(w), off);
                 row.Fill(rng);
                 (v ? ARGBSepiaRow_SSSE3 : ARGBSepiaRow)(row.get(), w);
                 return std::vector<Bytes>{row.bytes()};
               }});
  for (const int8_t* m : {kNegate, kSepiaLike}) {
    // The name is picked by comparing pointers, which works because m is the address of one of the
    // two arrays.
    c.push_back({std::string("ARGBColorMatrixRow_SSSE3 ") + (m == kNegate ? "negate" : "sepia"),
                 kSSSE3, 8, true, false, 0, [m](bool v, int w, int off, uint32_t seed) {
                   std::mt19937 rng(seed);
                   // The source is placed 3 bytes off a boundary even though the case is marked
                   // aligned: this kernel asks alignment of the destination alone.
                   Row src(4 * static_cast<size_t>(w), off + 3), dst(4 * static_cast<size_t>(w), off);
                   src.Fill(rng);
                   (v ? ARGBColorMatrixRow_SSSE3 : ARGBColorMatrixRow)(src.get(), dst.get(), m, w);
                   return std::vector<Bytes>{dst.bytes()};
                 }});
  }
  c.push_back({"ARGBQuantizeRow_SSE2", kSSE2, 4, true, false, 0,
               [](bool v, int w, int off, uint32_t seed) {
                 std::mt19937 rng(seed);
                 // Works in place. The interval of 32 splits the 256 values into 8 levels, and the
                 // multiplier passed below is 65536 / 32 - 1 = 2047.
                 Row row(4 * static_cast<size_t>(w), off);
                 row.Fill(rng);
                 // Posterize to 8 levels, offset half a level.
                 (v ? ARGBQuantizeRow_SSE2 : ARGBQuantizeRow)(row.get(), 65536 / 32 - 1, 32, 16, w);
                 return std::vector<Bytes>{row.bytes()};
               }});
  c.push_back({"ARGBShadeRow_SSE2", kSSE2, 4, true, false, 0,
               [](bool v, int w, int off, uint32_t seed) {
                 std::mt19937 rng(seed);
                 Row src(4 * static_cast<size_t>(w), off), dst(4 * static_cast<size_t>(w), off);
                 src.Fill(rng);
                 // Drawn after the source has been filled, at the same point of the sequence in
                 // both runs, so kernel and portable row get the same colour. It follows the width
                 // in the argument list.
                 const uint32_t colour = static_cast<uint32_t>(rng());
                 (v ? ARGBShadeRow_SSE2 : ARGBShadeRow)(src.get(), dst.get(), w, colour);
                 return std::vector<Bytes>{dst.bytes()};
               }});
  c.push_back(Case21("ARGBMultiplyRow_SSE2", ARGBMultiplyRow_SSE2, ARGBMultiplyRow, kSSE2, 4, false,
                     4, 4, 4));
  c.push_back(Case21("ARGBAddRow_SSE2", ARGBAddRow_SSE2, ARGBAddRow, kSSE2, 4, false, 4, 4, 4));
  c.push_back(Case21("ARGBSubtractRow_SSE2", ARGBSubtractRow_SSE2, ARGBSubtractRow, kSSE2, 4, false,
                     4, 4, 4));
  c.push_back(AnyWidth(Case21("ARGBMultiplyRow_Any_SSE2", ARGBMultiplyRow_Any_SSE2,
                              ARGBMultiplyRow, kSSE2, 4, false, 4, 4, 4)));
  // A step is two pixels, and results may be one apart. The coefficient table is 16-byte aligned,
  // but the pixel rows are run at misaligned offsets.
  c.push_back({"ARGBPolynomialRow_SSE2", kSSE2, 2, false, false, 1,
               [](bool v, int w, int off, uint32_t seed) {
                 std::mt19937 rng(seed);
                 Row src(4 * static_cast<size_t>(w), off), dst(4 * static_cast<size_t>(w), off);
                 src.Fill(rng);
                 (v ? ARGBPolynomialRow_SSE2 : ARGBPolynomialRow)(src.get(), dst.get(), kPoly, w);
                 return std::vector<Bytes>{dst.bytes()};
               }});
  for (bool rgb : {false, true}) {
    c.push_back({rgb ? "RGBColorTableRow_X86" : "ARGBColorTableRow_X86", kCpuHasX86, 1, false, true,
                 0, [rgb](bool v, int w, int off, uint32_t seed) {
                   std::mt19937 rng(seed);
                   // The table has 256 entries of 4 bytes and stays on a 16-byte boundary whatever
                   // the offset of the pixel row.
                   Row row(4 * static_cast<size_t>(w), off), table(1024, 0);
                   row.Fill(rng);
                   table.Fill(rng);
                   // The four functions share one type, so the choice of table form and of vector
                   // or portable row can be made before the call.
                   auto fn = rgb ? (v ? RGBColorTableRow_X86 : RGBColorTableRow)
                                 : (v ? ARGBColorTableRow_X86 : ARGBColorTableRow);
                   fn(row.get(), table.get(), w);
                   return std::vector<Bytes>{row.bytes()};
                 }});
  }
  // The low three bytes are weights that sum to 128 and to 126. The largest sum is 128 * 255 =
  // 32640, below 32768, so bit 15 stays clear and both rows choose the same table row. Larger
  // weights would make them differ, as ValuesOfTheContract shows.
  for (uint32_t weights : {0x00264B0Fu, 0x002A2A2Au}) {
    c.push_back({"ARGBLumaColorTableRow_SSSE3 " + std::to_string(weights), kSSSE3, 4, false, false,
                 0, [weights](bool v, int w, int off, uint32_t seed) {
                   std::mt19937 rng(seed);
                   // The table of 32768 bytes is 128 rows of 256, enough because the sum shifted
                   // right by 8 is at most 127 with these weights.
                   Row src(4 * static_cast<size_t>(w), off), dst(4 * static_cast<size_t>(w), off),
                       luma(32768, 0);
                   src.Fill(rng);
                   luma.Fill(rng);
                   (v ? ARGBLumaColorTableRow_SSSE3
                      : ARGBLumaColorTableRow)(src.get(), dst.get(), w, luma.get(), weights);
                   return std::vector<Bytes>{dst.bytes()};
                 }});
  }
  using InterpFn = decltype(&InterpolateRow);
  // Describes one kernel for the loop below; any marks the wrappers, which are also run at widths
  // that are not multiples of 16.
  struct Interp {
    const char* name;
    InterpFn fn;
    int flag;
    bool aligned;
    bool any;
  };
  // Six kernels times eight fractions give 48 cases.
  for (const Interp& k : {Interp{"InterpolateRow_SSE2", InterpolateRow_SSE2, kSSE2, true, false},
                          Interp{"InterpolateRow_Unaligned_SSE2", InterpolateRow_Unaligned_SSE2,
                                 kSSE2, false, false},
                          Interp{"InterpolateRow_Any_SSE2", InterpolateRow_Any_SSE2, kSSE2, false, true},
                          Interp{"InterpolateRow_SSSE3", InterpolateRow_SSSE3, kSSSE3, true, false},
                          Interp{"InterpolateRow_Unaligned_SSSE3", InterpolateRow_Unaligned_SSSE3,
                                 kSSSE3, false, false},
                          Interp{"InterpolateRow_Any_SSSE3", InterpolateRow_Any_SSSE3, kSSSE3, false,
                                 true}}) {
    // Copy and the plain average agree byte for byte; the halved fraction
    // may round one step apart from the portable 8-bit blend.
    for (int fraction : {0, 1, 64, 128, 129, 192, 77, 255}) {
      // InterpolateRows halves the fraction first. 0 becomes a copy and 128 the plain average,
      // which the portable row matches. 1 also halves to 0 and 129 to 64, so those take the copy
      // and the average while the portable row still uses the full fraction; 77 becomes 38 and 255
      // becomes 127.
      const bool exact = fraction == 0 || fraction == 128;
      KernelCase kc{std::string(k.name) + " " + std::to_string(fraction), k.flag, 16, k.aligned,
                    k.any, exact ? 0 : 2, [k, fraction](bool v, int w, int off, uint32_t seed) {
                      std::mt19937 rng(seed);
                      // A multiple of 16, so the second row has the alignment of the first; for 17
                      // bytes it is 32 + 32 = 64.
                      const ptrdiff_t stride = ((w + 15) & ~15) + 32;
                      // Two rows in one allocation that ends with the last byte of the second.
                      Row src(static_cast<size_t>(stride) + w, off), dst(w, off);
                      src.Fill(rng);
                      (v ? k.fn : InterpolateRow)(dst.get(), src.get(), stride, w, fraction);
                      return std::vector<Bytes>{dst.bytes()};
                    }};
      c.push_back(kc);
    }
  }

  // Plane copy, fill, mirror and alpha.
  c.push_back(Case11("CopyRow_SSE2", CopyRow_SSE2, CopyRow, kSSE2, 32, true, 1, 1));
  // These kernels count bytes, 4 a step here and 32 for the SSE2 copy above.
  c.push_back(Case11("CopyRow_X86", CopyRow_X86, CopyRow, kCpuHasX86, 4, false, 1, 1));
  c.push_back(AnyWidth(Case11("CopyRow_ERMS", CopyRow_ERMS, CopyRow, kCpuHasX86, 1, false, 1, 1)));
  // The closure ignores the seed, as there is no input. The fill value repeats one byte, so the
  // result does not depend on byte order.
  c.push_back({"SetRow_X86", kCpuHasX86, 4, false, false, 0,
               [](bool v, int w, int off, uint32_t) {
                 Row row(w, off);
                 (v ? SetRow_X86 : SetRow)(row.get(), 0x5A5A5A5Au, w);
                 return std::vector<Bytes>{row.bytes()};
               }});
  c.push_back({"ARGBSetRows_X86", kCpuHasX86, 1, false, true, 0,
               [](bool v, int w, int off, uint32_t seed) {
                 std::mt19937 rng(seed);
                 // Leaves 12 bytes after the pixels of each row. They are filled with the same
                 // random bytes in both runs and returned with the rest, so a fill that runs past
                 // a row's width is noticed.
                 const int stride = 4 * w + 12;
                 Row rows(static_cast<size_t>(stride) * 3, off);
                 rows.Fill(rng);
                 (v ? ARGBSetRows_X86 : ARGBSetRows)(rows.get(), 0x80402010u, w, stride, 3);
                 return std::vector<Bytes>{rows.bytes()};
               }});
  c.push_back(Case11("MirrorRow_SSE2", MirrorRow_SSE2, MirrorRow, kSSE2, 16, false, 1, 1));
  c.push_back(Case11("MirrorRow_SSSE3", MirrorRow_SSSE3, MirrorRow, kSSSE3, 16, true, 1, 1));
  // Width counts U, V pairs: 2 bytes in, one byte to each output, 8 pairs a step.
  c.push_back(Case12("MirrorUVRow_SSSE3", MirrorUVRow_SSSE3, MirrorUVRow, kSSSE3, 8, true, 2, 1));
  c.push_back(Case11("ARGBMirrorRow_SSSE3", ARGBMirrorRow_SSSE3, ARGBMirrorRow, kSSSE3, 4, true, 4, 4));
  // The random destination matters most here: the row replaces alpha alone, so the comparison also
  // checks that the old colour bytes are still there.
  c.push_back(Case11("ARGBCopyAlphaRow_SSE2", ARGBCopyAlphaRow_SSE2, ARGBCopyAlphaRow, kSSE2, 8, true,
                     4, 4));
  c.push_back(Case11("ARGBCopyYToAlphaRow_SSE2", ARGBCopyYToAlphaRow_SSE2, ARGBCopyYToAlphaRow,
                     kSSE2, 8, true, 1, 4));

  // Edges, box blur and affine sampling.
  c.push_back({"SobelXRow_SSE2", kSSE2, 8, false, false, 0,
               [](bool v, int w, int off, uint32_t seed) {
                 std::mt19937 rng(seed);
                 // The source rows are two bytes longer than the output, because the value at x
                 // uses neighbours up to x + 2.
                 Row r0(w + 2, off), r1(w + 2, off), r2(w + 2, off), dst(w, off);
                 r0.Fill(rng);
                 r1.Fill(rng);
                 r2.Fill(rng);
                 (v ? SobelXRow_SSE2 : SobelXRow)(r0.get(), r1.get(), r2.get(), dst.get(), w);
                 return std::vector<Bytes>{dst.bytes()};
               }});
  c.push_back({"SobelYRow_SSE2", kSSE2, 8, false, false, 0,
               [](bool v, int w, int off, uint32_t seed) {
                 std::mt19937 rng(seed);
                 // Two source rows are enough here, again with two extra bytes for the right-hand
                 // neighbours.
                 Row r0(w + 2, off), r1(w + 2, off), dst(w, off);
                 r0.Fill(rng);
                 r1.Fill(rng);
                 (v ? SobelYRow_SSE2 : SobelYRow)(r0.get(), r1.get(), dst.get(), w);
                 return std::vector<Bytes>{dst.bytes()};
               }});
  // The two one-byte inputs stand for the horizontal and vertical edge rows; the output is 4 bytes
  // per pixel, against 1 in the plane form below.
  c.push_back(Case21("SobelRow_SSE2", SobelRow_SSE2, SobelRow, kSSE2, 16, true, 1, 1, 4));
  c.push_back(Case21("SobelToPlaneRow_SSE2", SobelToPlaneRow_SSE2, SobelToPlaneRow, kSSE2, 16, true,
                     1, 1, 1));
  c.push_back(Case21("SobelXYRow_SSE2", SobelXYRow_SSE2, SobelXYRow, kSSE2, 16, true, 1, 1, 4));
  // Integral rows at 16-byte and 8-byte offsets (the four-pixel path and the
  // single-pixel path).
  for (int shift : {0, 8}) {
    // The shift moves the integral rows, while the usual offset moves the pixel row alone, so both
    // alignments of the sums are tried with each pixel offset.
    c.push_back({"ComputeCumulativeSumRow_SSE2 +" + std::to_string(shift), kSSE2, 1, false, true, 0,
                 [shift](bool v, int w, int off, uint32_t seed) {
                   std::mt19937 rng(seed);
                   // Each pixel has four 32-bit sums, 16 bytes.
                   const size_t n = 16 * static_cast<size_t>(w);
                   Row src(4 * static_cast<size_t>(w), off), prev(n, shift), out(n, shift);
                   src.Fill(rng);
                   prev.Fill(rng);
                   auto* p = reinterpret_cast<int32_t*>(prev.get());
                   auto* o = reinterpret_cast<int32_t*>(out.get());
                   (v ? ComputeCumulativeSumRow_SSE2 : ComputeCumulativeSumRow)(src.get(), o, p, w);
                   return std::vector<Bytes>{out.bytes()};
                 }});
  }
  // Areas 1 (float: its fixed-point multiplier saturates), 9 (fixed point)
  // and 169 (float).
  for (int box : {1, 3, 13}) {
    // The offset argument is unnamed and unused: the four offsets of the test serve as four
    // different seeds here. One step of difference is allowed.
    c.push_back({"CumulativeSumToAverageRow_SSE2 box " + std::to_string(box), kSSE2, 1, false, true,
                 1, [box](bool v, int w, int, uint32_t seed) {
                   std::mt19937 rng(seed);
                   // Integral rows of a random image, box rows apart.
                   const int cols = w + box;
                   // Each box is taken from sums at column i and at column i + box, so w results
                   // need w + box columns.
                   std::vector<int32_t> top(4 * static_cast<size_t>(cols)),
                       bottom(4 * static_cast<size_t>(cols));
                   std::vector<int32_t> column(4 * static_cast<size_t>(cols), 0);
                   for (int x = 0; x < cols; ++x) {
                     for (int ch = 0; ch < 4; ++ch) {
                       // Adds up one column of a random image, box pixels high, for one channel.
                       // The total is at most 255 * box, which keeps the average over the area
                       // within a byte.
                       int sum = 0;
                       for (int y = 0; y < box; ++y) sum += static_cast<int>(rng() & 0xFF);
                       // The strip total up to the previous column, recovered as bottom minus top;
                       // there is none at column 0.
                       const int left = x ? bottom[4 * (x - 1) + ch] - top[4 * (x - 1) + ch] : 0;
                       // Has to be set before bottom, which builds on it. The upper row is an
                       // arbitrary ramp: the box formula subtracts it again, so it does not change
                       // the averages.
                       top[4 * x + ch] = 1000 * x + ch;
                       bottom[4 * x + ch] = top[4 * x + ch] + left + sum;
                     }
                   }
                   // The call below gets the box width in 32-bit values, 4 * box, and the area in
                   // pixels, box * box.
                   Row dst(4 * static_cast<size_t>(w), 0);
                   (v ? CumulativeSumToAverageRow_SSE2
                      : CumulativeSumToAverageRow)(top.data(), bottom.data(), 4 * box, box * box,
                                                   dst.get(), w);
                   return std::vector<Bytes>{dst.bytes()};
                 }});
  }
  c.push_back({"ARGBAffineRow_SSE2", kSSE2, 1, false, true, 0,
               [](bool v, int w, int off, uint32_t seed) {
                 std::mt19937 rng(seed);
                 // Large enough for the longest row: at pixel 1023 the line stands at x = 2.5 +
                 // 1023 / 32, about 34.5, and y = 3.25 + 1023 / 64, about 19.2, both inside 64.
                 // The stride of 260 leaves 4 bytes after each image row.
                 const int sw = 64, sh = 64, stride = 4 * sw + 4;
                 Row src(static_cast<size_t>(stride) * sh, off), dst(4 * static_cast<size_t>(w), off);
                 src.Fill(rng);
                 // A slanted line that stays inside the image, in binary
                 // fractions that both ways of accumulating keep exact.
                 const float uv[4] = {2.5f, 3.25f, 0.03125f, 0.015625f};
                 (v ? ARGBAffineRow_SSE2 : ARGBAffineRow)(src.get(), stride, dst.get(), uv, w);
                 return std::vector<Bytes>{dst.bytes()};
               }});

  // RGB to YUV: luma with 7-bit weights up to 2 above, chroma up to 2 off.
  struct Luma {
    // The pointers share the type of ARGBToYRow, so one loop can serve all the byte orders.
    const char* name;
    decltype(&ARGBToYRow) aligned, unaligned, any, plain;
    int max_diff;
  };
  // Each entry makes three cases: aligned, unaligned and wrapper. ARGBToYJRow has no tolerance;
  // the other four are allowed 2.
  for (const Luma& k :
       {Luma{"ARGBToYRow", ARGBToYRow_SSSE3, ARGBToYRow_Unaligned_SSSE3, ARGBToYRow_Any_SSSE3,
             ARGBToYRow, 2},
        Luma{"BGRAToYRow", BGRAToYRow_SSSE3, BGRAToYRow_Unaligned_SSSE3, BGRAToYRow_Any_SSSE3,
             BGRAToYRow, 2},
        Luma{"ABGRToYRow", ABGRToYRow_SSSE3, ABGRToYRow_Unaligned_SSSE3, ABGRToYRow_Any_SSSE3,
             ABGRToYRow, 2},
        Luma{"RGBAToYRow", RGBAToYRow_SSSE3, RGBAToYRow_Unaligned_SSSE3, RGBAToYRow_Any_SSSE3,
             RGBAToYRow, 2},
        Luma{"ARGBToYJRow", ARGBToYJRow_SSSE3, ARGBToYJRow_Unaligned_SSSE3, ARGBToYJRow_Any_SSSE3,
             ARGBToYJRow, 0}}) {
    const std::string n = k.name;
    c.push_back(Case11(n + "_SSSE3", k.aligned, k.plain, kSSSE3, 16, true, 4, 1, 1, k.max_diff));
    c.push_back(Case11(n + "_Unaligned_SSSE3", k.unaligned, k.plain, kSSSE3, 16, false, 4, 1, 1,
                       k.max_diff));
    c.push_back(AnyWidth(Case11(n + "_Any_SSSE3", k.any, k.plain, kSSSE3, 16, false, 4, 1, 1,
                                k.max_diff)));
  }
  struct Chroma {
    // As with the luma table, but these rows take a stride and write U and V, so the cases go
    // through CaseUV.
    const char* name;
    decltype(&ARGBToUVRow) aligned, unaligned, any, plain;
    int max_diff;
  };
  // ARGBToUVJRow must match exactly, while the other chroma kernels may be 2 off.
  for (const Chroma& k :
       {Chroma{"ARGBToUVRow", ARGBToUVRow_SSSE3, ARGBToUVRow_Unaligned_SSSE3,
               ARGBToUVRow_Any_SSSE3, ARGBToUVRow, 2},
        Chroma{"BGRAToUVRow", BGRAToUVRow_SSSE3, BGRAToUVRow_Unaligned_SSSE3,
               BGRAToUVRow_Any_SSSE3, BGRAToUVRow, 2},
        Chroma{"ABGRToUVRow", ABGRToUVRow_SSSE3, ABGRToUVRow_Unaligned_SSSE3,
               ABGRToUVRow_Any_SSSE3, ABGRToUVRow, 2},
        Chroma{"RGBAToUVRow", RGBAToUVRow_SSSE3, RGBAToUVRow_Unaligned_SSSE3,
               RGBAToUVRow_Any_SSSE3, RGBAToUVRow, 2},
        Chroma{"ARGBToUVJRow", ARGBToUVJRow_SSSE3, ARGBToUVJRow_Unaligned_SSSE3,
               ARGBToUVJRow_Any_SSSE3, ARGBToUVJRow, 0}}) {
    const std::string n = k.name;
    c.push_back(CaseUV(n + "_SSSE3", k.aligned, k.plain, kSSSE3, 16, true, 4, k.max_diff));
    c.push_back(CaseUV(n + "_Unaligned_SSSE3", k.unaligned, k.plain, kSSSE3, 16, false, 4,
                       k.max_diff));
    c.push_back(AnyWidth(CaseUV(n + "_Any_SSSE3", k.any, k.plain, kSSSE3, 16, false, 4, k.max_diff)));
  }
  // The 2 is the chroma divisor and the 1 the tolerance; reading a single row, this form is held
  // closer to the portable result than the 4:2:0 kernels.
  c.push_back(Case12("ARGBToUV422Row_SSSE3", ARGBToUV422Row_SSSE3, ARGBToUV422Row, kSSSE3, 16, true,
                     4, 2, 1));
  c.push_back(Case12("ARGBToUV422Row_Unaligned_SSSE3", ARGBToUV422Row_Unaligned_SSSE3,
                     ARGBToUV422Row, kSSSE3, 16, false, 4, 2, 1));
  c.push_back(AnyWidth(Case12("ARGBToUV422Row_Any_SSSE3", ARGBToUV422Row_Any_SSSE3, ARGBToUV422Row,
                              kSSSE3, 16, false, 4, 2, 1)));
  // The divisor is 1, so both outputs are as long as the row has pixels.
  c.push_back(Case12("ARGBToUV444Row_SSSE3", ARGBToUV444Row_SSSE3, ARGBToUV444Row, kSSSE3, 16, true,
                     4, 1, 1));
  c.push_back(Case12("ARGBToUV444Row_Unaligned_SSSE3", ARGBToUV444Row_Unaligned_SSSE3,
                     ARGBToUV444Row, kSSSE3, 16, false, 4, 1, 1));
  c.push_back(AnyWidth(Case12("ARGBToUV444Row_Any_SSSE3", ARGBToUV444Row_Any_SSSE3, ARGBToUV444Row,
                              kSSSE3, 16, false, 4, 1, 1)));

  // YUV to RGB: the same bytes as the portable rows.
  struct Yuv {
    const char* name;
    decltype(&I422ToARGBRow) aligned, unaligned, any, plain;
    // The one thing that varies between these formats in the test: 1, 2 or 4 pixels to a chroma
    // sample.
    int chroma_den;
  };
  // Case31 allows no difference, so a change to the arithmetic of either side has to be made to
  // both.
  for (const Yuv& k :
       {Yuv{"I444ToARGBRow", I444ToARGBRow_SSSE3, I444ToARGBRow_Unaligned_SSSE3,
            I444ToARGBRow_Any_SSSE3, I444ToARGBRow, 1},
        Yuv{"I422ToARGBRow", I422ToARGBRow_SSSE3, I422ToARGBRow_Unaligned_SSSE3,
            I422ToARGBRow_Any_SSSE3, I422ToARGBRow, 2},
        Yuv{"I411ToARGBRow", I411ToARGBRow_SSSE3, I411ToARGBRow_Unaligned_SSSE3,
            I411ToARGBRow_Any_SSSE3, I411ToARGBRow, 4},
        Yuv{"I422ToBGRARow", I422ToBGRARow_SSSE3, I422ToBGRARow_Unaligned_SSSE3,
            I422ToBGRARow_Any_SSSE3, I422ToBGRARow, 2},
        Yuv{"I422ToABGRRow", I422ToABGRRow_SSSE3, I422ToABGRRow_Unaligned_SSSE3,
            I422ToABGRRow_Any_SSSE3, I422ToABGRRow, 2},
        Yuv{"I422ToRGBARow", I422ToRGBARow_SSSE3, I422ToRGBARow_Unaligned_SSSE3,
            I422ToRGBARow_Any_SSSE3, I422ToRGBARow, 2}}) {
    const std::string n = k.name;
    c.push_back(Case31(n + "_SSSE3", k.aligned, k.plain, kSSSE3, 8, true, k.chroma_den, 4));
    c.push_back(Case31(n + "_Unaligned_SSSE3", k.unaligned, k.plain, kSSSE3, 8, false,
                       k.chroma_den, 4));
    c.push_back(AnyWidth(Case31(n + "_Any_SSSE3", k.any, k.plain, kSSSE3, 8, false, k.chroma_den, 4)));
  }
  c.push_back(Case31("I422ToRGB24Row_SSSE3", I422ToRGB24Row_SSSE3, I422ToRGB24Row, kSSSE3, 8, false,
                     2, 3));
  c.push_back(Case31("I422ToRAWRow_SSSE3", I422ToRAWRow_SSSE3, I422ToRAWRow, kSSSE3, 8, false, 2, 3));
  c.push_back(AnyWidth(Case31("I422ToRAWRow_Any_SSSE3", I422ToRAWRow_Any_SSSE3, I422ToRAWRow, kSSSE3,
                              8, false, 2, 3)));
  // The composites are run at misaligned offsets although they contain aligned kernels; those work
  // on the scratch row, not on the caller's rows.
  c.push_back(Case31("I422ToRGB565Row_SSSE3", I422ToRGB565Row_SSSE3, I422ToRGB565Row, kSSSE3, 8,
                     false, 2, 2));
  c.push_back(Case31("I422ToARGB1555Row_SSSE3", I422ToARGB1555Row_SSSE3, I422ToARGB1555Row, kSSSE3,
                     8, false, 2, 2));
  c.push_back(AnyWidth(Case31("I422ToARGB4444Row_Any_SSSE3", I422ToARGB4444Row_Any_SSSE3,
                              I422ToARGB4444Row, kSSSE3, 8, false, 2, 2)));
  c.push_back(Case21("NV12ToARGBRow_SSSE3", NV12ToARGBRow_SSSE3, NV12ToARGBRow, kSSSE3, 8, true, 1,
                     1, 4));
  c.push_back(Case21("NV12ToARGBRow_Unaligned_SSSE3", NV12ToARGBRow_Unaligned_SSSE3, NV12ToARGBRow,
                     kSSSE3, 8, false, 1, 1, 4));
  c.push_back(Case21("NV21ToARGBRow_SSSE3", NV21ToARGBRow_SSSE3, NV21ToARGBRow, kSSSE3, 8, true, 1,
                     1, 4));
  c.push_back(AnyWidth(Case21("NV21ToARGBRow_Any_SSSE3", NV21ToARGBRow_Any_SSSE3, NV21ToARGBRow,
                              kSSSE3, 8, false, 1, 1, 4)));
  c.push_back(AnyWidth(Case21("NV12ToRGB565Row_Any_SSSE3", NV12ToRGB565Row_Any_SSSE3,
                              NV12ToRGB565Row, kSSSE3, 8, false, 1, 1, 2)));
  // The aligned composite extracts directly from the caller's row and writes ARGB directly to the
  // destination, so here both have to be aligned.
  c.push_back(Case11("YUY2ToARGBRow_SSSE3", YUY2ToARGBRow_SSSE3, YUY2ToARGBRow, kSSSE3, 16, true, 2,
                     4));
  c.push_back(AnyWidth(Case11("UYVYToARGBRow_Any_SSSE3", UYVYToARGBRow_Any_SSSE3, UYVYToARGBRow,
                              kSSSE3, 16, false, 2, 4)));
  c.push_back(Case11("YToARGBRow_SSE2", YToARGBRow_SSE2, YToARGBRow, kSSE2, 8, true, 1, 4));
  c.push_back(Case11("I400ToARGBRow_SSE2", I400ToARGBRow_SSE2, I400ToARGBRow, kSSE2, 8, true, 1, 4));
  c.push_back(Case11("I400ToARGBRow_Unaligned_SSE2", I400ToARGBRow_Unaligned_SSE2, I400ToARGBRow,
                     kSSE2, 8, false, 1, 4));

  // Packed and semi-planar YUV.
  c.push_back(Case12("SplitUVRow_SSE2", SplitUVRow_SSE2, SplitUVRow, kSSE2, 16, true, 2, 1));
  // Width counts pairs, which makes the source 2 bytes wide and each output 1.
  c.push_back(AnyWidth(Case12("SplitUVRow_Any_SSE2", SplitUVRow_Any_SSE2, SplitUVRow, kSSE2, 16,
                              false, 2, 1)));
  c.push_back(Case21("MergeUVRow_SSE2", MergeUVRow_SSE2, MergeUVRow, kSSE2, 16, true, 1, 1, 2));
  c.push_back(AnyWidth(Case21("MergeUVRow_Any_SSE2", MergeUVRow_Any_SSE2, MergeUVRow, kSSE2, 16,
                              false, 1, 1, 2)));
  // The two packings have rows of the same signatures, so each pair of functions can be chosen
  // with a conditional expression.
  for (bool yuy2 : {true, false}) {
    const std::string f = yuy2 ? "YUY2" : "UYVY";
    c.push_back(Case11(f + "ToYRow_SSE2", yuy2 ? YUY2ToYRow_SSE2 : UYVYToYRow_SSE2,
                       yuy2 ? YUY2ToYRow : UYVYToYRow, kSSE2, 16, true, 2, 1));
    c.push_back(AnyWidth(Case11(f + "ToYRow_Any_SSE2", yuy2 ? YUY2ToYRow_Any_SSE2 : UYVYToYRow_Any_SSE2,
                                yuy2 ? YUY2ToYRow : UYVYToYRow, kSSE2, 16, false, 2, 1)));
    // Two packed rows are combined, and the result must still equal the portable row exactly.
    c.push_back(CaseUV(f + "ToUVRow_SSE2", yuy2 ? YUY2ToUVRow_SSE2 : UYVYToUVRow_SSE2,
                       yuy2 ? YUY2ToUVRow : UYVYToUVRow, kSSE2, 16, true, 2));
    c.push_back(AnyWidth(CaseUV(f + "ToUVRow_Any_SSE2",
                                yuy2 ? YUY2ToUVRow_Any_SSE2 : UYVYToUVRow_Any_SSE2,
                                yuy2 ? YUY2ToUVRow : UYVYToUVRow, kSSE2, 16, false, 2)));
    c.push_back(Case12(f + "ToUV422Row_SSE2", yuy2 ? YUY2ToUV422Row_SSE2 : UYVYToUV422Row_SSE2,
                       yuy2 ? YUY2ToUV422Row : UYVYToUV422Row, kSSE2, 16, true, 2, 2));
    c.push_back(AnyWidth(Case12(f + "ToUV422Row_Any_SSE2",
                                yuy2 ? YUY2ToUV422Row_Any_SSE2 : UYVYToUV422Row_Any_SSE2,
                                yuy2 ? YUY2ToUV422Row : UYVYToUV422Row, kSSE2, 16, false, 2, 2)));
    // With 2 destination bytes, Case31 rounds the output up to whole pairs: 17 pixels make 36
    // bytes, the last group of 4 included.
    c.push_back(AnyWidth(Case31("I422To" + f + "Row_Any_SSE2",
                                yuy2 ? I422ToYUY2Row_Any_SSE2 : I422ToUYVYRow_Any_SSE2,
                                yuy2 ? I422ToYUY2Row : I422ToUYVYRow, kSSE2, 16, false, 2, 2)));
    c.push_back(Case31("I422To" + f + "Row_SSE2", yuy2 ? I422ToYUY2Row_SSE2 : I422ToUYVYRow_SSE2,
                       yuy2 ? I422ToYUY2Row : I422ToUYVYRow, kSSE2, 16, false, 2, 2));
  }
  return c;
}

class KernelTest : public ::testing::TestWithParam<KernelCase> {};

// Test names may contain letters, digits and underscores alone, so spaces and signs are replaced:
// a name ending in "_SSE2 +8" ends in "_SSE2__8". Two names that differ just in such characters
// would collide.
std::string CaseName(const ::testing::TestParamInfo<KernelCase>& info) {
  std::string n = info.param.name;
  for (char& ch : n) {
    // The cast matters because isalnum is undefined for negative values, which a plain char can
    // hold.
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return n;
}

// Runs the kernel and the portable row on equal input for each accepted width and offset and
// compares every output byte within the case's tolerance.
TEST_P(KernelTest, MatchesThePortableRow) {
  const KernelCase& k = GetParam();
  if (!TestCpuFlag(k.flag)) GTEST_SKIP() << "the processor lacks the instruction set";
  std::vector<int> widths;
  for (int w : {1, 2, 3, 4, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 48, 64, 65, 1001, 1024}) {
    // The two filters leave a plain kernel of step 16 with 16, 32, 48, 64 and 1024, while its
    // wrapper also gets 17, 24, 31, 33, 65 and 1001.
    if (w < k.step) continue;
    if (!k.any_width && w % k.step != 0) continue;
    widths.push_back(w);
  }
  // A step with no matching width in the list would otherwise pass without running anything.
  ASSERT_FALSE(widths.empty());
  // 8 is included because it is aligned for 8-byte accesses and not for 16-byte ones; 1 and 3 are
  // aligned for neither.
  const std::vector<int> offsets = k.aligned ? std::vector<int>{0} : std::vector<int>{0, 1, 3, 8};
  uint32_t seed = 1234;
  for (int w : widths) {
    for (int off : offsets) {
      SCOPED_TRACE(::testing::Message() << "width " << w << " offset " << off << " seed " << seed);
      const auto vec = k.run(true, w, off, seed);
      const auto plain = k.run(false, w, off, seed);
      // Moves on after both runs, so the pair shares its data and the next pair gets new data. The
      // trace above prints the seed that reproduces a failure.
      ++seed;
      // Equal sizes are checked before indexing, since the loops run by the vector result alone.
      ASSERT_EQ(vec.size(), plain.size());
      for (size_t r = 0; r < vec.size(); ++r) {
        ASSERT_EQ(vec[r].size(), plain[r].size());
        for (size_t i = 0; i < vec[r].size(); ++i) {
          // Both bytes are promoted to int, so 3 - 5 gives -2 and a distance of 2, not a wrapped
          // 254.
          const int d = std::abs(vec[r][i] - plain[r][i]);
          ASSERT_LE(d, k.max_diff) << "output " << r << " byte " << i << ": vector "
                                   << int{vec[r][i]} << ", portable " << int{plain[r][i]};
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, KernelTest, ::testing::ValuesIn(KernelCases()), CaseName);

// --- where the vector kernels are documented to differ, the difference is real --------------

TEST(VectorKernelDifferences, SevenBitLumaAndRoundedChroma) {
  if (!TestCpuFlag(kCpuHasSSSE3)) GTEST_SKIP();
  // Sixteen ARGB pixels, one step, aligned because the aligned kernel is called.
  alignas(16) uint8_t white[64];
  std::memset(white, 255, sizeof(white));
  alignas(16) uint8_t y[16], plain_y[16];
  ARGBToYRow_SSSE3(white, y, 16);
  ARGBToYRow(white, plain_y, 16);
  // The weights 13, 65 and 33 sum to 111, and (111 * 255) >> 7 = 221, plus 16 gives 237.
  EXPECT_EQ(y[0], 237);
  EXPECT_EQ(plain_y[0], 235);
  // The comparison with the portable row above allows two; the kernel's own
  // sum holds for every pixel, in each byte order.
  std::mt19937 rng(20261228);
  alignas(16) uint8_t px[64];
  for (uint8_t& b : px) b = static_cast<uint8_t>(rng());
  struct Order {
    const char* name;
    decltype(&ARGBToYRow) kernel;
    // Blue keeps weight 13 in each order and just its position moves; these indices let one
    // formula check all four kernels.
    int b, g, r;  // byte positions in a pixel
  } orders[] = {{"ARGB", ARGBToYRow_SSSE3, 0, 1, 2}, {"BGRA", BGRAToYRow_SSSE3, 3, 2, 1},
                {"ABGR", ABGRToYRow_SSSE3, 2, 1, 0}, {"RGBA", RGBAToYRow_SSSE3, 1, 2, 3}};
  for (const Order& o : orders) {
    SCOPED_TRACE(o.name);
    o.kernel(px, y, 16);
    for (int i = 0; i < 16; ++i) {
      const uint8_t* p = px + 4 * i;
      // Exact, without tolerance. The shift cuts the fraction off before 16 is added, and with
      // white as the maximum the result stays within a byte.
      EXPECT_EQ(y[i], ((13 * p[o.b] + 65 * p[o.g] + 33 * p[o.r]) >> 7) + 16) << "pixel " << i;
    }
  }

  // Pure blue: kernel U 239, portable 240; V 110 from both.
  alignas(16) uint8_t blue[128] = {};
  // Two rows of 16 pixels with a stride of 64 bytes, as each chroma sample averages a 2 x 2 block;
  // all 32 pixels are equal, so the averaging cannot change the value.
  for (int i = 0; i < 32; ++i) blue[4 * i] = 255;
  uint8_t u[8], v[8], pu[8], pv[8];
  ARGBToUVRow_SSSE3(blue, 64, u, v, 16);
  ARGBToUVRow(blue, 64, pu, pv, 16);
  EXPECT_EQ(u[0], 239);
  EXPECT_EQ(pu[0], 240);
  EXPECT_EQ(v[0], 110);
  EXPECT_EQ(pv[0], 110);
}

TEST(VectorKernelDifferences, UnattenuateAndInterpolateRounding) {
  // The exact quotient is 100 * 255 / 200 = 127.5, halfway between two bytes, where the kernel
  // goes up and the portable row goes down.
  alignas(16) uint8_t px[16] = {100, 100, 100, 200, 100, 100, 100, 200,
                                100, 100, 100, 200, 100, 100, 100, 200};
  alignas(16) uint8_t out[16], plain[16];
  ARGBUnattenuateRow_SSE2(px, out, 4);
  ARGBUnattenuateRow(px, plain, 4);
  EXPECT_EQ(out[0], 128);
  EXPECT_EQ(plain[0], 127);
  // Alpha passes through; just the colours are divided.
  EXPECT_EQ(out[3], 200);

  // Fraction 77 halves to 38: the 7-bit blend rounds differently somewhere.
  alignas(16) uint8_t rows[32];
  // One row rises from 0 to 240 and the other falls from 255 to 150, so the blend meets many
  // different pairs.
  for (int i = 0; i < 16; ++i) {
    rows[i] = static_cast<uint8_t>(i * 16);
    rows[16 + i] = static_cast<uint8_t>(255 - i * 7);
  }
  alignas(16) uint8_t a[16], b[16];
  InterpolateRow_SSE2(a, rows, 16, 16, 77);
  InterpolateRow(b, rows, 16, 16, 77);
  // Checks that the rows do differ. If they became equal, the tolerance given to the interpolation
  // cases would no longer be needed for this fraction.
  EXPECT_NE(0, std::memcmp(a, b, 16));
}

TEST(VectorKernelEdges, ValuesOfTheContract) {
  if (!TestCpuFlag(kCpuHasSSSE3)) GTEST_SKIP();
  // YUV to RGB corner values.
  struct Yuv {
    // Three inputs followed by the three expected output bytes in memory order.
    uint8_t y, u, v, b, g, r;
  };
  for (const Yuv& e : {Yuv{16, 128, 128, 0, 0, 0}, Yuv{235, 128, 128, 253, 253, 253},
                       Yuv{255, 255, 128, 255, 226, 255}, Yuv{81, 90, 240, 0, 0, 253},
                       Yuv{0, 0, 0, 0, 135, 0}, Yuv{255, 255, 255, 255, 123, 255}}) {
    SCOPED_TRACE(int{e.y});
    // Eight luma samples and four of each chroma make one step of 4:2:2.
    uint8_t ys[8], us[4], vs[4];
    std::memset(ys, e.y, 8);
    std::memset(us, e.u, 4);
    std::memset(vs, e.v, 4);
    alignas(16) uint8_t argb[32];
    I422ToARGBRow_SSSE3(ys, us, vs, argb, 8);
    // Looks at pixel 7, bytes 28 to 31, the last of the step, so a kernel that filled just its
    // first register would be caught.
    EXPECT_EQ(argb[28], e.b);
    EXPECT_EQ(argb[29], e.g);
    EXPECT_EQ(argb[30], e.r);
    EXPECT_EQ(argb[31], 255);
  }
  // Gray-only rows: range expansion and plain copy.
  alignas(16) uint8_t gray[32];
  const uint8_t luma[8] = {10, 235, 255, 16, 0, 128, 10, 10};
  YToARGBRow_SSE2(luma, gray, 8);
  // Pixel i starts at byte 4 * i. Luma 10 lies below the black level of 16 and is held at 0, 235
  // gives 253, and 255 stays at 255.
  EXPECT_EQ(gray[0], 0);
  EXPECT_EQ(gray[4], 253);
  EXPECT_EQ(gray[8], 255);
  I400ToARGBRow_SSE2(luma, gray, 8);
  EXPECT_EQ(gray[0], 10);
  // Alpha is set to opaque; there is none in the source.
  EXPECT_EQ(gray[3], 255);

  // The 16-bit packings of (B, G, R, A) = (0x01, 0x7F, 0xFF, 0x80).
  alignas(16) uint8_t px[16];
  for (int i = 0; i < 4; ++i) {
    px[4 * i] = 0x01;
    px[4 * i + 1] = 0x7F;
    px[4 * i + 2] = 0xFF;
    px[4 * i + 3] = 0x80;
  }
  // The packed bytes are read back as 16-bit words, low byte first as on x86.
  uint16_t w[4];
  ARGBToRGB565Row_SSE2(px, reinterpret_cast<uint8_t*>(w), 4);
  // Red keeps 5 bits, 0xFF >> 3 = 31, green 6, 0x7F >> 2 = 31, and blue 0x01 gives 0: (31 << 11) |
  // (31 << 5) = 0xFBE0.
  EXPECT_EQ(w[0], 0xFBE0);
  ARGBToARGB1555Row_SSE2(px, reinterpret_cast<uint8_t*>(w), 4);
  // Green has 5 bits here, 0x7F >> 3 = 15, and alpha 0x80 gives the top bit: 0x8000 + 0x7C00 +
  // 0x1E0 = 0xFDE0.
  EXPECT_EQ(w[0], 0xFDE0);
  ARGBToARGB4444Row_SSE2(px, reinterpret_cast<uint8_t*>(w), 4);
  // One hex digit per channel, the upper half of each byte: A 8, R F, G 7, B 0.
  EXPECT_EQ(w[0], 0x8F70);

  // Sepia of white, gray of white, the negation matrix.
  alignas(16) uint8_t img[32];
  std::memset(img, 255, sizeof(img));
  // Works in place, so the image is set again below before the colour matrix reads it.
  ARGBSepiaRow_SSSE3(img, 8);
  EXPECT_EQ(img[0], 239);
  EXPECT_EQ(img[1], 255);
  EXPECT_EQ(img[2], 255);
  for (int i = 0; i < 8; ++i) {
    img[4 * i] = 10;
    img[4 * i + 1] = 20;
    img[4 * i + 2] = 30;
    img[4 * i + 3] = 255;
  }
  alignas(16) uint8_t neg[32];
  ARGBColorMatrixRow_SSSE3(img, neg, kNegate, 8);
  // For blue 10 and alpha 255 the row gives -64 * 10 + 64 * 255 = 15680, and 15680 / 64 = 245.
  EXPECT_EQ(neg[0], 245);
  EXPECT_EQ(neg[1], 235);
  EXPECT_EQ(neg[2], 225);
  EXPECT_EQ(neg[3], 255);

  // A polynomial worth 40000 at every byte saturates to 255.
  alignas(16) const float big[16] = {40000.f, 40000.f, 40000.f, 40000.f};
  // Two pixels, one step of the kernel, four output bytes each.
  uint8_t poly[8];
  ARGBPolynomialRow_SSE2(img, poly, big, 2);
  EXPECT_EQ(poly[0], 255);

  // Luma table rows by bits 8 to 15 of the 16-bit sum: weights 80, 80, 80 on
  // (200, 200, 200) give 32000 + 16000, which wraps to 0xBB80: row 0xBB of a
  // 256-row table (the portable row takes bits 8 to 14, row 0x3B).
  std::vector<uint8_t> rows(65536);
  // Each table byte holds the number of its own row, so the value looked up tells which row was
  // chosen.
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(i >> 8);
  alignas(16) uint8_t grey[16], looked_up[16];
  // Four pixels of (200, 200, 200) with alpha 0; copying by length keeps the zero byte.
  for (int i = 0; i < 4; ++i) std::memcpy(grey + 4 * i, "\xC8\xC8\xC8\x00", 4);
  ARGBLumaColorTableRow_SSSE3(grey, looked_up, 4, rows.data(), 0x00505050u);
  EXPECT_EQ(looked_up[0], 0xBB);
  EXPECT_EQ(looked_up[2], 0xBB);
  // Alpha comes from the source pixel, not from the table, which would have given 0xBB.
  EXPECT_EQ(looked_up[3], 0x00);
  ARGBLumaColorTableRow(grey, looked_up, 4, rows.data(), 0x00505050u);
  // 0xBB without its top bit.
  EXPECT_EQ(looked_up[0], 0x3B);
}

TEST(VectorKernelEdges, StepsStayInsideTheirRows) {
  if (!TestCpuFlag(kCpuHasSSSE3)) GTEST_SKIP();
  // 16 RGB24 pixels read 48 bytes and write 64; the way back writes 48.
  uint8_t rgb[64];
  // 64 bytes for the pixels and 16 more to notice a store past them; the filler 0xEE is not a
  // value the conversion would leave at byte 63.
  alignas(16) uint8_t argb[80];
  for (int i = 0; i < 64; ++i) rgb[i] = static_cast<uint8_t>(i);
  std::memset(argb, 0xEE, sizeof(argb));
  RGB24ToARGBRow_SSSE3(rgb, argb, 16);
  EXPECT_EQ(argb[64], 0xEE);
  EXPECT_EQ(argb[63], 255);
  // Byte 60 is the first byte of pixel 15, which comes from source byte 15 * 3 = 45.
  EXPECT_EQ(argb[60], 45);
  uint8_t back[64];
  std::memset(back, 0xEE, sizeof(back));
  ARGBToRGB24Row_SSSE3(argb, back, 16);
  // Both directions keep the colour bytes, so the first 48 bytes return as they were.
  EXPECT_EQ(0, std::memcmp(back, rgb, 48));
  EXPECT_EQ(back[48], 0xEE);

  // The blend writes every pixel of a row that starts 4 bytes past a
  // boundary exactly once, and a one-pixel row.
  alignas(16) uint8_t fg[40], bg[40], dst[48];
  // Opaque pixels over a background of 7: at alpha 255 the background adds (7 * 1) >> 8 = 0, so
  // the result must equal the foreground. A pixel that is skipped keeps 0xEE instead.
  for (int i = 0; i < 40; ++i) {
    fg[i] = (i % 4 == 3) ? 255 : static_cast<uint8_t>(i);
    bg[i] = 7;
  }
  std::memset(dst, 0xEE, sizeof(dst));
  // Starting 4 bytes past a boundary, BlendRows takes 3 single pixels to reach alignment, one step
  // of four and 2 more single pixels: 9 in all, bytes 4 to 39.
  ARGBBlendRow_SSSE3(fg, bg, dst + 4, 9);
  EXPECT_EQ(dst[3], 0xEE);
  EXPECT_EQ(dst[40], 0xEE);
  EXPECT_EQ(0, std::memcmp(dst + 4, fg, 36));
  // One pixel on an aligned destination skips the first two loops and is done by the last.
  ARGBBlendRow_SSE2(fg, bg, dst, 1);
  EXPECT_EQ(0, std::memcmp(dst, fg, 4));
  // A straight foreground saturates in both vector kernels (the portable
  // row wraps): 200 + ((255 * 156) >> 8) = 355.
  const uint8_t straight[4] = {200, 200, 200, 100}, white[4] = {255, 255, 255, 0};
  for (auto* blend : {&ARGBBlendRow_SSE2, &ARGBBlendRow_SSSE3}) {
    uint8_t out[4] = {};
    blend(straight, white, out, 1);
    // The result is opaque although neither input is: the alphas going in are 100 and 0.
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{255, 255, 255, 255}));
  }

  // The overlapping luma wrapper on 20 pixels writes exactly 20 bytes.
  uint8_t src[80];
  for (int i = 0; i < 80; ++i) src[i] = static_cast<uint8_t>(i * 3);
  // Four bytes more than the 20 pixels, to catch an overlapping step that ends too late.
  uint8_t yrow[24], yref[20];
  std::memset(yrow, 0xEE, sizeof(yrow));
  ARGBToYJRow_Any_SSSE3(src, yrow, 20);
  ARGBToYJRow(src, yref, 20);
  // An exact comparison works because this luma kernel agrees with its portable row to the byte;
  // the 7-bit kernels would need a tolerance.
  EXPECT_EQ(0, std::memcmp(yrow, yref, 20));
  EXPECT_EQ(yrow[20], 0xEE);
}

// --- every tier of the public functions ------------------------------------------------------

struct TierCase {
  const char* name;
  int max_diff;  // between tiers, as the kernels' documented rounding
  // Runs the function on a width x 3 image with rows at `offset`; returns
  // the output bytes.
  std::function<Bytes(int width, int offset, uint32_t seed)> run;
};

// Source and destination images of bpp bytes per pixel, rows padded by pad.
Bytes RunImage(int width, int offset, uint32_t seed, int src_bpp, int dst_bpp,
               const std::function<int(const uint8_t*, int, uint8_t*, int, int, int)>& fn) {
  std::mt19937 rng(seed);
  const int height = 3;
  // The offset moves the start and also lengthens the stride, so the rows of one image are aligned
  // differently. For 7 ARGB pixels at offset 1 the stride is 33 and the rows start 1, 2 and 3
  // bytes past a 16-byte boundary.
  const int src_stride = static_cast<int>(SourceBytes(width, src_bpp)) + offset;
  const int dst_stride = static_cast<int>(SourceBytes(width, dst_bpp)) + offset;
  Row src(static_cast<size_t>(src_stride) * height, offset), dst(static_cast<size_t>(dst_stride) * height, offset);
  src.Fill(rng);
  // The padding is filled as well and returned with the image, so a tier that writes beyond a
  // row's width differs from the portable result.
  dst.Fill(rng);
  // The expectation is non-fatal, as the fatal form cannot be used in a function that returns a
  // value.
  EXPECT_EQ(0, fn(src.get(), src_stride, dst.get(), dst_stride, width, height));
  return dst.bytes();
}

std::vector<TierCase> TierCases() {
  using F = std::function<int(const uint8_t*, int, uint8_t*, int, int, int)>;
  // Adapts a function with the common one-source, one-destination signature. The inner closure
  // holds its own copy of fn, so it stays usable after TierCases has returned.
  auto image = [](const char* name, int src_bpp, int dst_bpp, F fn, int max_diff = 0) {
    return TierCase{name, max_diff, [=](int w, int off, uint32_t seed) {
                      return RunImage(w, off, seed, src_bpp, dst_bpp, fn);
                    }};
  };
  // Static because the closure that uses it is called after this function has ended.
  alignas(16) static const uint8_t kMask[16] = {3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12};
  std::vector<TierCase> c;
  c.push_back(image("BGRAToARGB", 4, 4, BGRAToARGB));
  c.push_back(image("RGBAToARGB", 4, 4, RGBAToARGB));
  c.push_back(image("ABGRToARGB", 4, 4, ABGRToARGB));
  // The mask sits between the strides and the size, so this function needs a closure to fit the
  // common signature.
  c.push_back(image("ARGBShuffle", 4, 4, [](const uint8_t* s, int ss, uint8_t* d, int ds, int w, int h) {
    return ARGBShuffle(s, ss, d, ds, kMask, w, h);
  }));
  c.push_back(image("RAWToARGB", 3, 4, RAWToARGB));
  c.push_back(image("RGB24ToARGB", 3, 4, RGB24ToARGB));
  c.push_back(image("RGB565ToARGB", 2, 4, RGB565ToARGB));
  c.push_back(image("ARGB4444ToARGB", 2, 4, ARGB4444ToARGB));
  c.push_back(image("ARGBToRGB24", 4, 3, ARGBToRGB24));
  c.push_back(image("ARGBToRAW", 4, 3, ARGBToRAW));
  c.push_back(image("ARGBToRGB565", 4, 2, ARGBToRGB565));
  c.push_back(image("ARGBToARGB1555", 4, 2, ARGBToARGB1555));
  c.push_back(image("ARGBCopy", 4, 4, ARGBCopy));
  c.push_back(image("ARGBMirror", 4, 4, ARGBMirror));
  c.push_back(image("ARGBAttenuate", 4, 4, ARGBAttenuate));
  // Allows one step, as the kernel case for the same operation does.
  c.push_back(image("ARGBUnattenuate", 4, 4, ARGBUnattenuate, 1));
  c.push_back(image("ARGBGrayTo", 4, 4, ARGBGrayTo));
  c.push_back(image("ARGBCopyAlpha", 4, 4, ARGBCopyAlpha));
  c.push_back(image("ARGBSobel", 4, 4, ARGBSobel));
  c.push_back(image("ARGBSobelXY", 4, 4, ARGBSobelXY));
  c.push_back(image("ARGBToI400", 4, 1, ARGBToI400));
  c.push_back(image("YUY2ToARGB", 2, 4, YUY2ToARGB));
  c.push_back(image("UYVYToARGB", 2, 4, UYVYToARGB));
  c.push_back(image("I400ToARGB", 1, 4, I400ToARGB));
  // The luma and chroma kernels behind this conversion may round up to 2 away from the portable
  // rows.
  c.push_back(image("ARGBToUYVY", 4, 2, ARGBToUYVY, 2));
  c.push_back(TierCase{"ARGBToJ420", 0, [](int w, int off, uint32_t seed) {
                         Bytes out;
                         std::mt19937 rng(seed);
                         // Chroma is rounded up in both directions: half the width plus one half
                         // for odd widths, and two rows for the three of the image.
                         const int h = 3, stride = 4 * w + off, hw = (w + 1) / 2;
                         Row src(static_cast<size_t>(stride) * h, off), y(static_cast<size_t>(w) * h, off),
                             u(static_cast<size_t>(hw) * 2, off), v(static_cast<size_t>(hw) * 2, off);
                         src.Fill(rng);
                         EXPECT_EQ(0, ARGBToJ420(src.get(), stride, y.get(), w, u.get(), hw, v.get(),
                                                 hw, w, h));
                         // Joins the planes in the order Y, U, V, so a failing byte index below 3
                         // * w lies in the luma plane.
                         for (const Row* r : {&y, &u, &v}) {
                           const Bytes b = r->bytes();
                           out.insert(out.end(), b.begin(), b.end());
                         }
                         return out;
                       }});
  c.push_back(TierCase{"I422ToARGB", 0, [](int w, int off, uint32_t seed) {
                         std::mt19937 rng(seed);
                         // 4:2:2 halves the width alone, so each chroma plane keeps all three
                         // rows.
                         const int h = 3, hw = (w + 1) / 2, ds = 4 * w + off;
                         Row y(static_cast<size_t>(w) * h, off), u(static_cast<size_t>(hw) * h, off),
                             v(static_cast<size_t>(hw) * h, off), dst(static_cast<size_t>(ds) * h, off);
                         y.Fill(rng);
                         u.Fill(rng);
                         v.Fill(rng);
                         dst.Fill(rng);
                         EXPECT_EQ(0, I422ToARGB(y.get(), w, u.get(), hw, v.get(), hw, dst.get(), ds,
                                                 w, h));
                         return dst.bytes();
                       }});
  c.push_back(TierCase{"NV12ToARGB", 0, [](int w, int off, uint32_t seed) {
                         std::mt19937 rng(seed);
                         // A chroma row holds whole pairs: 7 pixels need 4 pairs, 8 bytes. Two
                         // such rows serve three luma rows.
                         const int h = 3, uvs = 2 * ((w + 1) / 2), ds = 4 * w + off;
                         Row y(static_cast<size_t>(w) * h, off), uv(static_cast<size_t>(uvs) * 2, off),
                             dst(static_cast<size_t>(ds) * h, off);
                         y.Fill(rng);
                         uv.Fill(rng);
                         dst.Fill(rng);
                         EXPECT_EQ(0, NV12ToARGB(y.get(), w, uv.get(), uvs, dst.get(), ds, w, h));
                         return dst.bytes();
                       }});
  c.push_back(TierCase{"ARGBBlend", 0, [](int w, int off, uint32_t seed) {
                         std::mt19937 rng(seed);
                         // One stride serves all three images, with the offset added so that
                         // successive rows change alignment when it is not a multiple of 16.
                         const int h = 3, s = 4 * w + off;
                         Row fg(static_cast<size_t>(s) * h, off), bg(static_cast<size_t>(s) * h, off),
                             dst(static_cast<size_t>(s) * h, off);
                         fg.Fill(rng);
                         bg.Fill(rng);
                         dst.Fill(rng);
                         // Premultiply so the sums stay in range on every tier.
                         EXPECT_EQ(0, ARGBAttenuate(fg.get(), s, fg.get(), s, w, h));
                         // The premultiplying call before this runs on the tier under test, which
                         // leaves the foreground the same on all tiers because ARGBAttenuate is
                         // itself held to zero difference.
                         EXPECT_EQ(0, ARGBBlend(fg.get(), s, bg.get(), s, dst.get(), s, w, h));
                         return dst.bytes();
                       }});
  return c;
}

class TierTest : public ::testing::TestWithParam<TierCase> {
 protected:
  // RestrictCpuFlags changes state shared by the whole process. Resetting it here, and not at the
  // end of the test body, also covers a test that an ASSERT has left early.
  void TearDown() override { InitCpuFlags(); }
};

// The names above consist of letters and digits, so nothing has to be replaced.
std::string TierName(const ::testing::TestParamInfo<TierCase>& info) { return info.param.name; }

// Takes the portable result for each width and offset first and then repeats the call with more
// and more features allowed.
TEST_P(TierTest, EveryTierGivesThePortableBytes) {
  const TierCase& t = GetParam();
  // Detects the processor's features afresh; the last tier uses them all, including any beyond
  // SSSE3.
  const int all = InitCpuFlags();
  // Each set contains the one before it, so a function that picks the best kernel it may use moves
  // up step by step.
  const int tiers[] = {kCpuHasX86, kCpuHasX86 | kCpuHasSSE2,
                       kCpuHasX86 | kCpuHasSSE2 | kCpuHasSSSE3, all};
  // Values on both sides of the 8 and 16 pixel steps, a width below both, and a long odd row.
  for (int w : {1, 7, 8, 9, 15, 16, 17, 33, 64, 999}) {
    // 4 keeps ARGB pixels on 4-byte boundaries but off 16-byte ones; 1 breaks both.
    for (int off : {0, 4, 1}) {
      // Depends on width and offset and not on the tier, so all tiers work on the input of the
      // portable run; width 7 at offset 4 gives 221.
      const uint32_t seed = static_cast<uint32_t>(w * 31 + off);
      RestrictCpuFlags(0);
      const Bytes portable = t.run(w, off, seed);
      for (int mask : tiers) {
        SCOPED_TRACE(::testing::Message() << "width " << w << " offset " << off << " tier 0x"
                                          << std::hex << mask);
        // Set right before the call, as the functions choose their rows according to the flags in
        // force.
        RestrictCpuFlags(mask);
        const Bytes got = t.run(w, off, seed);
        ASSERT_EQ(got.size(), portable.size());
        for (size_t i = 0; i < got.size(); ++i)
          ASSERT_LE(std::abs(got[i] - portable[i]), t.max_diff) << "byte " << i;
      }
    }
  }
}

// Box averages over a run of 2^29 boxes and more: the kernel indexed box i's
// sums and pixel at 4 x i in int, which overflowed (the fixed-point and the
// float loop share that index; the small area runs the fixed-point one). The
// run is in a child (the overflow ended the process), on aliased windows of
// zero sums.
TEST(BoxAverageKernel, RunsPastTwoTo29Boxes) {
  if (!TestCpuFlag(kCpuHasSSE2)) GTEST_SKIP();
  // The last box has index 2^29, and 4 times that is 2^31, one more than the largest int. One box
  // fewer would not reach the limit.
  constexpr int kCount = (1 << 29) + 1;
  // The width of a box in 32-bit values: one pixel with its four channels.
  constexpr int kBoxValues = 4;
  constexpr int kArea = 9;
  // The last box also reads the four sums to its right, hence the extra kBoxValues. This comes to
  // 8 GiB and 32 bytes; size_t{4} keeps the product from being formed in int.
  constexpr size_t kSumBytes = sizeof(int32_t) * (size_t{4} * kCount + kBoxValues);
  // The exit code tells the outcomes apart: 1 when a window could not be had, 2 when the last
  // output byte is not 0, and 0 when the run reached the end with the average of zero sums in
  // place.
  EXPECT_EXIT(
      {
        // One window serves as both integral rows.
        const auto* sums = reinterpret_cast<const int32_t*>(AliasedWindow(kSumBytes));
        uint8_t* dst = AliasedWindow(size_t{4} * kCount);
        if (!sums || !dst) std::exit(1);
        CumulativeSumToAverageRow_SSE2(sums, sums, kBoxValues, kArea, dst, kCount);
        std::exit(dst[size_t{4} * kCount - 1] == 0 ? 0 : 2);
      },
      testing::ExitedWithCode(0), "");
}

// TierCases, like KernelCases, is called to list the tests, so it must not depend on the flags
// that a running test sets.
INSTANTIATE_TEST_SUITE_P(PublicFunctions, TierTest, ::testing::ValuesIn(TierCases()), TierName);

}  // namespace
}  // namespace yuv
