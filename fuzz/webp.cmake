# Both targets write their seed files with the test-side writers
# (webp_seeds.h); the lossy one is compiled in, as in webp_test.
set(WEBP_FUZZ_SEED_SOURCES ${PROJECT_SOURCE_DIR}/webp/testing/vp8_writer.cc)
# The still-image decoding entry on arbitrary bytes: feature queries,
# WebPDecode with steered output mode, crop, scale and filtering into owned or
# caller memory, container parsing, lossless alpha planes and a lossless
# encode-decode round trip.
me_fuzz_if(webp_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/webp_fuzz.cc ${WEBP_FUZZ_SEED_SOURCES}
  DEPS me_webp me_webp_testing)
# The demuxer: still and animated files, whole and partial, every frame's
# payload decoded onto a canvas, frame and chunk iterators.
me_fuzz_if(webp_demux_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/webp_demux_fuzz.cc ${WEBP_FUZZ_SEED_SOURCES}
  DEPS me_webp me_webp_testing)
