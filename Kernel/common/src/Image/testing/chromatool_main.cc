// Test driver for the numpy models of the chroma filters, the RGB-to-YUV
// rule and histogram equalisation: reads one plane's raw bytes from stdin,
// runs one operation and writes a line with the result's width and height,
// then its raw bytes.
//   chromatool halve W H type       (U, V pairs in; type 1 fast, 2 smooth)
//   chromatool double W H type
//   chromatool yuv W H              (R, G, B triples in; the sizes of the Y
//                                    and the U, V plane, then their bytes)
//   chromatool equalize W H         (gray bytes in)
//   chromatool equalize W H x1 y1 x2 y2
//   chromatool warp W H xx xy yx yy x y w h limit interpolate
//                                   (gray bytes in; the result's size line
//                                    also carries the inverse transform's
//                                    six floats in hex, as the model takes
//                                    the inversion from the library)
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>

#include "Kernel/common/src/Image/filterwarp.h"
#include "Kernel/common/src/Image/histequalization.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"
#include "testing/toolserver.h"

namespace {

template <class Image>
bool readPixels(Image& imageA) {
  size_t bytes = sizeof(typename Image::Pixel) * static_cast<size_t>(imageA.size());
  return bytes == 0 || fread(imageA.data, 1, bytes, stdin) == bytes;
}

template <class Image>
void writePixels(const Image& imageA, bool headerA) {
  if (headerA) printf("%d %d\n", imageA.width(), imageA.height());
  fflush(stdout);
  if (imageA.size() > 0) {
    fwrite(imageA.data, sizeof(typename Image::Pixel), static_cast<size_t>(imageA.size()), stdout);
  }
  fflush(stdout);
}

int run(int argc, char** argv) {
  const std::string op = argv[1];
  int32 w = atoi(argv[2]), h = atoi(argv[3]);
  if ((op == "halve" || op == "double") && argc == 5) {
    eim_UVByteImage plane(w, h), out;
    if (!readPixels(plane)) return 2;
    eim_YuvSampleType type = static_cast<eim_YuvSampleType>(atoi(argv[4]));
    if (op == "halve") {
      eim_SegmLCByteImage::downsampleBy2(plane, out, type);
    } else {
      eim_SegmLCByteImage::upsampleBy2(plane, out, type);
    }
    writePixels(out, true);
    return 0;
  }
  if (op == "yuv" && argc == 4) {
    eim_RGBByteImage colour(w, h);
    if (!readPixels(colour)) return 2;
    eim_SegmLCByteImage lc(colour);
    printf("%d %d\n%d %d\n", lc.width(), lc.height(), lc.uvImage().width(), lc.uvImage().height());
    writePixels(lc.yImage(), false);
    writePixels(lc.uvImage(), false);
    return 0;
  }
  if (op == "equalize" && (argc == 4 || argc == 8)) {
    eim_ByteImage gray(w, h), out;
    if (!readPixels(gray)) return 2;
    eim_HistEqualization eq;
    if (argc == 4) {
      eq.equalize(gray, out);
    } else {
      eq.equalize(gray, ets_IntRect(atoi(argv[4]), atoi(argv[5]), atoi(argv[6]), atoi(argv[7])), out);
    }
    writePixels(out, true);
    return 0;
  }
  if (op == "warp" && argc == 14) {
    eim_ByteImage gray(w, h), out;
    if (!readPixels(gray)) return 2;
    float v[6];
    for (int32 i = 0; i < 6; ++i) v[i] = strtof(argv[4 + i], nullptr);
    ets_Float2DAlt alt(ets_Float2DVec(v[4], v[5]), ets_Float2DMat(v[0], v[1], v[2], v[3]));
    ets_Float2DAlt inverse(alt);
    inverse.invert();
    eim_filterWarp(out, gray, alt, atoi(argv[10]), atoi(argv[11]), strtof(argv[12], nullptr), strcmp(argv[13], "1") == 0);
    printf("%d %d %a %a %a %a %a %a\n", out.width(), out.height(), static_cast<double>(inverse.mat.xx),
           static_cast<double>(inverse.mat.xy), static_cast<double>(inverse.mat.yx), static_cast<double>(inverse.mat.yy),
           static_cast<double>(inverse.vec.x), static_cast<double>(inverse.vec.y));
    writePixels(out, false);
    return 0;
  }
  return 2;
}

}  // namespace

static int toolMain(int argc, char** argv) {
  if (argc < 4) return 2;
  eim_init();
  try {
    return run(argc, argv);
  } catch (const ert_Error& errorA) {
    fprintf(stderr, "%s\n", errorA.message);
    return 1;
  }
}

int main(int argc, char** argv) { return me_testing::serveOrRun(argc, argv, toolMain, [] { eim_init(); }); }
