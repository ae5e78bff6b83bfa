// ImageResource: a keyed still image or the frames of an animation, each an
// EffectImage, with a display sequence that plays animations at 30 video
// frames per second. Decoders (PNG through libpng, JPEG through the MJPEG
// decoder, WebP through the demuxer and decoder) fill a newly built
// resource; a failed decode logs and leaves the resource's frames as they
// were. Users read and write frames while they hold the resource through a
// ResourceLock.
#ifndef EFFECTS_IMAGERESOURCE_H_
#define EFFECTS_IMAGERESOURCE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effects/effectimage.h"
#include "effects/resource.h"

namespace effects {

// A number no picture had before: a frame takes a new one when it is made and
// each time its image is handed out for writing, so whoever keeps something
// made from a picture can tell whether the picture may have changed since.
uint64_t NextPictureVersion();

struct ImageFrame {
  EffectImage image;
  uint64_t version = NextPictureVersion();
  bool translucent_valid = false;
  float translucent_opacity = 0.0f;
  EffectImage translucent;
};

struct ImageFrameList {
  std::vector<std::unique_ptr<ImageFrame>> frames;
  std::vector<ImageFrame*> sequence;  // one entry per video frame
  int32_t current = 0;
};

class ImageResource : public Resource {
 public:
  // Decoded pictures are capped at this many pixels before any allocation.
  static constexpr int64_t kMaxDecodedPixels = EffectImage::kMaxPixels;
  // A decoded animation (the canvas-sized image of every frame and the display
  // sequence's entries) is capped at this many bytes before it is allocated:
  // a file of a few bytes per frame could otherwise ask a whole canvas per
  // frame, and a stored duration of 2^24 ms over half a million entries.
  static constexpr int64_t kMaxAnimationBytes = int64_t{1} << 30;

  explicit ImageResource(const std::string& key);
  ResourceType GetType() const override { return kResourceImage; }

  // The current frame's image for writing (its translucent copy goes stale
  // and the frame takes a new version).
  EffectImage* GetImage();
  EffectImage* CurrentImage();
  // The current frame's version (see NextPictureVersion).
  uint64_t CurrentVersion() { return current_frame()->version; }
  void AdvanceFrame();
  EffectImage* GetTranslucentImage(float opacity);

  ImageFrameList* frames() { return frames_.get(); }
  void ReplaceFrames(std::unique_ptr<ImageFrameList> frames) { frames_ = std::move(frames); }

 private:
  ImageFrame* current_frame() { return frames_->sequence[static_cast<size_t>(frames_->current)]; }
  std::unique_ptr<ImageFrameList> frames_;
};

[[nodiscard]] bool ParsePNGByteStream(ImageResource* resource, const uint8_t* data,
                                      uint32_t length);
[[nodiscard]] bool ParseJPGByteStream(ImageResource* resource, const uint8_t* data,
                                      uint32_t length);
[[nodiscard]] bool ParseWebPByteStream(ImageResource* resource, const uint8_t* data,
                                       uint32_t length);

}  // namespace effects

#endif  // EFFECTS_IMAGERESOURCE_H_
