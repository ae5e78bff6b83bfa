// The real-face models: the finder and the landmarker that fa_cascadefinder
// translates at build time from openly licensed cascades trained on real
// faces and eyes (Debian's opencv-data, fetched by scripts/fetch-face-data;
// the licences are written beside them as TranslatedFinder.LICENSE and
// TranslatedLandmarker.LICENSE). The finder is the tracking one
// (TranslatedFinderTrack.emd: full scans every 2-20 frames, the revisor's
// local search between), the landmarker TranslatedLandmarker.emd. A build
// without the fetched cascades has none (size 0).
//
// DefaultFaceModels() is the pair the plug-in and the host embed: the
// real-face pair when this build has it, else the synthetic pair of
// facemodels.h (which stays available by name for the generated face
// scene). Valid for the program's life, like facemodels.h's.
#ifndef KERNEL_COMMON_MODELS_REALFACEMODELS_H_
#define KERNEL_COMMON_MODELS_REALFACEMODELS_H_

#include "Kernel/common/models/facemodels.h"

FaceModelBytes RealFaceFinderModel();
FaceModelBytes RealLandmarkerModel();

struct FaceModelPair {
  FaceModelBytes finder;
  FaceModelBytes landmarker;
  bool real;  // the real-face pair (false: the synthetic one)
};
FaceModelPair DefaultFaceModels();
FaceModelPair SyntheticFaceModels();

#endif  // KERNEL_COMMON_MODELS_REALFACEMODELS_H_
