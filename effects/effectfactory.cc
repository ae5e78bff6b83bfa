#include "effects/effectfactory.h"

#include "base/logging.h"
#include "effects/face/faceeffects.h"
#include "effects/face/handdetector.h"
#include "effects/face/posedetector.h"
#include "effects/filters/bilateralkernel.h"
#include "effects/filters/backgroundoverlaykernel.h"
#include "effects/filters/backgroundreplacementeffect.h"
#include "effects/filters/blurkernel.h"
#include "effects/filters/cartooneffect.h"
#include "effects/filters/colormatrixeffect.h"
#include "effects/filters/convolutioneffect.h"
#include "effects/filters/filterkernels.h"
#include "effects/filters/freezeframeeffect.h"
#include "effects/filters/imagekernels.h"
#include "effects/filters/lowbandwidthsobeleffect.h"
#include "effects/filters/mixaudioeffect.h"
#include "effects/filters/pitchshiftkernel.h"
#include "effects/filters/simplebcskernel.h"
#include "effects/filters/snapshoteffect.h"
#include "effects/metaeffect.h"

namespace effects {

CommonEffectFactory::CommonEffectFactory()
    : hand_detector_(new HandDetector()), static_pose_detector_(new StaticPoseDetector()) {
  // The catalogue: each effect kind joins here, in catalogue order, with its
  // requirement mask, as its classes become part of the module.
  RegisterFreezeFrameEffect(this);
  RegisterBlurEffect(this);
  RegisterConvolutionEffect(this);
  RegisterImageKernelEffects(this);
  RegisterLowBandwidthSobelEffect(this);
  RegisterMetaEffect(this);
  RegisterColorMatrixEffect(this);
  RegisterBilateralEffect(this);
  RegisterCartoonEffect(this);
  RegisterSimpleBcsEffect(this);
  RegisterSurfaceBlurEffect(this);
  RegisterBackgroundOverlayEffect(this);
  RegisterBackgroundReplacementEffect(this);
  RegisterPitchShiftEffect(this);
  RegisterMixAudioEffect(this);
  RegisterSnapshotEffect(this);
  RegisterFaceEffects(this);
}

PoseDetector* CommonEffectFactory::static_pose_detector() const { return static_pose_detector_; }

void CommonEffectFactory::SetStream(uint64_t stream) {
  for (PoseDetector* detector : {face_detector_, hand_pose_detector(), static_pose_detector()}) {
    if (detector != nullptr) detector->SetStream(stream);
  }
}

PoseDetector* CommonEffectFactory::hand_pose_detector() const { return hand_detector_; }

CommonEffectFactory::~CommonEffectFactory() {
  // A creator registered under several names is deleted once, with the
  // first of them: each name deleted it again.
  for (auto& entry : creators_) {
    EffectCreator* const creator = entry.second;
    if (creator == nullptr) continue;
    for (auto& other : creators_) {
      if (other.second == creator) other.second = nullptr;
    }
    delete creator;
  }
  delete static_pose_detector_;
  delete hand_detector_;
  // The face detector belongs to the instance and is not touched.
}

bool CommonEffectFactory::IsSupported(int config) {
  if ((config & kEffectConfigCapability) != 0 && !capability_flag_) return false;
  if (face_detector_ != nullptr) return true;
  return (config & kEffectConfigFaceDetector) == 0;
}

Effect* CommonEffectFactory::CreateEffect(const std::string& name) {
  auto it = creators_.find(name);
  if (it == creators_.end()) {
    LOG(LS_WARNING) << "Attempt to create unregistered effect: " << name;
  } else if (!IsSupported(it->second->config_)) {
    LOG(LS_WARNING) << "Attempt to create effect in invalid config: " << name;
  } else if (Effect* effect = it->second->Create(this)) {
    return effect;
  }
  LOG(LS_WARNING) << "Could not create Effect with id " << name;
  return nullptr;
}

void CommonEffectFactory::DestroyEffect(Effect* effect) {
  // A null effect was read through for its id and crashed; it is nothing to
  // destroy, as a creator's own Destroy treats it.
  if (effect == nullptr) return;
  auto it = creators_.find(effect->id());
  if (it == creators_.end()) {
    LOG(LS_ERROR) << "Tried to destroy an effect with an unregistered id " << effect->id();
    return;
  }
  it->second->Destroy(effect);
}

std::vector<std::string> CommonEffectFactory::GetSupportedEffects() {
  std::vector<std::string> names;
  for (const auto& entry : creators_) {
    if (IsSupported(entry.second->config_)) names.push_back(entry.first);
  }
  return names;
}

void CommonEffectFactory::RegisterEffect(const std::string& name, EffectCreator* creator) {
  // A null creator is not stored: every lookup of its name read through it.
  if (creator == nullptr) {
    LOG(LS_ERROR) << "Cannot register a NULL creator for effect " << name;
    return;
  }
  if (creators_.count(name) != 0) {
    LOG(LS_ERROR) << "Attempting to register effect multiple times " << name;
    // Only a creator the factory does not hold yet is deleted: one it holds
    // (given again under its own name or another) was freed while its names
    // still led to it.
    bool held = false;
    for (const auto& entry : creators_) held = held || entry.second == creator;
    if (!held) delete creator;
    return;
  }
  creators_[name] = creator;
}

}  // namespace effects
