# Our face models on the face detector's road (embedded finder and
# landmarker; the finder of the stored model's sizes alone), one core.
me_bench_if(facemodels_bench
  SOURCES ${PROJECT_SOURCE_DIR}/Kernel/common/models/facemodels_bench.cc
  DEPS fa_facemodels fa_facemodels_testlib fa_facerender fa_sdk)
if(TARGET facemodels_bench)
  target_compile_definitions(facemodels_bench PRIVATE FACEMODELS_DIR="${PROJECT_BINARY_DIR}/Kernel/common/models")
endif()
