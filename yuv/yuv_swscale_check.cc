// Cross-check against FFmpeg's libswscale, an independent implementation of
// the same BT.601 limited-range conversions: converts the same random frames
// I420/NV12 <-> ARGB with both and prints the largest and the mean difference
// per channel. The two are not expected to agree to the byte (different fixed
// point, rounding and chroma siting; see docs/yuv-vs-swscale.md); the exit
// status only flags differences far beyond rounding where the two sample
// chroma alike (a swapped channel,
// a wrong matrix, a broken chroma row).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "yuv/convert_argb.h"
#include "yuv/convert_from_argb.h"
#include "yuv/convert_from_i420.h"
#include "yuv/convert_to_i420.h"
#include "yuv/row.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// A frame whose values change slowly (sums of random waves), where chroma
// siting matters little, or pure noise, where it matters most.
Bytes MakePlane(int w, int h, int channels, bool smooth, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out(static_cast<size_t>(w) * h * channels);
  if (!smooth) {
    for (auto& b : out) b = static_cast<uint8_t>(rng());
    return out;
  }
  std::uniform_real_distribution<double> d(0.0, 1.0);
  for (int c = 0; c < channels; ++c) {
    const double fx = 0.002 + 0.02 * d(rng), fy = 0.002 + 0.02 * d(rng);
    const double px = 6.3 * d(rng), py = 6.3 * d(rng);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const double v = 0.5 + 0.25 * std::sin(fx * x * 6.28 + px) +
                         0.25 * std::cos(fy * y * 6.28 + py);
        out[(static_cast<size_t>(y) * w + x) * channels + c] =
            static_cast<uint8_t>(std::lround(255.0 * v));
      }
  }
  return out;
}

struct Stats {
  int max[4] = {0, 0, 0, 0};
  double sum[4] = {0, 0, 0, 0};
  size_t count = 0;
};

// Differences of interleaved samples with `channels` values each.
Stats Compare(const Bytes& a, const Bytes& b, int channels) {
  Stats s;
  for (size_t i = 0; i < a.size(); ++i) {
    const int c = static_cast<int>(i % channels);
    const int d = std::abs(a[i] - b[i]);
    if (d > s.max[c]) s.max[c] = d;
    s.sum[c] += d;
  }
  s.count = a.size() / channels;
  return s;
}

void Print(const char* what, const char* frames, const char* names,
           const Stats& s, int channels) {
  std::printf("%-22s %-6s", what, frames);
  for (int c = 0; c < channels; ++c)
    std::printf("  %c max %3d mean %5.2f", names[c], s.max[c],
                s.sum[c] / static_cast<double>(s.count));
  std::printf("\n");
}

int SwsConvert(AVPixelFormat src_format, const uint8_t* const src[],
               const int src_stride[], AVPixelFormat dst_format,
               uint8_t* const dst[], const int dst_stride[], int flags) {
  SwsContext* ctx = sws_getContext(kWidth, kHeight, src_format, kWidth, kHeight,
                                   dst_format, flags, nullptr, nullptr, nullptr);
  if (!ctx) return -1;
  const int rows = sws_scale(ctx, src, src_stride, 0, kHeight, dst, dst_stride);
  sws_freeContext(ctx);
  return rows == kHeight ? 0 : -1;
}

}  // namespace

