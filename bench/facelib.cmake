# The face library's Basic layer: table phase functions, the text number
# reader, object reading and the float dot product, each beside a plain C
# library or Eigen peer.
find_package(Eigen3 QUIET NO_MODULE)
if(TARGET Eigen3::Eigen)
  me_bench_if(facelib_bench
    SOURCES ${PROJECT_SOURCE_DIR}/Kernel/common/src/Basic/basic_bench.cc
    DEPS fa_basic
    LIBS Eigen3::Eigen)
endif()
