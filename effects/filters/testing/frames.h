// Test helpers of the filter tests: effect images filled by a rule, pixel
// reads, and an effect made by the real catalogue and initialised from JSON
// text. Test-only; never linked into the module.
#ifndef EFFECTS_FILTERS_TESTING_FRAMES_H_
#define EFFECTS_FILTERS_TESTING_FRAMES_H_

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include <json/json.h>

#include "effects/effectfactory.h"
#include "effects/effectimage.h"

namespace effects {
namespace testing_frames {

using Bgra = std::array<uint8_t, 4>;

inline Bgra At(const EffectImage& image, int x, int y) {
  Bgra p;
  std::memcpy(p.data(), image.data() + (static_cast<size_t>(y) * image.width() + x) * 4, 4);
  return p;
}

// A w × h image whose pixel (x, y) is rule(x, y).
inline void Fill(EffectImage* image, int w, int h, const std::function<Bgra(int, int)>& rule) {
  image->Create(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Bgra p = rule(x, y);
      std::memcpy(image->data() + (static_cast<size_t>(y) * w + x) * 4, p.data(), 4);
    }
  }
}

// Seeded pseudo-random opaque pixels.
inline void FillNoise(EffectImage* image, int w, int h, uint32_t seed) {
  Fill(image, w, h, [&seed](int, int) {
    seed = seed * 1664525u + 1013904223u;
    return Bgra{uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8), 255};
  });
}

inline Json::Value Parse(const std::string& text) {
  Json::Value v;
  Json::Reader().parse(text, v);
  return v;
}

// An initialised, enabled effect of the catalogue, destroyed with its holder.
struct MadeEffect {
  MadeEffect(CommonEffectFactory* factory, const std::string& name, const std::string& properties)
      : factory_(factory), effect_(factory->CreateEffect(name)) {
    if (effect_ == nullptr) return;
    effect_->set_id(name);
    effect_->Init(Parse(properties));
    effect_->SetEnabled(true);
  }
  ~MadeEffect() {
    if (effect_ != nullptr) factory_->DestroyEffect(effect_);
  }
  MadeEffect(const MadeEffect&) = delete;
  MadeEffect& operator=(const MadeEffect&) = delete;
  Effect* operator->() const { return effect_; }
  Effect* get() const { return effect_; }

  CommonEffectFactory* factory_;
  Effect* effect_;
};

}  // namespace testing_frames
}  // namespace effects

#endif  // EFFECTS_FILTERS_TESTING_FRAMES_H_
