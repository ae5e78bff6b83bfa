# The SSE2/SSSE3 row kernels and their differential tests. Only the kernel
# files get the instruction-set flags: nothing that portable code shares is
# compiled for a newer processor than it may run on.
set(YUV_SIMD_SOURCES
  row_sse2.cc
  row_ssse3.cc
)
set(YUV_SIMD_TEST_SOURCES
  row_simd_test.cc
)
set_source_files_properties(row_sse2.cc PROPERTIES COMPILE_OPTIONS -msse2)
set_source_files_properties(row_ssse3.cc PROPERTIES COMPILE_OPTIONS -mssse3)
