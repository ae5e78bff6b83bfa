# The colour cascade library: the tile image and both integral images of a
# 640 x 480 frame at three scales beside OpenCV's resize and integral with
# squared sums (when OpenCV's imgproc is at hand), evaluations per second of
# each cascade type, and whole-frame scans with a synthetic model. Compiled
# with the library's own floating-point flags.
find_path(COLOURCASCADE_BENCH_OPENCV_INCLUDE opencv2/imgproc.hpp PATH_SUFFIXES opencv4)
find_library(COLOURCASCADE_BENCH_OPENCV_CORE opencv_core)
find_library(COLOURCASCADE_BENCH_OPENCV_IMGPROC opencv_imgproc)
set(colourcascade_bench_sources ${PROJECT_SOURCE_DIR}/Kernel/common/src/ColorCascade/colourcascade_bench.cc)
set(colourcascade_bench_libs benchmark::benchmark_main fa_colorcascade)
if(COLOURCASCADE_BENCH_OPENCV_INCLUDE AND COLOURCASCADE_BENCH_OPENCV_IMGPROC)
  list(APPEND colourcascade_bench_sources
       ${PROJECT_SOURCE_DIR}/Kernel/common/src/ColorCascade/colourcascade_bench_opencv.cc)
  list(APPEND colourcascade_bench_libs ${COLOURCASCADE_BENCH_OPENCV_IMGPROC} ${COLOURCASCADE_BENCH_OPENCV_CORE})
endif()
me_bench_if(colourcascade_bench
  SOURCES ${colourcascade_bench_sources}
  DEPS fa_colorcascade
  LIBS ${colourcascade_bench_libs})
if(TARGET colourcascade_bench)
  if(COLOURCASCADE_BENCH_OPENCV_INCLUDE AND COLOURCASCADE_BENCH_OPENCV_IMGPROC)
    target_include_directories(colourcascade_bench SYSTEM PRIVATE ${COLOURCASCADE_BENCH_OPENCV_INCLUDE})
    target_compile_definitions(colourcascade_bench PRIVATE COLOURCASCADE_BENCH_OPENCV=1)
  endif()
  target_compile_options(colourcascade_bench PRIVATE -ffp-contract=off)
endif()
