/*
 * Drives one stream as a chain of asynchronous calls in which each completion callback starts the
 * next step. The constructor only requests the destination, so success or failure is known later,
 * in the callbacks. A callback that gets a failing result posts an error and starts nothing more,
 * which is what ends the chain.
 */
#include "plugin/effectsstream.h"

#include "base/logging.h"
#include "base/profiler.h"
#include "plugin/plugin.h"

namespace effects {

EffectsStream::EffectsStream(EffectsPluginInstance* instance, const std::string& source_url,
                             const std::string& destination_url, uint32_t ssrc)
    : instance_(instance),
      ssrc_(ssrc),
      video_source_(instance),
      video_destination_(instance),
      callback_factory_(this) {
  // The source URL travels as a bound callback argument, since no member keeps it for the later
  // open.
  video_destination_.Open(pp::Var(destination_url),
                          callback_factory_.NewCallback(&EffectsStream::OnDestinationOpened,
                                                        source_url));
}

EffectsStream::~EffectsStream() {
  video_source_.Close();
  video_destination_.Close();
  callback_factory_.CancelAll();
}

Json::Value EffectsStream::MakeStreamError(uint32_t ssrc, int32_t result) {
  Json::Value error(Json::objectValue);
  error["ssrc"] = Json::Value(static_cast<Json::UInt>(ssrc));
  error["result"] = Json::Value(static_cast<Json::Int>(result));
  return error;
}

void EffectsStream::PostStreamError(const char* error_type, int32_t result) {
  Json::Value error = MakeStreamError(ssrc_, result);
  // For ssrc 7 and result -2 in the frame loop, the page gets ssrc 7, result -2 and error_type
  // "get_frame".
  error["error_type"] = error_type;
  instance_->PostJsonMessage("error", error);
}

void EffectsStream::OnDestinationOpened(int32_t result, const std::string& source_url) {
  if (result == PP_OK) {
    video_source_.Open(pp::Var(source_url),
                       callback_factory_.NewCallback(&EffectsStream::OnSourceOpened));
    return;
  }
  LOG(LS_WARNING) << "Video destination open failed (result=" << result << ")";
  PostStreamError("stream_dest_failed", result);
}

void EffectsStream::OnSourceOpened(int32_t result) {
  if (result == PP_OK) {
    Json::Value success(Json::objectValue);
    success["ssrc"] = Json::Value(static_cast<Json::UInt>(ssrc_));
    // Posted before the first frame is requested, so the success reply precedes a "get_frame"
    // error.
    instance_->PostJsonMessage("register_success", success);
    GetFrame();
    return;
  }
  LOG(LS_WARNING) << "Video source open failed (result=" << result << ")";
  PostStreamError("stream_src_failed", result);
}

void EffectsStream::GetFrame() {
  base::Profiler::Instance()->StartEvent("GetFrame");
  video_source_.GetFrame(callback_factory_.NewCallbackWithOutput(&EffectsStream::OnGetFrame));
}

void EffectsStream::OnGetFrame(int32_t result, pp::VideoFrame_Private frame) {
  // Closes the event opened in GetFrame before the result is looked at, so failed requests are
  // ended too. The measured time includes the wait for the frame.
  base::Profiler::Instance()->StopEvent("GetFrame");
  if (result != PP_OK) {
    LOG(LS_WARNING) << "Get frame failed (result=" << result << ")";
    PostStreamError("get_frame", result);
    return;
  }
  // The instance works on the frame before it is put out. The result of PutFrame is dropped, so a
  // failed put neither posts an error nor stops the loop.
  instance_->OnVideoFrame(ssrc_, frame);
  (void)video_destination_.PutFrame(frame);
  GetFrame();
}

}  // namespace effects
