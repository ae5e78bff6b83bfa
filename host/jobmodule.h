// The module of a run job and the page's side of the protocol: starts
// media_effects in the host's browser with the job's factory settings and
// face models, sends it page messages, reads its replies (counted in the
// job's summary; "error" replies and, unless quiet, its warnings and errors
// shown on the console as they come; every log line to the log file), loads
// the --resource files and starts the chain ("init" and "enable" of each
// effect). A refusal prints one line on the console. Main thread only; the
// notification handler runs on the thread that raised the notification, one
// at a time.
#ifndef HOST_JOBMODULE_H_
#define HOST_JOBMODULE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <json/json.h>

#include "host/browserhost.h"
#include "host/jobprocess.h"
#include "host/scenedetector.h"

namespace effects {
class EffectsPluginInstance;
}  // namespace effects

namespace host {

class JobConsole;
struct EffectSpec;
struct RunOptions;
struct RunSummary;

// The one stream of a run job.
constexpr uint32_t kJobSsrc = 1;

// A JSON value as one line, as the page sends it.
std::string CompactJson(const Json::Value& value);
// `value` as the module reads it once sent: the writer puts U+FFFD for text
// that is not UTF-8 (a byte outside a sequence; a lone surrogate escape,
// which the host's parser takes in as such bytes), and the module parses
// what it gets. `value` itself when the module's parser would refuse it.
Json::Value AsTheModuleReads(const Json::Value& value);

class JobModule {
 public:
  JobModule(const RunOptions& options, RunSummary* summary, JobConsole* console);
  ~JobModule();  // stops the module if it still runs
  JobModule(const JobModule&) = delete;
  JobModule& operator=(const JobModule&) = delete;

  // Starts the module; `finder` and `landmarker` are the bytes of the model
  // files the user named (empty: the models --face-models picks), which must
  // outlive the module. `on_notification` gets each effect notification.
  [[nodiscard]] bool Start(const std::string& finder, const std::string& landmarker,
                           std::function<void(const Json::Value&)> on_notification);
  // Where every log line of the module goes as well; null: nowhere.
  void set_log(std::ostream* log) { log_ = log; }

  // The chain's names the module does not offer stop the job before anything
  // runs, with the names it does offer: a typo should not cost a whole clip.
  [[nodiscard]] bool CheckEffectNames();
  // Hands each --resource file over ("manage_resource"); false when one
  // cannot be read or the module refuses it.
  [[nodiscard]] bool LoadResources();
  // Makes and enables the chain's effects on the streams this run has; the
  // effects that did not initialise or refused properties go to the summary.
  void StartEffects(bool video, bool voice);
  // Some effect of the chain initialised: its output comes a frame late.
  bool chain_active() const;
  // The positions in the chain of the effects that joined the video stream
  // (not those of sound alone, nor those that did not initialise): the
  // effects a "modify" of the video stream finds.
  const std::vector<size_t>& video_effects() const { return video_effects_; }

  // Registers the video stream (mem:in to mem:out).
  void RegisterStream();
  void Send(const Json::Value& message);
  // The same, for a message already written as its text.
  void SendText(std::string text);
  // Reads the replies that arrived.
  void Drain();
  // Stops the module (once) and reads its last replies.
  void Stop();
  // Error lines of the module are counted as frame errors while this is set.
  void set_frames_running(bool running) { frames_running_ = running; }

  BrowserHost& browser() { return browser_; }
  effects::EffectsPluginInstance* instance() { return instance_; }
  FrameClockScope& frame_clock() { return frame_clock_; }

 private:
  class StatusListener;
  struct StreamCounts;
  StreamCounts CountStreams() const;
  // The steps of StartEffects. Effect `index`'s "init", sent, and what the
  // host sees of it.
  void InitEffect(size_t index, const Json::Value& init, const Json::Value& declared);
  // Sends the "init" under a property recorder; the properties the effect
  // did not read or cannot take (`declared`: what it declares) are warnings.
  void SendInitWatchingProperties(size_t index, const Json::Value& init, const Json::Value& declared);
  // Names the resource keys of `spec` that neither --resource nor a URL load
  // gives.
  void WarnOfUnloadedResources(const EffectSpec& spec);
  // The streams effect `index` joined since `before`: the video stream's
  // effects, or a warning for a kind of stream the run lacks.
  void NoteStreamsJoined(size_t index, const StreamCounts& before);
  // Sends each "enable", naming only the streams some effect made.
  void EnableEffects(std::vector<Json::Value>* enables, bool voice);
  // The effects that did not initialise or refused properties, to the
  // summary.
  void SummariseEffects();

  const RunOptions& options_;
  RunSummary* summary_;
  JobConsole* console_;
  std::ostream* log_ = nullptr;
  // Declared before the browser: the module uses them until it stops.
  FrameClockScope frame_clock_;
  SceneDetector scene_detector_;
  BrowserHost browser_;
  std::unique_ptr<StatusListener> listener_;
  effects::EffectsPluginInstance* instance_ = nullptr;
  bool started_ = false;
  // The first warning each effect logged while it took its properties.
  std::vector<std::string> effect_warnings_;
  std::vector<size_t> video_effects_;
  int effect_in_init_ = -1;
  // The effect in init logged that a resource lacks a URL load's fields.
  bool missing_url_fields_ = false;
  bool frames_running_ = false;
  // A --resource file whose bytes show a type the module decodes, served
  // to the module's URL loader; `*served` false (and true returned) for
  // one to send as a data URI. False after the line saying why it failed.
  [[nodiscard]] bool LoadServedResource(const std::string& key, const std::string& file_name, bool* served);
  // How long a served resource's load may take: far longer than the few
  // loop turns it takes.
  static constexpr int64_t kResourceWaitMs = 60000;
  int served_resources_ = 0;
  // The first warning the module logged while it took a --resource file.
  bool loading_resource_ = false;
  std::string resource_warning_;
};

}  // namespace host

#endif  // HOST_JOBMODULE_H_
