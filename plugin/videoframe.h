// VideoFrame: the bridge between a platform video frame and an effect image,
// used on the browser's main thread for one frame at a time. Format 0 frames
// are copied with a byte reversal, format 1 frames with a byte rotation; both
// give the effect image's B, G, R, A. Writing back always yields a format 0
// frame of the image's size (a new image data when the frame's does not
// fit). Unknown formats are reported to the page ("unknown_frame_format"),
// and an image that a frame could not fill is cleared to zeros.
#ifndef PLUGIN_VIDEOFRAME_H_
#define PLUGIN_VIDEOFRAME_H_

#include "effects/effectimage.h"
#include "platform/pp/video_frame_private.h"

namespace effects {

class EffectsPluginInstance;

class VideoFrame {
 public:
  VideoFrame(EffectsPluginInstance* instance, pp::VideoFrame_Private& frame)
      : instance_(instance), frame_(frame) {}

  virtual void CopyToEffectImage(EffectImage* image);
  virtual void CopyFromEffectImage(EffectImage* image);

 protected:
  ~VideoFrame() = default;

 private:
  EffectsPluginInstance* instance_;
  pp::VideoFrame_Private& frame_;
};

}  // namespace effects

#endif  // PLUGIN_VIDEOFRAME_H_
