// The face models the system carries as data: the finder (a
// vde_TrackerModule) and the landmarker (a vde_LandmarkerModule) in the
// library's binary object-stream form, made at build time by
// fa_facemodelbuilder from synthetic faces. Never written; valid for the
// program's life, so their addresses can be handed to the SDK's
// vtk_GeneralModule::read or to a face detector without copying.
#ifndef KERNEL_COMMON_MODELS_FACEMODELS_H_
#define KERNEL_COMMON_MODELS_FACEMODELS_H_

#include <cstdint>

struct FaceModelBytes {
  const unsigned char* data;
  uint32_t size;
};

// Stored as "SFTprec_120.emd": tag bytes 00 03 0E F0 41 00.
FaceModelBytes FaceFinderModel();
// Stored as "LMspeed_510.emd": tag bytes 00 03 14 F0 41 00.
FaceModelBytes LandmarkerModel();

#endif  // KERNEL_COMMON_MODELS_FACEMODELS_H_
