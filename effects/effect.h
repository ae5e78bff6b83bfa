// Effect: one named transformation of a media stream, made of an ordered list
// of owned kernels, and EffectKernel, one processing step over effect images
// (video) or voice frames. Effects are created by the factory, configured on
// the browser's main thread (Init, Modify, SetEnabled) and run frame by frame
// on the media processor's worker (ProcessVideo). Properties are applied
// under both of the effect's locks (video first), so they never change during
// a kernel pass; the video and voice passes each hold their own lock. Only an
// initialised, enabled effect runs kernels. Subclass constructors add their
// kernels with AddKernel; subclass destructors call DeleteKernels first.
#ifndef EFFECTS_EFFECT_H_
#define EFFECTS_EFFECT_H_

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <json/json.h>

#include "base/profiler.h"
#include "base/sigslot.h"
#include "effects/effectimage.h"

namespace effects {

class ResourceManager;
// The audio frame handed to voice kernels, changed in place: `samples`
// holds samples_per_channel values, or twice as many interleaved left,
// right when `stereo` is set. The buffer belongs to the caller.
struct VoiceFrame {
  int16_t* samples = nullptr;
  int32_t samples_per_channel = 0;
  int32_t sample_rate = 0;  // Hz
  bool stereo = false;
};

// False, with an error line, for a frame no kernel can work on: a rate of 0
// or less (the mixer's rate ratio would be no number, its sample step an
// undefined conversion), a negative count (the shifter sizes its buffer from
// it, past any bound), or samples promised without a buffer (they would be
// read and written through a null pointer). With `negative_rate_ok`, only a
// rate of 0 is refused, for kernels whose arithmetic a negative one keeps
// sound.
bool IsUsableVoiceFrame(const VoiceFrame& frame, bool negative_rate_ok = false);

class EffectKernel {
 public:
  EffectKernel() = default;
  virtual ~EffectKernel() = default;
  EffectKernel(const EffectKernel&) = delete;
  EffectKernel& operator=(const EffectKernel&) = delete;

  // "com.vantor.effects.kernels." followed by the kernel's name.
  virtual std::string GetId() const = 0;
  virtual void ProcessVoice(uint32_t /*frame_number*/, VoiceFrame* /*frame*/) {}
  virtual void ProcessVideo(uint32_t /*frame_number*/, EffectImage* /*image*/) {}
  virtual bool HandlesVoice() const { return false; }
  virtual bool HandlesVideo() const { return false; }

  // Not owned; written by Effect::AddKernel and Effect::SetResourceManager.
  ResourceManager* resource_manager_ = nullptr;
};

inline constexpr char kKernelIdPrefix[] = "com.vantor.effects.kernels.";

// A video-only kernel; ids are the prefix and the kernel's name.
class VideoKernel : public EffectKernel {
 public:
  explicit VideoKernel(const char* name) : name_(name) {}
  // Appended, not joined by operator+ of a temporary, which g++ 12 takes for
  // a write past the string's own buffer (-Warray-bounds).
  std::string GetId() const override { return std::string(kKernelIdPrefix).append(name_); }
  bool HandlesVideo() const override { return true; }

 private:
  const char* name_;
};

class Effect : public base::has_slots {
 public:
  Effect();
  ~Effect() override;

  // The effect's reports: {"effect_handle": handle, key: value}, emitted on
  // the calling thread (the worker when a kernel reports).
  base::signal1<const Json::Value&> SignalNotification;

  // Marks the effect initialised and applies an object of properties; always true.
  virtual bool Init(const Json::Value& properties);
  virtual void SetEnabled(bool enabled);
  virtual void SetResourceManager(ResourceManager* manager);
  virtual void SetStreamFlag(bool flag) { stream_flag_ = flag; }
  // Both log "Must call Init() first." and answer false before Init.
  virtual bool HasVoiceKernels();
  virtual bool HasVideoKernels();
  // 0 left out of descriptions, 1 "dev", 2 "stable".
  virtual int ReleaseStatus() const { return 0; }
  virtual std::string Description() const { return std::string(); }
  virtual Json::Value Params() const { return Json::Value(Json::objectValue); }
  virtual void HandleProperties(const Json::Value& /*properties*/) {}
  virtual void BeforeVoiceKernel(EffectKernel* /*kernel*/, int /*position*/) {}
  virtual void BeforeVideoKernel(EffectKernel* /*kernel*/, int /*position*/) {}
  virtual void OnResourceLoaded(const std::string& /*key*/, bool /*success*/,
                                bool /*already_loaded*/) {}

  // Takes ownership; returns the kernel's index in the processing order
  // (-1 for a null kernel or one already added, which is not added).
  int AddKernel(EffectKernel* kernel);
  void DeleteKernels();
  // Applies an object of properties under both locks; anything else is ignored.
  void Modify(const Json::Value& properties);
  void ProcessVideo(uint32_t frame_number, EffectImage* image);
  void ProcessVoice(uint32_t frame_number, VoiceFrame* frame);
  void SendMessage(const std::string& key, const Json::Value& value);
  // Loads a resource descriptor through the effect's resource manager,
  // writing its key into `*key` when one is given; false (logged) without a
  // manager.
  bool LoadResource(const Json::Value& descriptor, std::string* key = nullptr);

  const std::string& id() const { return id_; }
  void set_id(const std::string& id) { id_ = id; }
  const std::string& handle() const { return handle_; }
  void set_handle(const std::string& handle) { handle_ = handle; }
  bool initialised() const { return initialised_; }
  bool enabled() const { return enabled_; }
  uint32_t enabled_total() const { return enabled_total_; }
  bool stream_flag() const { return stream_flag_; }
  ResourceManager* resource_manager() const { return resource_manager_; }
  const std::vector<EffectKernel*>& kernels() const { return kernels_; }

 private:
  bool initialised_ = false;
  bool enabled_ = false;
  uint32_t enabled_since_ = 0;
  uint32_t enabled_total_ = 0;
  std::vector<EffectKernel*> kernels_;
  bool stream_flag_ = false;
  std::recursive_mutex voice_lock_;
  std::recursive_mutex video_lock_;
  std::string id_;
  std::string handle_;
  ResourceManager* resource_manager_ = nullptr;
  base::ProfilerEvent video_profile_;
  base::ProfilerEvent voice_profile_;
};

}  // namespace effects

#endif  // EFFECTS_EFFECT_H_
