# Every effect of the catalogue with arbitrary properties over small frames.
me_fuzz_if(effect_properties_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/effect_properties_fuzz.cc
  DEPS me_effects)
