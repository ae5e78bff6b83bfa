# TessaroFaceDetector's detection on 640 x 480 rendered frames, with the
# embedded finder and with the finder of the stored model's sizes, beside
# the cost of the same frame's scale pyramid with integral images built by
# OpenCV imgproc (only with OpenCV's imgproc at hand). facedetector_bench is
# the learned-feature library's scan, hence this name.
find_path(TESSARO_BENCH_OPENCV_INCLUDE opencv2/imgproc.hpp PATH_SUFFIXES opencv4)
find_library(TESSARO_BENCH_OPENCV_CORE opencv_core)
find_library(TESSARO_BENCH_OPENCV_IMGPROC opencv_imgproc)
if(TESSARO_BENCH_OPENCV_INCLUDE AND TESSARO_BENCH_OPENCV_IMGPROC)
  me_bench_if(tessarofacedetector_bench
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tessarofacedetector_bench.cc
            ${CMAKE_CURRENT_SOURCE_DIR}/tessarofacedetector_bench_opencv.cc
    DEPS me_facedetector fa_facemodels fa_facerender
    LIBS ${TESSARO_BENCH_OPENCV_IMGPROC} ${TESSARO_BENCH_OPENCV_CORE})
  if(TARGET tessarofacedetector_bench)
    target_include_directories(tessarofacedetector_bench SYSTEM PRIVATE ${TESSARO_BENCH_OPENCV_INCLUDE})
    target_compile_definitions(tessarofacedetector_bench PRIVATE
      FACEMODELS_DIR="${PROJECT_BINARY_DIR}/Kernel/common/models")
  endif()
endif()
