# The bit-feature scanning: the bit images of a frame's scale ladder beside
# OpenCV (linear resize, unnormalised box filters and a compare per scale),
# scan-detector frames and local searches. Compiled with the library's own
# floating-point flags; without OpenCV's imgproc the program is not built.
find_path(BITFEATURE_BENCH_OPENCV_INCLUDE opencv2/imgproc.hpp PATH_SUFFIXES opencv4)
find_library(BITFEATURE_BENCH_OPENCV_CORE opencv_core)
find_library(BITFEATURE_BENCH_OPENCV_IMGPROC opencv_imgproc)
if(BITFEATURE_BENCH_OPENCV_INCLUDE AND BITFEATURE_BENCH_OPENCV_IMGPROC)
  me_bench_if(bitfeature_bench
    SOURCES ${PROJECT_SOURCE_DIR}/Kernel/common/src/BitFeature/bitdetector_bench.cc
            ${PROJECT_SOURCE_DIR}/Kernel/common/src/BitFeature/bitdetector_bench_opencv.cc
    DEPS fa_bitfeature
    LIBS benchmark::benchmark_main ${BITFEATURE_BENCH_OPENCV_IMGPROC} ${BITFEATURE_BENCH_OPENCV_CORE})
  if(TARGET bitfeature_bench)
    target_include_directories(bitfeature_bench SYSTEM PRIVATE ${BITFEATURE_BENCH_OPENCV_INCLUDE})
    target_compile_options(bitfeature_bench PRIVATE -ffp-contract=off)
  endif()
endif()
