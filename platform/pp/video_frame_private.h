// stand-in: implements what our callers use, no more.
// One video frame of the browser's private video interfaces: an image data
// and a time stamp in seconds. Copies share the image data's pixels.
#ifndef PLATFORM_PP_VIDEO_FRAME_PRIVATE_H_
#define PLATFORM_PP_VIDEO_FRAME_PRIVATE_H_

#include "platform/pp/image_data.h"

namespace pp {

class VideoFrame_Private {
 public:
  VideoFrame_Private() = default;
  VideoFrame_Private(const ImageData& image_data, double timestamp)
      : image_data_(image_data), timestamp_(timestamp) {}

  const ImageData& image_data() const { return image_data_; }
  void set_image_data(const ImageData& image_data) { image_data_ = image_data; }
  double timestamp() const { return timestamp_; }
  void set_timestamp(double timestamp) { timestamp_ = timestamp; }
  bool is_null() const { return image_data_.is_null(); }

 private:
  ImageData image_data_;
  double timestamp_ = 0.0;
};

}  // namespace pp

#endif  // PLATFORM_PP_VIDEO_FRAME_PRIVATE_H_
