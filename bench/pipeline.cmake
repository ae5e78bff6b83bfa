# Frames per second through the host (`run --fast`) with chains of built-in
# effects, and the per-frame time of each built-in kernel, beside OpenCV's
# nearest equivalents where OpenCV is installed.
find_path(PIPELINE_BENCH_OPENCV_INCLUDE opencv2/imgproc.hpp PATH_SUFFIXES opencv4)
find_library(PIPELINE_BENCH_OPENCV_CORE opencv_core)
find_library(PIPELINE_BENCH_OPENCV_IMGPROC opencv_imgproc)
if(PIPELINE_BENCH_OPENCV_INCLUDE AND PIPELINE_BENCH_OPENCV_IMGPROC)
  me_bench_if(pipeline_bench
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/pipeline_bench.cc
    DEPS me_hostrun me_effects
    LIBS ${PIPELINE_BENCH_OPENCV_IMGPROC} ${PIPELINE_BENCH_OPENCV_CORE})
  if(TARGET pipeline_bench)
    target_include_directories(pipeline_bench SYSTEM PRIVATE ${PIPELINE_BENCH_OPENCV_INCLUDE})
    target_compile_definitions(pipeline_bench PRIVATE PIPELINE_BENCH_OPENCV=1)
  endif()
else()
  me_bench_if(pipeline_bench
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/pipeline_bench.cc
    DEPS me_hostrun me_effects)
endif()
