# The Gabor library on one thread: the square 2-D FFT beside FFTW's
# fftwf_plan_dft_2d (FFTW_MEASURE, out of place); the pyramid and the
# homogeneous jet transforms of a 128x128 image beside the same pipelines
# assembled from FFTW calls; spatial jets at 50 points and compact-array
# comparisons. Compiled with the library's own floating-point flags.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(GABOR_FFTW3F QUIET IMPORTED_TARGET fftw3f)
endif()
if(TARGET PkgConfig::GABOR_FFTW3F)
  me_bench_if(gabor_bench
    SOURCES ${PROJECT_SOURCE_DIR}/Kernel/common/src/GaborCue/gabor_bench.cc
    DEPS fa_gaborcue
    LIBS PkgConfig::GABOR_FFTW3F)
  if(TARGET gabor_bench)
    target_compile_options(gabor_bench PRIVATE -ffp-contract=off)
  endif()
endif()
