# Stored carriers, any class under any entry, through the face library's
# pipeline modules: the finders with small detectors and every module of the
# vfr_ registry in its default configuration.
me_fuzz_if(carrier_pipeline_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/carrier_pipeline_fuzz.cc
  DEPS fa_facerecognition fa_api)
