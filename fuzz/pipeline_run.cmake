# One pipeline module read from arbitrary bytes and run on a small fixed
# carrier (in, then up to eight out calls).
me_fuzz_if(pipeline_run_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/pipeline_run_fuzz.cc
  DEPS fa_api)
