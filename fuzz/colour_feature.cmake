# Arbitrary bytes read as any object of the colour cascade library; staged
# colour features evaluated on a small colour integral image, turned and
# mirrored, and precision detectors run on a small colour image.
me_fuzz_if(colour_feature_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/colour_feature_fuzz.cc
  DEPS fa_colorcascade)
