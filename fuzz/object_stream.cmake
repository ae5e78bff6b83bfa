# Arbitrary bytes through the face library's object-stream reader.
me_fuzz_if(object_stream_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/object_stream_fuzz.cc
  DEPS fa_image fa_geometry fa_neuralnet fa_statistics fa_visualcue fa_rectfeature fa_operator fa_bitfeature fa_gaborcue fa_api fa_detection fa_posefeature fa_colorcascade fa_precue fa_tracker)
