// Test driver for the numpy models of the convolutions: reads the x kernel,
// the y kernel and a W x H float image (raw float32, row-major) from stdin
// and writes the raw pixels of the separable convolution; with "wrap", reads
// a KW x KH float32 kernel and a W x H byte image and writes eim_convolution's
// float32 result.
//   convtool NX NY W H
//   convtool wrap KW KH W H
#include <cstdio>
#include <cstdlib>

#include <cstring>

#include "Kernel/common/src/Image/boundaryextractor.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/sep2dconvolution.h"
#include "testing/toolserver.h"

namespace {

bool get(float* dataA, int32 countA) {
  size_t bytes = sizeof(float) * static_cast<size_t>(countA);
  return bytes == 0 || fread(dataA, 1, bytes, stdin) == bytes;
}

}  // namespace

int wrapConvolution(char** argv) {
  int32 kw = atoi(argv[2]), kh = atoi(argv[3]), w = atoi(argv[4]), h = atoi(argv[5]);
  eim_FloatImage kernel(kw, kh), dst;
  eim_ByteImage src(w, h);
  size_t pixels = static_cast<size_t>(src.size());
  if (!get(kernel.data, kernel.size()) || (pixels > 0 && fread(src.data, 1, pixels, stdin) != pixels)) return 2;
  eim_convolution(src, kernel, dst);
  size_t bytes = sizeof(float) * static_cast<size_t>(dst.size());
  return bytes == 0 || fwrite(dst.data, 1, bytes, stdout) == bytes ? 0 : 1;
}

static int toolMain(int argc, char** argv) {
  if (argc == 6 && strcmp(argv[1], "wrap") == 0) {
    eim_init();
    return wrapConvolution(argv);
  }
  if (argc != 5) return 2;
  eim_init();
  int32 nx = atoi(argv[1]), ny = atoi(argv[2]), w = atoi(argv[3]), h = atoi(argv[4]);
  ets_FloatVec kx, ky;
  kx.size(nx);
  ky.size(ny);
  eim_FloatImage src(w, h), dst;
  if (!get(kx.data, nx) || !get(ky.data, ny) || !get(src.data, src.size())) return 2;
  eim_Sep2DConvolution filter;
  filter.xKernel(kx);
  filter.yKernel(ky);
  filter.convolve(src, dst);
  size_t bytes = sizeof(float) * static_cast<size_t>(dst.size());
  return bytes == 0 || fwrite(dst.data, 1, bytes, stdout) == bytes ? 0 : 1;
}

int main(int argc, char** argv) { return me_testing::serveOrRun(argc, argv, toolMain, [] { eim_init(); }); }
