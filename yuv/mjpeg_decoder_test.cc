// JPEG decoding against TurboJPEG (an independent codec, used here only to
// make test files and to decode them for comparison).
#include "yuv/mjpeg_decoder.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <cstdint>
#include <string>
#include <vector>

#include "yuv/convert_from_i420.h"
#include "yuv/convert_to_i420.h"

namespace yuv {
namespace {

// A smooth colour picture with some texture, so every DCT band carries data.
std::vector<uint8_t> Picture(int w, int h, int channels) {
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * channels);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < channels; ++c) {
        const double v = 128 + 90 * std::sin(0.07 * x * (c + 1) + 0.05 * y) +
                         20 * std::cos(0.9 * x + 1.3 * y * (c + 1));
        rgb[(static_cast<size_t>(y) * w + x) * channels + c] =
            static_cast<uint8_t>(std::lround(std::fmin(255, std::fmax(0, v))));
      }
    }
  }
  return rgb;
}

std::vector<uint8_t> Compress(int w, int h, int subsamp) {
  const bool gray = subsamp == TJSAMP_GRAY;
  const std::vector<uint8_t> pixels = Picture(w, h, gray ? 1 : 3);
  tjhandle tj = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  const int r = tjCompress2(tj, pixels.data(), w, 0, h, gray ? TJPF_GRAY : TJPF_RGB, &jpeg, &size,
                            subsamp, 90, 0);
  std::vector<uint8_t> out;
  if (r == 0) out.assign(jpeg, jpeg + size);
  tjFree(jpeg);
  tjDestroy(tj);
  return out;
}

struct Planes {
  int w, h, cw, ch;
  std::vector<uint8_t> y, u, v;
};

// TurboJPEG's own raw decode with the fast integer DCT, as ours uses; its
// planes may be padded to whole chroma samples, so they are cropped here.
Planes TurboYuv(const std::vector<uint8_t>& jpeg, int w, int h, int subsamp) {
  const bool gray = subsamp == TJSAMP_GRAY;
  const int pw[3] = {tjPlaneWidth(0, w, subsamp), gray ? 0 : tjPlaneWidth(1, w, subsamp),
                     gray ? 0 : tjPlaneWidth(2, w, subsamp)};
  const int ph[3] = {tjPlaneHeight(0, h, subsamp), gray ? 0 : tjPlaneHeight(1, h, subsamp),
                     gray ? 0 : tjPlaneHeight(2, h, subsamp)};
  std::vector<uint8_t> full[3];
  unsigned char* planes[3] = {};
  int strides[3] = {};
  for (int i = 0; i < 3; ++i) {
    full[i].resize(static_cast<size_t>(pw[i]) * ph[i] + 1);
    planes[i] = full[i].data();
    strides[i] = pw[i];
  }
  tjhandle tj = tjInitDecompress();
  EXPECT_EQ(0, tjDecompressToYUVPlanes(tj, jpeg.data(), jpeg.size(), planes, w, strides, h,
                                       TJFLAG_FASTDCT));
  tjDestroy(tj);
  // Chroma of the real image: width ceil(w / hs), height ceil(h / vs).
  const int cw = gray ? 0 : (subsamp == TJSAMP_444 ? w : (w + 1) / 2);
  const int ch = gray ? 0 : (subsamp == TJSAMP_420 ? (h + 1) / 2 : h);
  Planes p{w, h, cw, ch, {}, {}, {}};
  auto crop = [&](int i, int cols, int rows, std::vector<uint8_t>* out) {
    for (int r = 0; r < rows; ++r) {
      out->insert(out->end(), full[i].begin() + static_cast<size_t>(r) * pw[i],
                  full[i].begin() + static_cast<size_t>(r) * pw[i] + cols);
    }
  };
  crop(0, w, h, &p.y);
  crop(1, cw, ch, &p.u);
  crop(2, cw, ch, &p.v);
  return p;
}

struct Case {
  const char* name;
  int subsamp;
  int w, h;
};

