#include "plugin/plugin.h"

#include <exception>

#include "Kernel/common/models/realfacemodels.h"
#include "base/logging.h"
#include "base/profiler.h"
#include "effects/jsonaccess.h"
#include "effects/resourcemanager.h"
#include "plugin/effectsstream.h"
#include "plugin/logsinkstream.h"
#include "plugin/pepperresourceloader.h"
#include "plugin/videoframe.h"

namespace effects {
namespace {

// The profiler's report is tagged with this file name.
constexpr char kPluginFile[] = "effects/plugin/plugin";

// The reader stops at the end of the root value and takes whatever follows
// as gone: only white space and comments, which it takes between values
// too, may follow it.
bool OnlySpaceAndCommentsFrom(const std::string& text, size_t at) {
  while (at < text.size()) {
    if (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n') {
      ++at;
    } else if (text.compare(at, 2, "//") == 0) {
      at = text.find_first_of("\r\n", at);
      if (at == std::string::npos) return true;
    } else if (text.compare(at, 2, "/*") == 0) {
      const size_t end = text.find("*/", at + 2);
      if (end == std::string::npos) return false;
      at = end + 2;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

EffectsPluginInstance::EffectsPluginInstance(PP_Instance instance)
    : pp::Instance(instance),
      main_thread_(base::ThreadManager::Instance()->WrapCurrentThread()),
      socket_server_(new base::EventSocketServer()),
      resource_manager_(new ResourceManager(nullptr)),
      effect_factory_(),
      media_processor_(resource_manager_, &effect_factory_),
      message_loop_(pp::MessageLoop::GetCurrent()),
      callback_factory_(this),
      stream_manager_(this) {
  log_sink_ = new LogSinkStream(this);
  base::LogMessage::AddLogToStream(log_sink_, base::LS_VERBOSE);
  main_thread_->set_socketserver(socket_server_);
  resource_manager_->SetResourceLoaderFactory(new PepperResourceLoaderFactory(&stream_manager_));
  message_loop_.PostWork(callback_factory_.NewCallback(&EffectsPluginInstance::PumpMessages), 0);
  // The detector only keeps the models; the library reads them at the first
  // detection.
  // The real-face pair when this build translated it, else the synthetic one.
  const FaceModelPair models = DefaultFaceModels();
  if (!models.real) LOG(LS_WARNING) << "No real-face models in this build: the face detector has the synthetic pair.";
  if (face_detector_.SetModels(models.finder.data, models.finder.size, models.landmarker.data,
                               models.landmarker.size)) {
    effect_factory_.SetFaceDetector(&face_detector_);
  } else {
    LOG(LS_WARNING) << "Failed to initialize face detector.";
  }
}

EffectsPluginInstance::~EffectsPluginInstance() {
  base::ThreadManager::Instance()->UnwrapCurrentThread();
  main_thread_ = nullptr;
  for (auto it = streams_.rbegin(); it != streams_.rend(); ++it) delete *it;
  streams_.clear();
  base::LogMessage::RemoveLogToStream(log_sink_);
  delete log_sink_;
  log_sink_ = nullptr;
  callback_factory_.CancelAll();
  // The worker must be stopped, and the effects that may use the face
  // detector destroyed, before the detector goes away.
  media_processor_.Shutdown();
  // stream_manager_, then media_processor_ (deleting the resource manager
  // and its loaders) and effect_factory_ go with the members; the
  // socket server outlives the main-thread wrapper, which was unwrapped above.
  delete socket_server_;
  socket_server_ = nullptr;
}

void EffectsPluginInstance::PumpMessages(int32_t /*result*/) {
  if (main_thread_ != nullptr) main_thread_->ProcessMessages(0);
  message_loop_.PostWork(callback_factory_.NewCallback(&EffectsPluginInstance::PumpMessages), 5);
}

void EffectsPluginInstance::PostJsonMessage(const std::string& type, Json::Value& message) {
  if (!message.isObject()) message = Json::Value(Json::objectValue);
  message["message_type"] = type;
  PostMessage(pp::Var(JsonToCompactText(message) + "\n"));
}

void EffectsPluginInstance::HandleMessage(const pp::Var& var) {
  // The message's own text (every other type reads as ""), not a copy: the
  // copy was one more whole page message of up to 128 MiB.
  const std::string& text = var.AsString();
  Json::Value root;
  bool parsed = false;
  try {
    // The text's own bytes: the reader's string form keeps a copy of the
    // document (one more copy of a page message of up to 128 MiB).
    Json::Reader reader;
    parsed = reader.parse(text.data(), text.data() + text.size(), root, false);
    // Text after the object ("{...}x", a second object, a zero byte) made
    // the message no JSON, yet the object was acted on and the rest dropped.
    if (parsed && root.isObject()) {
      parsed = OnlySpaceAndCommentsFrom(text, static_cast<size_t>(root.getOffsetLimit()));
    }
  } catch (const std::exception&) {
    // The reader throws past its nesting limit: as unparsable as any text.
    parsed = false;
  }
  if (!parsed || !root.isObject()) {
    // The value is not needed for the line, which echoes the whole text:
    // freed first, as the echo's own copies are made.
    root = Json::Value();
    LOG(LS_WARNING) << "JSON parse failure: " << text;
    Json::Value error(Json::objectValue);
    error["error_type"] = "message_parse";
    PostJsonMessage("error", error);
    return;
  }
  std::string type;
  if (!GetStringFromJsonObject(root, "message_type", &type)) {
    root = Json::Value();
    LOG(LS_WARNING) << "Message missing 'message_type': " << text;
    Json::Value error(Json::objectValue);
    error["error_type"] = "no_message_type";
    PostJsonMessage("error", error);
    return;
  }
  if (type == "register") {
    OnRegister(root);
  } else if (type == "unregister") {
    OnUnregister(root);
  } else if (type == "effect") {
    OnEffectMessage(root);
  } else if (type == "profile_report") {
    base::Profiler::Instance()->ReportAllToLog(kPluginFile, __LINE__, base::LS_WARNING);
  } else if (type == "get_info") {
    Json::Value info(Json::objectValue);
    info["version"] = kPluginVersion;
    PostJsonMessage("info", info);
  } else {
    Json::Value error(Json::objectValue);
    error["error_type"] = "unknown_message_type";
    PostJsonMessage("error", error);
  }
}

void EffectsPluginInstance::OnRegister(const Json::Value& message) {
  std::string source_url, destination_url;
  uint32_t ssrc = 0;
  if (!GetStringFromJsonObject(message, "src_url", &source_url) ||
      !GetStringFromJsonObject(message, "dest_url", &destination_url) ||
      !GetUIntFromJsonObject(message, "ssrc", &ssrc)) {
    LOG(LS_WARNING) << "JSON parse failure in register message.";
    Json::Value error(Json::objectValue);
    error["error_type"] = "register_message_parse";
    PostJsonMessage("error", error);
    return;
  }
  streams_.push_back(new EffectsStream(this, source_url, destination_url, ssrc));
}

void EffectsPluginInstance::OnUnregister(const Json::Value& message) {
  uint32_t ssrc = 0;
  if (!GetUIntFromJsonObject(message, "ssrc", &ssrc)) {
    LOG(LS_WARNING) << "JSON parse failure in unregister message.";
    Json::Value error(Json::objectValue);
    error["error_type"] = "unregister_message_parse";
    PostJsonMessage("error", error);
    return;
  }
  for (auto it = streams_.begin(); it != streams_.end(); ++it) {
    if ((*it)->ssrc() != ssrc) continue;
    delete *it;
    streams_.erase(it);
    return;
  }
  LOG(LS_WARNING) << "ssrc=" << ssrc << " not found in unregister message.";
  Json::Value error(Json::objectValue);
  error["error_type"] = "unregister_unknown_ssrc";
  PostJsonMessage("error", error);
}

void EffectsPluginInstance::OnEffectMessage(const Json::Value& message) {
  (void)media_processor_.BatchCommands(message);
}

void EffectsPluginInstance::OnVideoFrame(uint32_t ssrc, pp::VideoFrame_Private& frame) {
  struct StackFrame : VideoFrame {
    using VideoFrame::VideoFrame;
  } wrapper(this, frame);
  base::Profiler::Instance()->StartEvent("MediaProcessor::OnVideoFrame");
  media_processor_.OnVideoFrame(ssrc, &wrapper);
  base::Profiler::Instance()->StopEvent("MediaProcessor::OnVideoFrame");
}

pp::Instance* EffectsPluginModule::CreateInstance(PP_Instance instance) {
  return new EffectsPluginInstance(instance);
}

}  // namespace effects

namespace pp {

Module* CreateModule() { return new effects::EffectsPluginModule(); }

}  // namespace pp
