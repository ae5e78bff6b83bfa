# Arbitrary bytes through the bitmap's picture and stream readers.
me_fuzz_if(picture_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/picture_fuzz.cc
  DEPS fa_graphics)