const Case kCases[] = {
    {"420", TJSAMP_420, 64, 48},      {"420 odd", TJSAMP_420, 37, 29},
    {"422", TJSAMP_422, 64, 48},      {"422 odd", TJSAMP_422, 37, 29},
    {"444", TJSAMP_444, 64, 48},      {"gray", TJSAMP_GRAY, 64, 48},
    {"gray odd", TJSAMP_GRAY, 37, 29}, {"420 720p", TJSAMP_420, 1280, 720},
};

TEST(MJpegTest, I420PlanesEqualTurboJpegRawDecode) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> jpeg = Compress(c.w, c.h, c.subsamp);
    ASSERT_FALSE(jpeg.empty());
    const int hw = (c.w + 1) / 2, hh = (c.h + 1) / 2;
    std::vector<uint8_t> y(c.w * c.h), u(hw * hh), v(hw * hh);
    ASSERT_EQ(0, MJPGToI420(jpeg.data(), jpeg.size(), y.data(), c.w, u.data(), hw, v.data(), hw,
                            c.w, c.h, c.w, c.h));
    const Planes ref = TurboYuv(jpeg, c.w, c.h, c.subsamp);
    EXPECT_EQ(ref.y, y);
    std::vector<uint8_t> ref_u(hw * hh, 128), ref_v(hw * hh, 128);
    if (c.subsamp == TJSAMP_420) {
      ref_u = ref.u;
      ref_v = ref.v;
    } else if (c.subsamp != TJSAMP_GRAY) {
      // The decoder resamples chroma band by band (8 rows each) with the
      // planar conversions; do the same to TurboJPEG's samples.
      std::vector<uint8_t> scratch_y(c.w * 8);
      for (int r = 0; r < c.h; r += 8) {
        const int rows = std::min(8, c.h - r);
        const auto convert = c.subsamp == TJSAMP_422 ? I422ToI420 : I444ToI420;
        ASSERT_EQ(0, convert(ref.y.data() + r * c.w, c.w, ref.u.data() + r * ref.cw, ref.cw,
                             ref.v.data() + r * ref.cw, ref.cw, scratch_y.data(), c.w,
                             ref_u.data() + (r / 2) * hw, hw, ref_v.data() + (r / 2) * hw, hw,
                             c.w, rows));
      }
    }
    EXPECT_EQ(ref_u, u);
    EXPECT_EQ(ref_v, v);
  }
}

TEST(MJpegTest, ARGBIsTheFullRangeConversionOfTheDecodedPlanes) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> jpeg = Compress(c.w, c.h, c.subsamp);
    std::vector<uint8_t> argb(static_cast<size_t>(c.w) * c.h * 4);
    ASSERT_EQ(0, MJPGToARGB(jpeg.data(), jpeg.size(), argb.data(), c.w * 4, c.w, c.h, c.w, c.h));
    // TurboJPEG's BGRA output with the same DCT and chroma replication.
    std::vector<uint8_t> ref(argb.size());
    tjhandle tj = tjInitDecompress();
    ASSERT_EQ(0, tjDecompress2(tj, jpeg.data(), jpeg.size(), ref.data(), c.w, c.w * 4, c.h,
                               TJPF_BGRA, TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE));
    tjDestroy(tj);
    int worst = 0;
    for (size_t i = 0; i < ref.size(); ++i) worst = std::max(worst, std::abs(ref[i] - argb[i]));
    EXPECT_LE(worst, 1);
  }
}

TEST(MJpegTest, FullRangeFormula) {
  uint8_t b, g, r;
  JPEGYuvPixel(0, 128, 128, &b, &g, &r);
  EXPECT_EQ(0, b + g + r);
  JPEGYuvPixel(255, 128, 128, &b, &g, &r);
  EXPECT_EQ(255 * 3, b + g + r);
  // Red as JFIF codes it (Y 76, Cb 85, Cr 255 after rounding): 1.402 * 127
  // adds 178 to the luma.
  JPEGYuvPixel(76, 85, 255, &b, &g, &r);
  EXPECT_EQ(254, r);
  EXPECT_EQ(0, g);
  EXPECT_EQ(0, b);
  JPEGYuvPixel(128, 0, 128, &b, &g, &r);
  EXPECT_EQ(0, b);
  EXPECT_EQ(128 + ((22554 * 128 + 32768) >> 16), g);
}

