# Base runtime: the message queue's post-and-take, a disabled log site and
# Base64 encoding, each beside a plain peer in the same run.
me_bench_if(base_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/base_bench.cc
  DEPS me_base)
