# The host's own frame work beside memcpy: PNG writing and reading and the
# generated clips (plain, person, face and hand scenes).
me_bench_if(host_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/host_bench.cc
  DEPS me_host)
if(TARGET host_bench)
  target_compile_definitions(host_bench PRIVATE FACE_DATA_DIR="${ME_FACE_DATA}")
endif()
