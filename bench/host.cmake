# The host's own frame work beside memcpy: PNG writing and the generated
# clips (plain, person and face scenes).
me_bench_if(host_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/host_bench.cc
  DEPS me_host)
