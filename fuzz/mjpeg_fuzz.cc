// libFuzzer target for MJPG frames as a camera hands them over: arbitrary
// bytes through the size query, ARGB and I420 conversion and the decoder
// class (buffers and callback), with the output sized from the frame's own
// header. A round of its own compresses a small picture with libjpeg at run
// time (so the decoder sees well-formed frames of every layout, not only what
// mutation stumbles on), checks the result and decodes it once more with one
// bit flipped. Every path must end in a status, never a crash, leak or
// undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "yuv/mjpeg_decoder.h"

namespace {

// Frames larger than this are only sized, not decoded: libjpeg fills a
// truncated frame with grey, so a 30-byte input could otherwise ask for
// tens of megabytes and seconds per run.
constexpr int64_t kMaxDecodedPixels = int64_t{1} << 18;

int HalfUp(int v) { return (v + 1) / 2; }

struct RowCount {
  int rows = 0;
};

void CountRows(void* opaque, const uint8_t* const* /*data*/, const int* strides, int rows) {
  if (rows <= 0 || strides[0] <= 0) __builtin_trap();
  static_cast<RowCount*>(opaque)->rows += rows;
}

// Decodes one frame every way the library offers; `crop` picks a shorter
// destination (the decoder drops rows from the top). Returns the ARGB status.
int DecodeAll(const uint8_t* data, size_t size, int width, int height, uint8_t crop) {
  const int dst_height = height - (crop % (height + 1)) / 2;
  const int argb_stride = width * 4;
  std::vector<uint8_t> argb(static_cast<size_t>(argb_stride) * dst_height);
  const int argb_status = yuv::MJPGToARGB(data, size, argb.data(), argb_stride, width, height,
                                          width, dst_height);
  // A request whose sizes disagree with the header must fail, not write.
  if (yuv::MJPGToARGB(data, size, argb.data(), argb_stride, width + 1, height, width,
                      dst_height) == 0) {
    __builtin_trap();
  }

  // Planes of exactly the destination's size: every crop, odd ones included,
  // must stay inside them.
  const int i420_height = dst_height;
  std::vector<uint8_t> y(static_cast<size_t>(width) * i420_height);
  std::vector<uint8_t> u(static_cast<size_t>(HalfUp(width)) * HalfUp(i420_height));
  std::vector<uint8_t> v(u.size());
  (void)yuv::MJPGToI420(data, size, y.data(), width, u.data(), HalfUp(width), v.data(),
                        HalfUp(width), width, height, width, i420_height);

  yuv::MJpegDecoder decoder;
  if (decoder.LoadFrame(data, size)) {
    const int n = decoder.GetNumComponents();
    if (n >= 1 && n <= 4) {
      std::vector<std::vector<uint8_t>> planes(static_cast<size_t>(n));
      std::vector<uint8_t*> pointers(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) {
        planes[i].resize(static_cast<size_t>(decoder.GetComponentSize(i)));
        pointers[i] = planes[i].data();
      }
      (void)decoder.DecodeToBuffers(pointers.data(), width, height);
    }
    // A second decode of the same loaded frame reads it afresh.
    RowCount count;
    if (decoder.DecodeToCallback(CountRows, &count, width, dst_height) &&
        count.rows != dst_height) {
      __builtin_trap();
    }
    (void)decoder.UnloadFrame();
    // An unloaded decoder holds no frame: it decodes nothing, and never
    // reads the bytes it was given again.
    if (decoder.DecodeToCallback(CountRows, &count, width, dst_height)) __builtin_trap();
  }
  return argb_status;
}

// The layouts a camera sends, as (horizontal, vertical) luma factors, grey
// last; 4:4:0 is one the library refuses.
struct Sampling {
  int h, v;
  bool grey, supported;
};
constexpr Sampling kSamplings[] = {
    {2, 2, false, true}, {2, 1, false, true}, {1, 1, false, true},
    {4, 1, false, true}, {1, 2, false, false}, {1, 1, true, true},
};

std::vector<uint8_t> Compress(const Sampling& s, int width, int height, bool flat,
                              const uint8_t* pixels, size_t pixel_bytes, int quality,
                              int restart) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long out_size = 0;
  jpeg_mem_dest(&cinfo, &out, &out_size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = s.grey ? 1 : 3;
  cinfo.in_color_space = s.grey ? JCS_GRAYSCALE : JCS_YCbCr;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  cinfo.restart_interval = static_cast<unsigned>(restart);
  if (!s.grey) {
    cinfo.comp_info[0].h_samp_factor = s.h;
    cinfo.comp_info[0].v_samp_factor = s.v;
  }
  jpeg_start_compress(&cinfo, TRUE);
  const int channels = cinfo.input_components;
  std::vector<uint8_t> row(static_cast<size_t>(width) * channels);
  for (int yy = 0; yy < height; ++yy) {
    for (size_t i = 0; i < row.size(); ++i) {
      const size_t at = static_cast<size_t>(yy) * row.size() + i;
      // Flat frames use three fixed samples so the output has a known value.
      row[i] = flat ? static_cast<uint8_t>(0x50 + 0x30 * (i % channels))
                    : (pixel_bytes > 0 ? pixels[at % pixel_bytes] : 0);
    }
    JSAMPROW rows[1] = {row.data()};
    (void)jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<uint8_t> file(out, out + out_size);
  free(out);
  return file;
}

bool Near(const std::vector<uint8_t>& plane, int want) {
  for (uint8_t p : plane) {
    if (p + 2 < want || p > want + 2) return false;
  }
  return true;
}

void RoundTrip(const uint8_t* data, size_t size) {
  if (size < 8) return;
  const Sampling& s = kSamplings[data[1] % 6];
  const int width = 1 + data[2] % 80;
  const int height = 1 + data[3] % 80;
  const bool flat = (data[4] & 1) != 0;
  const int quality = flat ? 100 : 20 + data[4] % 81;
  const int restart = (data[4] & 2) ? 1 + data[5] % 4 : 0;
  std::vector<uint8_t> file =
      Compress(s, width, height, flat, data + 8, size - 8, quality, restart);

  int w = 0, h = 0;
  if (yuv::MJPGSize(file.data(), file.size(), &w, &h) != 0 || w != width || h != height) {
    __builtin_trap();
  }
  const bool decoded = DecodeAll(file.data(), file.size(), width, height, data[6]) == 0;
  if (decoded != s.supported) __builtin_trap();
  if (flat && s.supported) {
    std::vector<uint8_t> y(static_cast<size_t>(width) * height);
    std::vector<uint8_t> u(static_cast<size_t>(HalfUp(width)) * HalfUp(height));
    std::vector<uint8_t> v(u.size());
    if (yuv::MJPGToI420(file.data(), file.size(), y.data(), width, u.data(), HalfUp(width),
                        v.data(), HalfUp(width), width, height, width, height) != 0 ||
        !Near(y, 0x50) || !Near(u, s.grey ? 128 : 0x80) || !Near(v, s.grey ? 128 : 0xb0)) {
      __builtin_trap();
    }
  }

  const size_t pos = (data[5] | (size_t{data[7]} << 8)) % file.size();
  file[pos] ^= static_cast<uint8_t>(1u << (data[6] & 7));
  if (yuv::MJPGSize(file.data(), file.size(), &w, &h) == 0 &&
      int64_t{w} * h <= kMaxDecodedPixels) {
    (void)DecodeAll(file.data(), file.size(), w, h, data[7]);
  }
}

}  // namespace

// Given FUZZ_SEED_DIR (scripts/run-fuzzers sets it to the corpus folder), writes
// one small frame of every layout there before the corpus is read, so the
// mutation starts from real frames; none are kept in the source tree.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  const char* dir = getenv("FUZZ_SEED_DIR");
  if (dir == nullptr || *dir == '\0') return 0;
  const uint8_t picture[] = {0x10, 0x80, 0xf0, 0x33, 0x7a, 0xc4, 0x05, 0x99, 0x61};
  for (size_t i = 0; i < std::size(kSamplings); ++i) {
    const std::vector<uint8_t> file =
        Compress(kSamplings[i], 24 + 3 * static_cast<int>(i), 17, false, picture,
                 sizeof(picture), 75, i % 2 ? 2 : 0);
    const std::string path = std::string(dir) + "/seed-" + std::to_string(i) + ".jpg";
    if (FILE* f = fopen(path.c_str(), "wb")) {
      (void)fwrite(file.data(), 1, file.size(), f);
      fclose(f);
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)yuv::ValidateJpeg(data, size);
  int width = 0, height = 0;
  if (yuv::MJPGSize(data, size, &width, &height) == 0) {
    if (width <= 0 || height <= 0) __builtin_trap();
    if (int64_t{width} * height <= kMaxDecodedPixels) {
      // The last byte steers the crop: after the end marker libjpeg reads nothing.
      (void)DecodeAll(data, size, width, height, data[size - 1]);
    }
  } else if (size > 0 && data[0] != 0xFF) {
    // Not a frame: the bytes describe one to make (a real frame starts FF).
    RoundTrip(data, size);
  }
  return 0;
}
