# The container's shortcut conversion of long stored shortcut text beside a
# plain copy of the same text.
me_bench_if(core_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/core_bench.cc
  DEPS cv_core)
