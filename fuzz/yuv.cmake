# MJPG frames through the size query, the ARGB and I420 conversions and the
# decoder class; the target also makes frames with libjpeg's compressor.
find_package(JPEG)
if(TARGET JPEG::JPEG)
  me_fuzz_if(mjpeg_fuzz
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mjpeg_fuzz.cc
    DEPS me_yuv JPEG::JPEG)
endif()
