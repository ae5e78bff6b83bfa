# Page messages into the real module inside the browser stand-in.
me_fuzz_if(page_message_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/page_message_fuzz.cc
  DEPS me_host me_plugin)
