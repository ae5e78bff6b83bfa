/*
 * Holds the per-frame work of several image kernels, the property handlers of the effects that own
 * such kernels, and the registration of them all under their catalogue names. A handler reads
 * JSON, limits the values and writes them into its kernel's fields, which the kernel's
 * ProcessVideo then uses on the following frames. A property that is absent leaves its field as it
 * was, so updates may be partial. The copy and swap kernels also keep pictures in the resource
 * manager, where a key connects them with whatever else uses the same key.
 */
#include "effects/filters/imagekernels.h"

#include <algorithm>
#include <cmath>

#include "effects/filters/propertyclamps.h"
#include "effects/imageresource.h"
#include "effects/jsonaccess.h"
#include "effects/resourcemanager.h"
#include "effects/truncate.h"

namespace effects {

// Reads a colour object into four bytes in the order B, G, R, A. "r", "g" and "b" are all
// required, and "a" keeps its current value when absent. Values are clamped: {"r": 300, "g": -5,
// "b": 10} over 0, 0, 0, 255 gives 10, 0, 255, 255. The result is true only when a byte really
// changed, so false covers a missing or incomplete colour as well as an equal one.
bool ReadColourProperty(const Json::Value& properties, const std::string& key, uint8_t* colour) {
  Json::Value object;
  if (!GetValueFromJsonObject(properties, key, &object)) return false;
  int32_t b = colour[0], g = colour[1], r = colour[2], a = colour[3];
  if (!GetIntFromJsonObject(object, "r", &r) || !GetIntFromJsonObject(object, "g", &g) ||
      !GetIntFromJsonObject(object, "b", &b)) {
    // Only locals have been written so far, so an object lacking one of the three leaves the whole
    // colour as it was.
    return false;
  }
  (void)GetIntFromJsonObject(object, "a", &a);  // a rejected string leaves its partial number
  const uint8_t next[4] = {static_cast<uint8_t>(IntClamp(b, 0, 255)),
                           static_cast<uint8_t>(IntClamp(g, 0, 255)),
                           static_cast<uint8_t>(IntClamp(r, 0, 255)),
                           static_cast<uint8_t>(IntClamp(a, 0, 255))};
  // The comparison has to come before the copy, which overwrites the old bytes.
  const bool changed = !std::equal(next, next + 4, colour);
  std::copy(next, next + 4, colour);
  return changed;
}

// ------------------------------------------------------------------ kernels --

void CropKernel::ProcessVideo(uint32_t /*frame_number*/, EffectImage* image) {
  // Adding 0.5 before truncating rounds to the nearest pixel: half of a width of 641 is 320.5 and
  // becomes 321.
  const float w = static_cast<float>(image->width()), h = static_cast<float>(image->height());
  // Fractions far outside 0..1 (or NaN, which a string property can carry)
  // give rectangles the crop refuses, not conversions out of the int range.
  image->Crop(TruncateToInt(w * left_ + 0.5f), TruncateToInt(h * top_ + 0.5f),
              TruncateToInt(w * width_ + 0.5f), TruncateToInt(h * height_ + 0.5f));
}

// Blends each frame with the previous output, which last_frame_ holds between calls. The first
// frame, and any frame of a new size, has no matching history: it passes unchanged and becomes the
// history itself.
void TemporalBlurKernel::ProcessVideo(uint32_t /*frame_number*/, EffectImage* image) {
  if (last_frame_.width() != image->width() || last_frame_.height() != image->height() ||
      !last_frame_.initialized()) {
    last_frame_.CopyFrom(image);
    return;
  }
  if (!bilateral_) {
    // The history is input and destination at once, so each result feeds the next blend; the frame
    // then receives a copy of it.
    EffectImage::TemporalBlur(image, &last_frame_, &last_frame_, learning_rate_);
    image->CopyFrom(&last_frame_);
    return;
  }
  // A rate written straight into the field may be NaN or far out of range,
  // where a plain conversion to int is undefined.
  int t = TruncateToInt((1.0f - learning_rate_) * 250.0f);
  // Rates of 0, 0.5 and 1 give 250, 125 and 0, and the last is raised to 1 here.
  if (t < 1) t = 1;
  // This mode writes into the frame first, so the history is saved afterwards and holds the
  // filtered picture, not the raw one.
  EffectImage::TemporalBilateral(t, &last_frame_, image, image);
  last_frame_.CopyFrom(image);
}

// Rebuilds the table only when the level differs from the one it was made for, so frames at a
// steady level share one table. The reference is to the member itself, whose contents change on a
// later call with another level.
const std::vector<int32_t>& BacklightKernel::GetTable(float level) {
  if (level != cached_level_) {
    EffectImage::MakeBacklightTable(&table_, level);
    cached_level_ = level;
  }
  return table_;
}

// Shifts blue, green and red separately so that each channel's mean lands near 128, leaving alpha
// alone. The first pass sums the channels, the second applies the shifts; they cannot be merged,
// because a shift depends on every pixel.
void NormalizeBgrKernel::ProcessVideo(uint32_t /*frame_number*/, EffectImage* image) {
  const int64_t n = int64_t{image->width()} * image->height();
  // Also keeps the division by n below from dividing by zero.
  if (n == 0 || !image->initialized()) return;
  // 64-bit sums: 2^25 pixels of 255 need 33 bits.
  uint64_t sum[3] = {0, 0, 0};
  const uint8_t* p = image->data();
  for (int64_t i = 0; i < n; ++i, p += 4) {
    sum[0] += p[0];
    sum[1] += p[1];
    sum[2] += p[2];
  }
  uint8_t table[3][256];
  for (int c = 0; c < 3; ++c) {
    // The mean is rounded down. A blue mean of 100 gives an offset of +28, which turns 50 into 78
    // and 240 into 268, clamped to 255.
    const int offset = 128 - static_cast<int>(sum[c] / static_cast<uint64_t>(n));
    for (int v = 0; v < 256; ++v) table[c][v] = static_cast<uint8_t>(IntClamp(v + offset, 0, 255));
  }
  uint8_t* q = image->data();
  for (int64_t i = 0; i < n; ++i, q += 4) {
    q[0] = table[0][q[0]];
    q[1] = table[1][q[1]];
    q[2] = table[2][q[2]];
  }
}

namespace {

// The key's image resource held in `lock`, or null (lock released) when the
// key holds nothing or another kind of resource.
ImageResource* HeldImage(ResourceManager* manager, const std::string& key, ResourceLock* lock) {
  manager->GetResource(key, lock);
  // The type is checked before the cast below, since a key may hold a resource of another kind.
  // Releasing on failure means the callers go on to AddResource without still holding a resource
  // through this lock.
  if (lock->resource() == nullptr || lock->resource()->GetType() != kResourceImage) {
    lock->Release();
    return nullptr;
  }
  return static_cast<ImageResource*>(lock->resource());
}

// Empties the key: the resource stored under the old key is removed.
void ApplyKeyRule(const Json::Value& properties, ResourceManager* manager, std::string* key) {
  std::string next;
  // A missing property or an unchanged key does nothing. Going from "a" to "b" only changes the
  // name used from then on; the picture under "a" stays in the manager.
  if (!GetStringFromJsonObject(properties, "resource_key", &next) || next == *key) return;
  // The deletion comes before the assignment because *key still names the old resource here.
  if (next.empty() && !key->empty() && manager != nullptr) (void)manager->DeleteResource(*key);
  *key = next;
}

}  // namespace

// Leaves the frame alone and stores a copy of it under the key on each call. An image already
// there is overwritten in place while the lock is held.
void CopyKernel::ProcessVideo(uint32_t /*frame_number*/, EffectImage* image) {
  if (resource_key_.empty() || resource_manager_ == nullptr) return;
  ResourceLock lock;
  if (ImageResource* resource = HeldImage(resource_manager_, resource_key_, &lock)) {
    resource->GetImage()->CopyFrom(image);
    return;
  }
  // The new resource is filled before it is added, so nobody who finds it by key meets it without
  // its picture.
  auto* resource = new ImageResource(resource_key_);
  resource->GetImage()->CopyFrom(image);
  (void)resource_manager_->AddResource(resource);
}

// Exchanges the frame with the picture under the key. If nothing else writes to that key, this
// delays the video by one frame: the second frame comes out as the first, the third as the second.
void SwapResourceKernel::ProcessVideo(uint32_t /*frame_number*/, EffectImage* image) {
  if (resource_key_.empty() || resource_manager_ == nullptr) return;
  ResourceLock lock;
  if (ImageResource* resource = HeldImage(resource_manager_, resource_key_, &lock)) {
    resource->GetImage()->Swap(image);
    return;
  }
  auto* resource = new ImageResource(resource_key_);
  EffectImage* stored = resource->GetImage();
  // With nothing stored yet, the first frame is exchanged for a cleared picture of its own size,
  // so the size seen further on does not change.
  stored->CreateCleared(image->width(), image->height());
  stored->Swap(image);
  (void)resource_manager_->AddResource(resource);
}

// ------------------------------------------------------------------ effects --

void CopyEffect::HandleProperties(const Json::Value& properties) {
  ApplyKeyRule(properties, kernel_->resource_manager_, &kernel_->resource_key_);
}

// Follows the same key rule as the copy effect. When both use one key, emptying it on either asks
// the manager to delete the picture they share.
void SwapResourceEffect::HandleProperties(const Json::Value& properties) {
  ApplyKeyRule(properties, kernel_->resource_manager_, &kernel_->resource_key_);
}

void GrainEffect::HandleProperties(const Json::Value& properties) {
  double v = 0;
  if (GetDoubleFromJsonObject(properties, "scale", &v)) kernel_->scale_ = FloatClamp(v, 0.0f, 1.0f);
}

void ResizeEffect::HandleProperties(const Json::Value& properties) {
  int32_t v = 0;
  bool b = false;
  // The lower limit of 1 means that no property can lead the resize kernel into its branch for
  // empty targets.
  if (GetIntFromJsonObject(properties, "width", &v)) kernel_->width_ = IntClamp(v, 1, 4096);
  if (GetIntFromJsonObject(properties, "height", &v)) kernel_->height_ = IntClamp(v, 1, 4096);
  if (GetBoolFromJsonObject(properties, "preserve_aspect_ratio", &b)) {
    kernel_->preserve_aspect_ratio_ = b;
  }
}

void CropEffect::HandleProperties(const Json::Value& properties) {
  // Left unset on purpose of the check below: it is read only when ReadPoint reports success.
  float point[2];
  if (ReadPoint(properties, "top_left", point)) {
    kernel_->left_ = point[0];
    kernel_->top_ = point[1];
  }
  double v = 0;
  // Width and height are stored without limits; the crop kernel copes with extreme fractions when
  // it converts them to pixels.
  if (GetDoubleFromJsonObject(properties, "width", &v)) kernel_->width_ = static_cast<float>(v);
  if (GetDoubleFromJsonObject(properties, "height", &v)) kernel_->height_ = static_cast<float>(v);
}

void QuantizeEffect::HandleProperties(const Json::Value& properties) {
  int32_t v = 0;
  if (GetIntFromJsonObject(properties, "interval_size", &v)) {
    kernel_->interval_size_ = IntClamp(v, 1, 255);
  }
}

void TemporalBlurEffect::HandleProperties(const Json::Value& properties) {
  double v = 0;
  bool b = false;
  if (GetDoubleFromJsonObject(properties, "learning_rate", &v)) {
    // Within 0 to 1, the bilateral threshold worked out by the kernel stays between 1 and 250.
    kernel_->learning_rate_ = FloatClamp(v, 0.0f, 1.0f);
  }
  if (GetBoolFromJsonObject(properties, "bilateral", &b)) kernel_->bilateral_ = b;
}

// The kernel reuses its mask until mask_valid_ is cleared, so each setting that shapes the mask
// must clear it when it changes. Sending the same values again costs no rebuild.
void VignettingEffect::HandleProperties(const Json::Value& properties) {
  double v = 0;
  bool b = false;
  if (GetDoubleFromJsonObject(properties, "size", &v)) {
    const float size = static_cast<float>(v > 0.0 ? v : 0.0);  // NaN becomes 0
    // Compared after the conversion to float: a double such as 0.1 would differ from its stored
    // float each time and force needless rebuilds.
    if (size != kernel_->size_) {
      kernel_->size_ = size;
      kernel_->mask_valid_ = false;
    }
  }
  if (GetBoolFromJsonObject(properties, "alpha_only", &b) && b != kernel_->alpha_only_) {
    kernel_->alpha_only_ = b;
    // The two modes draw the mask with different operations, so one made for the other mode cannot
    // be kept.
    kernel_->mask_valid_ = false;
  }
  if (ReadColourProperty(properties, "color", kernel_->color_)) kernel_->mask_valid_ = false;
  float focus[2];
  if (ReadPoint(properties, "focus", focus) &&
      (focus[0] != kernel_->focus_[0] || focus[1] != kernel_->focus_[1])) {
    kernel_->focus_[0] = focus[0];
    kernel_->focus_[1] = focus[1];
    kernel_->mask_valid_ = false;
  }
}

void FlipEffect::HandleProperties(const Json::Value& properties) {
  bool b = false;
  if (GetBoolFromJsonObject(properties, "horizontal", &b)) kernel_->horizontal_ = b;
  if (GetBoolFromJsonObject(properties, "vertical", &b)) kernel_->vertical_ = b;
}

void BacklightEffect::HandleProperties(const Json::Value& properties) {
  double v = 0;
  if (GetDoubleFromJsonObject(properties, "backlight", &v)) {
    // std::min returns its first argument when that is NaN, hence the separate test. A NaN level
    // would never equal the cached one, and GetTable would rebuild its table on every call.
    // Otherwise 3 becomes 1 and -4 becomes -1.
    double d = std::min(v, 1.0);
    if (std::isnan(d)) d = 1.0;
    kernel_->level_ = static_cast<float>(std::max(d, -1.0));
  }
}

// The changed flag is dropped because, unlike in the vignetting handler, there is no mask to
// invalidate.
void TintEffect::HandleProperties(const Json::Value& properties) {
  (void)ReadColourProperty(properties, "color", kernel_->color_);
}

void FisheyeEffect::HandleProperties(const Json::Value& properties) {
  double v = 0;
  if (GetDoubleFromJsonObject(properties, "scale", &v)) kernel_->scale_ = FloatClamp(v, 0.0f, 1.0f);
}

void ColorTempEffect::HandleProperties(const Json::Value& properties) {
  double v = 0;
  if (GetDoubleFromJsonObject(properties, "scale", &v)) {
    kernel_->scale_ = FloatClamp(v, -0.5f, 0.5f);
  }
}

// The colours are read independently, so an incomplete "color1" does not stop "color2" from being
// applied.
void DuotoneEffect::HandleProperties(const Json::Value& properties) {
  (void)ReadColourProperty(properties, "color1", kernel_->color1_);
  (void)ReadColourProperty(properties, "color2", kernel_->color2_);
}

void WhiteBlackEffect::HandleProperties(const Json::Value& properties) {
  double v = 0;
  if (GetDoubleFromJsonObject(properties, "white", &v)) kernel_->white_ = FloatClamp(v, 0.0f, 2.0f);
  if (GetDoubleFromJsonObject(properties, "black", &v)) kernel_->black_ = FloatClamp(v, 0.0f, 2.0f);
}

// ----------------------------------------------------------------- creators --

namespace {

// Creator for kernels that need no effect class of their own. Every Create call makes a new
// kernel, so two effects of the same name share no kernel state.
template <class K>
class PlainCreator : public EffectCreator {
 public:
  explicit PlainCreator(int32_t release_status)
      : EffectCreator(kEffectConfigAlways), release_status_(release_status) {}
  Effect* Create(CommonEffectFactory* /*factory*/) override {
    return new PlainKernelEffect(new K(), release_status_);
  }

