# One module instance through 100,000 page messages, 100,000 more on new ssrcs,
# and through 100,000 frames
# of a five-effect chain, reporting resident memory at the start, the middle
# and the end.
me_bench_if(soak_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/soak_bench.cc
  DEPS me_host me_plugin)
