// EffectsStream: one registered video stream. It opens the destination, then
// the source, replies "register_success" and then runs an endless loop on the
// browser's main thread: get a frame, let the instance's media processor
// work on it, put it to the destination, get the next. Failures are logged
// and answered with an "error" reply; the stream then stays inert until it
// is deleted. Deleting it closes both ends; callbacks still pending then do
// nothing.
#ifndef PLUGIN_EFFECTSSTREAM_H_
#define PLUGIN_EFFECTSSTREAM_H_

#include <cstdint>
#include <string>

#include <json/json.h>

#include "platform/pp/completion_callback.h"
#include "platform/pp/video_destination_private.h"
#include "platform/pp/video_frame_private.h"
#include "platform/pp/video_source_private.h"

namespace effects {

class EffectsPluginInstance;

class EffectsStream {
 public:
  EffectsStream(EffectsPluginInstance* instance, const std::string& source_url,
                const std::string& destination_url, uint32_t ssrc);
  ~EffectsStream();
  EffectsStream(const EffectsStream&) = delete;
  EffectsStream& operator=(const EffectsStream&) = delete;

  uint32_t ssrc() const { return ssrc_; }
  // {"ssrc": ssrc, "result": result}; the caller adds "error_type".
  static Json::Value MakeStreamError(uint32_t ssrc, int32_t result);

 private:
  void OnDestinationOpened(int32_t result, const std::string& source_url);
  void OnSourceOpened(int32_t result);
  void GetFrame();
  void OnGetFrame(int32_t result, pp::VideoFrame_Private frame);
  void PostStreamError(const char* error_type, int32_t result);

  EffectsPluginInstance* instance_;
  uint32_t ssrc_;
  pp::VideoSource_Private video_source_;
  pp::VideoDestination_Private video_destination_;
  pp::CompletionCallbackFactory<EffectsStream> callback_factory_;
};

}  // namespace effects

#endif  // PLUGIN_EFFECTSSTREAM_H_
