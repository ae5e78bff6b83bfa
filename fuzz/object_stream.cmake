# Arbitrary bytes through the face library's object-stream reader.
me_fuzz_if(object_stream_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/object_stream_fuzz.cc
  DEPS fa_image fa_geometry fa_neuralnet fa_statistics fa_visualcue fa_rectfeature fa_operator fa_bitfeature fa_gaborcue fa_api fa_detection fa_posefeature fa_colorcascade fa_precue fa_tracker fa_tracker_testlib fa_topology fa_classifier fa_converter fa_searcher fa_gender fa_featurespace fa_learnedfeature fa_binaryfacecue fa_facerecognition fa_featurevector fa_quantizedcue)
if(TARGET object_stream_fuzz)
  # The finder-shaped streams (older and current forms) seed the corpus.
  target_compile_definitions(object_stream_fuzz PRIVATE
    ME_FINDER_FIXTURES="${CMAKE_SOURCE_DIR}/Kernel/common/src/Tracker/testing")
endif()
if(TARGET object_stream_fuzz AND TARGET fa_facemodels)
  # Our face models seed it too.
  target_link_libraries(object_stream_fuzz PRIVATE fa_facemodels)
  target_compile_definitions(object_stream_fuzz PRIVATE ME_FACE_MODELS)
  me_fuzz_model_seeds(object_stream_fuzz)
endif()
