#include "effects/face/faceeffects.h"

#include "effects/face/autobcseffect.h"
#include "effects/face/blurfaceeffect.h"
#include "effects/face/cropfaceeffect.h"
#include "effects/face/facedataeffect.h"
#include "effects/face/facedetectortestkernel.h"
#include "effects/face/overlayeffect.h"
#include "effects/face/skindetecteffect.h"

namespace effects {
namespace {

// Builds E on the factory's face detector, or on its placeholder detector.
template <class E, bool kStatic = false>
class DetectorEffectCreator : public EffectCreator {
 public:
  DetectorEffectCreator()
      : EffectCreator(kStatic ? kEffectConfigAlways : kEffectConfigFaceDetector) {}
  Effect* Create(CommonEffectFactory* factory) override {
    return new E(kStatic ? factory->static_pose_detector() : factory->face_detector());
  }
};

}  // namespace

void RegisterFaceEffects(CommonEffectFactory* factory) {
  factory->RegisterEffect("static_overlay", new DetectorEffectCreator<OverlayEffect, true>());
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
