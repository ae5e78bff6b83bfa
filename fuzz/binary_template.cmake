# Arbitrary words through the packed comparisons of the binary-face-cue
# library (bit-vector-array templates, twin cues with template halves).
me_fuzz_if(binary_template_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/binary_template_fuzz.cc
  DEPS fa_binaryfacecue)
