# Every effect of the catalogue with arbitrary properties over small frames,
# rendered faces and hands among them; the face detector with our models.
me_fuzz_if(effect_properties_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/effect_properties_fuzz.cc
  DEPS me_effects me_facedetector fa_facemodels fa_facerender fa_handrender)
