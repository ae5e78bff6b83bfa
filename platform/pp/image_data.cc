#include "platform/pp/image_data.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace pp {

std::shared_ptr<ImageData::Rep> ImageData::Allocate(int32_t format, const Size& size,
                                                    int32_t stride, bool zero) {
  if (size.width() < 0 || size.height() < 0) return nullptr;
  if (int64_t{size.width()} * size.height() > kMaxPixels) return nullptr;
  if (int64_t{stride} < int64_t{size.width()} * 4) return nullptr;
  if (int64_t{stride} * size.height() > kMaxPixels * 8) return nullptr;
  auto rep = std::make_shared<Rep>();
  rep->format = format;
  rep->size = size;
  rep->stride = stride;
  size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(size.height());
  try {
    rep->pixels.resize(bytes);  // value-initialised: zero even when not asked
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  (void)zero;
  return rep;
}

ImageData::ImageData(const InstanceHandle& /*instance*/, PP_ImageDataFormat format,
                     const Size& size, bool init_to_zero)
    : rep_(Allocate(format, size,
                    static_cast<int32_t>(std::min<int64_t>(int64_t{size.width()} * 4, INT32_MAX)),
                    init_to_zero)) {}

ImageData ImageData::CreateForBrowser(int32_t format, const Size& size, int32_t stride) {
  ImageData image;
  image.rep_ = Allocate(format, size, stride, true);
  return image;
}

}  // namespace pp
