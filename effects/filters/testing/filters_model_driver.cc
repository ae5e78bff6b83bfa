// Test driver for the numpy models of the filter kernels' tables:
//   filters_model_driver bcs BRIGHTNESS CONTRAST SATURATION
// writes the brightness-contrast-saturation kernel's 32,768-byte table;
//   filters_model_driver bilateral_table RANGE
// writes the bilateral weight table: per centre bin, 128 fine and 8 coarse
// weights as 32-bit little-endian numbers;
//   filters_model_driver multiply < two images, each "W H\n" + W*H*4 bytes
// writes "W H\n" and the first image after the multiply kernel.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "effects/filters/bilateralkernel.h"
#include "effects/filters/cartooneffect.h"
#include "effects/filters/simplebcskernel.h"
#include "testing/toolserver.h"

namespace {

bool ReadImage(effects::EffectImage* image) {
  int w = 0, h = 0;
  if (std::scanf("%d %d", &w, &h) != 2 || w < 1 || h < 1) return false;
  (void)std::getchar();  // the line feed
  image->Create(w, h);
  const size_t n = static_cast<size_t>(w) * h * 4;
  return std::fread(image->data(), 1, n, stdin) == n;
}

float Arg(char** argv, int argc, int i) { return i < argc ? std::strtof(argv[i], nullptr) : 0.0f; }

}  // namespace

static int toolMain(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string op = argv[1];
  if (op == "bcs") {
    effects::SimpleBcsKernel kernel;
    kernel.brightness_ = Arg(argv, argc, 2);
    kernel.contrast_ = Arg(argv, argc, 3);
    kernel.saturation_ = Arg(argv, argc, 4);
    kernel.BuildTable();
    std::fwrite(kernel.table(), 1, effects::SimpleBcsKernel::kTableSize, stdout);
    return 0;
  }
  if (op == "bilateral_table") {
    const effects::BilateralWeightTable table(static_cast<int32_t>(Arg(argv, argc, 2)));
    for (int c = 0; c < effects::BilateralWeightTable::kBins; ++c) {
      std::fwrite(table.entries()[c].fine, 4, 128, stdout);
      std::fwrite(table.entries()[c].coarse, 4, 8, stdout);
    }
    return 0;
  }
  if (op == "multiply") {
    effects::EffectImage frame, second;
    if (!ReadImage(&frame) || !ReadImage(&second)) return 2;
    effects::MultiplyKernel(&second).ProcessVideo(0, &frame);
    std::printf("%d %d\n", frame.width(), frame.height());
    std::fwrite(frame.data(), 4, static_cast<size_t>(frame.width()) * frame.height(), stdout);
    return 0;
  }
  return 2;
}

int main(int argc, char** argv) { return me_testing::serveOrRun(argc, argv, toolMain, nullptr); }
