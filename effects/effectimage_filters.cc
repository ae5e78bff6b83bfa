// Neighbourhood filters of EffectImage: Sobel edges.
#include "base/logging.h"
#include "effects/effectimage.h"
#include "yuv/argb_filters.h"

namespace effects {

void EffectImage::Sobel() {
  if (!initialized()) {
    LOG(LS_ERROR) << "Cannot Sobel an uninitialized image.";
    return;
  }
  if (width() < 1) {
    LOG(LS_ERROR) << "Cannot Sobel less than 1 pixel wide.";
    return;
  }
  if (height() < 1) {
    LOG(LS_ERROR) << "Cannot Sobel less than 1 pixel tall.";
    return;
  }
  (void)yuv::ARGBSobel(data(), width() * 4, data(), width() * 4, width(), height());
}

void EffectImage::SobelXY() {
  if (!initialized()) {
    LOG(LS_ERROR) << "Cannot SobelXY an uninitialized image.";
    return;
  }
  if (width() < 1) {
    LOG(LS_ERROR) << "Cannot SobelXY less than 1 pixel wide.";
    return;
  }
  (void)yuv::ARGBSobelXY(data(), width() * 4, data(), width() * 4, width(), height());
}

}  // namespace effects
