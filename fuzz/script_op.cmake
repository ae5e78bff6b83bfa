# Arbitrary text through the script operator: as an expression through map,
# and as the body of its unquoted stored form through read.
me_fuzz_if(script_op_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/script_op_fuzz.cc
  DEPS fa_operator)
