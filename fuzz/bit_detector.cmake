# Arbitrary bytes read as any object and run as a bit-feature detector.
me_fuzz_if(bit_detector_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bit_detector_fuzz.cc
  DEPS fa_bitfeature)