TEST(MJpegTest, CropTakesTheMiddleRows) {
  const std::vector<uint8_t> jpeg = Compress(40, 48, TJSAMP_444);
  std::vector<uint8_t> full(40 * 48 * 4), crop(40 * 20 * 4);
  ASSERT_EQ(0, MJPGToARGB(jpeg.data(), jpeg.size(), full.data(), 160, 40, 48, 40, 48));
  ASSERT_EQ(0, MJPGToARGB(jpeg.data(), jpeg.size(), crop.data(), 160, 40, 48, 40, 20));
  EXPECT_TRUE(std::equal(crop.begin(), crop.end(), full.begin() + 14 * 160));
  // A short crop of a 4:2:0 band never gets more rows than it asked for
  // (the buffer is exact, so ASan would see an overrun).
  const std::vector<uint8_t> tall = Compress(32, 20, TJSAMP_420);
  std::vector<uint8_t> small(32 * 10 * 4);
  EXPECT_EQ(0, MJPGToARGB(tall.data(), tall.size(), small.data(), 128, 32, 20, 32, 10));
}

TEST(MJpegTest, OddTopCropStaysInsideExactI420Planes) {
  // An odd top crop makes the first band odd; with an even destination
  // height the last band is odd too, and rounding each band's chroma rows up
  // would write one row past planes of ceil(h / 2) rows (ASan sees it, the
  // buffers are exact). Grey takes I400ToI420, 4:2:0 I420Copy.
  struct Case {
    int w, h, dst_h, subsamp;
  } cases[] = {{14, 12, 10, TJSAMP_GRAY}, {32, 32, 30, TJSAMP_420}, {14, 20, 18, TJSAMP_GRAY}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " to " << c.dst_h);
    const std::vector<uint8_t> jpeg = Compress(c.w, c.h, c.subsamp);
    const int cw = (c.w + 1) / 2;
    std::vector<uint8_t> fy(c.w * c.h), fu(cw * ((c.h + 1) / 2)), fv(fu.size());
    ASSERT_EQ(0, MJPGToI420(jpeg.data(), jpeg.size(), fy.data(), c.w, fu.data(), cw, fv.data(),
                            cw, c.w, c.h, c.w, c.h));
    std::vector<uint8_t> y(c.w * c.dst_h), u(cw * ((c.dst_h + 1) / 2)), v(u.size());
    ASSERT_EQ(0, MJPGToI420(jpeg.data(), jpeg.size(), y.data(), c.w, u.data(), cw, v.data(), cw,
                            c.w, c.h, c.w, c.dst_h));
    const int skip = (c.h - c.dst_h) / 2;
    EXPECT_TRUE(std::equal(y.begin(), y.end(), fy.begin() + skip * c.w));
    if (c.subsamp == TJSAMP_GRAY) {
      EXPECT_TRUE(std::all_of(u.begin(), u.end(), [](uint8_t p) { return p == 128; }));
      EXPECT_TRUE(std::all_of(v.begin(), v.end(), [](uint8_t p) { return p == 128; }));
    } else {
      // The first band's chroma starts at the full frame's row skip / 2.
      EXPECT_TRUE(std::equal(u.begin(), u.begin() + cw, fu.begin() + skip / 2 * cw));
    }
  }
}

