// MediaProcessor: the effect chains of all media streams and the worker that
// runs the video chains. The browser's main thread hands it every frame
// (OnVideoFrame) and every "effect" command (BatchCommands); frames reach the
// worker through a pool of exactly three images, so the main thread never
// waits for its own frame and a frame leaves with the result of an earlier
// one of the same stream. Locks: pool_lock_ (never held with another of the
// processor's locks), then voice_lock_ before video_lock_; all recursive. The
// worker holds video_lock_ for a whole chain run, so commands never change a
// table or destroy an effect while a chain runs. Statuses and reports are
// emitted on SignalNotification and reach no one unless a test connects.
#ifndef PLUGIN_MEDIAPROCESSOR_H_
#define PLUGIN_MEDIAPROCESSOR_H_

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <json/json.h>

#include "base/messagequeue.h"
#include "base/sigslot.h"
#include "base/socketserver.h"
#include "base/thread.h"
#include "effects/effect.h"
#include "effects/effectfactory.h"
#include "effects/effectimage.h"

namespace effects {

class ResourceManager;
class VideoFrame;

// A stream of the table: ssrc, then kind (0 video; 1 "rx" and 2 "tx" voice).
class StreamKey {
 public:
  StreamKey(uint32_t ssrc, int32_t kind) : ssrc(ssrc), kind(kind) {}
  virtual ~StreamKey() = default;
  StreamKey(const StreamKey&) = default;
  StreamKey& operator=(const StreamKey&) = default;
  bool operator<(const StreamKey& o) const {
    return ssrc != o.ssrc ? ssrc < o.ssrc : kind < o.kind;
  }
  bool operator==(const StreamKey& o) const { return ssrc == o.ssrc && kind == o.kind; }

  uint32_t ssrc;
  int32_t kind;
};

struct StreamEffects {
  int32_t media_type = 0;  // 1 once a video effect joined, 2 once a voice effect joined
  std::map<int32_t, std::vector<std::string>> effects_by_index;  // chain order
  std::map<std::string, Effect*> effects_by_handle;
  uint32_t frame_count = 0;
  // What the shared detectors key this stream's frames on: the ssrc, with the
  // processor's count of dropped records above it once one was dropped.
  uint64_t stream_id = 0;
  // Indexes a move emptied, as runs first -> last. They still count for the
  // largest index, as the emptied entries would, but hold no entry each: a
  // page toggling an effect empties a new index with every command.
  std::map<int32_t, int32_t> emptied_indexes;
};

struct QueuedImage {
  uint32_t ssrc = 0;
  EffectImage image;
};

class MediaProcessor : public base::has_slots, public base::MessageHandler {
 public:
  // Takes ownership of the resource manager (null: resource commands are
  // only logged); the factory must outlive the processor. Starts the worker.
  MediaProcessor(ResourceManager* resource_manager, EffectFactory* factory);
  ~MediaProcessor() override;
  MediaProcessor(const MediaProcessor&) = delete;
  MediaProcessor& operator=(const MediaProcessor&) = delete;

  base::signal1<const Json::Value&> SignalNotification;

  // One command object or an array of them; returns the stream keys created.
  virtual std::vector<StreamKey> BatchCommands(const Json::Value& message);
  virtual void OnVoiceFrame(uint32_t ssrc, int32_t direction, VoiceFrame* frame);
  virtual void OnVideoFrame(uint32_t ssrc, VideoFrame* frame);
  virtual bool InitEffect(const Json::Value& command, std::vector<StreamKey>* created);
  virtual bool EnableEffect(const Json::Value& command);
  virtual bool RemoveEffect(const Json::Value& command);
  virtual bool ModifyEffect(const Json::Value& command);
  virtual bool DisableEffect(const Json::Value& command);
  virtual void ManageResource(const Json::Value& command);
  virtual void QueryEffectsSupport();
  virtual void RemoveAllStreams();
  void OnMessage(base::Message* message) override;

  // Stops the worker (waiting for a chain that runs) and clears every
  // stream; the destructor does the same. Lets the owner end processing
  // before the detectors that effects use go away.
  void Shutdown();

  // Returns once the worker has handled every message posted before the
  // call (tests use it to wait for a chain run without sleeping).
  void SyncWorker();

  bool effects_supported() const { return effects_supported_; }
  size_t worker_queue_size() { return worker_.size(); }
  // For tests: the entries of a stream's index table and its runs of emptied
  // indexes (0 for a stream that does not exist).
  size_t index_count(const StreamKey& key);
  // For tests, on the main thread (the worker never changes the tables):
  // what the stream table holds over all its records.
  struct TableSize {
    size_t records = 0;
    size_t index_entries = 0;  // emptied runs included, as index_count
    size_t handles = 0;
  };
  TableSize table_size() const;

 private:
  void ExecuteCommand(const Json::Value& command, std::vector<StreamKey>* created);
  void ProcessQueuedVideo();
  StreamEffects* GetOrCreateStream(const StreamKey& key, std::vector<StreamKey>* created);
  StreamEffects* FindStream(const StreamKey& key);
  Effect* CreateEffect(const std::string& handle, const std::string& id,
                       const Json::Value& properties);
  void InsertEffect(StreamEffects* record, const std::string& handle, int32_t index,
                    Effect* effect);
  bool MoveEffect(StreamEffects* record, const std::string& handle, int32_t index);
  void UpdateEffectIndex(const Json::Value& command, const std::string& handle, int direction);
  Effect* FindEffect(const Json::Value& command);
  bool RemoveEffectFromStream(const StreamKey& key, const std::string& handle);
  bool HandleInUse(const std::string& handle) const;
  void ClearStream(StreamEffects* record);
  bool IsActive(const StreamEffects& record) const;
  void OnEffectNotification(const Json::Value& report);
  void OnResourceLoaded(const std::string& key, bool load_success, bool already_loaded);
  void SendEffectStatus(const std::string& handle, const std::string& status);

  static std::string GetEffectHandle(const Json::Value& command);
  static std::string GetEffectId(const Json::Value& command);
  static int GetDirection(const Json::Value& command);
  static uint32_t GetVoiceSsrc(const Json::Value& command);
  static uint32_t GetVideoSsrc(const Json::Value& command);
  static int32_t GetVoiceIndex(const Json::Value& command);
  static int32_t GetVideoIndex(const Json::Value& command);

  EffectFactory* factory_;
  std::map<StreamKey, StreamEffects*> streams_;  // guarded by video_lock_ and voice_lock_
  base::Thread worker_;
  base::EventSocketServer* worker_socket_server_ = nullptr;
  QueuedImage* input_image_ = nullptr;        // guarded by pool_lock_
  QueuedImage* output_image_ = nullptr;       // guarded by pool_lock_
  std::vector<QueuedImage*> free_images_;     // guarded by pool_lock_
  ResourceManager* resource_manager_ = nullptr;
  std::recursive_mutex pool_lock_;
  std::recursive_mutex voice_lock_;
  std::recursive_mutex video_lock_;
  bool stream_flag_ = false;
  bool effects_supported_ = false;
  bool shut_down_ = false;
  uint64_t dropped_records_ = 0;  // guarded by video_lock_ and voice_lock_
};

}  // namespace effects

#endif  // PLUGIN_MEDIAPROCESSOR_H_
