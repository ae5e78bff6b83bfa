# The face library's Basic layer: table phase functions, the text number
# reader and object reading, each beside a plain C library peer.
me_bench_if(facelib_bench
  SOURCES ${PROJECT_SOURCE_DIR}/Kernel/common/src/Basic/basic_bench.cc
  DEPS fa_basic)
