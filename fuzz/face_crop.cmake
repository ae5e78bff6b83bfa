# Arbitrary bytes through the face-crop decoders (byte codecs, graph coding,
# gray and chroma block images).
me_fuzz_if(face_crop_codec_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/face_crop_codec_fuzz.cc
  DEPS fa_precue)
