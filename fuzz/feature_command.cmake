# Arbitrary bytes read as the command text that adjusts staged features
# (mirror, roll, active and clipped stages, specs), applied to compact
# features and a cascade of them, which are evaluated afterwards.
me_fuzz_if(feature_command_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/feature_command_fuzz.cc
  DEPS fa_learnedfeature)
