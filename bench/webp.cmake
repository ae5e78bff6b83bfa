# WebP decoding speed: lossless now; lossy figures join the same program.
me_bench_if(webp_bench SOURCES webp_bench.cc DEPS me_webp me_webp_testing)
