# Frames per second through the host (`run --fast`) with chains of built-in
# effects, and the per-frame time of each built-in kernel, beside OpenCV's
# nearest equivalents where OpenCV is installed.
find_path(PIPELINE_BENCH_OPENCV_INCLUDE opencv2/imgproc.hpp PATH_SUFFIXES opencv4)
find_library(PIPELINE_BENCH_OPENCV_CORE opencv_core)
find_library(PIPELINE_BENCH_OPENCV_IMGPROC opencv_imgproc)
# MOG2, the peer of "replace_background", lives in OpenCV's video module.
find_library(PIPELINE_BENCH_OPENCV_VIDEO opencv_video)
set(PIPELINE_BENCH_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/pipeline_bench.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/pipeline_background_bench.cc)
if(PIPELINE_BENCH_OPENCV_INCLUDE AND PIPELINE_BENCH_OPENCV_IMGPROC)
  set(PIPELINE_BENCH_CV_LIBS ${PIPELINE_BENCH_OPENCV_IMGPROC} ${PIPELINE_BENCH_OPENCV_CORE})
  if(PIPELINE_BENCH_OPENCV_VIDEO)
    list(PREPEND PIPELINE_BENCH_CV_LIBS ${PIPELINE_BENCH_OPENCV_VIDEO})
  endif()
  me_bench_if(pipeline_bench
    SOURCES ${PIPELINE_BENCH_SOURCES}
    DEPS me_hostrun me_effects
    LIBS ${PIPELINE_BENCH_CV_LIBS})
  if(TARGET pipeline_bench)
    target_include_directories(pipeline_bench SYSTEM PRIVATE ${PIPELINE_BENCH_OPENCV_INCLUDE})
    target_compile_definitions(pipeline_bench PRIVATE PIPELINE_BENCH_OPENCV=1)
    if(PIPELINE_BENCH_OPENCV_VIDEO)
      target_compile_definitions(pipeline_bench PRIVATE PIPELINE_BENCH_MOG2=1)
    endif()
  endif()
else()
  me_bench_if(pipeline_bench
    SOURCES ${PIPELINE_BENCH_SOURCES}
    DEPS me_hostrun me_effects)
endif()
