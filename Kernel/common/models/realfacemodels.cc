#include "Kernel/common/models/realfacemodels.h"

FaceModelPair SyntheticFaceModels() { return {FaceFinderModel(), LandmarkerModel(), false}; }

FaceModelPair DefaultFaceModels() {
  const FaceModelBytes finder = RealFaceFinderModel(), landmarker = RealLandmarkerModel();
  // Both or neither: one translation writes them together.
  if (finder.size == 0 || landmarker.size == 0) return SyntheticFaceModels();
  return {finder, landmarker, true};
}
