# Mutated face models (ours seed the corpus) loaded through the SDK and run
# on a rendered face, as the face detector runs them.
me_fuzz_if(face_models_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/face_models_fuzz.cc
  DEPS fa_facemodels fa_facerender fa_sdk)
me_fuzz_model_seeds(face_models_fuzz)
