# Pixel formats: conversions and whole-image operations at three frame sizes,
# each beside libswscale (conversions) and memcpy of one ARGB frame.
pkg_check_modules(SWSCALE IMPORTED_TARGET libswscale libavutil)
if(SWSCALE_FOUND)
  me_bench_if(yuv_bench
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/yuv_bench.cc
    DEPS me_yuv
    LIBS PkgConfig::SWSCALE)
endif()
