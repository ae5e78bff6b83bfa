// Test driver for the numpy replay of the gradient-histogram feature map:
//   hogfeatures_driver < "W H\n" + W*H*4 bytes (B, G, R, A rows)
// writes "H W C\n" and the map's H*W*C float32 values in storage order.
#include <cstdio>
#include <vector>

#include "effects/handengine/hogextractor.h"
#include "testing/toolserver.h"

static int toolMain(int, char**) {
  int w = 0, h = 0;
  if (std::scanf("%d %d", &w, &h) != 2 || w < 1 || h < 1 || w > 4096 || h > 4096) return 2;
  (void)std::getchar();
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
  if (std::fread(pixels.data(), 1, pixels.size(), stdin) != pixels.size()) return 2;
  effects::SoftHogExtractor extractor{effects::HogExtractorParams()};
  const effects::HogImage image(h, w, 4, pixels.data());
  if (!extractor.SetImage(&image)) return 1;
  std::printf("%d %d %d\n", extractor.map_rows(), extractor.map_cols(),
              extractor.map_channels());
  std::fflush(stdout);
  const auto& f = extractor.features();
  if (!f.empty()) std::fwrite(f.data(), sizeof(float), f.size(), stdout);
  return 0;
}

int main(int argc, char** argv) { return me_testing::serveOrRun(argc, argv, toolMain, nullptr); }
