# The feature libraries' activities: bit-feature activity per window for
# every family beside its naive reference and a std::popcount variant,
# compiled with the library's own floating-point flags.
me_bench_if(rectfeature_bench
  SOURCES ${PROJECT_SOURCE_DIR}/Kernel/common/src/BitFeature/bitfeature_bench.cc
  DEPS fa_bitfeature
  LIBS benchmark::benchmark_main)
if(TARGET rectfeature_bench)
  target_compile_options(rectfeature_bench PRIVATE -ffp-contract=off)
endif()
