// Test driver for the numpy cross-checks (scale_model_test.py): reads one
// tightly packed image from stdin, scales or rotates it, writes the result to
// stdout. The portable kernels run unless the last argument is "simd".
//   scale_rotate_tool plane|argb SW SH DW DH FILTER [simd]
//   scale_rotate_tool rotate-plane|rotate-argb W H MODE [simd]
//   scale_rotate_tool transpose W H [simd]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "testing/standard_input.h"
#include "yuv/cpu_id.h"
#include "yuv/rotate.h"
#include "yuv/scale.h"
#include "testing/toolserver.h"

namespace {

// Carries out one image operation per call of toolMain: standard input becomes the source buffer,
// the command word picks a scaler or rotator of the yuv library, and the tightly packed result
// goes to standard output. The choice between plain and SIMD kernels is a setting inside the
// library, so it is made before the first library call. The input length is checked against the
// stated size before pointers are handed over. Failures leave through Fail with status 2 and no
// image bytes written.
std::vector<uint8_t> ReadAll() {
  const std::string bytes = me_testing::readStandardInput();
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

int Fail(const char* why) {
  fprintf(stderr, "scale_rotate_tool: %s\n", why);
  return 2;
}

}  // namespace

static int toolMain(int argc, char** argv) {
  if (argc < 4) return Fail("usage: see the header of scale_rotate_tool.cc");
  const std::string cmd = argv[1];
  const bool simd = std::string(argv[argc - 1]) == "simd";
  if (!simd) yuv::RestrictCpuFlags(0);
  std::vector<uint8_t> src = ReadAll();
  std::vector<uint8_t> dst;
  if (cmd == "plane" || cmd == "argb") {
    if (argc < 7) return Fail("scale needs SW SH DW DH FILTER");
    const int sw = atoi(argv[2]), sh = atoi(argv[3]), dw = atoi(argv[4]), dh = atoi(argv[5]);
    const auto filter = static_cast<yuv::FilterMode>(atoi(argv[6]));
    const int bpp = cmd == "plane" ? 1 : 4;
    // Only magnitudes count here: SW and SH may be negative and reach the scaler with their sign,
    // while the strides stay positive. An argb image of -4 by 2 must bring 4 * 2 * 4 = 32 bytes.
    if (src.size() != static_cast<size_t>(std::abs(sw)) * std::abs(sh) * bpp) {
      return Fail("input size");
    }
    dst.resize(static_cast<size_t>(dw) * dh * bpp);
    if (bpp == 1) {
      yuv::ScalePlane(src.data(), std::abs(sw), sw, sh, dst.data(), dw, dw, dh, filter);
    } else if (yuv::ARGBScale(src.data(), std::abs(sw) * 4, sw, sh, dst.data(), dw * 4, dw, dh,
                              filter) != 0) {
      return Fail("ARGBScale refused");
    }
  } else if (cmd == "rotate-plane" || cmd == "rotate-argb" || cmd == "transpose") {
    const int w = atoi(argv[2]), h = atoi(argv[3]);
    // A transpose has no MODE word, so argv[4] may be absent and must not be read for it.
    const int mode = cmd == "transpose" ? 0 : atoi(argv[4]);
    const int bpp = cmd == "rotate-argb" ? 4 : 1;
    if (src.size() != static_cast<size_t>(w) * std::abs(h) * bpp) return Fail("input size");
    dst.resize(src.size());
    const bool turn = mode == 90 || mode == 270 || cmd == "transpose";
    // A quarter turn swaps the sides, so a result row holds |h| pixels: a 6x4 argb image turned by
    // 90 gets a stride of 16 bytes, unturned 24. The total size stays that of the source.
    const int dst_stride = (turn ? std::abs(h) : w) * bpp;
    int r = 0;
    if (cmd == "transpose") {
      yuv::TransposePlane(src.data(), w, dst.data(), dst_stride, w, h);
    } else if (bpp == 1) {
      r = yuv::RotatePlane(src.data(), w, dst.data(), dst_stride, w, h,
                           static_cast<yuv::RotationMode>(mode));
    } else {
      r = yuv::ARGBRotate(src.data(), w * 4, dst.data(), dst_stride, w, h,
                          static_cast<yuv::RotationMode>(mode));
    }
    if (r != 0) return Fail("rotation refused");
  } else {
    return Fail("unknown command");
  }
  fwrite(dst.data(), 1, dst.size(), stdout);
  return 0;
}

int main(int argc, char** argv) { return me_testing::serveOrRun(argc, argv, toolMain, nullptr); }
