# The pose detectors: vpf_SatDetector::process with a 20-stage compact
# cascade beside a cv::resize + cv::integral reference evaluating the same
# rectangles with plain integer code, and the bit-image scanner's ladder
# beside a box-mean reference on cv::integral (the OpenCV sides only with
# OpenCV's imgproc at hand). Compiled with the library's own floating-point
# flags.
find_path(POSEDETECTOR_BENCH_OPENCV_INCLUDE opencv2/imgproc.hpp PATH_SUFFIXES opencv4)
find_library(POSEDETECTOR_BENCH_OPENCV_CORE opencv_core)
find_library(POSEDETECTOR_BENCH_OPENCV_IMGPROC opencv_imgproc)
set(posedetector_bench_sources ${PROJECT_SOURCE_DIR}/Kernel/common/src/PoseFeature/posedetector_bench.cc)
set(posedetector_bench_libs benchmark::benchmark fa_posefeature)
if(POSEDETECTOR_BENCH_OPENCV_INCLUDE AND POSEDETECTOR_BENCH_OPENCV_IMGPROC)
  list(APPEND posedetector_bench_sources
       ${PROJECT_SOURCE_DIR}/Kernel/common/src/PoseFeature/posedetector_bench_opencv.cc)
  list(APPEND posedetector_bench_libs ${POSEDETECTOR_BENCH_OPENCV_IMGPROC} ${POSEDETECTOR_BENCH_OPENCV_CORE})
endif()
me_bench_if(posedetector_bench
  SOURCES ${posedetector_bench_sources}
  DEPS fa_posefeature
  LIBS ${posedetector_bench_libs})
if(TARGET posedetector_bench)
  if(POSEDETECTOR_BENCH_OPENCV_INCLUDE AND POSEDETECTOR_BENCH_OPENCV_IMGPROC)
    target_include_directories(posedetector_bench SYSTEM PRIVATE ${POSEDETECTOR_BENCH_OPENCV_INCLUDE})
    target_compile_definitions(posedetector_bench PRIVATE POSEDETECTOR_BENCH_OPENCV=1)
  endif()
  target_compile_options(posedetector_bench PRIVATE -ffp-contract=off)
endif()
