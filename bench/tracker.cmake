# The tracking library on one thread: the Gabor flow's frame step with the
# face finder's parameters beside OpenCV's dense peer (warp and 24 Gabor
# kernels by filter2D), the warp into the work image beside cv::warpAffine
# (when OpenCV's imgproc is at hand), and a following standard tracker step
# beside flow plus rigid filter, allocations per step counted. Compiled
# with the library's own floating-point flags.
find_path(TRACKER_BENCH_OPENCV_INCLUDE opencv2/imgproc.hpp PATH_SUFFIXES opencv4)
find_library(TRACKER_BENCH_OPENCV_CORE opencv_core)
find_library(TRACKER_BENCH_OPENCV_IMGPROC opencv_imgproc)
set(tracker_bench_sources ${PROJECT_SOURCE_DIR}/Kernel/common/src/Tracker/tracker_bench.cc)
set(tracker_bench_libs benchmark::benchmark_main fa_tracker)
if(TRACKER_BENCH_OPENCV_INCLUDE AND TRACKER_BENCH_OPENCV_IMGPROC)
  list(APPEND tracker_bench_sources ${PROJECT_SOURCE_DIR}/Kernel/common/src/Tracker/tracker_bench_opencv.cc)
  list(APPEND tracker_bench_libs ${TRACKER_BENCH_OPENCV_IMGPROC} ${TRACKER_BENCH_OPENCV_CORE})
endif()
me_bench_if(tracker_bench
  SOURCES ${tracker_bench_sources}
  DEPS fa_tracker
  LIBS ${tracker_bench_libs})
if(TARGET tracker_bench)
  if(TRACKER_BENCH_OPENCV_INCLUDE AND TRACKER_BENCH_OPENCV_IMGPROC)
    target_include_directories(tracker_bench SYSTEM PRIVATE ${TRACKER_BENCH_OPENCV_INCLUDE})
    target_compile_definitions(tracker_bench PRIVATE TRACKER_BENCH_OPENCV=1)
  endif()
  target_compile_options(tracker_bench PRIVATE -ffp-contract=off)
endif()
