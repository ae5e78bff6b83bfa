# The face library's Statistics layer: the SVD and the semi-definite eigen
# driver beside Eigen's JacobiSVD and SelfAdjointEigenSolver, compiled with
# the library's own floating-point flags; and the operator library's rows:
# the script operator per call and the fixed-point 32x32 Fourier band map
# beside FFTW's 32x32 transform and magnitudes.
find_package(Eigen3 QUIET NO_MODULE)
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(FFTW3F QUIET IMPORTED_TARGET fftw3f)
endif()
if(TARGET Eigen3::Eigen AND TARGET PkgConfig::FFTW3F)
  me_bench_if(statistics_bench
    SOURCES
      ${PROJECT_SOURCE_DIR}/Kernel/common/src/Statistics/statistics_bench.cc
      ${PROJECT_SOURCE_DIR}/Kernel/common/src/Operator/operator_bench.cc
    DEPS fa_statistics fa_operator
    LIBS Eigen3::Eigen PkgConfig::FFTW3F)
  if(TARGET statistics_bench)
    target_compile_options(statistics_bench PRIVATE -ffp-contract=off)
  endif()
endif()
