# The finder translated from the frontal-face cascade on 640 x 480 frames,
# beside OpenCV imgproc's resize and integral tables over the same scales.
# The photograph enters as a PGM the bench's step writes from the fetched
# PNG (the same luma as the cross-checks read).
find_path(CASCADEFINDER_BENCH_OPENCV_INCLUDE opencv2/imgproc.hpp PATH_SUFFIXES opencv4)
find_library(CASCADEFINDER_BENCH_OPENCV_CORE opencv_core)
find_library(CASCADEFINDER_BENCH_OPENCV_IMGPROC opencv_imgproc)
if(CASCADEFINDER_BENCH_OPENCV_INCLUDE AND CASCADEFINDER_BENCH_OPENCV_IMGPROC AND TARGET fa_cascadetranslate)
  me_bench_if(cascadefinder_bench
    SOURCES ${PROJECT_SOURCE_DIR}/Kernel/common/models/cascadefinder_bench.cc
            ${PROJECT_SOURCE_DIR}/Kernel/common/src/LearnedFeature/facedetector_bench_opencv.cc
    DEPS fa_cascadetranslate fa_facemodels_testlib me_host
    LIBS ${CASCADEFINDER_BENCH_OPENCV_IMGPROC} ${CASCADEFINDER_BENCH_OPENCV_CORE})
  if(TARGET cascadefinder_bench)
    target_include_directories(cascadefinder_bench SYSTEM PRIVATE ${CASCADEFINDER_BENCH_OPENCV_INCLUDE})
    target_compile_options(cascadefinder_bench PRIVATE -ffp-contract=off)
    target_compile_definitions(cascadefinder_bench PRIVATE FACE_DATA_DIR="${ME_FACE_DATA}")
    if(EXISTS ${ME_FACE_DATA}/images/astronaut.png)
      add_custom_command(TARGET cascadefinder_bench POST_BUILD
        COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/Kernel/common/models/testing/png_to_pgm.py
                ${ME_FACE_DATA}/images/astronaut.png ${ME_FACE_DATA}/images/astronaut.pgm
        VERBATIM)
    endif()
  endif()
endif()
