# Arbitrary bytes read as any object of the feature libraries and evaluated
# as the scanners evaluate features.
me_fuzz_if(feature_eval_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/feature_eval_fuzz.cc
  DEPS fa_bitfeature fa_rectfeature)
