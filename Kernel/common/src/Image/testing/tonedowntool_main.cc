// Test driver for the numpy model of the background tone-down: reads a W x H
// byte image (raw, row-major) from stdin, tones it down and writes a line
// with the average background gray value ("%a"), then the result's bytes.
//   tonedowntool band W H width factor
//   tonedowntool rect W H x1 y1 x2 y2 distance factor
//   tonedowntool poly W H factor avgType n x0 y0 ... x(n-1) y(n-1)
// fpoly reads a float image (raw little-endian float32) instead and tones it
// into a byte or a float destination, written raw in its own type:
//   tonedowntool fpoly W H byte|float factor avgType n x0 y0 ... x(n-1) y(n-1)
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/tonedownbckspp.h"
#include "testing/toolserver.h"

namespace {

ets_IntPolygon polygonOf(char** argvA, int32 countA) {
  ets_IntPolygon polygon;
  polygon.size(countA);
  for (int32 i = 0; i < countA; ++i) polygon[i] = ets_Int2DVec(atoi(argvA[2 * i]), atoi(argvA[2 * i + 1]));
  return polygon;
}

// fpoly: a float source toned into a byte or a float destination.
int floatPolygon(int argc, char** argv) {
  if (argc < 8 || argc != 8 + 2 * atoi(argv[7])) return 2;
  int32 w = atoi(argv[2]), h = atoi(argv[3]);
  eim_FloatImage source(w, h);
  size_t count = static_cast<size_t>(source.size());
  if (count > 0 && fread(source.data, sizeof(float), count, stdin) != count) return 2;
  eim_ByteImage bytes;
  eim_FloatImage floats;
  const bool toBytes = strcmp(argv[4], "byte") == 0;
  if (!toBytes && strcmp(argv[4], "float") != 0) return 2;
  eim_Image& result = toBytes ? static_cast<eim_Image&>(bytes) : static_cast<eim_Image&>(floats);
  eim_ToneDownBckSpp tone;
  tone.toneDecFactor(strtod(argv[5], nullptr));
  tone.pixelAvgType(static_cast<eim_PixelAvgType>(atoi(argv[6])));
  tone.suppress(source, polygonOf(argv + 8, atoi(argv[7])), result);
  printf("%a\n", tone.avgGrayValue());
  fflush(stdout);
  const void* data = toBytes ? static_cast<const void*>(bytes.data) : static_cast<const void*>(floats.data);
  size_t unit = toBytes ? 1 : sizeof(float);
  size_t out = static_cast<size_t>(result.size());
  return out == 0 || fwrite(data, unit, out, stdout) == out ? 0 : 1;
}

}  // namespace

static int toolMain(int argc, char** argv) {
  if (argc < 6) return 2;
  eim_init();
  if (strcmp(argv[1], "fpoly") == 0) return floatPolygon(argc, argv);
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
    tone.suppress(source, polygonOf(argv + 7, atoi(argv[6])), result);
  } else {
    return 2;
  }
  printf("%a\n", tone.avgGrayValue());
  fflush(stdout);
  size_t out = static_cast<size_t>(result.size());
  return out == 0 || fwrite(result.data, 1, out, stdout) == out ? 0 : 1;
}

int main(int argc, char** argv) { return me_testing::serveOrRun(argc, argv, toolMain, [] { eim_init(); }); }
