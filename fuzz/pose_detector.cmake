# Arbitrary bytes read as any object and run as the pose detectors and
# scanners run it.
me_fuzz_if(pose_detector_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/pose_detector_fuzz.cc
  DEPS fa_posefeature)
