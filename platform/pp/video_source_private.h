// stand-in: implements what our callers use, no more.
// The browser's video source: Open with a stream URL, then one GetFrame at a
// time; each completes on the main thread with a result code (and the frame).
// Close ends the source; requests still pending may then never complete.
#ifndef PLATFORM_PP_VIDEO_SOURCE_PRIVATE_H_
#define PLATFORM_PP_VIDEO_SOURCE_PRIVATE_H_

#include <cstdint>
#include <memory>

#include "platform/pp/browser.h"
#include "platform/pp/instance_handle.h"

namespace pp {

class VideoSource_Private {
 public:
  VideoSource_Private() = default;
  explicit VideoSource_Private(const InstanceHandle& instance);

  int32_t Open(const Var& stream_url, const CompletionCallback& cc);
  int32_t GetFrame(const CompletionCallbackWithOutput<VideoFrame_Private>& cc);
  void Close();

 private:
  std::shared_ptr<VideoSourceBackend> backend_;
};

class VideoDestination_Private {
 public:
  VideoDestination_Private() = default;
  explicit VideoDestination_Private(const InstanceHandle& instance);

  int32_t Open(const Var& stream_url, const CompletionCallback& cc);
  int32_t PutFrame(const VideoFrame_Private& frame);
  void Close();

 private:
  std::shared_ptr<VideoDestinationBackend> backend_;
};

}  // namespace pp

#endif  // PLATFORM_PP_VIDEO_SOURCE_PRIVATE_H_
