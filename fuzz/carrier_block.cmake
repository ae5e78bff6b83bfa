# Arbitrary and mutated carrier memory blocks through readFromMem, with the
# processing library (and through it every library a carrier holds)
# registered.
me_fuzz_if(carrier_block_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/carrier_block_fuzz.cc
  DEPS fa_api)
