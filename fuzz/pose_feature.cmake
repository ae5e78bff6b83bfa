# Arbitrary bytes read as any pose-feature object and evaluated as the
# scanners and detectors evaluate it.
me_fuzz_if(pose_feature_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/pose_feature_fuzz.cc
  DEPS fa_posefeature)
