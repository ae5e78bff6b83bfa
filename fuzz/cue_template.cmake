# Arbitrary words through the sized template readers of the cue library.
me_fuzz_if(cue_template_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cue_template_fuzz.cc
  DEPS fa_visualcue)
