# The lossy (VP8) decoder, alpha plane, row output, decoding entry and
# demuxer, added to me_webp by CMakeLists.txt beside this file.
set(WEBP_VP8_DIR ${CMAKE_CURRENT_LIST_DIR})

list(APPEND WEBP_VP8_SOURCES
  ${WEBP_VP8_DIR}/dec/alpha_dec.cc
  ${WEBP_VP8_DIR}/dec/io_dec.cc
  ${WEBP_VP8_DIR}/dec/vp8_frame.cc
  ${WEBP_VP8_DIR}/dec/vp8_headers.cc
  ${WEBP_VP8_DIR}/dec/vp8_parse.cc
  ${WEBP_VP8_DIR}/dec/vp8_reconstruct.cc
  ${WEBP_VP8_DIR}/dec/vp8_tables.cc
  ${WEBP_VP8_DIR}/dec/webp_dec.cc
  ${WEBP_VP8_DIR}/demux/demux.cc
  ${WEBP_VP8_DIR}/dsp/dec_kernels.cc
  ${WEBP_VP8_DIR}/dsp/dec_sse2.cc
  ${WEBP_VP8_DIR}/utils/vp8_bit_reader.cc
)

# The -m flag on the SSE2 file only; the kernels are chosen at run time.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|i.86")
  set_source_files_properties(${WEBP_VP8_DIR}/dsp/dec_sse2.cc
    PROPERTIES COMPILE_OPTIONS -msse2)
endif()

# Tests, with the test-side VP8 writer compiled into the test binary.
list(APPEND WEBP_VP8_TEST_SOURCES
  ${WEBP_VP8_DIR}/dec/io_dec_test.cc
  ${WEBP_VP8_DIR}/dec/vp8_dec_test.cc
  ${WEBP_VP8_DIR}/dec/webp_dec_test.cc
  ${WEBP_VP8_DIR}/demux/demux_test.cc
  ${WEBP_VP8_DIR}/dsp/dec_kernels_test.cc
  ${WEBP_VP8_DIR}/utils/vp8_bit_reader_test.cc
  ${WEBP_VP8_DIR}/testing/vp8_writer.cc
)
