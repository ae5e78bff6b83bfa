// Test driver for the numpy model of the background mask steps. Commands on
// standard input, one per line; image bytes (W x H x 4, B G R A) follow the
// commands that take a frame:
//   model W H HISTORY REFINE   a new model (learning on)
//   learn 0|1                  the update flag
//   alpha                      + frame: writes the W x H alpha bytes
//   update                     + frame: learns it
//   state                      writes one text line: sample count, write
//                              index, both centres (%.9g), both cluster
//                              records, then background and foreground
//                              counts and bins
//   equalize W H               + frame: the equalize kernel's alpha bytes
//   alphamap SCALE             the 256 map entries
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "effects/filters/alphamapkernel.h"
#include "effects/filters/backgroundmodel.h"
#include "effects/filters/equalizealphakernel.h"

namespace {

bool ReadFrame(effects::EffectImage* image, int w, int h) {
  image->Create(w, h);
  const size_t n = static_cast<size_t>(w) * h * 4;
  return std::fread(image->data(), 1, n, stdin) == n;
}

void WriteAlpha(const effects::EffectImage& image) {
  const size_t n = static_cast<size_t>(image.width()) * image.height();
  for (size_t i = 0; i < n; ++i) std::putchar(image.data()[4 * i + 3]);
}

}  // namespace

int main() {
  effects::BackgroundModelSettings settings;
  std::unique_ptr<effects::BackgroundModel> model;
  effects::EqualizeAlphaKernel equalize;
  int w = 0, h = 0;
  char line[256];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    char op[32] = {};
    if (std::sscanf(line, "%31s", op) != 1) continue;
    const std::string command = op;
    effects::EffectImage image;
    if (command == "model") {
      int history = 0, refine = 0;
      if (std::sscanf(line, "%*s %d %d %d %d", &w, &h, &history, &refine) != 4) return 2;
      settings.update = true;
      settings.refine = refine != 0;
      model = std::make_unique<effects::BackgroundModel>(&settings, w, h);
      if (!model->Init(static_cast<uint8_t>(history))) return 2;
    } else if (command == "learn") {
      int flag = 0;
      if (std::sscanf(line, "%*s %d", &flag) != 1) return 2;
      settings.update = flag != 0;
    } else if (command == "alpha" || command == "update") {
      if (model == nullptr || !ReadFrame(&image, w, h)) return 2;
      if (command == "alpha") {
        model->ComputeAlpha(&image);
        WriteAlpha(image);
      } else {
        model->Update(&image);
      }
    } else if (command == "state") {
      if (model == nullptr) return 2;
      const effects::AlphaClusters* c = model->clusters();
      std::printf("%llu %u %.9g %.9g", (unsigned long long)model->st_histogram()->sample_count(),
                  model->write_index(), c->centres[0], c->centres[1]);
      for (const auto& s : c->statistics) {
        std::printf(" %llu %.17g %.17g", (unsigned long long)s.count, s.sum, s.sum_of_squares);
      }
      for (const effects::AggregateHistogram* a :
           {model->background_histogram(), model->foreground_histogram()}) {
        std::printf(" %llu", (unsigned long long)a->sample_count);
        for (uint64_t b : a->bins) std::printf(" %llu", (unsigned long long)b);
      }
      std::printf("\n");
    } else if (command == "equalize") {
      int ew = 0, eh = 0;
      if (std::sscanf(line, "%*s %d %d", &ew, &eh) != 2 || !ReadFrame(&image, ew, eh)) return 2;
      equalize.ProcessVideo(0, &image);
      WriteAlpha(image);
    } else if (command == "alphamap") {
      float scale = 0;
      if (std::sscanf(line, "%*s %f", &scale) != 1) return 2;
      for (uint8_t v : effects::BuildAlphaMap(scale)) std::putchar(v);
    } else {
      return 2;
    }
  }
  return 0;
}
