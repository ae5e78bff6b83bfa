# Arbitrary words through the quantised cue's import, the relator's packed
# comparison and its sized template check.
me_fuzz_if(quantized_template_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/quantized_template_fuzz.cc
  DEPS fa_quantizedcue)
