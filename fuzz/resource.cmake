# Resource bytes from the page: data URIs, PNG, JPEG, WebP and WAVE parsers.
me_fuzz_if(resource_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/resource_fuzz.cc
  DEPS me_effects)
