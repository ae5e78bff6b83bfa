# Scaling and MJPEG decoding beside their peers (libswscale, OpenCV resize,
# TurboJPEG), each figure reported with its ratio to the peer.
pkg_check_modules(SCALE_BENCH_PEERS IMPORTED_TARGET libswscale libavutil libturbojpeg)
find_path(SCALE_BENCH_OPENCV_INCLUDE opencv2/imgproc.hpp PATH_SUFFIXES opencv4)
find_library(SCALE_BENCH_OPENCV_CORE opencv_core)
find_library(SCALE_BENCH_OPENCV_IMGPROC opencv_imgproc)
if(SCALE_BENCH_PEERS_FOUND AND SCALE_BENCH_OPENCV_INCLUDE AND SCALE_BENCH_OPENCV_IMGPROC)
  me_bench_if(scale_bench
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/scale_bench.cc
    DEPS me_yuv
    LIBS PkgConfig::SCALE_BENCH_PEERS ${SCALE_BENCH_OPENCV_IMGPROC} ${SCALE_BENCH_OPENCV_CORE})
  if(TARGET scale_bench)
    target_include_directories(scale_bench SYSTEM PRIVATE ${SCALE_BENCH_OPENCV_INCLUDE})
  endif()
endif()
