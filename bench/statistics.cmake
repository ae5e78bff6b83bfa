# The face library's Statistics layer: the SVD and the semi-definite eigen
# driver beside Eigen's JacobiSVD and SelfAdjointEigenSolver, compiled with
# the library's own floating-point flags.
find_package(Eigen3 QUIET NO_MODULE)
if(TARGET Eigen3::Eigen)
  me_bench_if(statistics_bench
    SOURCES ${PROJECT_SOURCE_DIR}/Kernel/common/src/Statistics/statistics_bench.cc
    DEPS fa_statistics
    LIBS Eigen3::Eigen)
  if(TARGET statistics_bench)
    target_compile_options(statistics_bench PRIVATE -ffp-contract=off)
  endif()
endif()
