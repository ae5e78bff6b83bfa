// Test driver for the bit-image cross-check (served, testing/toolserver.h):
//   bits W H R r BW BH SCALES
//     reads W x H image bytes (row by row) from stdin, assigns them to a
//     vbf_Scanner (patch 4 x 4, the given radii and borders) at the first of
//     the comma-separated SCALES and goes to each further one with
//     goToScale. For each scale it writes, little-endian: float32 scale,
//     int32 bit width, int32 bit height, then the bands' words row by row
//     (band b, column x at b * width + x). An error answers "error
//     <message>" and status 1.
//   local W H R r E K
//     the same image to a vbf_LocalScanner (patch 2 x 2, scale exp E) and K
//     nextOffset calls; writes int32 offset x, offset y, bit width, bit
//     height and the bands' words.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/BitFeature/bitfeaturelib.h"
#include "Kernel/common/src/BitFeature/localscanner.h"
#include "Kernel/common/src/BitFeature/scanner.h"
#include "testing/standard_input.h"
#include "testing/toolserver.h"

namespace {

void put(const void* dataA, size_t sizeA) {
  if (sizeA > 0) fwrite(dataA, 1, sizeA, stdout);
}

void putBits(const vbf_Scanner& scannerA) {
  const float scale = scannerA.scaleE;
  const int32 head[2] = {scannerA.bitWidthE, scannerA.bitHeightE};
  put(&scale, 4);
  put(head, sizeof head);
  for (int32 b = 0; b < scannerA.bandCount(); ++b) {
    for (int32 x = 0; x < scannerA.bitWidthE; ++x) {
      const uint32 word = scannerA.bandWord(b, x);
      put(&word, 4);
    }
  }
}

int localMain(int argc, char** argv) {
  if (argc != 8) {
    fprintf(stderr, "usage: local W H R r E K\n");
    return 2;
  }
  const int32 w = atoi(argv[2]);
  const int32 h = atoi(argv[3]);
  vbf_BitParam param;
  param.outerRadiusE = atoi(argv[4]);
  param.innerRadiusE = atoi(argv[5]);
  vbf_LocalScanner scanner;
  scanner.patchWidthE = scanner.patchHeightE = 2;
  scanner.scaleExpE = atoi(argv[6]);
  const int32 offsets = atoi(argv[7]);
  std::string pixels = me_testing::readStandardInput();
  if (static_cast<int64>(pixels.size()) != static_cast<int64>(w) * h) return 2;
  eim_ByteImage image(w, h);
  for (int32 y = 0; y < h; ++y) memcpy(image.row(y), pixels.data() + static_cast<size_t>(y) * w, w);
  try {
    scanner.assign(image, param);
    for (int32 i = 0; i < offsets; ++i) {
      if (!scanner.nextOffset()) {
        printf("error no offset %d", i + 1);
        return 1;
      }
    }
  } catch (const ert_Error& e) {
    printf("error %s", e.message);
    return 1;
  }
  const int32 head[4] = {scanner.offsetXE, scanner.offsetYE, scanner.bitWidthE, scanner.bitHeightE};
  put(head, sizeof head);
  for (int32 b = 0; b < scanner.bandCount(); ++b) {
    for (int32 x = 0; x < scanner.bitWidthE; ++x) {
      const uint32 word = scanner.bandWord(b, x);
      put(&word, 4);
    }
  }
  return 0;
}

int toolMain(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "local") return localMain(argc, argv);
  if (argc != 9 || std::string(argv[1]) != "bits") {
    fprintf(stderr, "usage: bits W H R r BW BH SCALES\n");
    return 2;
  }
  const int32 w = atoi(argv[2]);
  const int32 h = atoi(argv[3]);
  vbf_BitParam param;
  param.outerRadiusE = atoi(argv[4]);
  param.innerRadiusE = atoi(argv[5]);
  vbf_Scanner scanner;
  scanner.patchWidthE = scanner.patchHeightE = 4;
  scanner.maxScaleE = -1.0f;
  scanner.borderWidthE = atoi(argv[6]);
  scanner.borderHeightE = atoi(argv[7]);
  std::vector<float> scales;
  std::stringstream list(argv[8]);
  for (std::string item; std::getline(list, item, ',');) scales.push_back(strtof(item.c_str(), nullptr));
  std::string pixels = me_testing::readStandardInput();
  if (scales.empty() || static_cast<int64>(pixels.size()) != static_cast<int64>(w) * h) {
    fprintf(stderr, "bad case\n");
    return 2;
  }
  eim_ByteImage image(w, h);
  for (int32 y = 0; y < h; ++y) memcpy(image.row(y), pixels.data() + static_cast<size_t>(y) * w, w);
  try {
    scanner.minScaleE = scales[0];
    scanner.assign(image, param);
    putBits(scanner);
    for (size_t i = 1; i < scales.size(); ++i) {
      if (!scanner.goToScale(scales[i])) {
        printf("error unreachable %g", static_cast<double>(scales[i]));
        return 1;
      }
      putBits(scanner);
    }
  } catch (const ert_Error& e) {
    printf("error %s", e.message);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return me_testing::serveOrRun(argc, argv, toolMain, [] { vbf_init(); }); }