TEST(MJpegTest, FailureCodes) {
  const std::vector<uint8_t> jpeg = Compress(64, 48, TJSAMP_420);
  std::vector<uint8_t> argb(64 * 48 * 4, 0x5A);
  auto untouched = [&] {
    for (uint8_t b : argb) {
      if (b != 0x5A) return false;
    }
    return true;
  };
  EXPECT_EQ(-1, MJPGToARGB(jpeg.data(), kUnknownDataSize, argb.data(), 256, 64, 48, 64, 48));
  EXPECT_EQ(1, MJPGToARGB(jpeg.data(), 63, argb.data(), 256, 64, 48, 64, 48));
  std::vector<uint8_t> bad = jpeg;
  bad[1] = 0xD9;
  EXPECT_EQ(1, MJPGToARGB(bad.data(), bad.size(), argb.data(), 256, 64, 48, 64, 48));
  EXPECT_EQ(1, MJPGToARGB(jpeg.data(), jpeg.size(), argb.data(), 256, 65, 48, 64, 48));
  EXPECT_EQ(1, MJPGToARGB(jpeg.data(), jpeg.size(), argb.data(), 256, 64, 48, 63, 48));
  // Truncated: without its end marker, and with the header cut short.
  std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + jpeg.size() / 2);
  EXPECT_EQ(1, MJPGToARGB(cut.data(), cut.size(), argb.data(), 256, 64, 48, 64, 48));
  std::vector<uint8_t> header_cut(jpeg.begin(), jpeg.begin() + 100);
  header_cut.push_back(0xFF);
  header_cut.push_back(0xD9);
  EXPECT_EQ(1, MJPGToARGB(header_cut.data(), header_cut.size(), argb.data(), 256, 64, 48, 64, 48));
  EXPECT_TRUE(untouched());
  // CMYK is not a layout this decoder converts.
  {
    std::vector<uint8_t> cmyk(16 * 16 * 4, 100);
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    ASSERT_EQ(0, tjCompress2(tj, cmyk.data(), 16, 0, 16, TJPF_CMYK, &out, &size, TJSAMP_444, 90, 0));
    std::vector<uint8_t> file(out, out + size);
    tjFree(out);
    tjDestroy(tj);
    EXPECT_EQ(1, MJPGToARGB(file.data(), file.size(), argb.data(), 64, 16, 16, 16, 16));
    EXPECT_TRUE(untouched());
  }
  int w = 0, h = 0;
  EXPECT_EQ(0, MJPGSize(jpeg.data(), jpeg.size(), &w, &h));
  EXPECT_EQ(64, w);
  EXPECT_EQ(48, h);
  EXPECT_EQ(-1, MJPGSize(jpeg.data(), 63, &w, &h));
}

// Finds the frame header (SOF0) and rewrites the size it claims.
void ClaimSize(std::vector<uint8_t>* jpeg, int w, int h) {
  for (size_t i = 2; i + 9 < jpeg->size(); ++i) {
    if ((*jpeg)[i] == 0xFF && (*jpeg)[i + 1] == 0xC0) {
      (*jpeg)[i + 5] = static_cast<uint8_t>(h >> 8);
      (*jpeg)[i + 6] = static_cast<uint8_t>(h);
      (*jpeg)[i + 7] = static_cast<uint8_t>(w >> 8);
      (*jpeg)[i + 8] = static_cast<uint8_t>(w);
      return;
    }
  }
  FAIL() << "no SOF0";
}

TEST(MJpegTest, HeadersClaimingTooManyPixelsFailBeforeAllocating) {
  std::vector<uint8_t> jpeg = Compress(64, 48, TJSAMP_420);
  ClaimSize(&jpeg, 65000, 65000);
  int w = 0, h = 0;
  EXPECT_EQ(-1, MJPGSize(jpeg.data(), jpeg.size(), &w, &h));
  std::vector<uint8_t> argb(64 * 4);
  EXPECT_EQ(1, MJPGToARGB(jpeg.data(), jpeg.size(), argb.data(), 256, 65000, 65000, 64, 1));
  ClaimSize(&jpeg, 8192, 8192);  // exactly at the limit: the header loads
  EXPECT_EQ(0, MJPGSize(jpeg.data(), jpeg.size(), &w, &h));
}

