# Arbitrary bytes through the object-stream reader with the tensor classes
# registered.
me_fuzz_if(tensor_stream_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tensor_stream_fuzz.cc
  DEPS fa_tensor)
