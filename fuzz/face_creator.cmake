# Arbitrary bytes read as an object; a feature-vector creator among them runs
# on a fixed face, a clusterer or (cluster) relator on six recognition cues.
me_fuzz_if(face_creator_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/face_creator_fuzz.cc
  DEPS fa_featurevector fa_facerecognition)
