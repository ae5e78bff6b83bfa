# Arbitrary bytes as the file of a small value (complex, pixels, polar value,
# time, version, bit field, edge), loaded, saved again and loaded back.
me_fuzz_if(value_file_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/value_file_fuzz.cc
  DEPS fa_graph)
