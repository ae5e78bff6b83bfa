#include "Kernel/common/models/landmarkerbuilder.h"

#include "Kernel/common/models/modeltext.h"
#include "Kernel/common/src/DetectionFramework/landmarkermodule.h"

namespace facemodels {

// Until the landmarker is built, a module that loads but holds no local
// detector, so that the model files exist for the SDK's loading road.
std::string BuildLandmarkerText() { return ObjectText(vde_LandmarkerModule()); }

}  // namespace facemodels
