# The feature libraries' activities: bit-feature activity per window for
# every family beside its naive reference and a std::popcount variant; with
# OpenCV's imgproc at hand, also the integral image beside cv::integral and
# a cascade scan beside a plain integer loop over cv::integral's output.
# Compiled with the libraries' own floating-point flags.
find_path(RECTFEATURE_BENCH_OPENCV_INCLUDE opencv2/imgproc.hpp PATH_SUFFIXES opencv4)
find_library(RECTFEATURE_BENCH_OPENCV_CORE opencv_core)
find_library(RECTFEATURE_BENCH_OPENCV_IMGPROC opencv_imgproc)
set(rectfeature_bench_sources ${PROJECT_SOURCE_DIR}/Kernel/common/src/BitFeature/bitfeature_bench.cc)
set(rectfeature_bench_libs benchmark::benchmark_main)
if(RECTFEATURE_BENCH_OPENCV_INCLUDE AND RECTFEATURE_BENCH_OPENCV_IMGPROC)
  list(APPEND rectfeature_bench_sources
       ${PROJECT_SOURCE_DIR}/Kernel/common/src/RectangleFeature/rectfeature_bench.cc
       ${PROJECT_SOURCE_DIR}/Kernel/common/src/RectangleFeature/rectfeature_bench_opencv.cc)
  list(APPEND rectfeature_bench_libs fa_rectfeature ${RECTFEATURE_BENCH_OPENCV_IMGPROC} ${RECTFEATURE_BENCH_OPENCV_CORE})
endif()
me_bench_if(rectfeature_bench
  SOURCES ${rectfeature_bench_sources}
  DEPS fa_bitfeature
  LIBS ${rectfeature_bench_libs})
if(TARGET rectfeature_bench)
  if(RECTFEATURE_BENCH_OPENCV_INCLUDE)
    target_include_directories(rectfeature_bench SYSTEM PRIVATE ${RECTFEATURE_BENCH_OPENCV_INCLUDE})
  endif()
  target_compile_options(rectfeature_bench PRIVATE -ffp-contract=off)
endif()
