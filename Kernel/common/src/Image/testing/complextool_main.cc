// Test driver for the numpy model of the complex image's arithmetic: reads
// two W x H complex images (raw float pairs, row-major) from stdin and
// writes the raw pixels of a * b, a + b, a - b, a * c, a + c, conj( a ) and
// a * f (f the real parts of b as a float image), then the minimum and
// maximum of the real parts, imaginary parts and magnitudes of a.
//   complextool W H c.re c.im
#include <cstdio>
#include <cstdlib>

#include "Kernel/common/src/Image/compleximage.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "testing/toolserver.h"

namespace {

bool put(const eim_ComplexImage& imageA) {
  size_t bytes = sizeof(ebs_Complex) * static_cast<size_t>(imageA.size());
  return bytes == 0 || fwrite(imageA.data, 1, bytes, stdout) == bytes;
}

}  // namespace

static int toolMain(int argc, char** argv) {
  if (argc != 5) return 2;
  eim_init();
  int32 w = atoi(argv[1]), h = atoi(argv[2]);
  ebs_Complex c(strtof(argv[3], nullptr), strtof(argv[4], nullptr));
  eim_ComplexImage a(w, h), b(w, h);
  size_t bytes = sizeof(ebs_Complex) * static_cast<size_t>(a.size());
  if (bytes > 0 && (fread(a.data, 1, bytes, stdin) != bytes || fread(b.data, 1, bytes, stdin) != bytes)) return 2;
  eim_FloatImage reals(w, h);
  for (int32 i = 0; i < a.size(); ++i) reals.data[i] = b.data[i].re;
  bool ok = put(a * b) && put(a + b) && put(a - b) && put(a * c) && put(a + c) && put(a.conjugate()) && put(a * reals);
  float stats[6];
  for (int32 t = 0; t < 3; ++t) a.range(static_cast<ebs_CmplConvType>(t + 1), stats[2 * t], stats[2 * t + 1]);
  ok = ok && fwrite(stats, sizeof(float), 6, stdout) == 6;
  return ok ? 0 : 1;
}

int main(int argc, char** argv) { return me_testing::serveOrRun(argc, argv, toolMain, [] { eim_init(); }); }