TEST(MJpegTest, ExifSegmentIsSkipped) {
  const std::vector<uint8_t> jpeg = Compress(48, 32, TJSAMP_422);
  std::vector<uint8_t> exif = {0xFF, 0xD8, 0xFF, 0xE1, 0x04, 0x02, 'E', 'x', 'i', 'f', 0, 0};
  exif.resize(4 + 0x402, 0x11);
  exif.insert(exif.end(), jpeg.begin() + 2, jpeg.end());
  std::vector<uint8_t> a(48 * 32 * 4), b(48 * 32 * 4);
  ASSERT_EQ(0, MJPGToARGB(jpeg.data(), jpeg.size(), a.data(), 192, 48, 32, 48, 32));
  ASSERT_EQ(0, MJPGToARGB(exif.data(), exif.size(), b.data(), 192, 48, 32, 48, 32));
  EXPECT_EQ(a, b);
}

// A progressive grey 8 x 8 frame of `scans` scans, each the DC of its one
// block again (difference 0), which the library takes without a warning.
std::vector<uint8_t> ProgressiveScans(int scans) {
  std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
  jpeg.resize(jpeg.size() + 64, 1);
  const uint8_t frame[] = {0xFF, 0xC2, 0x00, 0x0B, 8, 0, 8, 0, 8, 1, 1, 0x11, 0};
  const uint8_t dc_table[] = {0xFF, 0xC4, 0x00, 0x14, 0x00, 1, 0, 0, 0, 0, 0, 0, 0,
                              0,    0,    0,    0,    0,    0, 0, 0, 0};
  jpeg.insert(jpeg.end(), std::begin(frame), std::end(frame));
  jpeg.insert(jpeg.end(), std::begin(dc_table), std::end(dc_table));
  const uint8_t scan[] = {0xFF, 0xDA, 0x00, 0x08, 1, 1, 0, 0, 0, 0, 0x7F};
  for (int i = 0; i < scans; ++i) jpeg.insert(jpeg.end(), std::begin(scan), std::end(scan));
  jpeg.push_back(0xFF);
  jpeg.push_back(0xD9);
  return jpeg;
}

// Each scan is a pass over the whole frame, so a file of tiny repeated scans
// held a large frame's decode for minutes per megabyte: past kMaxJpegScans
// the frame fails.
TEST(MJpegTest, ScansPastTheLimitFail) {
  const struct {
    int scans;
    int result;
  } rows[] = {{kMaxJpegScans, 0}, {kMaxJpegScans + 1, 1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.scans);
    const std::vector<uint8_t> jpeg = ProgressiveScans(row.scans);
    std::vector<uint8_t> argb(8 * 8 * 4, 0xA5);
    EXPECT_EQ(row.result, MJPGToARGB(jpeg.data(), jpeg.size(), argb.data(), 32, 8, 8, 8, 8));
    if (row.result == 0) {
      for (size_t i = 0; i < argb.size(); i += 4) {
        ASSERT_EQ((std::vector<uint8_t>{128, 128, 128, 255}),
                  std::vector<uint8_t>(argb.begin() + i, argb.begin() + i + 4));
      }
    }
  }
}

// Damaged files (random bytes overwritten, cut short) decode or fail with
// 1, never crash or touch memory outside the exact-size destination.
TEST(MJpegTest, DamagedFilesFailCleanly) {
  for (int subsamp : {TJSAMP_420, TJSAMP_444, TJSAMP_GRAY}) {
    const std::vector<uint8_t> jpeg = Compress(40, 24, subsamp);
    std::mt19937 rng(1000 + subsamp);
    SCOPED_TRACE("seed " + std::to_string(1000 + subsamp));
    for (int iter = 0; iter < 150; ++iter) {
      std::vector<uint8_t> bad = jpeg;
      const int edits = 1 + static_cast<int>(rng() % 4);
      for (int e = 0; e < edits; ++e) bad[rng() % bad.size()] = static_cast<uint8_t>(rng());
      if (rng() % 4 == 0) bad.resize(64 + rng() % (bad.size() - 64));
      std::vector<uint8_t> argb(40 * 24 * 4);
      const int r = MJPGToARGB(bad.data(), bad.size(), argb.data(), 160, 40, 24, 40, 24);
      EXPECT_TRUE(r == 0 || r == 1) << r;
      std::vector<uint8_t> y(40 * 24), u(20 * 12), v(20 * 12);
      const int r2 = MJPGToI420(bad.data(), bad.size(), y.data(), 40, u.data(), 20, v.data(), 20,
                                40, 24, 40, 24);
      EXPECT_TRUE(r2 == 0 || r2 == 1) << r2;
    }
  }
}

