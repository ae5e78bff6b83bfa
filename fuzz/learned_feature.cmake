# Arbitrary bytes read as learned features and landmark detectors, then
# evaluated at every window of a small image and run on it.
me_fuzz_if(learned_feature_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/learned_feature_fuzz.cc
  DEPS fa_learnedfeature)
me_fuzz_model_seeds(learned_feature_fuzz)
