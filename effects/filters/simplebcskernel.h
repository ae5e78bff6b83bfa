// SimpleBcsKernel: brightness, contrast and saturation through one lookup
// table of 128 luma rows × 256 channel values, and SimpleBcsEffect
// ("simple_bcs"), its one-kernel effect. The settings and the stale flag are
// public building blocks (the automatic-brightness steering writes the
// brightness and the flag): a writer changes a setting only when the new
// value differs, and then marks the table stale; the next frame rebuilds it.
// Writers hold the owning effect's locks; ProcessVideo runs under its video
// lock, so the kernel takes none.
#ifndef EFFECTS_FILTERS_SIMPLEBCSKERNEL_H_
#define EFFECTS_FILTERS_SIMPLEBCSKERNEL_H_

#include <cstdint>
#include <memory>
#include <string>

#include <json/json.h>

#include "effects/effect.h"
#include "effects/effectfactory.h"
#include "effects/effectimage.h"
#include "effects/filters/singlekerneleffect.h"

namespace effects {

class SimpleBcsKernel : public VideoKernel {
 public:
  static constexpr int kTableSize = 128 * 256;

  SimpleBcsKernel();
  // Rebuilds a stale table, then maps B, G and R of every pixel through it
  // (alpha and the alpha state untouched). An image without pixels is left
  // alone, silently.
  void ProcessVideo(uint32_t frame_number, EffectImage* image) override;
  // Fills the table from the three settings; leaves the stale flag alone.
  void BuildTable();
  // An equal value changes nothing (the comparison is with the value as
  // given); another one is stored held in -1..1 (NaN at -1) and marks the
  // table stale.
  void SetBrightness(float value) { Set(&brightness_, value); }
  void SetContrast(float value) { Set(&contrast_, value); }
  void SetSaturation(float value) { Set(&saturation_, value); }
  const uint8_t* table() const { return table_.get(); }

  float brightness_ = 0.3f;
  float contrast_ = 0.4f;
  float saturation_ = 0.1f;
  bool table_stale_ = true;

 private:
  void Set(float* setting, float value);

  std::unique_ptr<uint8_t[]> table_;
};

class SimpleBcsEffect : public SingleKernelEffect<SimpleBcsKernel> {
 public:
  SimpleBcsEffect() : SingleKernelEffect(new SimpleBcsKernel()) {}
  void HandleProperties(const Json::Value& properties) override;
  Json::Value Params() const override;
  std::string Description() const override;
};

void RegisterSimpleBcsEffect(CommonEffectFactory* factory);

}  // namespace effects

#endif  // EFFECTS_FILTERS_SIMPLEBCSKERNEL_H_