TEST(MJpegTest, DecoderReportsSizesAndBatches) {
  const std::vector<uint8_t> jpeg = Compress(37, 29, TJSAMP_420);
  MJpegDecoder d;
  ASSERT_TRUE(d.LoadFrame(jpeg.data(), jpeg.size()));
  EXPECT_EQ(MJpegDecoder::kColorSpaceYCbCr, d.GetColorSpace());
  EXPECT_EQ(16, d.GetImageScanlinesPerImcuRow());
  EXPECT_EQ(8, d.GetComponentScanlinesPerImcuRow(1));
  EXPECT_EQ(19, d.GetComponentWidth(1));
  EXPECT_EQ(24, d.GetComponentStride(1));
  EXPECT_EQ(15, d.GetComponentHeight(2));
  std::vector<int> batches;
  auto record = [](void* opaque, const uint8_t* const*, const int*, int rows) {
    static_cast<std::vector<int>*>(opaque)->push_back(rows);
  };
  ASSERT_TRUE(d.DecodeToCallback(record, &batches, 37, 29));
  EXPECT_EQ((std::vector<int>{16, 13}), batches);
  // A second decode of the same frame restarts the decompressor.
  std::vector<uint8_t> y(37 * 29), u(19 * 15), v(19 * 15);
  uint8_t* planes[3] = {y.data(), u.data(), v.data()};
  ASSERT_TRUE(d.DecodeToBuffers(planes, 37, 29));
  EXPECT_EQ(TurboYuv(jpeg, 37, 29, TJSAMP_420).y, y);
  EXPECT_FALSE(d.DecodeToCallback(record, &batches, 36, 29));
  EXPECT_TRUE(d.UnloadFrame());
}

