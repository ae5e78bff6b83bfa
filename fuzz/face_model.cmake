# Arbitrary bytes read as face meshes, models and topologies, then rendered,
# lit, edited and fitted.
me_fuzz_if(face_model_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/face_model_fuzz.cc
  DEPS fa_topology)
me_fuzz_model_seeds(face_model_fuzz)
