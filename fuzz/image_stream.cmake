# The Image library's stream readers (pixel, UV and stereo images in every
# object form and through picture files) and the generic reader after
# eim_init.
me_fuzz_if(image_stream_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/image_stream_fuzz.cc
  DEPS fa_image)
