// Test driver for the numpy model of the separable convolution: reads the
// x kernel, the y kernel and a W x H float image (raw float32, row-major)
// from stdin and writes the raw pixels of the convolved image.
//   convtool NX NY W H
#include <cstdio>
#include <cstdlib>

#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/sep2dconvolution.h"

namespace {

bool get(float* dataA, int32 countA) {
  size_t bytes = sizeof(float) * static_cast<size_t>(countA);
  return bytes == 0 || fread(dataA, 1, bytes, stdin) == bytes;
}

}  // namespace

int main(int argc, char** argv) {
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
