# The learned-feature library: the integral tables beside OpenCV's
# cv::integral (sums and squared sums) when OpenCV's imgproc is at hand.
# Compiled with the library's own floating-point flags.
find_path(LEARNEDFEATURE_BENCH_OPENCV_INCLUDE opencv2/imgproc.hpp PATH_SUFFIXES opencv4)
find_library(LEARNEDFEATURE_BENCH_OPENCV_CORE opencv_core)
find_library(LEARNEDFEATURE_BENCH_OPENCV_IMGPROC opencv_imgproc)
if(LEARNEDFEATURE_BENCH_OPENCV_INCLUDE AND LEARNEDFEATURE_BENCH_OPENCV_IMGPROC)
  me_bench_if(learnedfeature_bench
    SOURCES ${PROJECT_SOURCE_DIR}/Kernel/common/src/LearnedFeature/learnedfeature_bench.cc
            ${PROJECT_SOURCE_DIR}/Kernel/common/src/LearnedFeature/learnedfeature_bench_opencv.cc
    DEPS fa_learnedfeature
    LIBS ${LEARNEDFEATURE_BENCH_OPENCV_IMGPROC} ${LEARNEDFEATURE_BENCH_OPENCV_CORE})
  if(TARGET learnedfeature_bench)
    target_include_directories(learnedfeature_bench SYSTEM PRIVATE ${LEARNEDFEATURE_BENCH_OPENCV_INCLUDE})
    target_compile_options(learnedfeature_bench PRIVATE -ffp-contract=off)
  endif()
endif()

# The advanced and the channel detector's scans over whole frames with a model of the face
# finder's size (no peer), and the advanced detector's image side beside cv::resize plus
# cv::integral when OpenCV's imgproc is at hand.
if(LEARNEDFEATURE_BENCH_OPENCV_INCLUDE AND LEARNEDFEATURE_BENCH_OPENCV_IMGPROC)
  me_bench_if(facedetector_bench
    SOURCES ${PROJECT_SOURCE_DIR}/Kernel/common/src/LearnedFeature/facedetector_bench.cc
            ${PROJECT_SOURCE_DIR}/Kernel/common/src/LearnedFeature/facedetector_bench_opencv.cc
    DEPS fa_learnedfeature
    LIBS ${LEARNEDFEATURE_BENCH_OPENCV_IMGPROC} ${LEARNEDFEATURE_BENCH_OPENCV_CORE})
  if(TARGET facedetector_bench)
    target_include_directories(facedetector_bench SYSTEM PRIVATE ${LEARNEDFEATURE_BENCH_OPENCV_INCLUDE})
    target_compile_definitions(facedetector_bench PRIVATE LF_BENCH_OPENCV)
  endif()
else()
  me_bench_if(facedetector_bench
    SOURCES ${PROJECT_SOURCE_DIR}/Kernel/common/src/LearnedFeature/facedetector_bench.cc
    DEPS fa_learnedfeature)
endif()
if(TARGET facedetector_bench)
  target_compile_options(facedetector_bench PRIVATE -ffp-contract=off)
endif()
