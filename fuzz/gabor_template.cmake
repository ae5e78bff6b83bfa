# Arbitrary words through the Gabor library's packed jet-array readers.
me_fuzz_if(gabor_template_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/gabor_template_fuzz.cc
  DEPS fa_gaborcue)
