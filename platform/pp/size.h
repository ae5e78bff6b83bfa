// stand-in: implements what our callers use, no more.
// A width and height in pixels; negative values are kept as given.
#ifndef PLATFORM_PP_SIZE_H_
#define PLATFORM_PP_SIZE_H_

#include <cstdint>

namespace pp {

class Size {
 public:
  Size() = default;
  Size(int32_t w, int32_t h) : width_(w), height_(h) {}
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
};

}  // namespace pp

#endif  // PLATFORM_PP_SIZE_H_
