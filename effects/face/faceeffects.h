// The catalogue entries of the face- and hand-driven effects: each creator
// hands its effect the factory's detector that the name needs (the
// placeholder for "static_overlay", the hand detector for the hand effects,
// the face detector for the rest, which therefore need one).
#ifndef EFFECTS_FACE_FACEEFFECTS_H_
#define EFFECTS_FACE_FACEEFFECTS_H_

#include "effects/effectfactory.h"

namespace effects {

void RegisterFaceEffects(CommonEffectFactory* factory);

}  // namespace effects

#endif  // EFFECTS_FACE_FACEEFFECTS_H_
