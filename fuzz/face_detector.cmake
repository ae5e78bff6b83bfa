# Arbitrary bytes read as the learned-feature face detectors (advanced and
# channel detector) whose work images stay small, then run on a small image.
me_fuzz_if(face_detector_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/face_detector_fuzz.cc
  DEPS fa_learnedfeature)
me_fuzz_model_seeds(face_detector_fuzz)
