// The landmarker model's builder: the composed text of a
// vde_LandmarkerModule, which ModuleForms (modeltext.h) reads through the
// library and writes in the stored forms.
#ifndef KERNEL_COMMON_MODELS_LANDMARKERBUILDER_H_
#define KERNEL_COMMON_MODELS_LANDMARKERBUILDER_H_

#include <string>

namespace facemodels {

// The embedded landmarker (stored as LMspeed_510.emd).
std::string BuildLandmarkerText();

}  // namespace facemodels

#endif  // KERNEL_COMMON_MODELS_LANDMARKERBUILDER_H_
