# WebP decoding speed: lossless now; lossy figures join the same program.
me_bench_if(webp_bench SOURCES webp_bench.cc DEPS me_webp me_webp_testing)
# Lossy decoding beside libvpx (the peer, bench only), one thread.
pkg_check_modules(VPX IMPORTED_TARGET vpx)
if(VPX_FOUND)
  me_bench_if(webp_lossy_bench
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/webp_lossy_bench.cc
            ${PROJECT_SOURCE_DIR}/webp/testing/vp8_writer.cc
    DEPS me_webp me_webp_testing
    LIBS PkgConfig::VPX)
endif()
# Animated resources of many 1 x 1 frames: demuxer walk and whole decode.
me_bench_if(webp_animation_bench SOURCES webp_animation_bench.cc DEPS me_effects me_webp_testing)
