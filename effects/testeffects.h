// Test helpers: effects and kernels that exist only in tests, and a creator
// to register them in a factory under a name of the test's choosing. The
// module's own catalogue never contains them.
#ifndef EFFECTS_TESTEFFECTS_H_
#define EFFECTS_TESTEFFECTS_H_

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "effects/effect.h"
#include "effects/effectfactory.h"
#include "effects/jsonaccess.h"

namespace effects {

// Inverts B, G and R of every pixel (video) and/or counts voice frames.
// "gate" makes it wait, inside its pass, until Release() (threading tests).
class InvertKernel : public EffectKernel {
 public:
  InvertKernel(bool video, bool voice) : video_(video), voice_(voice) {}
  std::string GetId() const override { return "com.vantor.effects.kernels.test_invert"; }
  bool HandlesVideo() const override { return video_; }
  bool HandlesVoice() const override { return voice_; }
  void ProcessVideo(uint32_t frame_number, EffectImage* image) override {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      frames_.push_back(frame_number);
      ++running_;
      max_running_ = std::max(max_running_, running_);
      changed_.notify_all();
      changed_.wait(lock, [&] { return !gated_; });
    }
    for (int i = 0; i < image->width() * image->height(); ++i) {
      uint8_t* p = image->data() + i * 4;
      p[0] = 255 - p[0];
      p[1] = 255 - p[1];
      p[2] = 255 - p[2];
    }
    std::lock_guard<std::mutex> lock(mutex_);
    --running_;
  }
  void ProcessVoice(uint32_t, VoiceFrame*) override { ++voice_frames_; }

  void Gate() {
    std::lock_guard<std::mutex> lock(mutex_);
    gated_ = true;
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    gated_ = false;
    changed_.notify_all();
  }
  // Waits until `n` video passes have started.
  bool WaitForFrames(size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return frames_.size() >= n; });
  }
  std::vector<uint32_t> frames() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
  }
  int max_running() {
    std::lock_guard<std::mutex> lock(mutex_);
    return max_running_;
  }
  std::atomic<int> voice_frames_{0};

 private:
  const bool video_, voice_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<uint32_t> frames_;
  int running_ = 0;
  int max_running_ = 0;
  bool gated_ = false;
};

// One kernel; reads "level" (int) from its properties; counts destructions.
class InvertEffect : public Effect {
 public:
  InvertEffect(bool video, bool voice, std::atomic<int>* destroyed)
      : kernel_(new InvertKernel(video, voice)), destroyed_(destroyed) {
    AddKernel(kernel_);
  }
  ~InvertEffect() override {
    DeleteKernels();
    if (destroyed_) ++*destroyed_;
  }
  void HandleProperties(const Json::Value& properties) override {
    int32_t level = 0;
    if (GetIntFromJsonObject(properties, "level", &level)) level_ = level;
  }
  InvertKernel* kernel() { return kernel_; }
  int32_t level_ = 0;

 private:
  InvertKernel* kernel_;
  std::atomic<int>* destroyed_;
};

class InvertCreator : public EffectCreator {
 public:
  InvertCreator(int32_t config, bool video, bool voice, std::atomic<int>* destroyed,
                std::vector<InvertEffect*>* made = nullptr)
      : EffectCreator(config), video_(video), voice_(voice), destroyed_(destroyed), made_(made) {}
  Effect* Create(CommonEffectFactory*) override {
    auto* effect = new InvertEffect(video_, voice_, destroyed_);
    if (made_) made_->push_back(effect);
    return effect;
  }

 private:
  bool video_, voice_;
  std::atomic<int>* destroyed_;
  std::vector<InvertEffect*>* made_;
};

}  // namespace effects

#endif  // EFFECTS_TESTEFFECTS_H_
