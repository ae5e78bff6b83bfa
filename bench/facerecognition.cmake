# The face-recognition library on one core: the toolkit graph creator's
# node extraction at 10^3 to 10^5 ids over as many nodes.
me_bench_if(facerecognition_bench
  SOURCES ${PROJECT_SOURCE_DIR}/Kernel/common/src/FaceRecognition/facerecognition_bench.cc
  DEPS fa_facerecognition)
if(TARGET facerecognition_bench)
  target_compile_options(facerecognition_bench PRIVATE -ffp-contract=off)
endif()
