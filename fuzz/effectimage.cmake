# The effect image's pixel operations with arbitrary arguments.
me_fuzz_if(effectimage_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/effectimage_fuzz.cc
  DEPS me_effects)
