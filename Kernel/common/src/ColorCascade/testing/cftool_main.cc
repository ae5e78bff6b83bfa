// Test driver for the ColorCascade cross-checks: one request a line on stdin,
// one answer a line on stdout.
//   create W H LEVEL SCALE XOFF YOFF FADE X1 Y1 X2 Y2 SEED
// builds a W x H full-chroma luminance-chrominance level whose bytes come
// from a 32-bit LCG (state = state * 1664525 + 1013904223, a byte the top 8
// bits, Y plane first then the UV plane's U, V pairs), runs create and
// answers "w h x y z" then the hex of the Y, U, V bytes; an error answers
// "error".
//   patch W H FORMAT SEED
// builds a W x H RGB image from the same LCG (R, G, B a pixel), runs
// vcf_Patch::create in FORMAT and answers the linear then the squared
// integral image as space-separated int32.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/ColorCascade/colorcascadelib.h"
#include "Kernel/common/src/ColorCascade/image3c.h"
#include "Kernel/common/src/ColorCascade/patch.h"
#include "Kernel/common/src/ColorCascade/patchbuf.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"
#include "Kernel/common/src/Tensor/rect.h"

int main() {
  vcf_init();
  vcf_Image3C image;
  ebs_IntArr buf;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string op;
    in >> op;
    if (op == "patch") {
      int32 w, h, format;
      uint32 seed;
      in >> w >> h >> format >> seed;
      eim_RGBByteImage rgb(w, h);
      for (int32 i = 0; i < w * h; ++i) {
        uint8 c[3];
        for (uint8& b : c) {
          seed = seed * 1664525u + 1013904223u;
          b = static_cast<uint8>(seed >> 24);
        }
        rgb.data[i] = ebs_RGB(c[0], c[1], c[2]);
      }
      vcf_Patch patch;
      vcf_PatchBuf buf;
      patch.create(rgb, static_cast<vcf_ColorFormat>(format), buf);
      for (const ebs_IntArr* arr : {&buf.linE, &buf.sqrE}) {
        for (int32 i = 0; i < arr->size(); ++i) std::printf("%d ", (*arr)[i]);
      }
      std::printf("\n");
      continue;
    }
    int32 w, h, level, xOff, yOff, x1, y1, x2, y2;
    float scale, fade;
    uint32 seed;
    in >> w >> h >> level >> scale >> xOff >> yOff >> fade >> x1 >> y1 >> x2 >> y2 >> seed;
    try {
      eim_SegmLCByteImage source(w, h, 0, false);
      auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<uint8>(seed >> 24);
      };
      for (int32 i = 0; i < w * h; ++i) source.yImage().data[i] = next();
      for (int32 i = 0; i < w * h; ++i) {
        uint8 u = next();
        source.uvImage().data[i] = ebs_UV(u, next());
      }
      ets_Float3DVec corner =
          image.create(source, level, scale, xOff, yOff, fade, ets_IntRect(x1, y1, x2, y2), vcf_YUV0, buf);
      std::printf("%d %d %.9g %.9g %.9g ", image.widthE, image.heightE, static_cast<double>(corner.x),
                  static_cast<double>(corner.y), static_cast<double>(corner.z));
      for (int32 i = 0; i < image.dataE.size(); ++i) std::printf("%02x", image.dataE[i]);
      std::printf("\n");
    } catch (const ert_Error&) {
      std::printf("error\n");
    }
  }
  return 0;
}
