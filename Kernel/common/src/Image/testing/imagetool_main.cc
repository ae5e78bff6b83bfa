// Test driver for the numpy models: reads one image's raw pixels from stdin,
// runs one operation and writes the result's raw pixels (after a line with
// its width, height and, for rescale, the covered rectangle) to stdout.
//   imagetool rescale <type> W H x1 y1 x2 y2 w h
//   imagetool rotate <type> W H angle cx cy
//   imagetool warp <type> W H a b c d tx ty w h
//   imagetool warpinv rgb W H a b c d tx ty w h
//   imagetool label byte W H          (labels as int32, then the counts)
//   imagetool pyramid byte W H depth  (every level's pixels, level 0 first)
//   imagetool yuv rgb W H             (input pixels are Y, U, V triples)
//   imagetool lc rgb W H r            (a luminance-chrominance image of ratio r:
//                                      luminance from the first bytes of the
//                                      pixels, the (W >> r) x (H >> r) pairs from
//                                      the other two bytes of the first pixels)
// <type>: byte, short, int, float or rgb (rescale and warp; pixels r, g, b).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/intimage.h"
#include "Kernel/common/src/Image/pyramidalimage.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"
#include "Kernel/common/src/Image/shortimage.h"
#include "Kernel/common/src/Image/uvbyteimage.h"
#include "testing/toolserver.h"

namespace {

template <class Image>
int run(int argc, char** argv) {
  const std::string op = argv[1];
  int32 w = atoi(argv[3]), h = atoi(argv[4]);
  Image source(w, h);
  size_t bytes = sizeof(typename Image::Pixel) * static_cast<size_t>(source.size());
  if (bytes > 0 && fread(source.data, 1, bytes, stdin) != bytes) return 2;
  Image result;
  ets_IntRect covered;
  // The trigonometry and the inverse come from the C library and the Tensor
  // library; the model takes them from here and checks everything else.
  std::string extra;
  char buffer[512];
  if (op == "rescale" && argc == 11) {
    covered = result.rescale(source, ets_IntRect(atoi(argv[5]), atoi(argv[6]), atoi(argv[7]), atoi(argv[8])),
                             atoi(argv[9]), atoi(argv[10]));
  } else if (op == "rotate" && argc == 8) {
    float angle = strtof(argv[5], nullptr);
    snprintf(buffer, sizeof(buffer), " %a %a", static_cast<double>(std::sin(angle)), static_cast<double>(std::cos(angle)));
    extra = buffer;
    result.rotate(source, angle, atoi(argv[6]), atoi(argv[7]));
  } else if (op == "warp" && argc == 13) {
    ets_Float2DAlt alt(ets_Float2DVec(strtof(argv[9], nullptr), strtof(argv[10], nullptr)),
                       ets_Float2DMat(strtof(argv[5], nullptr), strtof(argv[6], nullptr), strtof(argv[7], nullptr),
                                      strtof(argv[8], nullptr)));
    ets_Float2DAlt inverse(alt);
    inverse.invert();
    snprintf(buffer, sizeof(buffer), " %a %a %a %a %a %a", static_cast<double>(inverse.mat.xx),
             static_cast<double>(inverse.mat.xy), static_cast<double>(inverse.mat.yx), static_cast<double>(inverse.mat.yy),
             static_cast<double>(inverse.vec.x), static_cast<double>(inverse.vec.y));
    extra = buffer;
    result.warp(source, alt, atoi(argv[11]), atoi(argv[12]));
  } else if (op == "warpinv" && argc == 13) {
    if constexpr (std::is_same_v<Image, eim_RGBByteImage>) {
      ets_Float2DAlt alt(ets_Float2DVec(strtof(argv[9], nullptr), strtof(argv[10], nullptr)),
                         ets_Float2DMat(strtof(argv[5], nullptr), strtof(argv[6], nullptr), strtof(argv[7], nullptr),
                                        strtof(argv[8], nullptr)));
      result.warpInverse(source, alt, atoi(argv[11]), atoi(argv[12]));
    } else {
      return 2;
    }
  } else if (op == "yuv" && argc == 5) {
    if constexpr (std::is_same_v<Image, eim_RGBByteImage>) {
      eim_ByteImage y(w, h);
      eim_UVByteImage uv(w, h);
      for (int32 i = 0; i < source.size(); ++i) {
        y.data[i] = source.data[i].r;
        uv.data[i] = ebs_UV(source.data[i].g, source.data[i].b);
      }
      result.import(y, uv);
    } else {
      return 2;
    }
  } else if (op == "lc" && argc == 6) {
    if constexpr (std::is_same_v<Image, eim_RGBByteImage>) {
      int32 r = atoi(argv[5]);
      eim_SegmLCByteImage lc;
      lc.size(w, h, r);
      lc.uvImage().size(w >> r, h >> r);
      for (int32 i = 0; i < source.size(); ++i) lc.yImage().data[i] = source.data[i].r;
      for (int32 i = 0; i < lc.uvImage().size(); ++i) lc.uvImage().data[i] = ebs_UV(source.data[i].g, source.data[i].b);
      result = lc;
    } else {
      return 2;
    }
  } else if (op == "label" && argc == 5) {
    if constexpr (std::is_same_v<Image, eim_ByteImage>) {
      eim_IntImage labels;
      ebs_IntArr counts;
      source.labelComponents(labels, counts);
      printf("%d %d %d\n", labels.width(), labels.height(), counts.ert_TmplArr<int32>::size());
      fflush(stdout);
      fwrite(labels.data, sizeof(int32), static_cast<size_t>(labels.size()), stdout);
      fwrite(counts.data, sizeof(int32), static_cast<size_t>(counts.ert_TmplArr<int32>::size()), stdout);
      return 0;
    }
    return 2;
  } else if (op == "pyramid" && argc == 6) {
    if constexpr (std::is_same_v<Image, eim_ByteImage>) {
      eim_PyramidalImage pyramid;
      pyramid.depth(atoi(argv[5]));
      pyramid = static_cast<const eim_Image&>(source);
      printf("%d %d %d\n", pyramid.width(), pyramid.height(), pyramid.depth());
      fflush(stdout);
      for (int32 i = 0; i < pyramid.depth(); ++i) {
        const eim_ByteImage& level = static_cast<const eim_ByteImage&>(pyramid.image(i));
        if (level.size() > 0) fwrite(level.data, 1, static_cast<size_t>(level.size()), stdout);
      }
      return 0;
    }
    return 2;
  } else {
    return 2;
  }
  printf("%d %d %d %d %d %d%s\n", result.width(), result.height(), covered.vecMin.x, covered.vecMin.y,
         covered.vecMax.x, covered.vecMax.y, extra.c_str());
  fflush(stdout);
  if (result.size() > 0) fwrite(result.data, sizeof(typename Image::Pixel), static_cast<size_t>(result.size()), stdout);
  return 0;
}

}  // namespace

static int toolMain(int argc, char** argv) {
  if (argc < 5) return 2;
  eim_init();
  const std::string type = argv[2];
  try {
    if (type == "byte") return run<eim_ByteImage>(argc, argv);
    if (type == "short") return run<eim_ShortImage>(argc, argv);
    if (type == "int") return run<eim_IntImage>(argc, argv);
    if (type == "float") return run<eim_FloatImage>(argc, argv);
    if (type == "rgb") return run<eim_RGBByteImage>(argc, argv);
  } catch (const ert_Error& errorA) {
    fprintf(stderr, "%s\n", errorA.message);
    return 3;
  }
  return 2;
}

int main(int argc, char** argv) { return me_testing::serveOrRun(argc, argv, toolMain, [] { eim_init(); }); }
