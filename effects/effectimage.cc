#include "effects/effectimage.h"

#include <cstring>
#include <new>
#include <utility>

#include "base/logging.h"
#include "yuv/argb_functions.h"
#include "yuv/planar_functions.h"

namespace effects {

EffectImage::EffectImage()
    : image_(std::make_unique<ImageBuffer>()), temp_(std::make_unique<ImageBuffer>()) {}

EffectImage::EffectImage(int width, int height) : EffectImage() { Create(width, height); }

EffectImage::~EffectImage() {
  temp_.reset();
  image_.reset();
}

bool EffectImage::CreateImpl(int width, int height, ImageBuffer* buffer, int64_t max_pixels) {
  const int64_t pixels = int64_t{width} * int64_t{height};
  if (width < 0 || height < 0 || pixels > max_pixels) {
    LOG(LS_ERROR) << "CreateImpl refused image " << width << "x" << height
                  << ": more than " << max_pixels << " pixels.";
    return false;
  }
  const int32_t n = static_cast<int32_t>((pixels + 15) & ~int64_t{15});
  buffer->padded_count = n;
  if (buffer->capacity < n || buffer->data == nullptr) {
    // The new storage is obtained before the old one goes.
    std::unique_ptr<uint8_t[]> storage(new uint8_t[static_cast<size_t>(n) * 4 + 64]);
    buffer->capacity = n;
    buffer->storage = std::move(storage);
    uintptr_t address = reinterpret_cast<uintptr_t>(buffer->storage.get());
    buffer->data = buffer->storage.get() + ((16 - (address & 15)) & 15);
    LOG(LS_INFO) << "CreateImpl allocating image " << width << "x" << height;
  }
  buffer->width = width;
  buffer->height = height;
  // The whole-buffer operations process the pixels behind the picture along
  // with it (some use their alpha as a table index): they hold zeros, never
  // whatever the heap held.
  std::memset(buffer->data + pixels * 4, 0, static_cast<size_t>(n - pixels) * 4);
  return true;
}

void EffectImage::Create(int width, int height) {
  if (height < 1 || width < 1) {
    LOG(LS_ERROR) << "Create has a non-positive height or width.";
    return;
  }
  (void)CreateImpl(width, height, image_.get());
}

void EffectImage::CreateTemp(int width, int height) {
  if (height < 1 || width < 1) {
    LOG(LS_ERROR) << "CreateTemp has a non-positive height or width.";
    return;
  }
  (void)CreateImpl(width, height, temp_.get());
}

void EffectImage::CreateCleared(int width, int height) {
  if (height < 1 || width < 1) {
    LOG(LS_ERROR) << "Non-positive height or width.";
    return;
  }
  if (!CreateImpl(width, height, image_.get())) return;
  (void)yuv::ARGBRect(image_->data, 0, 0, 0, image_->padded_count, 1, 0);
  image_->alpha_state = ALPHA_STRAIGHT;
}

void EffectImage::Reset() {
  image_->width = 0;
  image_->height = 0;
  image_->alpha_state = ALPHA_STRAIGHT;
}

void EffectImage::CopyFrom(const EffectImage* source) {
  if (source == this || source == nullptr) return;
  // A source never sized empties this image. One sized but emptied to
  // 0 × 0 is a size that Create refuses with its message, and this image
  // stays as it was.
  if (!source->initialized()) {
    image_->width = 0;
    image_->height = 0;
    return;
  }
  Create(source->width(), source->height());
  // After a refused size (a 0 × 0 source, or an error) copy nothing rather
  // than read or write past either buffer, and keep this picture's state.
  if (image_->data == nullptr || image_->width != source->width() ||
      image_->height != source->height() || source->width() == 0) {
    return;
  }
  (void)yuv::ARGBCopy(source->data(), 0, image_->data, 0, image_->padded_count, 1);
  image_->alpha_state = source->alpha_state();
}

void EffectImage::Swap(EffectImage* other) {
  if (other == nullptr) {
    LOG(LS_ERROR) << "Cannot Swap with a NULL image.";
    return;
  }
  std::swap(image_, other->image_);
  std::swap(temp_, other->temp_);
}

bool EffectImage::Equals(const EffectImage* other) const {
  if (other == this) return true;
  if (other == nullptr) return false;
  if (width() != other->width() || height() != other->height()) return false;
  if (alpha_state() != other->alpha_state() && alpha_state() != ALPHA_UNSPECIFIED &&
      other->alpha_state() != ALPHA_UNSPECIFIED) {
    return false;
  }
  if (data() == other->data()) return true;
  if (data() == nullptr || other->data() == nullptr) return false;
  size_t bytes = static_cast<size_t>(width()) * static_cast<size_t>(height()) * 4;
  return std::memcmp(data(), other->data(), bytes) == 0;
}

void EffectImage::Preattenuate() {
  if (!initialized()) {
    LOG(LS_ERROR) << "Cannot Preattenuate an uninitialized image.";
    return;
  }
  if (image_->alpha_state != ALPHA_STRAIGHT) return;
  (void)yuv::ARGBAttenuate(image_->data, 0, image_->data, 0, image_->padded_count, 1);
  image_->alpha_state = ALPHA_PREMULTIPLIED;
}

void EffectImage::Unattenuate() {
  if (!initialized()) {
    LOG(LS_ERROR) << "Cannot Unattenuate an uninitialized image.";
    return;
  }
  if (image_->alpha_state != ALPHA_PREMULTIPLIED) return;
  (void)yuv::ARGBUnattenuate(image_->data, 0, image_->data, 0, image_->padded_count, 1);
  image_->alpha_state = ALPHA_STRAIGHT;
}

void EffectImage::SetVideoFrame(ExternalFrame* frame) {
  if (!initialized()) {
    LOG(LS_ERROR) << "Cannot SetVideoFrame an uninitialized image.";
    return;
  }
  if (frame == nullptr) return;
  const size_t bytes = static_cast<size_t>(width()) * static_cast<size_t>(height()) * 4;
  frame->Assign(kFourccArgb, width(), height(), width(), height(), image_->data, bytes, 1, 1,
                frame->ElapsedTime(), frame->TimeStamp(), frame->Rotation());
}

void EffectImage::LoadVideoFrame(const ExternalFrame* frame) {
  if (frame == nullptr) {
    LOG(LS_ERROR) << "Frame cannot be NULL.";
    image_->width = 0;
    image_->height = 0;
    return;
  }
  if (frame->Width() == 0 || frame->Height() == 0) {
    LOG(LS_ERROR) << "Frame has a non-positive height or width.";
    return;
  }
  // Sizes beyond int are taken as refused sizes, not wrapped.
  int w = frame->Width() > static_cast<size_t>(INT32_MAX) ? -1 : static_cast<int>(frame->Width());
  int h = frame->Height() > static_cast<size_t>(INT32_MAX) ? -1 : static_cast<int>(frame->Height());
  Create(w, h);
  // A refused size leaves the old buffer, which the frame fills as far as
  // the sizes handed to it allow; an image never sized has no buffer to
  // hand over, and the frame is not given a null one.
  if (initialized()) {
    frame->CopyTo(kFourccArgb, image_->data, static_cast<size_t>(width()) * height() * 4,
                  width() * 4);
  }
  image_->alpha_state = ALPHA_UNSPECIFIED;
}

void EffectImage::ExchangeBuffers() {
  AlphaState state = image_->alpha_state;
  std::swap(image_, temp_);
  image_->alpha_state = state;
}

}  // namespace effects
