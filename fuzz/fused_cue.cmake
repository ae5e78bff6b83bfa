# Arbitrary words through the fused relator's packed comparison.
me_fuzz_if(fused_cue_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fused_cue_fuzz.cc
  DEPS fa_facerecognition)
