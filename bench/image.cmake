# The Image library's pixel work beside OpenCV's imgproc (rescale against
# cv::resize, the separable convolution against cv::sepFilter2D, the pyramid
# against cv::pyrDown), and its image processing (warps, equalisation, the
# luminance-chrominance conversion and halving) on one thread in
# imageproc_bench; compiled with the library's own floating-point flags.
find_path(IMAGE_BENCH_OPENCV_INCLUDE opencv2/imgproc.hpp PATH_SUFFIXES opencv4)
find_library(IMAGE_BENCH_OPENCV_CORE opencv_core)
find_library(IMAGE_BENCH_OPENCV_IMGPROC opencv_imgproc)
if(IMAGE_BENCH_OPENCV_INCLUDE AND IMAGE_BENCH_OPENCV_IMGPROC)
  me_bench_if(image_bench
    SOURCES ${PROJECT_SOURCE_DIR}/Kernel/common/src/Image/image_bench.cc
            ${PROJECT_SOURCE_DIR}/Kernel/common/src/Image/image_bench_opencv.cc
    DEPS fa_image
    LIBS ${IMAGE_BENCH_OPENCV_IMGPROC} ${IMAGE_BENCH_OPENCV_CORE})
  me_bench_if(imageproc_bench
    SOURCES ${PROJECT_SOURCE_DIR}/Kernel/common/src/Image/imageproc_bench.cc
            ${PROJECT_SOURCE_DIR}/Kernel/common/src/Image/imageproc_bench_opencv.cc
    DEPS fa_image
    LIBS ${IMAGE_BENCH_OPENCV_IMGPROC} ${IMAGE_BENCH_OPENCV_CORE})
  foreach(bench image_bench imageproc_bench)
    if(TARGET ${bench})
      target_include_directories(${bench} SYSTEM PRIVATE ${IMAGE_BENCH_OPENCV_INCLUDE})
      target_compile_options(${bench} PRIVATE -ffp-contract=off)
    endif()
  endforeach()
endif()
