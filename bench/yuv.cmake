# Pixel formats: conversions and whole-image operations at three frame sizes,
# portable and vector tiers beside libswscale, OpenCV and memcpy.
pkg_check_modules(SWSCALE IMPORTED_TARGET libswscale libavutil)
find_path(YUV_BENCH_OPENCV_INCLUDE opencv2/imgproc.hpp PATH_SUFFIXES opencv4)
find_library(YUV_BENCH_OPENCV_CORE opencv_core)
find_library(YUV_BENCH_OPENCV_IMGPROC opencv_imgproc)
if(SWSCALE_FOUND AND YUV_BENCH_OPENCV_INCLUDE AND YUV_BENCH_OPENCV_IMGPROC)
  me_bench_if(yuv_bench
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/yuv_bench.cc
    DEPS me_yuv
    LIBS PkgConfig::SWSCALE ${YUV_BENCH_OPENCV_IMGPROC} ${YUV_BENCH_OPENCV_CORE})
  if(TARGET yuv_bench)
    target_include_directories(yuv_bench SYSTEM PRIVATE ${YUV_BENCH_OPENCV_INCLUDE})
  endif()
endif()
