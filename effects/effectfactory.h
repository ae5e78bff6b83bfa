// EffectFactory turns an effect name from the page into a new Effect and
// destroys effects again; CommonEffectFactory holds the catalogue of names,
// each bound to an owned creator with a requirement mask. A name may be
// created only while its requirements hold (a face detector set, the
// capability flag set). Refusals log and return null; nothing throws. The
// catalogue is fixed at construction and only read afterwards, so calls need
// no lock; the face detector is set once, before any effect command runs.
#ifndef EFFECTS_EFFECTFACTORY_H_
#define EFFECTS_EFFECTFACTORY_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "effects/effect.h"

namespace effects {

class PoseDetector;
class HandDetector;
class StaticPoseDetector;
class CommonEffectFactory;

class EffectFactory {
 public:
  virtual ~EffectFactory() = default;
  // Destroys an effect made by this factory, chosen by the effect's id.
  virtual void DestroyEffect(Effect* effect) = 0;
  virtual std::vector<std::string> GetSupportedEffects() = 0;
  // A new effect owned by the caller, or null. The caller sets its id.
  virtual Effect* CreateEffect(const std::string& name) = 0;
  // Tells the detectors the factory's effects share which stream's frame
  // the next chain runs on (frame numbers count per stream).
  virtual void SetStream(uint64_t /*stream*/) {}
};

enum EffectConfig : int32_t {
  kEffectConfigAlways = 0,
  kEffectConfigFaceDetector = 1,
  kEffectConfigCapability = 2,
};

class EffectCreator {
 public:
  explicit EffectCreator(int32_t config) : config_(config) {}
  virtual ~EffectCreator() = default;
  virtual Effect* Create(CommonEffectFactory* factory) = 0;
  virtual void Destroy(Effect* effect) { delete effect; }

  int32_t config_;
};

// The creator of an effect class built by its default constructor.
template <class E>
class DefaultEffectCreator : public EffectCreator {
 public:
  explicit DefaultEffectCreator(int32_t config = kEffectConfigAlways) : EffectCreator(config) {}
  Effect* Create(CommonEffectFactory* /*factory*/) override { return new E(); }
};

class CommonEffectFactory : public EffectFactory {
 public:
  CommonEffectFactory();
  ~CommonEffectFactory() override;
  CommonEffectFactory(const CommonEffectFactory&) = delete;
  CommonEffectFactory& operator=(const CommonEffectFactory&) = delete;

  void DestroyEffect(Effect* effect) override;
  std::vector<std::string> GetSupportedEffects() override;
  Effect* CreateEffect(const std::string& name) override;
  void SetStream(uint64_t stream) override;
  virtual bool IsSupported(int config);

  // Nothing in the product sets it; the host and tests do.
  void SetCapabilityFlag(bool flag) { capability_flag_ = flag; }
  // Not owned; the instance's face detector.
  void SetFaceDetector(PoseDetector* detector) { face_detector_ = detector; }
  PoseDetector* face_detector() const { return face_detector_; }
  HandDetector* hand_detector() const { return hand_detector_; }
  PoseDetector* hand_pose_detector() const;
  // The detector of effects placed at fixed points; it never finds anything.
  PoseDetector* static_pose_detector() const;

  // Takes the creator when it stores it; a name registered twice is logged
  // and the second creator deleted, unless the factory already holds it. A
  // null creator is logged and not stored; one creator may serve several
  // names.
  void RegisterEffect(const std::string& name, EffectCreator* creator);

 private:
  bool capability_flag_ = false;
  std::map<std::string, EffectCreator*> creators_;
  PoseDetector* face_detector_ = nullptr;
  HandDetector* hand_detector_;  // owned
  StaticPoseDetector* static_pose_detector_;  // owned
};

}  // namespace effects

#endif  // EFFECTS_EFFECTFACTORY_H_
