# The hand detection engine on a 176 x 128 frame beside OpenCV imgproc's
# Sobel + cartToPolar on the same frame (only with OpenCV's imgproc at hand).
find_path(HANDENGINE_BENCH_OPENCV_INCLUDE opencv2/imgproc.hpp PATH_SUFFIXES opencv4)
find_library(HANDENGINE_BENCH_OPENCV_CORE opencv_core)
find_library(HANDENGINE_BENCH_OPENCV_IMGPROC opencv_imgproc)
if(HANDENGINE_BENCH_OPENCV_INCLUDE AND HANDENGINE_BENCH_OPENCV_IMGPROC)
  me_bench_if(handengine_bench
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/handengine_bench.cc
    DEPS me_handengine
    LIBS ${HANDENGINE_BENCH_OPENCV_IMGPROC} ${HANDENGINE_BENCH_OPENCV_CORE})
  if(TARGET handengine_bench)
    target_include_directories(handengine_bench SYSTEM PRIVATE ${HANDENGINE_BENCH_OPENCV_INCLUDE})
  endif()
endif()
