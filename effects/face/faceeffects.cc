/*
 * Binds effect names to creators that differ only in the effect type and the detector they pass
 * on. The detector is fetched from the factory when an effect is created, not when its name is
 * registered, so a face detector given to the factory later is still picked up by these creators.
 */
#include "effects/face/faceeffects.h"

#include "effects/face/autobcseffect.h"
#include "effects/face/blurfaceeffect.h"
#include "effects/face/cropfaceeffect.h"
#include "effects/face/facedataeffect.h"
#include "effects/face/facedetectortestkernel.h"
#include "effects/face/gesturedetectortestkernel.h"
#include "effects/face/overlayeffect.h"
#include "effects/face/skindetecteffect.h"

namespace effects {
namespace {

enum class Source { kFace, kHand, kStatic };

// Builds E on the factory's face detector, hand detector or placeholder.
template <class E, Source kSource = Source::kFace>
class DetectorEffectCreator : public EffectCreator {
 public:
  // Hand and static effects can be created under any configuration; the face effects are marked as
  // needing a face detector and are refused by the factory without one.
  DetectorEffectCreator()
      : EffectCreator(kSource == Source::kFace ? kEffectConfigFaceDetector : kEffectConfigAlways) {}
  Effect* Create(CommonEffectFactory* factory) override {
    // The source is a template constant, so one case applies per instantiation. The face case
    // leaves the switch for the return below, which also gives the function a return on its last
    // path.
    switch (kSource) {
      case Source::kHand:
        return new E(factory->hand_pose_detector());
      case Source::kStatic:
        return new E(factory->static_pose_detector());
      case Source::kFace:
        break;
    }
    return new E(factory->face_detector());
  }
};

}  // namespace

// One overlay class serves four names: the source argument alone decides whether it follows a
// face, a hand or the placeholder, and "overlay" and "face_overlay" behave alike.
void RegisterFaceEffects(CommonEffectFactory* factory) {
  factory->RegisterEffect("static_overlay",
                          new DetectorEffectCreator<OverlayEffect, Source::kStatic>());
  factory->RegisterEffect("detect_hand_test",
                          new DetectorEffectCreator<HandDetectorTestEffect, Source::kHand>());
  factory->RegisterEffect("hand_data", new DetectorEffectCreator<HandDataEffect, Source::kHand>());
  factory->RegisterEffect("hand_overlay",
                          new DetectorEffectCreator<OverlayEffect, Source::kHand>());
  factory->RegisterEffect("detect_face_test", new DetectorEffectCreator<FaceDetectorTestEffect>());
  factory->RegisterEffect("overlay", new DetectorEffectCreator<OverlayEffect>());
  factory->RegisterEffect("face_overlay", new DetectorEffectCreator<OverlayEffect>());
  factory->RegisterEffect("face_data", new DetectorEffectCreator<FaceDataEffect>());
  factory->RegisterEffect("crop_face", new DetectorEffectCreator<CropFaceEffect>());
  factory->RegisterEffect("blur_face", new DetectorEffectCreator<BlurFaceEffect>());
  factory->RegisterEffect("skin_detect", new DetectorEffectCreator<SkinDetectEffect>());
  factory->RegisterEffect("auto_bcs", new DetectorEffectCreator<AutoBCSEffect>());
}

}  // namespace effects
