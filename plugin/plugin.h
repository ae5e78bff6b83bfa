// The module's entry and the root of its object graph. EffectsPluginModule
// makes one EffectsPluginInstance per embedding; the instance builds and owns
// the main-thread wrapper, the effect factory, the media processor and its
// worker, the resource manager (handed to the processor), the registered
// streams, the URL stream manager of the resource loaders and the log sink
// that mirrors log lines to the page. Every browser call, completion callback and the 5 ms pump run on
// the browser's main thread; PostJsonMessage may also be called from the
// worker (log lines). Page messages are parsed and answered here; malformed
// input of any kind gets an "error" reply and changes nothing.
#ifndef PLUGIN_PLUGIN_H_
#define PLUGIN_PLUGIN_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <json/json.h>

#include "base/socketserver.h"
#include "base/thread.h"
#include "effects/effectfactory.h"
#include "effects/face/tessarofacedetector.h"
#include "platform/pp/completion_callback.h"
#include "platform/pp/instance.h"
#include "platform/pp/message_loop.h"
#include "platform/pp/module.h"
#include "platform/pp/video_frame_private.h"
#include "plugin/mediaprocessor.h"
#include "plugin/stream_manager.h"

namespace effects {

class EffectsStream;
class LogSinkStream;

// The version that "get_info" reports.
inline constexpr int kPluginVersion = 11;

class EffectsPluginInstance : public pp::Instance {
 public:
  explicit EffectsPluginInstance(PP_Instance instance);
  ~EffectsPluginInstance() override;

  void HandleMessage(const pp::Var& message) override;

  // The path to the page: a non-object `message` becomes {}; its
  // "message_type" is set to `type`; compact JSON and a line feed are posted.
  // A log line alone is posted by LogSinkStream, in this same form.
  void PostJsonMessage(const std::string& type, Json::Value& message);
  void OnVideoFrame(uint32_t ssrc, pp::VideoFrame_Private& frame);
  void PumpMessages(int32_t result);

  void OnRegister(const Json::Value& message);
  void OnUnregister(const Json::Value& message);
  void OnEffectMessage(const Json::Value& message);

  // For the host and tests: the engine behind the page protocol.
  MediaProcessor* media_processor() { return &media_processor_; }
  CommonEffectFactory* effect_factory() { return &effect_factory_; }
  // Models handed to it before the first detection replace the embedded ones.
  TessaroFaceDetector* face_detector() { return &face_detector_; }
  size_t stream_count() const { return streams_.size(); }
  // Before the first detection: the face detector reads its models from
  // files along ORN_PATH instead of the embedded ones.
  void UseFaceModelFiles() { (void)face_detector_.SetModels(nullptr, 0, nullptr, 0); }

 private:
  base::Thread* main_thread_ = nullptr;
  base::EventSocketServer* socket_server_ = nullptr;
  // Created here, owned and deleted by media_processor_.
  ResourceManager* resource_manager_ = nullptr;
  CommonEffectFactory effect_factory_;
  MediaProcessor media_processor_;
  // The instance's one face detector, shared by every face-driven effect of
  // every stream; it goes before the media processor, whose worker is
  // stopped first.
  TessaroFaceDetector face_detector_;
  std::vector<EffectsStream*> streams_;
  LogSinkStream* log_sink_ = nullptr;
  pp::MessageLoop message_loop_;
  pp::CompletionCallbackFactory<EffectsPluginInstance> callback_factory_;
  // Declared last so it goes first: the resource loaders that the manager
  // still holds are cut off from it before media_processor_ deletes them.
  StreamManager stream_manager_;
};

class EffectsPluginModule : public pp::Module {
 public:
  pp::Instance* CreateInstance(PP_Instance instance) override;
};

}  // namespace effects

#endif  // PLUGIN_PLUGIN_H_
