# WebP decoding of arbitrary bytes: container parsing, lossless decoding in
# every output mode with crop and scale options, lossless alpha planes.
me_fuzz_if(webp_fuzz SOURCES webp_fuzz.cc DEPS me_webp me_webp_testing)
# Lossy, lossy+alpha and animated input through the demuxer and WebPDecode.
me_fuzz_if(webp_lossy_fuzz SOURCES webp_lossy_fuzz.cc DEPS me_webp)
