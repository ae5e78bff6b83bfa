// stand-in: implements what our callers use, no more.
// pp::ImageData is a browser-side pixel buffer shared by reference: copies of
// an ImageData see the same pixels. Each pixel is 4 bytes; rows are stride()
// bytes apart (stride may exceed width × 4). A buffer that could not be made
// (bad size, too large) is null: data() is null and the size is 0 × 0.
#ifndef PLATFORM_PP_IMAGE_DATA_H_
#define PLATFORM_PP_IMAGE_DATA_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/pp/instance_handle.h"
#include "platform/pp/size.h"

typedef enum {
  PP_IMAGEDATAFORMAT_BGRA_PREMUL = 0,
  PP_IMAGEDATAFORMAT_RGBA_PREMUL = 1,
} PP_ImageDataFormat;

namespace pp {

class ImageData {
 public:
  // The largest buffer the browser hands out, in pixels; larger requests give
  // a null image data.
  static constexpr int64_t kMaxPixels = int64_t{1} << 26;

  ImageData() = default;
  // Stride is width × 4. The pixels are zeroed only when init_to_zero is set.
  ImageData(const InstanceHandle& instance, PP_ImageDataFormat format, const Size& size,
            bool init_to_zero);

  // Browser side: any format number and a stride of at least width × 4, so a
  // test can hand the module odd frames. Null when the arguments are bad.
  static ImageData CreateForBrowser(int32_t format, const Size& size, int32_t stride);

  bool is_null() const { return !rep_; }
  int32_t format() const { return rep_ ? rep_->format : 0; }
  Size size() const { return rep_ ? rep_->size : Size(); }
  int32_t stride() const { return rep_ ? rep_->stride : 0; }
  void* data() const { return rep_ ? rep_->pixels.data() : nullptr; }
  // Same buffer (not merely same content).
  bool SameAs(const ImageData& other) const { return rep_ == other.rep_; }

 private:
  struct Rep {
    int32_t format = 0;
    Size size;
    int32_t stride = 0;
    std::vector<uint8_t> pixels;
  };
  static std::shared_ptr<Rep> Allocate(int32_t format, const Size& size, int32_t stride,
                                       bool zero);
  std::shared_ptr<Rep> rep_;
};

}  // namespace pp

#endif  // PLATFORM_PP_IMAGE_DATA_H_
