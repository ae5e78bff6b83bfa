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
//   feature W H FORMAT SEED HEX
// reads the binary object HEX (a quad, rect or wave feature), makes the
// patch of the RGB image above over its window at (0, 0), and answers, for
// each atom, its response and its contribution (quad and wave: the floats
// as %a; rect: the integers, with the norm of the window), then the status,
// stage, stages, activity and confidence of the evaluation into a fresh
// opinion; "error" when reading fails.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/ColorCascade/colorcascadelib.h"
#include "Kernel/common/src/ColorCascade/image3c.h"
#include "Kernel/common/src/ColorCascade/opinion.h"
#include "Kernel/common/src/ColorCascade/patch.h"
#include "Kernel/common/src/ColorCascade/patchbuf.h"
#include "Kernel/common/src/ColorCascade/quadfeature.h"
#include "Kernel/common/src/ColorCascade/rectfeature.h"
#include "Kernel/common/src/ColorCascade/wavefeature.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"
#include "Kernel/common/src/Tensor/rect.h"

namespace {

eim_RGBByteImage lcgImage(int32 wA, int32 hA, uint32 seedA) {
  eim_RGBByteImage rgb(wA, hA);
  for (int32 i = 0; i < wA * hA; ++i) {
    uint8 c[3];
    for (uint8& b : c) {
      seedA = seedA * 1664525u + 1013904223u;
      b = static_cast<uint8>(seedA >> 24);
    }
    rgb.data[i] = ebs_RGB(c[0], c[1], c[2]);
  }
  return rgb;
}

void answerFeature(std::istringstream& inA) {
  int32 w, h, format;
  uint32 seed;
  std::string hex;
  inA >> w >> h >> format >> seed >> hex;
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  ebs_ObjectPtr object;
  try {
    esm_InMemStream in(bytes.data(), static_cast<int64>(bytes.size()), esm_IO_BINARY);
    ebs_readObject(in, object);
  } catch (const ert_Error&) {
    std::printf("error\n");
    return;
  }
  vcf_Patch patch;
  vcf_PatchBuf buf;
  patch.create(lcgImage(w, h, seed), static_cast<vcf_ColorFormat>(format), buf);
  const vcf_Feature& feature = static_cast<const vcf_Feature&>(*object);
  patch.widthE = feature.patchWidth();
  patch.heightE = feature.patchHeight();
  if (const auto* q = dynamic_cast<const vcf_QuadFeature*>(&feature)) {
    for (int32 i = 0; i < q->atoms(); ++i) {
      float r = q->quadDataArrE[i].response(patch, q->minVarianceE);
      std::printf("%a %a ", static_cast<double>(r), static_cast<double>(q->quadDataArrE[i].activity(r)));
    }
  } else if (const auto* rf = dynamic_cast<const vcf_RectFeature*>(&feature)) {
    for (int32 i = 0; i < rf->atoms(); ++i) {
      int32 r = rf->rectDataArrE[i].response(patch.linE, patch.intWidthE);
      std::printf("%d %d ", r, rf->rectDataArrE[i].activity(r, 1000));
    }
  } else if (const auto* wf = dynamic_cast<const vcf_WaveFeature*>(&feature)) {
    float mean = static_cast<float>(1.0 / (static_cast<double>(wf->colsE) * wf->colsE));
    for (int32 i = 0; i < wf->atoms(); ++i) {
      float r = wf->waveDataArrE[i].response(patch, wf->colsE, wf->minVarianceE, mean);
      std::printf("%a %a ", static_cast<double>(r), static_cast<double>(wf->waveDataArrE[i].activity(r)));
    }
  }
  vcf_Opinion opinion;
  int32 status = feature.evaluate(patch, opinion);
  std::printf("| %d %u %u %a %a\n", status, opinion.stageE, opinion.stagesE, static_cast<double>(opinion.activityE),
              static_cast<double>(opinion.confidenceE));
}

}  // namespace

int main() {
  vcf_init();
  vcf_Image3C image;
  ebs_IntArr buf;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string op;
    in >> op;
    if (op == "feature") {
      answerFeature(in);
      continue;
    }
    if (op == "patch") {
      int32 w, h, format;
      uint32 seed;
      in >> w >> h >> format >> seed;
      eim_RGBByteImage rgb = lcgImage(w, h, seed);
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
