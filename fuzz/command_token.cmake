# Command texts through the face library's tokenizer and its stored forms.
me_fuzz_if(command_token_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/command_token_fuzz.cc
  DEPS fa_basic)
