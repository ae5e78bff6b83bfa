# Arbitrary bytes read through the SDK as a model blob and as a carrier
# block, then driven with the face detector's calls and every query.
me_fuzz_if(sdk_model_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sdk_model_fuzz.cc
  DEPS fa_sdk_testlib)
me_fuzz_model_seeds(sdk_model_fuzz)