int main() {
  const int cw = (kWidth + 1) / 2, ch = (kHeight + 1) / 2;
  const int flag_sets[] = {SWS_BILINEAR,
                           SWS_POINT | SWS_ACCURATE_RND | SWS_BITEXACT};
  const char* flag_names[] = {"bilinear", "point+accurate"};
  // The gate: with point sampling the two share their chroma siting, so
  // every difference left is rounding, except for the chroma of noise, where
  // a 2x2 average and a single sample differ by design.
  int worst_gated = 0;
  auto gate = [&worst_gated](const Stats& s, int channels) {
    for (int c = 0; c < channels; ++c) worst_gated = std::max(worst_gated, s.max[c]);
  };
  std::printf("frames %dx%d; differences ours - libswscale per channel\n",
              kWidth, kHeight);
  for (int f = 0; f < 2; ++f) {
    std::printf("-- libswscale flags: %s\n", flag_names[f]);
    for (bool smooth : {true, false}) {
      const char* frames = smooth ? "smooth" : "noise";
      // YUV to ARGB.
      const Bytes y = MakePlane(kWidth, kHeight, 1, smooth, 1);
      const Bytes u = MakePlane(cw, ch, 1, smooth, 2);
      const Bytes v = MakePlane(cw, ch, 1, smooth, 3);
      Bytes ours(static_cast<size_t>(kWidth) * kHeight * 4);
      Bytes theirs(ours.size());
      if (yuv::I420ToARGB(y.data(), kWidth, u.data(), cw, v.data(), cw,
                          ours.data(), kWidth * 4, kWidth, kHeight) != 0)
        return 2;
      const uint8_t* src[3] = {y.data(), u.data(), v.data()};
      const int src_stride[3] = {kWidth, cw, cw};
      uint8_t* dst[1] = {theirs.data()};
      const int dst_stride[1] = {kWidth * 4};
      if (SwsConvert(AV_PIX_FMT_YUV420P, src, src_stride, AV_PIX_FMT_BGRA, dst,
                     dst_stride, flag_sets[f]) != 0)
        return 2;
      Stats s = Compare(ours, theirs, 4);
      Print("I420ToARGB", frames, "BGRA", s, 3);
      if (f == 1) gate(s, 3);

      Bytes uv(static_cast<size_t>(cw) * 2 * ch);
      for (size_t i = 0; i < u.size(); ++i) {
        uv[2 * i] = u[i];
        uv[2 * i + 1] = v[i];
      }
      if (yuv::NV12ToARGB(y.data(), kWidth, uv.data(), 2 * cw, ours.data(),
                          kWidth * 4, kWidth, kHeight) != 0)
        return 2;
      const uint8_t* nv_src[2] = {y.data(), uv.data()};
      const int nv_stride[2] = {kWidth, 2 * cw};
      if (SwsConvert(AV_PIX_FMT_NV12, nv_src, nv_stride, AV_PIX_FMT_BGRA, dst,
                     dst_stride, flag_sets[f]) != 0)
        return 2;
      s = Compare(ours, theirs, 4);
      Print("NV12ToARGB", frames, "BGRA", s, 3);
      if (f == 1) gate(s, 3);

      // ARGB to YUV.
      Bytes argb = MakePlane(kWidth, kHeight, 4, smooth, 4);
      Bytes our_y(static_cast<size_t>(kWidth) * kHeight), their_y(our_y.size());
      Bytes our_uv(uv.size()), their_uv(uv.size());
      if (yuv::ARGBToNV12(argb.data(), kWidth * 4, our_y.data(), kWidth,
                          our_uv.data(), 2 * cw, kWidth, kHeight) != 0)
        return 2;
      const uint8_t* argb_src[1] = {argb.data()};
      const int argb_stride[1] = {kWidth * 4};
      uint8_t* nv_dst[2] = {their_y.data(), their_uv.data()};
      if (SwsConvert(AV_PIX_FMT_BGRA, argb_src, argb_stride, AV_PIX_FMT_NV12,
                     nv_dst, nv_stride, flag_sets[f]) != 0)
        return 2;
      s = Compare(our_y, their_y, 1);
      Print("ARGBToNV12 luma", frames, "Y", s, 1);
      if (f == 1) gate(s, 1);
      s = Compare(our_uv, their_uv, 2);
      Print("ARGBToNV12 chroma", frames, "UV", s, 2);
      if (f == 1 && smooth) gate(s, 2);

      // ARGB to I420.
      Bytes our_u(u.size()), our_v(v.size());
      if (yuv::ARGBToI420(argb.data(), kWidth * 4, our_y.data(), kWidth,
                          our_u.data(), cw, our_v.data(), cw, kWidth,
                          kHeight) != 0)
        return 2;
      Bytes their_u(u.size()), their_v(v.size());
      uint8_t* i420_dst[3] = {their_y.data(), their_u.data(), their_v.data()};
      if (SwsConvert(AV_PIX_FMT_BGRA, argb_src, argb_stride, AV_PIX_FMT_YUV420P,
                     i420_dst, src_stride, flag_sets[f]) != 0)
        return 2;
      s = Compare(our_y, their_y, 1);
      Print("ARGBToI420 luma", frames, "Y", s, 1);
      if (f == 1) gate(s, 1);
      Bytes ours_uv(uv.size()), theirs_uv(uv.size());
      yuv::MergeUVRow(our_u.data(), our_v.data(), ours_uv.data(),
                      static_cast<int>(our_u.size()));
      yuv::MergeUVRow(their_u.data(), their_v.data(), theirs_uv.data(),
                      static_cast<int>(their_u.size()));
      s = Compare(ours_uv, theirs_uv, 2);
      Print("ARGBToI420 chroma", frames, "UV", s, 2);
      if (f == 1 && smooth) gate(s, 2);
    }
  }
  std::printf("largest gated difference (point sampling): %d\n", worst_gated);
  // Fixed-point rounding accounts for a few units; more means a real fault in
  // one of the two.
  return worst_gated <= 6 ? 0 : 1;
}
