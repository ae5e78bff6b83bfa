# The host's YUV4MPEG2 reader (the clips of run --in and script y4m: sources).
me_fuzz_if(y4mfile_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/y4mfile_fuzz.cc
  DEPS me_host)
