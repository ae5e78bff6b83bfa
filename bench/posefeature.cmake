# The pose-feature library: the summed-area-table scanner's scale ladder
# beside cv::resize and cv::integral with squared sums at the same scales,
# and a 20-stage compact rectangle cascade per window beside a plain integer
# loop over cv::integral's output (the OpenCV sides only with OpenCV's
# imgproc at hand). Compiled with the library's own floating-point flags.
find_path(POSEFEATURE_BENCH_OPENCV_INCLUDE opencv2/imgproc.hpp PATH_SUFFIXES opencv4)
find_library(POSEFEATURE_BENCH_OPENCV_CORE opencv_core)
find_library(POSEFEATURE_BENCH_OPENCV_IMGPROC opencv_imgproc)
set(posefeature_bench_sources ${PROJECT_SOURCE_DIR}/Kernel/common/src/PoseFeature/posefeature_bench.cc)
set(posefeature_bench_libs benchmark::benchmark fa_posefeature)
if(POSEFEATURE_BENCH_OPENCV_INCLUDE AND POSEFEATURE_BENCH_OPENCV_IMGPROC)
  list(APPEND posefeature_bench_sources
       ${PROJECT_SOURCE_DIR}/Kernel/common/src/PoseFeature/posefeature_bench_opencv.cc)
  list(APPEND posefeature_bench_libs ${POSEFEATURE_BENCH_OPENCV_IMGPROC} ${POSEFEATURE_BENCH_OPENCV_CORE})
endif()
me_bench_if(posefeature_bench
  SOURCES ${posefeature_bench_sources}
  DEPS fa_posefeature
  LIBS ${posefeature_bench_libs})
if(TARGET posefeature_bench)
  if(POSEFEATURE_BENCH_OPENCV_INCLUDE AND POSEFEATURE_BENCH_OPENCV_IMGPROC)
    target_include_directories(posefeature_bench SYSTEM PRIVATE ${POSEFEATURE_BENCH_OPENCV_INCLUDE})
    target_compile_definitions(posefeature_bench PRIVATE POSEFEATURE_BENCH_OPENCV=1)
  endif()
  target_compile_options(posefeature_bench PRIVATE -ffp-contract=off)
endif()
