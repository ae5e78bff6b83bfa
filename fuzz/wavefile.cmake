# The host's WAVE reader (the voice path's --audio-in files).
me_fuzz_if(wavefile_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/wavefile_fuzz.cc
  DEPS me_host)
