# Arbitrary bytes read as any object and, when it is a feature-space map,
# normaliser or relator, applied to vectors of 0 to 64 values (and, for an
# input ending in 0xff, a vector map also to one of up to 131070).
me_fuzz_if(feature_map_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/feature_map_fuzz.cc
  DEPS fa_featurespace)
