// Test driver for the numpy models of the filter kernels' tables:
//   filters_model_driver bcs BRIGHTNESS CONTRAST SATURATION
// writes the brightness-contrast-saturation kernel's 32,768-byte table;
//   filters_model_driver bilateral_table RANGE
// writes the bilateral weight table: per centre bin, 128 fine and 8 coarse
// weights as 32-bit little-endian numbers.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "effects/filters/bilateralkernel.h"
#include "effects/filters/simplebcskernel.h"

namespace {

float Arg(char** argv, int argc, int i) { return i < argc ? std::strtof(argv[i], nullptr) : 0.0f; }

}  // namespace

int main(int argc, char** argv) {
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
  return 2;
}
