# Scaling, rotation, MJPEG, FourCC, Bayer and the I420 conversions: the
# sources that yuv/CMakeLists.txt adds to me_yuv and yuv_test.
set(YUV_EXTRA_SOURCES
  convert_to_i420.cc
  fourcc.cc
  rotate.cc
  scale.cc
  scale_argb.cc
  scale_common.cc
  scale_row_c.cc
  scale_sse2.cc
  scale_ssse3.cc
)
set(YUV_EXTRA_TEST_SOURCES
  fourcc_test.cc
  rotate_test.cc
  scale_test.cc
)

# Only the SIMD kernel files get the instruction-set flags, so nothing the
# portable code shares can be compiled for a newer processor than it runs on.
set_source_files_properties(scale_sse2.cc PROPERTIES COMPILE_OPTIONS -msse2)
set_source_files_properties(scale_ssse3.cc PROPERTIES COMPILE_OPTIONS -mssse3)

# The driver of the numpy cross-checks; the model lives beside it.
if(ME_BUILD_TESTS)
  add_executable(scale_rotate_tool scale_rotate_tool.cc)
  target_compile_options(scale_rotate_tool PRIVATE ${ME_WARNINGS})
  target_link_libraries(scale_rotate_tool PRIVATE me_yuv)
  me_py_test(yuv_scale_model_test
    SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/scale_model_test.py
    ARGS $<TARGET_FILE:scale_rotate_tool>)
endif()
