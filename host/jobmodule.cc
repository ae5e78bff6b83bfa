#include "host/jobmodule.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <exception>
#include <fstream>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "Kernel/common/models/realfacemodels.h"
#include "base/logging.h"
#include "base/sigslot.h"
#include "base/stringutils.h"
#include "effects/effectfactory.h"
#include "host/effectcatalogue.h"
#include "host/facescene.h"
#include "host/jobconsole.h"
#include "host/jobdata.h"
#include "host/pngfile.h"
#include "host/scriptrunner.h"
#include "host/voicepath.h"
#include "platform/pp/module.h"
#include "plugin/mediaprocessor.h"
#include "plugin/plugin.h"
#include "plugin/stream_manager.h"

namespace host {
namespace {

// The text of a "log" reply, without its line end; false for other replies.
bool LogText(const std::string& reply, std::string* text) {
  Json::Value value;
  try {
    Json::Reader reader;
    if (!reader.parse(reply, value, false)) return false;
  } catch (const std::exception&) {
    return false;
  }
  if (!value.isObject() || value["message_type"] != "log" || !value["message"].isString()) {
    return false;
  }
  *text = value["message"].asString();
  while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) text->pop_back();
  return true;
}

// The module's warning for a resource descriptor that is neither a key
// loaded already nor a whole URL load; it does not name the key.
constexpr char kMissingUrlFields[] = "Cannot load a resource with missing host, path or type";

// The descriptors in `value` (an effect's properties, a meta effect's
// sub-effects too) that name a key not among `loaded` and lack a field a URL
// load needs: "KEY" (lacks "path" and "type") each.
void UnloadableResources(const Json::Value& value, const std::vector<std::pair<std::string, std::string>>& loaded,
                         std::vector<std::string>* found) {
  if (value.isArray()) {
    for (const Json::Value& item : value) UnloadableResources(item, loaded, found);
    return;
  }
  if (!value.isObject()) return;
  const Json::Value& key = value["key"];
  if (key.isString() && !value.isMember("data_uri") &&
      std::none_of(loaded.begin(), loaded.end(), [&](const auto& entry) { return entry.first == key.asString(); })) {
    std::vector<std::string> lacking;
    for (const char* field : {"host", "path", "type"}) {
      if (!value[field].isString()) lacking.push_back(std::string("\"") + field + "\"");
    }
    if (!lacking.empty()) {
      std::string line = "\"" + key.asString() + "\" (lacks " + lacking[0];
      for (size_t i = 1; i < lacking.size(); ++i) line += (i + 1 == lacking.size() ? " and " : ", ") + lacking[i];
      found->push_back(line + ")");
    }
  }
  for (const std::string& member : value.getMemberNames()) UnloadableResources(value[member], loaded, found);
}

// Only warnings and errors carry a severity mark.
bool IsNotable(const std::string& line) { return line.rfind("Warning(", 0) == 0 || line.rfind("Error(", 0) == 0; }

// A log line without its source position ("Warning(file.cc:12): ").
std::string WithoutPosition(const std::string& line) {
  const size_t colon = line.find("): ");
  return colon == std::string::npos ? line : line.substr(colon + 3);
}

// `bytes` in base64, appended to `*text`.
void AppendBase64(const std::string& bytes, std::string* text) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string& out = *text;
  out.reserve(out.size() + (bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t v = uint32_t{static_cast<uint8_t>(bytes[i])} << 16 |
                       uint32_t{static_cast<uint8_t>(bytes[i + 1])} << 8 |
                       static_cast<uint8_t>(bytes[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  if (i < bytes.size()) {
    uint32_t v = uint32_t{static_cast<uint8_t>(bytes[i])} << 16;
    if (i + 1 < bytes.size()) v |= uint32_t{static_cast<uint8_t>(bytes[i + 1])} << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
}

std::string MimeTypeOf(const std::string& path) {
  auto ends = [&](const char* suffix) {
    const size_t n = std::strlen(suffix);
    if (path.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
      if (std::tolower(static_cast<unsigned char>(path[path.size() - n + i])) != suffix[i]) {
        return false;
      }
    }
    return true;
  };
  if (ends(".png")) return "image/png";
  if (ends(".jpg") || ends(".jpeg")) return "image/jpeg";
  if (ends(".webp")) return "image/webp";
  if (ends(".wav")) return "audio/wav";
  return "application/octet-stream";
}

// The type the first bytes of a resource show, of those the module decodes;
// empty for none of them.
std::string MimeTypeOfBytes(const std::string& bytes) {
  auto starts = [&](size_t at, const char* magic, size_t n) { return bytes.compare(at, n, magic, n) == 0; };
  if (starts(0, "\x89PNG\r\n\x1a\n", 8)) return "image/png";
  if (starts(0, "\xff\xd8\xff", 3)) return "image/jpeg";
  if (bytes.size() >= 12 && starts(0, "RIFF", 4) && starts(8, "WEBP", 4)) return "image/webp";
  if (bytes.size() >= 12 && starts(0, "RIFF", 4) && starts(8, "WAVE", 4)) return "audio/wav";
  return "";
}

// An effect's "init": its handle is "e<position in the chain>", and it joins
// only the streams this run has (an audio-only run makes no video stream).
Json::Value InitMessage(const EffectSpec& spec, size_t index, bool video, bool voice) {
  Json::Value message(Json::objectValue);
  message["message_type"] = "effect";
  message["action"] = "init";
  message["effect_handle"] = "e" + std::to_string(index);
  message["id"] = spec.name;
  message["properties"] = spec.properties;
  if (video) {
    message["video_ssrc"] = kJobSsrc;
    message["video_index"] = static_cast<int>(index);
  }
  if (voice) {
    message["voice_ssrc"] = kJobSsrc;
    message["voice_index"] = static_cast<int>(index);
  }
  message["dir"] = "tx";
  return message;
}

// A sub-effect of a meta effect, whose properties the host checks as it
// checks a chain's effect: their keys went unread, and values of the wrong
// kind or out of range went unclamped, without a word.
struct SubEffectProperties {
  std::string name;        // "meta_effect's blur"
  Json::Value properties;  // as given
  Json::Value as_read;     // as the module reads them
  Json::Value declared;    // what the effect declares (DeclaredProperties)
};

// The sub-effects of the meta effect `whose` (its `properties`, and
// `as_read` as the module reads them): each "init" entry of an effect the
// factory makes, each "pipeline" entry that gives properties to one of
// them by its handle, and a nested meta effect's own, in that order.
void CollectSubEffects(effects::CommonEffectFactory* factory, const std::string& whose,
                       const Json::Value& properties, const Json::Value& as_read,
                       std::vector<SubEffectProperties>* subs) {
  if (!properties.isObject() || !as_read.isObject()) return;
  std::map<std::string, std::string> id_by_handle;
  auto add = [&](const std::string& id, const Json::Value& entry, const Json::Value& entry_read) {
    if (!entry.isObject() || !entry_read.isObject() || !entry["properties"].isObject()) return;
    Json::Value declared = DeclaredProperties(factory, id);
    if (declared.isNull()) return;  // not made: the module's warning is the report
    const std::string name = whose + "'s " + id;
    subs->push_back({name, entry["properties"], entry_read["properties"], std::move(declared)});
    if (id == "meta_effect") CollectSubEffects(factory, name, entry["properties"], entry_read["properties"], subs);
  };
  const Json::Value& init = properties["init"];
  const Json::Value& init_read = as_read["init"];
  if (init.isArray() && init_read.isArray()) {
    for (Json::ArrayIndex i = 0; i < init.size() && i < init_read.size(); ++i) {
      const Json::Value& entry = init_read[i];
      if (!entry.isObject() || !entry["id"].isString()) continue;
      if (entry["effect_handle"].isString()) id_by_handle[entry["effect_handle"].asString()] = entry["id"].asString();
      add(entry["id"].asString(), init[i], entry);
    }
  }
  const Json::Value& pipeline = properties["pipeline"];
  const Json::Value& pipeline_read = as_read["pipeline"];
  if (!pipeline.isArray() || !pipeline_read.isArray()) return;
  for (Json::ArrayIndex i = 0; i < pipeline.size() && i < pipeline_read.size(); ++i) {
    const Json::Value& entry = pipeline_read[i];
    if (!entry.isObject() || !entry["effect_handle"].isString()) continue;
    const auto id = id_by_handle.find(entry["effect_handle"].asString());
    if (id != id_by_handle.end()) add(id->second, pipeline[i], entry);
  }
}

}  // namespace

// The effects on the job's streams and on those of ssrc 0, where the module
// puts an effect of a kind whose stream the run lacks (a video effect with
// --in none, a voice effect without --audio-in): no frame reaches them.
struct JobModule::StreamCounts {
  size_t video, voice, unfed_video, unfed_voice;
};

JobModule::StreamCounts JobModule::CountStreams() const {
  effects::MediaProcessor* processor = instance_->media_processor();
  return {processor->index_count(effects::StreamKey(kJobSsrc, 0)),
          processor->index_count(effects::StreamKey(kJobSsrc, kVoiceDirectionTx)),
          processor->index_count(effects::StreamKey(0, 0)),
          processor->index_count(effects::StreamKey(0, kVoiceDirectionTx))};
}

// Effect statuses and the support answer arrive on the media processor's
// notification signal, which no page ever sees; the job listens to learn
// whether effects run here at all and whether each one started. The signal
// fires on the main thread, inside the command that caused it.
class JobModule::StatusListener : public base::has_slots {
 public:
  void OnNotification(const Json::Value& message) {
    if (!message.isObject()) return;
    if (message["effects_supported"].isBool()) {
      effects_supported = message["effects_supported"].asBool() ? 1 : 0;
    }
    const Json::Value& loaded = message["on_load_resource"];
    if (loaded.isObject() && loaded["key"].isString()) {
      std::lock_guard<std::mutex> lock(mutex);
      resource_outcomes[loaded["key"].asString()] = loaded["load_success"].asBool();
      return;
    }
    if (!message["status"].isString()) {
      if (message.isMember("effect_handle") && on_effect_notification) {
        std::lock_guard<std::mutex> lock(mutex);
        on_effect_notification(message);
      }
      return;
    }
    const std::string status = message["status"].asString();
    if (status == "initialized") ++initialized;
    if (status == "initialization_failed") failed_handles.push_back(message["effect_handle"].asString());
  }
  // 1 when the module loaded `key`'s resource, 0 when it could not, -1
  // until it says.
  int ResourceOutcome(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = resource_outcomes.find(key);
    return found == resource_outcomes.end() ? -1 : found->second ? 1 : 0;
  }
  int effects_supported = -1;  // -1 until the module answered
  int initialized = 0;
  std::vector<std::string> failed_handles;
  std::map<std::string, bool> resource_outcomes;  // by key, once loaded or failed
  // Effects report from the worker too: one report at a time.
  std::function<void(const Json::Value&)> on_effect_notification;
  std::mutex mutex;
};

std::string CompactJson(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, value);
}

Json::Value AsTheModuleReads(const Json::Value& value) {
  Json::Value read;
  try {
    // The reader of the module's message handler, with its settings.
    if (Json::Reader().parse(CompactJson(value), read, false)) return read;
  } catch (const std::exception&) {
    // Past its nesting limit it throws.
  }
  return value;
}

JobModule::JobModule(const RunOptions& options, RunSummary* summary, JobConsole* console)
    : options_(options),
      summary_(summary),
      console_(console),
      frame_clock_(options.frame_clock),
      browser_(options.www.empty() ? std::string(".") : options.www),
      listener_(std::make_unique<StatusListener>()),
      effect_warnings_(options.effects.size()) {
  browser_.set_failed_load_listener([this](const UrlLoad& load) {
    std::string reason = load.reason;
    if (load.status == 200 && load.size > effects::kDefaultMaxBodyBytes) {
      reason = "its " + std::to_string(load.size) + " bytes are over the module's limit of " +
               std::to_string(effects::kDefaultMaxBodyBytes >> 20) + " MiB for a load";
    } else if (load.status != 0) {
      reason = std::to_string(load.status) + ": " + reason;
    }
    const std::string text = load.path + " (" + reason + ")";
    console_->Error() << "URL load of " << text << "\n";
    if (summary_->failed_loads.size() < RunSummary::kNamedFailedLoads) summary_->failed_loads.push_back(text);
    ++summary_->failed_load_count;
  });
}

JobModule::~JobModule() {
  if (started_) Stop();
  // The listener goes first, as it listens to the module.
  listener_.reset();
}

bool JobModule::Start(const std::string& finder_bytes, const std::string& landmarker_bytes,
                      std::function<void(const Json::Value&)> on_notification) {
  if (!browser_.StartModule(pp::CreateModule())) {
    console_->Error() << "the module did not start\n";
    return false;
  }
  instance_ = dynamic_cast<effects::EffectsPluginInstance*>(browser_.instance());
  if (instance_ == nullptr) {
    console_->Error() << "the module has no effects instance\n";
    browser_.StopModule();
    return false;
  }
  started_ = true;
  if (options_.capability) instance_->effect_factory()->SetCapabilityFlag(true);
  if (options_.detector == "scene") instance_->effect_factory()->SetFaceDetector(&scene_detector_);
  const FaceModelPair models = options_.synthetic_face_models ? SyntheticFaceModels() : DefaultFaceModels();
  if (!options_.embedded_face_models) {
    instance_->UseFaceModelFiles();
  } else if (options_.synthetic_face_models) {
    (void)instance_->face_detector()->SetModels(models.finder.data, models.finder.size, models.landmarker.data,
                                                models.landmarker.size);
  }
  if (!finder_bytes.empty() || !landmarker_bytes.empty()) {
    // The other model stays as it was: embedded, or along ORN_PATH.
    FaceModelBytes finder = models.finder, landmarker = models.landmarker;
    if (!options_.embedded_face_models) finder = landmarker = FaceModelBytes{nullptr, 0};
    auto take = [](const std::string& bytes, const std::string& path, const char* what, FaceModelBytes* model) {
      if (bytes.empty()) return;
      *model = {reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<uint32_t>(bytes.size())};
      LOG(LS_INFO) << "The face " << what << " model is " << path << " (" << bytes.size() << " bytes).";
    };
    take(finder_bytes, options_.face_finder, "finder", &finder);
    take(landmarker_bytes, options_.face_landmarker, "landmarker", &landmarker);
    (void)instance_->face_detector()->SetModels(finder.data, finder.size, landmarker.data, landmarker.size);
  }
  if (options_.prepare_module) options_.prepare_module(instance_);
  listener_->on_effect_notification = std::move(on_notification);
  instance_->media_processor()->SignalNotification.connect(listener_.get(), &StatusListener::OnNotification);
  return true;
}

void JobModule::Drain() {
  for (const std::string& text : browser_.page().TakeAll()) {
    const std::string type = MessageType(text);
    std::string line;
    if (type == "error") {
      ++summary_->errors;
      summary_->error_texts.push_back(base::TrimWhitespace(text));
      console_->Error() << "error reply: " << base::TrimWhitespace(text) << "\n";
    } else if (LogText(text, &line)) {
      ++summary_->logs;
      const bool notable = IsNotable(line);
      // A warning or error during an effect's "init", where it takes its
      // properties: the effect (or one of its sub-effects) refused some.
      if (notable && effect_in_init_ >= 0 && effect_warnings_[static_cast<size_t>(effect_in_init_)].empty()) {
        effect_warnings_[static_cast<size_t>(effect_in_init_)] = WithoutPosition(line);
      }
      if (notable && loading_resource_ && resource_warning_.empty()) resource_warning_ = WithoutPosition(line);
      if (effect_in_init_ >= 0 && line.find(kMissingUrlFields) != std::string::npos) missing_url_fields_ = true;
      // Errors while frames run belong to no one effect the host can
      // name (a kernel refusing a size, say): counted, the first one kept
      // for the summary, and the job fails with 1.
      if (frames_running_ && line.rfind("Error(", 0) == 0 && summary_->frame_error_logs++ == 0) {
        summary_->first_frame_error = WithoutPosition(line);
      }
      if (log_ != nullptr) *log_ << line << "\n";
      // The module's info lines (state changes, "--------ZEROING
      // DATA!!!!-----------") are for --verbose and the log file.
      if (!options_.quiet && (notable || options_.verbose)) console_->Line() << line << "\n";
    } else {
      ++summary_->other_replies;
    }
  }
  if (log_ != nullptr) log_->flush();
}

void JobModule::Send(const Json::Value& message) { SendText(CompactJson(message)); }

void JobModule::SendText(std::string text) {
  browser_.SendPageMessage(pp::Var(std::move(text)));
  browser_.loop().RunReady();
  Drain();
}

void JobModule::Stop() {
  started_ = false;
  browser_.StopModule();
  Drain();
}

bool JobModule::CheckEffectNames() {
  Json::Value query(Json::objectValue);
  query["message_type"] = "effect";
  query["action"] = "query_effects_support";
  Send(query);
  std::vector<std::string> offered;
  if (listener_->effects_supported != 0) offered = instance_->effect_factory()->GetSupportedEffects();
  // The names offered only with the capability flag, to tell a user who
  // names one what it takes.
  std::vector<std::string> with_capability;
  if (listener_->effects_supported != 0 && !options_.capability) {
    effects::CommonEffectFactory* factory = instance_->effect_factory();
    factory->SetCapabilityFlag(true);
    with_capability = factory->GetSupportedEffects();
    factory->SetCapabilityFlag(false);
  }
  for (const EffectSpec& spec : options_.effects) {
    if (std::find(offered.begin(), offered.end(), spec.name) != offered.end()) continue;
    std::ostream& err = console_->Error();
    if (std::find(with_capability.begin(), with_capability.end(), spec.name) != with_capability.end()) {
      err << "unknown effect \"" << spec.name << "\" without --capability: the module offers it only with the "
          << "effect factory's capability flag (run --capability)\n";
      return false;
    }
    err << "unknown effect \"" << spec.name << "\"; " << NearestNamesHint(spec.name, offered);
    if (offered.empty()) {
      err << "the module offers no effects on this processor\n";
    } else {
      err << "the module offers:";
      for (const std::string& name : offered) err << " " << name;
      err << "\n";
    }
    return false;
  }
  return true;
}

static_assert(kMaxResourceBytes == effects::kDefaultMaxBodyBytes, "a resource's bound is the URL loads' own");

bool JobModule::LoadServedResource(const std::string& key, const std::string& file_name, bool* served) {
  *served = false;
  // Its size and first bytes alone: the body is the URL server's to read.
  struct stat info {};
  std::ifstream file(file_name, std::ios::binary);
  if (!file || ::stat(file_name.c_str(), &info) != 0) {
    console_->Error() << "cannot read the resource file " << file_name << ": " << std::strerror(errno) << "\n";
    return false;
  }
  // One bound for a resource however it comes (a URL load's body has it).
  if (static_cast<uint64_t>(info.st_size) > kMaxResourceBytes) {
    console_->Error() << "cannot read the resource file " << file_name << ": it is larger than "
                      << (kMaxResourceBytes >> 20) << " MiB, the most a resource may be\n";
    return false;
  }
  std::string head(16, '\0');
  file.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(file.gcount()));
  const std::string type = MimeTypeOfBytes(head);
  // Bytes that show no type the module decodes go as a data URI, which
  // names the type the file's name gives in the refusal.
  if (type.empty()) return true;
  // The module's loader decodes a picture by its path's extension.
  const std::string extension = type == "image/png"    ? ".png"
                                : type == "image/jpeg" ? ".jpg"
                                : type == "image/webp" ? ".webp"
                                                       : ".wav";
  const std::string url_path = "/" + std::to_string(served_resources_++) + extension;
  browser_.ServeResourceFile(url_path, file_name);
  Json::Value load(Json::objectValue);
  load["key"] = key;
  load["host"] = BrowserHost::kResourceUrlHost;
  load["path"] = url_path;
  load["type"] = type == "audio/wav" ? "audio" : "image";
  Json::Value message(Json::objectValue);
  message["message_type"] = "effect";
  message["action"] = "manage_resource";
  message["properties"]["load_resource"] = load;
  loading_resource_ = true;
  Send(message);
  // Loaded before the first frame, as a data URI was: the load is the
  // main loop's, its outcome the module's notification.
  int outcome = -1;
  const bool came = browser_.loop().RunUntil(
      [&] {
        Drain();
        outcome = listener_->ResourceOutcome(key);
        return outcome >= 0;
      },
      kResourceWaitMs);
  loading_resource_ = false;
  if (came && outcome == 1 && resource_warning_.empty()) {
    *served = true;
    return true;
  }
  console_->Error() << "cannot read the resource file " << file_name << ": the module refused it ("
                    << (resource_warning_.empty() ? std::string(came ? "its load failed" : "its load did not end")
                                                  : resource_warning_)
                    << ")\n";
  return false;
}

bool JobModule::LoadResources() {
  for (const auto& resource : options_.resources) {
    // draw:sunglasses is drawn here, in code, and handed over as PNG bytes
    // made in memory: a file of a name others can guess (in the temporary
    // folder) could be a link planted to have the host write elsewhere.
    const std::string& file_name = resource.second;
    HostFrame drawing;
    std::string bytes;
    bool served = false;
    if (!HostDrawing(file_name, nullptr) && !LoadServedResource(resource.first, file_name, &served)) return false;
    if (served) continue;
    if (HostDrawing(file_name, &drawing)) {
      std::string why;
      if (!EncodePngBytes(drawing, &bytes, &why)) {
        console_->Error() << "cannot draw " << file_name << ": " << why << "\n";
        return false;
      }
    } else {
      std::ifstream file(file_name, std::ios::binary);
      if (!file) {
        console_->Error() << "cannot read the resource file " << file_name << ": " << std::strerror(errno) << "\n";
        return false;
      }
      // One bound for a resource however it comes (a URL load's body has
      // it), and so one for the message it makes: a script replays every
      // message the host sends.
      bytes.resize(static_cast<size_t>(kMaxResourceBytes) + 1);
      file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      bytes.resize(static_cast<size_t>(file.gcount()));
      if (bytes.size() > kMaxResourceBytes) {
        console_->Error() << "cannot read the resource file " << file_name << ": it is larger than "
                          << (kMaxResourceBytes >> 20) << " MiB, the most a resource may be\n";
        return false;
      }
    }
    // The bytes decide where they show a type: a PNG saved as .jpg is a PNG.
    const std::string shown = MimeTypeOfBytes(bytes);
    const std::string type = shown.empty() ? MimeTypeOf(file_name) : shown;
    // The message's text is written around the data URI, made in place (its
    // text needs no escaping), and the file's bytes are let go before it is
    // sent: as a JSON value, the URI was held in the value, in its text and
    // in the page message while the module decoded the picture, beside the
    // bytes, and a 64 MiB picture peaked at 925 MB. The same text as the
    // value's (keys in order).
    // Its length is known first: a text grown past it doubles its room.
    const std::string tail = "\",\"key\":" + CompactJson(Json::Value(resource.first)) + "}}}";
    std::string text = "{\"action\":\"manage_resource\",\"message_type\":\"effect\",\"properties\":{"
                       "\"load_resource\":{\"data_uri\":\"data:" + type + ";base64,";
    text.reserve(text.size() + (bytes.size() + 2) / 3 * 4 + tail.size());
    AppendBase64(bytes, &text);
    std::string().swap(bytes);
    text += tail;
    loading_resource_ = true;
    SendText(std::move(text));
    loading_resource_ = false;
    if (!resource_warning_.empty()) {
      // Not a picture or sound the module decodes: every effect using the
      // key would run without it.
      std::ostream& line = console_->Error();
      line << "cannot read the resource file " << resource.second << ": the module refused it (" << resource_warning_
           << ")";
      if (shown.empty()) line << "; its bytes are no PNG, JPEG, WebP or WAVE, so its name made it " << type;
      line << "\n";
      return false;
    }
  }
  return true;
}

void JobModule::StartEffects(bool video, bool voice) {
  // What each effect declares of its properties, read before any "init"
  // runs under a property recorder.
  std::vector<Json::Value> declared;
  for (const EffectSpec& spec : options_.effects) {
    declared.push_back(DeclaredProperties(instance_->effect_factory(), spec.name));
  }
  std::vector<Json::Value> enables;
  for (size_t index = 0; index < options_.effects.size(); ++index) {
    Json::Value message = InitMessage(options_.effects[index], index, video, voice);
    InitEffect(index, message, declared[index]);
    message["action"] = "enable";
    message.removeMember("properties");
    enables.push_back(std::move(message));
  }
  EnableEffects(&enables, voice);
  SummariseEffects();
}

void JobModule::InitEffect(size_t index, const Json::Value& init, const Json::Value& declared) {
  const EffectSpec& spec = options_.effects[index];
  effect_in_init_ = static_cast<int>(index);
  missing_url_fields_ = false;
  const StreamCounts before = CountStreams();
  SendInitWatchingProperties(index, init, declared);
  if (missing_url_fields_) WarnOfUnloadedResources(spec);
  NoteStreamsJoined(index, before);
  effect_in_init_ = -1;
}

void JobModule::SendInitWatchingProperties(size_t index, const Json::Value& init, const Json::Value& declared) {
  const EffectSpec& spec = options_.effects[index];
  // Keys the effect does not read and values it cannot take are the user's
  // typos: the module ignores them (or clamps the value), so the host says
  // so.
  // The effect looks its keys up in the properties it was sent: text that is
  // not UTF-8 reaches it otherwise, and an object that is not equal to the
  // one given saw none of its lookups (every key was "not read").
  const Json::Value as_read = AsTheModuleReads(spec.properties);
  // A meta effect's sub-effects are checked as the chain's effects are.
  std::vector<SubEffectProperties> subs;
  if (spec.name == "meta_effect") {
    CollectSubEffects(instance_->effect_factory(), spec.name, spec.properties, as_read, &subs);
  }
  std::vector<Json::Value> watched;
  for (const SubEffectProperties& sub : subs) watched.push_back(sub.as_read);
  PropertyRecorder recorder(as_read, std::move(watched));
  Send(init);
  std::vector<std::string> warnings = PropertyWarnings(spec.name, spec.properties, as_read, recorder.reads());
  for (std::string& line : RangeWarnings(spec.name, spec.properties, declared)) warnings.push_back(std::move(line));
  for (size_t i = 0; i < subs.size(); ++i) {
    const SubEffectProperties& sub = subs[i];
    for (std::string& line : PropertyWarnings(sub.name, sub.properties, sub.as_read, recorder.reads_of(i))) {
      warnings.push_back(std::move(line));
    }
    for (std::string& line : RangeWarnings(sub.name, sub.properties, sub.declared)) warnings.push_back(std::move(line));
  }
  // Without a picture these take their properties and draw nothing.
  if ((spec.name == "face_overlay" || spec.name == "replace_background") && !spec.properties.isMember("resource")) {
    warnings.push_back(spec.name + " has no \"resource\", so it has no picture to draw (give " + spec.name +
                       "={\"resource\":{\"key\":\"KEY\"}} and --resource KEY=FILE)");
  }
  // An effect the module did not make has no property to clamp: its failure
  // is the one report. One whose refusal the module logged is named in the
  // summary by that refusal; the host's lines add the range on the console
  // but are not counted a second time.
  const std::string handle = init["effect_handle"].asString();
  const bool failed = std::find(listener_->failed_handles.begin(), listener_->failed_handles.end(), handle) !=
                      listener_->failed_handles.end();
  const bool refused = !effect_warnings_[index].empty();
  for (const std::string& line : failed ? std::vector<std::string>() : warnings) {
    console_->Error() << "warning: " << line << "\n";
    if (!refused && summary_->property_warnings++ == 0) summary_->first_property_warning = line;
  }
}

void JobModule::WarnOfUnloadedResources(const EffectSpec& spec) {
  // The module's line names no key: this one does, and how to give it.
  std::vector<std::string> keys;
  UnloadableResources(spec.properties, options_.resources, &keys);
  for (const std::string& key : keys) {
    console_->Error() << spec.name << ": the resource " << key
                      << " is not loaded: no --resource gives that key, and a URL load from --www needs "
                         "\"host\", \"path\" and \"type\"\n";
  }
}

void JobModule::NoteStreamsJoined(size_t index, const StreamCounts& before) {
  const std::string& name = options_.effects[index].name;
  // An effect of both kinds (a meta effect) still gets the frames the run has.
  const StreamCounts after = CountStreams();
  if (after.video > before.video) video_effects_.push_back(index);
  if (after.video != before.video || after.voice != before.voice) return;
  if (after.unfed_video > before.unfed_video) {
    console_->Error() << "warning: " << name
                      << " works on video frames and --in none gives none, so nothing will reach it\n";
  }
  if (after.unfed_voice > before.unfed_voice) {
    console_->Error() << "warning: " << name
                      << " works on sound and no --audio-in gives any, so nothing will reach it\n";
  }
}

void JobModule::EnableEffects(std::vector<Json::Value>* enables, bool voice) {
  // Enabled once every effect is in its streams, naming only the streams some
  // effect made: an effect enabled on a stream that does not exist logs
  // "Cannot get video stream." or "Cannot get voice stream." (a video effect
  // in a run with audio, a voice effect in one with video).
  const StreamCounts streams = CountStreams();
  const bool video_stream = streams.video > 0;
  const bool voice_stream = streams.voice > 0;
  if (voice && !voice_stream && options_.audio_out.empty()) {
    console_->Error() << "warning: --audio-in " << options_.audio_in
                      << " reaches no voice effect of the chain and no --audio-out is given, so the sound goes "
                         "nowhere\n";
  }
  for (Json::Value& message : *enables) {
    if (!video_stream) {
      message.removeMember("video_ssrc");
      message.removeMember("video_index");
    }
    if (!voice_stream) {
      message.removeMember("voice_ssrc");
      message.removeMember("voice_index");
    }
    Send(message);
  }
}

void JobModule::SummariseEffects() {
  // Handles are "e<position in the chain>".
  for (const std::string& handle : listener_->failed_handles) {
    const size_t position = handle.size() > 1 ? std::strtoul(handle.c_str() + 1, nullptr, 10) : 0;
    summary_->failed_effect_names.push_back(position < options_.effects.size() ? options_.effects[position].name
                                                                               : handle);
  }
  summary_->failed_effects = static_cast<int64_t>(listener_->failed_handles.size());
  for (size_t i = 0; i < options_.effects.size(); ++i) {
    if (effect_warnings_[i].empty()) continue;
    if (std::find(summary_->failed_effect_names.begin(), summary_->failed_effect_names.end(),
                  options_.effects[i].name) != summary_->failed_effect_names.end()) {
      continue;  // its failure is named already
    }
    summary_->refusing_effects.push_back(options_.effects[i].name + " (" + effect_warnings_[i] + ")");
  }
}

bool JobModule::chain_active() const { return listener_->initialized > 0; }

void JobModule::RegisterStream() {
  Json::Value reg(Json::objectValue);
  reg["message_type"] = "register";
  reg["src_url"] = "mem:in";
  reg["dest_url"] = "mem:out";
  reg["ssrc"] = kJobSsrc;
  browser_.SendPageMessage(pp::Var(CompactJson(reg)));
}

}  // namespace host
