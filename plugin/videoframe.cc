#include "plugin/videoframe.h"

#include <algorithm>
#include <cstring>

#include <json/json.h>

#include "base/logging.h"
#include "base/profiler.h"
#include "plugin/plugin.h"
#include "yuv/planar_functions.h"

namespace effects {
void VideoFrame::CopyToEffectImage(EffectImage* image) {
  base::Profiler::Instance()->StartEvent("CopyToEffectImage");
  const pp::ImageData& data = frame_.image_data();
  const int width = std::max(0, data.size().width());
  const int height = std::max(0, data.size().height());
  image->Create(width, height);
  // Only a buffer that really took the frame's size is filled; a refused
  // size keeps the image's own size (cleared below).
  const bool sized = image->initialized() && image->width() == width && image->height() == height &&
                     data.data() != nullptr;
  const uint8_t* src = static_cast<const uint8_t*>(data.data());
  bool filled = false;
  switch (data.format()) {
    case 0:
      if (sized) (void)yuv::BGRAToARGB(src, data.stride(), image->data(), width * 4, width, height);
      filled = sized;
      break;
    case 1:
      if (sized) (void)yuv::RGBAToARGB(src, data.stride(), image->data(), width * 4, width, height);
      filled = sized;
      break;
    default: {
      LOG(LS_ERROR) << "Unknown Pepper frame format: " << data.format();
      Json::Value error(Json::objectValue);
      error["error_type"] = "unknown_frame_format";
      instance_->PostJsonMessage("error", error);
      break;
    }
  }
  // The pool's images serve every stream: one this frame could not fill held
  // an earlier frame's picture (another stream's too) or a new buffer's
  // never-set bytes, and the chain's result went out as this frame's. It
  // holds zeros instead, at the size it has.
  if (!filled && image->initialized()) {
    std::memset(image->data(), 0, static_cast<size_t>(image->padded_count()) * 4);
  }
  image->set_alpha_state(ALPHA_PREMULTIPLIED);
  base::Profiler::Instance()->StopEvent("CopyToEffectImage");
}

void VideoFrame::CopyFromEffectImage(EffectImage* image) {
  base::Profiler::Instance()->StartEvent("CopyFromEffectImage");
  const int w = std::max(0, image->width());
  const int h = std::max(0, image->height());
  const pp::ImageData& data = frame_.image_data();
  if (w != std::max(0, data.size().width()) || h != std::max(0, data.size().height()) ||
      data.format() != PP_IMAGEDATAFORMAT_BGRA_PREMUL) {
    frame_.set_image_data(pp::ImageData(pp::InstanceHandle(instance_), PP_IMAGEDATAFORMAT_BGRA_PREMUL,
                                        pp::Size(w, h), false));
  }
  const pp::ImageData& out = frame_.image_data();
  // No pixel is written when the browser could not make the image data.
  if (!out.is_null() && out.data() != nullptr && image->data() != nullptr &&
      out.size().width() == w && out.size().height() == h) {
    (void)yuv::BGRAToARGB(image->data(), w * 4, static_cast<uint8_t*>(out.data()), out.stride(), w,
                          h);
  }
  base::Profiler::Instance()->StopEvent("CopyFromEffectImage");
}

}  // namespace effects