// A decoder keeps the caller's bytes only while a frame is loaded: after
// UnloadFrame, or after a load that failed, nothing is decoded (the earlier
// frame's bytes, which the caller may have freed, were decoded again).
TEST(MJpegTest, AReusedDecoderForgetsItsFrame) {
  const std::vector<uint8_t> jpeg = Compress(37, 29, TJSAMP_420);
  const std::vector<uint8_t> not_jpeg(100, 0x55);
  struct Row {
    const char* name;
    bool (*step)(MJpegDecoder* d, const std::vector<uint8_t>& other);
  } rows[] = {
      {"unloaded", [](MJpegDecoder* d, const std::vector<uint8_t>&) { return d->UnloadFrame(); }},
      {"failed load", [](MJpegDecoder* d, const std::vector<uint8_t>& other) {
         return !d->LoadFrame(other.data(), other.size());
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MJpegDecoder d;
    std::vector<uint8_t> y(37 * 29), u(19 * 15), v(19 * 15);
    // The decode moves the plane pointers on: each decode gets them afresh.
    auto decode = [&] {
      uint8_t* planes[3] = {y.data(), u.data(), v.data()};
      return d.DecodeToBuffers(planes, 37, 29);
    };
    ASSERT_TRUE(d.LoadFrame(jpeg.data(), jpeg.size()));
    ASSERT_TRUE(decode());
    ASSERT_TRUE(row.step(&d, not_jpeg));
    EXPECT_FALSE(decode());
    // The decoder takes the next frame as a fresh one.
    ASSERT_TRUE(d.LoadFrame(jpeg.data(), jpeg.size()));
    EXPECT_TRUE(decode());
    EXPECT_EQ(TurboYuv(jpeg, 37, 29, TJSAMP_420).y, y);
  }
}

// Destinations laid over the frame's own bytes (the caller decoding a frame
// into the buffer that holds it) give what another buffer gets. Before the
// mend the pixels were written over compressed data still to be read, and
// the rest of the frame was decoded from them (or failed half written).
TEST(MjpegAliasing, DecodesOverTheirOwnFrameGiveWhatAnotherBufferGets) {
  constexpr int kW = 37, kH = 29, kCw = (kW + 1) / 2, kCh = (kH + 1) / 2;
  struct Row {
    const char* name;
    int subsamp;
    // The frame's size bytes lie at the start of the block d.
    int (*call)(const uint8_t* frame, size_t size, uint8_t* d);
  };
  static const Row kRows[] = {
      {"MJPGToARGB from the frame's first byte", TJSAMP_420,
       [](const uint8_t* frame, size_t size, uint8_t* d) {
         return MJPGToARGB(frame, size, d, 4 * kW, kW, kH, kW, kH);
       }},
      {"MJPGToARGB from the middle of the frame on", TJSAMP_422,
       [](const uint8_t* frame, size_t size, uint8_t* d) {
         return MJPGToARGB(frame, size, d + size / 2, 4 * kW, kW, kH, kW, kH);
       }},
      {"MJPGToI420 with its chroma over the frame's second half", TJSAMP_444,
       [](const uint8_t* frame, size_t size, uint8_t* d) {
         uint8_t* const u = d + size / 2;
         return MJPGToI420(frame, size, d + 4 * size, kW, u, kCw, u + kCw * kCh, kCw, kW, kH, kW,
                           kH);
       }},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    const std::vector<uint8_t> jpeg = Compress(kW, kH, row.subsamp);
    ASSERT_FALSE(jpeg.empty());
    std::vector<uint8_t> block(4 * jpeg.size() + 8 * kW * kH, 0x5A);
    std::copy(jpeg.begin(), jpeg.end(), block.begin());
    std::vector<uint8_t> elsewhere = block;
    ASSERT_EQ(0, row.call(jpeg.data(), jpeg.size(), elsewhere.data()));
    ASSERT_EQ(0, row.call(block.data(), jpeg.size(), block.data()));
    EXPECT_EQ(block, elsewhere);
  }
}

// A loaded frame is not decoded into planes laid over its own bytes: the
// decoder reads the caller's frame while it writes, so the planes were
// written over data still to be read. The frame is left as it was and
// decodes into other planes afterwards.
TEST(MjpegAliasing, PlanesOverTheLoadedFrameAreRefused) {
  const std::vector<uint8_t> jpeg = Compress(37, 29, TJSAMP_420);
  std::vector<uint8_t> block(jpeg.begin(), jpeg.end());
  block.resize(jpeg.size() + 37 * 29 + 2 * 19 * 15);
  const std::vector<uint8_t> before = block;
  MJpegDecoder d;
  ASSERT_TRUE(d.LoadFrame(block.data(), jpeg.size()));
  uint8_t* const tail = block.data() + jpeg.size();
  struct {
    const char* name;
    uint8_t* planes[3];
  } rows[] = {
      {"the luma over the frame", {block.data() + 8, tail, tail + 19 * 15}},
      {"the last plane over the frame's end",
       {tail, tail + 37 * 29, block.data() + jpeg.size() - 19 * 15 + 1}},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_FALSE(d.DecodeToBuffers(row.planes, 37, 29));
    EXPECT_EQ(before, block);
  }
  std::vector<uint8_t> y(37 * 29), u(19 * 15), v(19 * 15);
  uint8_t* planes[3] = {y.data(), u.data(), v.data()};
  ASSERT_TRUE(d.DecodeToBuffers(planes, 37, 29));
  EXPECT_EQ(TurboYuv(jpeg, 37, 29, TJSAMP_420).y, y);
  // Planes right after the frame share none of its bytes and are written.
  uint8_t* after[3] = {tail, tail + 37 * 29, tail + 37 * 29 + 19 * 15};
  EXPECT_TRUE(d.DecodeToBuffers(after, 37, 29));
  EXPECT_TRUE(std::equal(y.begin(), y.end(), tail));
}

}  // namespace
}  // namespace yuv
