// Test driver for the numpy model of the background tone-down: reads a W x H
// byte image (raw, row-major) from stdin, tones it down and writes a line
// with the average background gray value ("%a"), then the result's bytes.
//   tonedowntool band W H width factor
//   tonedowntool rect W H x1 y1 x2 y2 distance factor
//   tonedowntool poly W H factor avgType n x0 y0 ... x(n-1) y(n-1)
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/tonedownbckspp.h"
#include "testing/toolserver.h"

static int toolMain(int argc, char** argv) {
  if (argc < 6) return 2;
  eim_init();
  int32 w = atoi(argv[2]), h = atoi(argv[3]);
  eim_ByteImage source(w, h), result;
  size_t bytes = static_cast<size_t>(source.size());
  if (bytes > 0 && fread(source.data, 1, bytes, stdin) != bytes) return 2;
  eim_ToneDownBckSpp tone;
  if (strcmp(argv[1], "band") == 0 && argc == 6) {
    tone.toneDecFactor(strtod(argv[5], nullptr));
    tone.suppress(source, atoi(argv[4]), result);
  } else if (strcmp(argv[1], "rect") == 0 && argc == 10) {
    tone.toneDecFactor(strtod(argv[9], nullptr));
    tone.suppress(source, ets_IntRect(atoi(argv[4]), atoi(argv[5]), atoi(argv[6]), atoi(argv[7])), atoi(argv[8]),
                  result);
  } else if (strcmp(argv[1], "poly") == 0 && argc >= 7 && argc == 7 + 2 * atoi(argv[6])) {
    tone.toneDecFactor(strtod(argv[4], nullptr));
    tone.pixelAvgType(static_cast<eim_PixelAvgType>(atoi(argv[5])));
    ets_IntPolygon polygon;
    polygon.size(atoi(argv[6]));
    for (int32 i = 0; i < polygon.size(); ++i) polygon[i] = ets_Int2DVec(atoi(argv[7 + 2 * i]), atoi(argv[8 + 2 * i]));
    tone.suppress(source, polygon, result);
  } else {
    return 2;
  }
  printf("%a\n", tone.avgGrayValue());
  fflush(stdout);
  size_t out = static_cast<size_t>(result.size());
  return out == 0 || fwrite(result.data, 1, out, stdout) == out ? 0 : 1;
}

int main(int argc, char** argv) { return me_testing::serveOrRun(argc, argv, toolMain, [] { eim_init(); }); }