 private:
  int32_t release_status_;
};

}  // namespace

// Effects with a handler above use the default creator; bare kernels use PlainCreator, whose
// argument is the release status the effect will report.
void RegisterImageKernelEffects(CommonEffectFactory* factory) {
  factory->RegisterEffect("grain", new DefaultEffectCreator<GrainEffect>());
  factory->RegisterEffect("grayscale", new PlainCreator<GrayscaleKernel>(2));
  factory->RegisterEffect("sepia", new PlainCreator<SepiaKernel>(2));
  factory->RegisterEffect("resize", new DefaultEffectCreator<ResizeEffect>());
  factory->RegisterEffect("crop", new DefaultEffectCreator<CropEffect>());
  factory->RegisterEffect("warmify", new PlainCreator<WarmifyKernel>(2));
  factory->RegisterEffect("quantize", new DefaultEffectCreator<QuantizeEffect>());
  factory->RegisterEffect("temporal_blur", new DefaultEffectCreator<TemporalBlurEffect>());
  factory->RegisterEffect("vignetting", new DefaultEffectCreator<VignettingEffect>());
  factory->RegisterEffect("negative", new PlainCreator<NegativeKernel>(2));
  factory->RegisterEffect("flip", new DefaultEffectCreator<FlipEffect>());
  factory->RegisterEffect("backlight", new DefaultEffectCreator<BacklightEffect>());
  factory->RegisterEffect("sobel", new PlainCreator<SobelKernel>(2));
  factory->RegisterEffect("tint", new DefaultEffectCreator<TintEffect>());
  factory->RegisterEffect("fisheye", new DefaultEffectCreator<FisheyeEffect>());
  factory->RegisterEffect("color_temp", new DefaultEffectCreator<ColorTempEffect>());
  factory->RegisterEffect("duotone", new DefaultEffectCreator<DuotoneEffect>());
  factory->RegisterEffect("whiteblack", new DefaultEffectCreator<WhiteBlackEffect>());
  factory->RegisterEffect("copy", new DefaultEffectCreator<CopyEffect>());
  factory->RegisterEffect("swap", new DefaultEffectCreator<SwapResourceEffect>());
  factory->RegisterEffect("normalizebgr", new PlainCreator<NormalizeBgrKernel>(1));
}

}  // namespace effects
