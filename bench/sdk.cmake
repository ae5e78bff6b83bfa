# The SDK's per-frame road with pass-through modules beside a memcpy of the
# frame, at 640 x 480 and 1280 x 720, one core.
me_bench_if(sdk_bench
  SOURCES ${PROJECT_SOURCE_DIR}/Kernel/common/src/SDK/sdk_bench.cc
  DEPS fa_sdk_testlib)
if(TARGET sdk_bench)
  target_compile_options(sdk_bench PRIVATE -ffp-contract=off)
endif()
