#include "plugin/mediaprocessor.h"

#include <algorithm>
#include <condition_variable>
#include <iterator>
#include <set>

#include "base/logging.h"
#include "effects/jsonaccess.h"
#include "effects/resourcemanager.h"
#include "plugin/videoframe.h"
#include "yuv/cpu_id.h"

namespace effects {

MediaProcessor::MediaProcessor(ResourceManager* resource_manager, EffectFactory* factory) {
  worker_socket_server_ = new base::EventSocketServer();
  worker_.set_socketserver(worker_socket_server_);
  worker_.SetPriority(2);
  worker_.Start();
  factory_ = factory;
  resource_manager_ = resource_manager;
  stream_flag_ = false;
  for (int i = 0; i < 3; ++i) free_images_.push_back(new QueuedImage());
  if (resource_manager_ != nullptr) {
    resource_manager_->SignalResourceLoaded.connect(this, &MediaProcessor::OnResourceLoaded);
  }
  if (yuv::TestCpuFlag(yuv::kCpuHasSSE2)) {
    effects_supported_ = true;
  } else {
    LOG(LS_WARNING) << "This architecture is not supported for effects. "
                    << "Effects have been disabled.";
    effects_supported_ = false;
  }
}

MediaProcessor::~MediaProcessor() {
  Shutdown();
  worker_.set_socketserver(nullptr);
  for (QueuedImage* image : free_images_) delete image;
  free_images_.clear();
  // After the effects (Shutdown removed them): they hold the manager too.
  delete resource_manager_;
  resource_manager_ = nullptr;
  delete output_image_;
  delete input_image_;
  output_image_ = input_image_ = nullptr;
  delete worker_socket_server_;
  SignalNotification.disconnect_all();
}

void MediaProcessor::Shutdown() {
  if (shut_down_) return;
  shut_down_ = true;
  worker_.Stop();
  RemoveAllStreams();
}

void MediaProcessor::SyncWorker() {
  // A posted marker, not Send: sent messages overtake posted ones.
  struct Marker : base::MessageHandler {
    void OnMessage(base::Message*) override {
      std::lock_guard<std::mutex> lock(mutex);
      done = true;
      handled.notify_all();
    }
    std::mutex mutex;
    std::condition_variable handled;
    bool done = false;
  } marker;
  if (shut_down_) return;
  worker_.Post(&marker, 0);
  std::unique_lock<std::mutex> lock(marker.mutex);
  marker.handled.wait(lock, [&] { return marker.done; });
}

// ---------------------------------------------------------------- commands --

std::vector<StreamKey> MediaProcessor::BatchCommands(const Json::Value& message) {
  std::vector<StreamKey> created;
  std::lock_guard<std::recursive_mutex> voice(voice_lock_);
  std::lock_guard<std::recursive_mutex> video(video_lock_);
  if (message.isObject()) {
    ExecuteCommand(message, &created);
  } else if (message.isArray()) {
    for (Json::ArrayIndex i = 0; i < message.size(); ++i) ExecuteCommand(message[i], &created);
  } else {
    LOG(LS_WARNING) << "BatchCommands expected a json object or array, "
                    << "instead received: " << JsonToCompactText(message);
  }
  return created;
}

void MediaProcessor::ExecuteCommand(const Json::Value& command, std::vector<StreamKey>* created) {
  if (!command.isObject() || !command.isMember("action") || !command["action"].isString()) {
    LOG(LS_WARNING) << "Skipping message missing action field: " << JsonToCompactText(command);
    return;
  }
  const std::string action = command["action"].asString();
  if (action == "init") {
    (void)InitEffect(command, created);
  } else if (action == "modify") {
    (void)ModifyEffect(command);
  } else if (action == "enable") {
    (void)EnableEffect(command);
  } else if (action == "disable") {
    (void)DisableEffect(command);
  } else if (action == "remove") {
    (void)RemoveEffect(command);
  } else if (action == "manage_resource") {
    ManageResource(command);
  } else if (action == "query_effects_support") {
    QueryEffectsSupport();
  } else {
    LOG(LS_WARNING) << "Effect action not supported: " << action;
  }
}

std::string MediaProcessor::GetEffectHandle(const Json::Value& command) {
  std::string handle;
  if (!GetStringFromJsonObject(command, "effect_handle", &handle)) {
    handle.clear();
    LOG(LS_WARNING) << "Effect handle not found for id: " << GetEffectId(command);
  }
  return handle;
}

std::string MediaProcessor::GetEffectId(const Json::Value& command) {
  std::string id;
  if (!GetStringFromJsonObject(command, "id", &id)) {
    id.clear();
    LOG(LS_WARNING) << "Creating a media effects requires an id.";
  }
  return id;
}

int MediaProcessor::GetDirection(const Json::Value& command) {
  std::string dir;
  if (!GetStringFromJsonObject(command, "dir", &dir)) {
    LOG(LS_WARNING) << "Cannot parse direction from json.";
    return 0;
  }
  if (dir == "rx") return 1;
  if (dir == "tx") return 2;
  return 0;
}

namespace {

// An absent or unconvertible ssrc reads as 0.
uint32_t ReadSsrc(const Json::Value& command, const char* key) {
  uint32_t ssrc = 0;
  if (!GetUIntFromJsonObject(command, key, &ssrc)) ssrc = 0;
  return ssrc;
}

// An absent index reads as -1: the end of the chain.
int32_t ReadIndex(const Json::Value& command, const char* key) {
  int32_t index = -1;
  if (!GetIntFromJsonObject(command, key, &index)) {
    LOG(LS_INFO) << "Effect Index not found, inserting at end";
    index = -1;
  }
  return index;
}

}  // namespace

uint32_t MediaProcessor::GetVoiceSsrc(const Json::Value& command) {
  return ReadSsrc(command, "voice_ssrc");
}

uint32_t MediaProcessor::GetVideoSsrc(const Json::Value& command) {
  return ReadSsrc(command, "video_ssrc");
}

int32_t MediaProcessor::GetVoiceIndex(const Json::Value& command) {
  return ReadIndex(command, "voice_index");
}

int32_t MediaProcessor::GetVideoIndex(const Json::Value& command) {
  return ReadIndex(command, "video_index");
}

bool MediaProcessor::InitEffect(const Json::Value& command, std::vector<StreamKey>* created) {
  const std::string handle = GetEffectHandle(command);
  if (factory_ == nullptr) {
    LOG(LS_ERROR) << "EffectFactory cannot be null!";
    SendEffectStatus(handle, "initialization_failed");
    return false;
  }
  const int direction = GetDirection(command);
  if (direction == 0) {
    LOG(LS_ERROR) << "Invalid direction";
    SendEffectStatus(handle, "initialization_failed");
    return false;
  }
  const std::string id = GetEffectId(command);
  Json::Value properties;
  if (!GetValueFromJsonObject(command, "properties", &properties)) properties = Json::Value();
  const uint32_t voice_ssrc = GetVoiceSsrc(command);
  const uint32_t video_ssrc = GetVideoSsrc(command);
  Effect* effect = CreateEffect(handle, id, properties);
  if (effect == nullptr) {
    SendEffectStatus(handle, "initialization_failed");
    return false;
  }
  if (effect->HasVoiceKernels()) {
    StreamEffects* record = GetOrCreateStream(StreamKey(voice_ssrc, direction), created);
    record->media_type = 2;
    LOG(LS_INFO) << "Adding to Voice Stream: " << handle;
    InsertEffect(record, handle, GetVoiceIndex(command), effect);
  }
  if (effect->HasVideoKernels()) {
    StreamEffects* record = GetOrCreateStream(StreamKey(video_ssrc, 0), created);
    record->media_type = 1;
    LOG(LS_INFO) << "Adding Video Stream: " << handle;
    InsertEffect(record, handle, GetVideoIndex(command), effect);
  }
  if (!HandleInUse(handle)) {
    // Reachable by no command afterwards: it would never be destroyed.
    factory_->DestroyEffect(effect);
  }
  SendEffectStatus(handle, "initialized");
  return true;
}

bool MediaProcessor::HandleInUse(const std::string& handle) const {
  for (const auto& entry : streams_) {
    if (entry.second->effects_by_handle.count(handle) != 0) return true;
  }
  return false;
}

Effect* MediaProcessor::CreateEffect(const std::string& handle, const std::string& id,
                                     const Json::Value& properties) {
  if (!effects_supported_) {
    LOG(LS_WARNING) << "This architecture is not supported for effects. "
                    << "Effect " << id << " cannot be created.";
    return nullptr;
  }
  if (HandleInUse(handle)) {
    LOG(LS_ERROR) << "Effect with handle: " << handle << " already added";
    return nullptr;
  }
  Effect* effect = factory_->CreateEffect(id);
  if (effect == nullptr) {
    LOG(LS_ERROR) << "Could not find an effect: " << handle;
    return nullptr;
  }
  effect->set_id(id);
  effect->SetResourceManager(resource_manager_);
  effect->SignalNotification.connect(this, &MediaProcessor::OnEffectNotification);
  if (!effect->Init(properties)) {
    LOG(LS_ERROR) << "Error initializing effect: " << handle;
    factory_->DestroyEffect(effect);
    return nullptr;
  }
  effect->set_handle(handle);
  return effect;
}

StreamEffects* MediaProcessor::GetOrCreateStream(const StreamKey& key,
                                                 std::vector<StreamKey>* created) {
  auto it = streams_.find(key);
  if (it != streams_.end()) return it->second;
  StreamEffects* record = new StreamEffects();
  // The ssrc itself until a record is dropped (see RemoveEffectFromStream).
  record->stream_id = uint64_t{key.ssrc} | (dropped_records_ << 32);
  streams_.emplace(key, record);
  if (created) created->push_back(key);
  return record;
}

size_t MediaProcessor::index_count(const StreamKey& key) {
  std::lock_guard<std::recursive_mutex> video(video_lock_);
  StreamEffects* record = FindStream(key);
  return record == nullptr ? 0 : record->effects_by_index.size() + record->emptied_indexes.size();
}

MediaProcessor::TableSize MediaProcessor::table_size() const {
  TableSize size;
  size.records = streams_.size();
  for (const auto& entry : streams_) {
    size.index_entries +=
        entry.second->effects_by_index.size() + entry.second->emptied_indexes.size();
    size.handles += entry.second->effects_by_handle.size();
  }
  return size;
}

StreamEffects* MediaProcessor::FindStream(const StreamKey& key) {
  auto it = streams_.find(key);
  return it == streams_.end() ? nullptr : it->second;
}

namespace {

using IndexRuns = std::map<int32_t, int32_t>;

// Runs stay apart and never touch: an index joins the runs beside it.
void HoldIndex(IndexRuns* runs, int32_t index) {
  int32_t first = index, last = index;
  auto next = runs->upper_bound(index);
  if (next != runs->begin()) {
    auto prev = std::prev(next);
    if (prev->second >= index) return;
    if (int64_t{prev->second} + 1 == index) {
      first = prev->first;
      runs->erase(prev);
    }
  }
  if (next != runs->end() && int64_t{next->first} - 1 == index) {
    last = next->second;
    runs->erase(next);
  }
  (*runs)[first] = last;
}

void DropIndex(IndexRuns* runs, int32_t index) {
  auto it = runs->upper_bound(index);
  if (it == runs->begin()) return;
  --it;
  const int32_t first = it->first, last = it->second;
  if (last < index) return;
  runs->erase(it);
  if (first < index) (*runs)[first] = index - 1;
  if (index < last) (*runs)[index + 1] = last;
}

}  // namespace

void MediaProcessor::InsertEffect(StreamEffects* record, const std::string& handle,
                                  int32_t index, Effect* effect) {
  if (index < 0) {
    // The page may place an effect at the largest index there is; one more
    // would overflow, so the end of the chain is then that index's vector.
    int32_t last =
        record->effects_by_index.empty() ? -1 : record->effects_by_index.rbegin()->first;
    if (!record->emptied_indexes.empty()) {
      last = std::max(last, record->emptied_indexes.rbegin()->second);
    }
    index = last == INT32_MAX ? last : last + 1;
  }
  DropIndex(&record->emptied_indexes, index);  // an entry again, no longer an emptied one
  record->effects_by_index[index].push_back(handle);
  record->effects_by_handle.emplace(handle, effect);  // a move keeps the entry
}

bool MediaProcessor::MoveEffect(StreamEffects* record, const std::string& handle, int32_t index) {
  for (auto entry = record->effects_by_index.begin(); entry != record->effects_by_index.end();
       ++entry) {
    auto pos = std::find(entry->second.begin(), entry->second.end(), handle);
    if (pos == entry->second.end()) continue;
    if (entry->first == index) return true;
    auto effect = record->effects_by_handle.find(handle);
    if (effect == record->effects_by_handle.end()) {
      LOG(LS_ERROR) << "Inconsistency between effects map and stream effects" << " vector";
      return false;
    }
    entry->second.erase(pos);
    if (entry->second.empty()) {
      // An emptied index still counts for the largest one, so a later effect
      // without an index lands behind it. Kept as an entry, it would make the
      // table grow without bound for a page that toggles an effect (each
      // enable or disable without an index empties one), and every command
      // and every frame walk them all; it joins the emptied runs instead.
      HoldIndex(&record->emptied_indexes, entry->first);
      record->effects_by_index.erase(entry);
    }
    InsertEffect(record, handle, index, effect->second);
    return true;
  }
  return false;
}

void MediaProcessor::UpdateEffectIndex(const Json::Value& command, const std::string& handle,
                                       int direction) {
  if (command.isMember("video_ssrc")) {
    StreamEffects* record = FindStream(StreamKey(GetVideoSsrc(command), 0));
    if (record == nullptr) {
      LOG(LS_WARNING) << "Cannot get video stream.";
    } else {
      (void)MoveEffect(record, handle, GetVideoIndex(command));
    }
  }
  if (command.isMember("voice_ssrc") && GetVoiceSsrc(command) != 0) {
    StreamEffects* record = FindStream(StreamKey(GetVoiceSsrc(command), direction));
    if (record == nullptr) {
      LOG(LS_WARNING) << "Cannot get voice stream.";
    } else {
      (void)MoveEffect(record, handle, GetVoiceIndex(command));
    }
  }
}

Effect* MediaProcessor::FindEffect(const Json::Value& command) {
  const std::string id = GetEffectId(command);
  const std::string handle = GetEffectHandle(command);
  const StreamKey keys[2] = {StreamKey(GetVoiceSsrc(command), GetDirection(command)),
                             StreamKey(GetVideoSsrc(command), 0)};
  for (const StreamKey& key : keys) {
    StreamEffects* record = FindStream(key);
    if (record == nullptr) continue;
    auto it = record->effects_by_handle.find(handle);
    if (it == record->effects_by_handle.end()) continue;
    if (!id.empty() && id != it->second->id()) {
      LOG(LS_WARNING) << "Cannot find effect with id " << id
                      << " because it does not match the id for effect with "
                      << " handle/id " << handle << "/" << it->second->id();
      return nullptr;
    }
    return it->second;
  }
  return nullptr;
}

bool MediaProcessor::ModifyEffect(const Json::Value& command) {
  const std::string handle = GetEffectHandle(command);
  const int direction = GetDirection(command);
  if (direction == 0) {
    LOG(LS_ERROR) << "Invalid Direction.";
    return false;
  }
  Effect* effect = FindEffect(command);
  if (effect == nullptr) {
    LOG(LS_WARNING) << "Could not find an effect: " << handle;
    return false;
  }
  Json::Value properties;
  if (!GetValueFromJsonObject(command, "properties", &properties)) properties = Json::Value();
  effect->Modify(properties);
  UpdateEffectIndex(command, handle, direction);
  return true;
}

bool MediaProcessor::EnableEffect(const Json::Value& command) {
  if (!ModifyEffect(command)) return false;
  if (Effect* effect = FindEffect(command)) effect->SetEnabled(true);
  return true;
}

bool MediaProcessor::DisableEffect(const Json::Value& command) {
  if (!ModifyEffect(command)) return false;
  if (Effect* effect = FindEffect(command)) effect->SetEnabled(false);
  return true;
}

bool MediaProcessor::RemoveEffect(const Json::Value& command) {
  const std::string handle = GetEffectHandle(command);
  const int direction = GetDirection(command);
  if (direction == 0) {
    LOG(LS_WARNING) << "Remove effect failed due to invalid direction.";
    SendEffectStatus(handle, "removal_failed");
    return false;
  }
  {
    std::lock_guard<std::recursive_mutex> voice(voice_lock_);
    std::lock_guard<std::recursive_mutex> video(video_lock_);
    Effect* effect = FindEffect(command);
    if (effect == nullptr) {
      LOG(LS_WARNING) << "Remove effect failed because effect was not found.";
      SendEffectStatus(handle, "removal_failed");
      return false;
    }
    effect->SetEnabled(false);
  }
  bool voice_removed = false, video_removed = false;
  const uint32_t voice_ssrc = GetVoiceSsrc(command);
  if (voice_ssrc != 0) {
    if (RemoveEffectFromStream(StreamKey(voice_ssrc, direction), handle)) {
      SendEffectStatus(handle, "removed");
      voice_removed = true;
    } else {
      LOG(LS_WARNING) << "Could not remove effect from voice stream.";
      SendEffectStatus(handle, "removal_failed");
    }
  }
  const uint32_t video_ssrc = GetVideoSsrc(command);
  if (video_ssrc != 0) {
    if (RemoveEffectFromStream(StreamKey(video_ssrc, 0), handle)) {
      SendEffectStatus(handle, "removed");
      video_removed = true;
    } else {
      LOG(LS_WARNING) << "Could not remove effect from video stream.";
      SendEffectStatus(handle, "removal_failed");
    }
  }
  const bool removed = voice_removed || video_removed;
  if (removed) {
    // An effect that joined a stream through an ssrc its "init" left out (a
    // voice-and-video effect such as the meta effect, initialised with a
    // video ssrc only) sits in a record of ssrc 0 that no "remove" can name.
    // Once it left a stream the command did name, it leaves those records as
    // well; otherwise it and its handle would stay until the instance goes,
    // and a page that cycles such effects would grow without bound. That
    // holds whenever the named stream of a kind did not hold it, an ssrc the
    // init never named included ("voice_ssrc":3 on an effect initialised
    // with "video_ssrc":7 only). A handle belongs to one effect across all
    // streams, so nothing else moves.
    if (!voice_removed) {
      (void)RemoveEffectFromStream(StreamKey(0, 1), handle);
      (void)RemoveEffectFromStream(StreamKey(0, 2), handle);
    }
    if (!video_removed) (void)RemoveEffectFromStream(StreamKey(0, 0), handle);
  }
  return removed;
}

bool MediaProcessor::RemoveEffectFromStream(const StreamKey& key, const std::string& handle) {
  std::lock_guard<std::recursive_mutex> voice(voice_lock_);
  std::lock_guard<std::recursive_mutex> video(video_lock_);
  StreamEffects* record = FindStream(key);
  if (record == nullptr) return false;
  bool found = false;
  for (auto it = record->effects_by_index.begin(); it != record->effects_by_index.end(); ++it) {
    auto pos = std::find(it->second.begin(), it->second.end(), handle);
    if (pos == it->second.end()) continue;
    it->second.erase(pos);
    if (it->second.empty()) record->effects_by_index.erase(it);
    found = true;
    break;
  }
  if (!found) return false;
  auto entry = record->effects_by_handle.find(handle);
  Effect* effect = entry == record->effects_by_handle.end() ? nullptr : entry->second;
  if (entry != record->effects_by_handle.end()) record->effects_by_handle.erase(entry);
  if (record->effects_by_handle.empty() && record->effects_by_index.empty()) {
    // A record that holds no effect any more goes. Kept, every ssrc a page
    // ever named would leave one behind (a call whose participants come and
    // go names new ones all along), and every command and every frame walk
    // them all. A later effect on the ssrc starts a record of its own: a
    // chain and a frame count from 0, under a stream identity of its own so
    // that a shared detector's result for an earlier frame 0 of the ssrc is
    // not taken for its first frame.
    delete record;
    streams_.erase(key);
    ++dropped_records_;
  }
  if (effect != nullptr && !HandleInUse(handle)) factory_->DestroyEffect(effect);
  return true;
}

void MediaProcessor::ManageResource(const Json::Value& command) {
  Json::Value properties;
  if (!GetValueFromJsonObject(command, "properties", &properties)) {
    LOG(LS_WARNING) << "ManageResource() json message missing 'properties'.";
    return;
  }
  if (resource_manager_ == nullptr) {
    // Only a processor built without a manager (tests) gets here.
    LOG(LS_WARNING) << "ManageResource() has no resource manager.";
    return;
  }
  // Outcomes arrive on SignalResourceLoaded; the results add nothing.
  Json::Value descriptor;
  if (GetValueFromJsonObject(properties, "load_resource", &descriptor)) {
    (void)resource_manager_->LoadResource(descriptor, nullptr);
  }
  std::string key;
  if (GetStringFromJsonObject(properties, "delete_resource", &key)) {
    (void)resource_manager_->DeleteResource(key);
  }
}

void MediaProcessor::QueryEffectsSupport() {
  Json::Value answer(Json::objectValue);
  answer["effects_supported"] = effects_supported_;
  SignalNotification.emit(answer);
}

void MediaProcessor::OnResourceLoaded(const std::string& key, bool load_success,
                                      bool already_loaded) {
  Json::Value inner(Json::objectValue);
  inner["key"] = key;
  inner["load_success"] = load_success;
  inner["already_loaded"] = already_loaded;
  Json::Value message(Json::objectValue);
  message["on_load_resource"] = inner;
  SignalNotification.emit(message);
}

void MediaProcessor::OnEffectNotification(const Json::Value& report) {
  SignalNotification.emit(report);
}

void MediaProcessor::SendEffectStatus(const std::string& handle, const std::string& status) {
  Json::Value message(Json::objectValue);
  message["effect_handle"] = handle;
  message["status"] = status;
  SignalNotification.emit(message);
}

// ------------------------------------------------------------------ frames --

bool MediaProcessor::IsActive(const StreamEffects& record) const {
  if (record.media_type != 1) return false;
  for (const auto& entry : record.effects_by_handle) {
    Effect* effect = entry.second;
    if (effect->enabled() && effect->HasVideoKernels()) return true;
  }
  return false;
}

void MediaProcessor::OnVideoFrame(uint32_t ssrc, VideoFrame* frame) {
  if (!effects_supported_) return;
  bool active = false;
  // Every video stream whose chain is active now: a queued or finished image
  // of any other stream is stale and goes back to the pool.
  std::set<uint32_t> active_ssrcs;
  {
    std::lock_guard<std::recursive_mutex> video(video_lock_);
    StreamEffects* record = FindStream(StreamKey(ssrc, 0));
    if (record == nullptr) return;
    for (const auto& entry : streams_) {
      if (entry.first.kind == 0 && IsActive(*entry.second)) active_ssrcs.insert(entry.first.ssrc);
    }
    active = active_ssrcs.count(ssrc) != 0;
  }
  {
    std::lock_guard<std::recursive_mutex> pool(pool_lock_);
    auto release_stale = [&](QueuedImage** slot) {
      if (*slot != nullptr && active_ssrcs.count((*slot)->ssrc) == 0) {
        free_images_.push_back(*slot);
        *slot = nullptr;
      }
    };
    release_stale(&input_image_);
    release_stale(&output_image_);
    if (!active) return;
    // A finished image of another stream waits for a frame of its own, and
    // the worker starts nothing while it waits: when that stream sent no more
    // frames (its source ended, it was unregistered), the queued frame never
    // ran and no frame of this stream was processed again. A frame that finds
    // the input slot still taken drops it.
    if (input_image_ != nullptr && output_image_ != nullptr && output_image_->ssrc != ssrc) {
      free_images_.push_back(output_image_);
      output_image_ = nullptr;
    }
    if (input_image_ == nullptr && !free_images_.empty()) {
      input_image_ = free_images_.back();
      free_images_.pop_back();
      frame->CopyToEffectImage(&input_image_->image);
      input_image_->ssrc = ssrc;
    }
    // A finished image goes out only in a frame of its own stream.
    if (output_image_ != nullptr && output_image_->ssrc == ssrc) {
      frame->CopyFromEffectImage(&output_image_->image);
      free_images_.push_back(output_image_);
      output_image_ = nullptr;
    }
  }
  if (worker_.size() <= 2) worker_.Post(this, 0);
}

void MediaProcessor::OnMessage(base::Message* message) {
  if (message->id == 0) {
    ProcessQueuedVideo();
  } else {
    LOG(LS_ERROR) << "Unexpected message id: " << message->id;
  }
}

void MediaProcessor::ProcessQueuedVideo() {
  QueuedImage* image = nullptr;
  {
    std::lock_guard<std::recursive_mutex> pool(pool_lock_);
    if (output_image_ != nullptr) return;
    image = input_image_;
    input_image_ = nullptr;
  }
  if (image == nullptr) return;
  {
    std::lock_guard<std::recursive_mutex> video(video_lock_);
    StreamEffects* record = FindStream(StreamKey(image->ssrc, 0));
    if (record != nullptr) {
      const uint32_t n = record->frame_count++;
      // Streams count their frames apart: the shared detectors key their
      // per-frame results on the stream too.
      if (factory_ != nullptr) factory_->SetStream(record->stream_id);
      for (const auto& entry : record->effects_by_index) {
        for (const std::string& handle : entry.second) {
          auto it = record->effects_by_handle.find(handle);
          if (it == record->effects_by_handle.end()) continue;
          it->second->SetStreamFlag(stream_flag_);
          it->second->ProcessVideo(n, &image->image);
        }
      }
    }
  }
  std::lock_guard<std::recursive_mutex> pool(pool_lock_);
  output_image_ = image;
}

void MediaProcessor::OnVoiceFrame(uint32_t ssrc, int32_t direction, VoiceFrame* frame) {
  if (!effects_supported_) return;
  std::lock_guard<std::recursive_mutex> voice(voice_lock_);
  StreamEffects* record = FindStream(StreamKey(ssrc, direction));
  if (record == nullptr) return;
  const uint32_t n = record->frame_count++;
  for (const auto& entry : record->effects_by_index) {
    for (const std::string& handle : entry.second) {
      auto it = record->effects_by_handle.find(handle);
      if (it == record->effects_by_handle.end()) continue;
      it->second->SetStreamFlag(stream_flag_);
      it->second->ProcessVoice(n, frame);
    }
  }
}

void MediaProcessor::ClearStream(StreamEffects* record) {
  for (auto& entry : record->effects_by_index) {
    while (!entry.second.empty()) {
      const std::string handle = entry.second.front();
      auto it = record->effects_by_handle.find(handle);
      Effect* effect = it == record->effects_by_handle.end() ? nullptr : it->second;
      if (it != record->effects_by_handle.end()) record->effects_by_handle.erase(it);
      if (effect != nullptr && !HandleInUse(handle)) factory_->DestroyEffect(effect);
      entry.second.erase(entry.second.begin());
    }
  }
  record->effects_by_index.clear();
  record->emptied_indexes.clear();
}

void MediaProcessor::RemoveAllStreams() {
  std::lock_guard<std::recursive_mutex> voice(voice_lock_);
  std::lock_guard<std::recursive_mutex> video(video_lock_);
  while (!streams_.empty()) {
    auto it = streams_.begin();
    ClearStream(it->second);
    delete it->second;
    streams_.erase(it);
  }
}

}  // namespace effects
