# Scaling, rotation, MJPEG, FourCC, Bayer and the I420 conversions: the
# sources that yuv/CMakeLists.txt adds to me_yuv and yuv_test.
set(YUV_EXTRA_SOURCES
  bayer.cc
  convert_from_i420.cc
  convert_from_i420_sse2.cc
  convert_to_i420.cc
  fourcc.cc
  mjpeg_decoder.cc
  rotate.cc
  scale.cc
  scale_argb.cc
  scale_common.cc
  scale_row_c.cc
  scale_sse2.cc
  scale_ssse3.cc
)
set(YUV_EXTRA_TEST_SOURCES
  convert_i420_test.cc
  fourcc_test.cc
  mjpeg_decoder_state_test.cc
  rotate_test.cc
  scale_test.cc
  aliasing_test.cc
)

# JPEG decoding calls libjpeg (the 6.2 interface of libjpeg62-turbo).
find_package(JPEG REQUIRED)
set(YUV_EXTRA_DEPS JPEG::JPEG)

# Only the SIMD kernel files get the instruction-set flags, so nothing the
# portable code shares can be compiled for a newer processor than it runs on.
set_source_files_properties(scale_sse2.cc convert_from_i420_sse2.cc
  PROPERTIES COMPILE_OPTIONS -msse2)
set_source_files_properties(scale_ssse3.cc PROPERTIES COMPILE_OPTIONS -mssse3)

# The driver of the numpy cross-checks; the model lives beside it.
if(ME_BUILD_TESTS)
  add_executable(scale_rotate_tool scale_rotate_tool.cc)
  target_compile_options(scale_rotate_tool PRIVATE ${ME_WARNINGS})
  target_link_libraries(scale_rotate_tool PRIVATE me_yuv me_toolserver)
  me_py_test(yuv_scale_model_test
    SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/scale_model_test.py
    ARGS $<TARGET_FILE:scale_rotate_tool>)
endif()

# Cross-checks against independent peers (TurboJPEG, OpenCV): a test binary
# of its own, so the peers never reach me_yuv or yuv_test.
if(ME_BUILD_TESTS)
  pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
  find_path(OPENCV_INCLUDE_DIR opencv2/imgproc.hpp PATH_SUFFIXES opencv4 REQUIRED)
  find_library(OPENCV_CORE_LIB opencv_core REQUIRED)
  find_library(OPENCV_IMGPROC_LIB opencv_imgproc REQUIRED)
  me_test(yuv_peer_test
    SOURCES mjpeg_decoder_test.cc scale_peer_test.cc
    DEPS me_yuv PkgConfig::TURBOJPEG ${OPENCV_IMGPROC_LIB} ${OPENCV_CORE_LIB})
  target_include_directories(yuv_peer_test SYSTEM PRIVATE ${OPENCV_INCLUDE_DIR})
endif()
