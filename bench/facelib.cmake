# The face library's Basic layer: table phase functions, the text number
# reader, object reading and the float dot product, each beside a plain C
# library or Eigen peer; the arrays' image routines beside OpenCV where it
# is installed, and binary array reading beside memcpy.
find_package(Eigen3 QUIET NO_MODULE)
find_path(FACELIB_BENCH_OPENCV_INCLUDE opencv2/imgproc.hpp PATH_SUFFIXES opencv4)
find_library(FACELIB_BENCH_OPENCV_CORE opencv_core)
find_library(FACELIB_BENCH_OPENCV_IMGPROC opencv_imgproc)
if(TARGET Eigen3::Eigen)
  set(facelib_bench_sources ${PROJECT_SOURCE_DIR}/Kernel/common/src/Basic/basic_bench.cc
                            ${PROJECT_SOURCE_DIR}/Kernel/common/src/Basic/arrays_bench.cc
                            ${PROJECT_SOURCE_DIR}/Kernel/common/src/Basic/containers_bench.cc)
  set(facelib_bench_libs Eigen3::Eigen)
  if(FACELIB_BENCH_OPENCV_INCLUDE AND FACELIB_BENCH_OPENCV_IMGPROC)
    list(APPEND facelib_bench_sources ${PROJECT_SOURCE_DIR}/Kernel/common/src/Basic/cvpeers_bench.cc)
    list(APPEND facelib_bench_libs ${FACELIB_BENCH_OPENCV_IMGPROC} ${FACELIB_BENCH_OPENCV_CORE})
  endif()
  me_bench_if(facelib_bench
    SOURCES ${facelib_bench_sources}
    DEPS fa_basic
    LIBS ${facelib_bench_libs})
  if(TARGET facelib_bench AND FACELIB_BENCH_OPENCV_INCLUDE)
    target_include_directories(facelib_bench SYSTEM PRIVATE ${FACELIB_BENCH_OPENCV_INCLUDE})
  endif()
endif()
