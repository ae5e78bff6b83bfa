# The host's script reader: arbitrary text as a page session's script.
me_fuzz_if(host_script_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/host_script_fuzz.cc
  DEPS me_host me_plugin)
