// Seed files for the WebP fuzz targets, made at start-up with the test-side
// writers instead of being kept in the tree: a lossless still, a lossy still
// with the loop filter, a lossy+alpha extended still with metadata chunks and
// an animation mixing lossy and lossless frames. Written into the folder that
// FUZZ_SEED_DIR names (scripts/run-fuzzers points it at the corpus); nothing
// happens without it. Each target includes this once, from its
// LLVMFuzzerInitialize.
#ifndef FUZZ_WEBP_SEEDS_H_
#define FUZZ_WEBP_SEEDS_H_

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "webp/testing/riff_writer.h"
#include "webp/testing/vp8_writer.h"
#include "webp/testing/vp8l_encoder.h"

namespace fuzz_seeds {

using webp_testing::Bytes;

inline Bytes LosslessPayload(int w, int h) {
  std::vector<uint32_t> argb(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < argb.size(); ++i) {
    argb[i] = 0xff000000u | static_cast<uint32_t>((i * 37) & 0xff) << 16 |
              static_cast<uint32_t>((i * 11) & 0xff) << 8 | static_cast<uint32_t>(i % w * 9);
  }
  webp_testing::VP8LEncodeOptions options;
  options.transforms = {webp_testing::Transform::kSubtractGreen,
                        webp_testing::Transform::kPredictor};
  options.cache_bits = 4;
  options.backward_refs = true;
  return webp_testing::EncodeVP8L(argb, w, h, options);
}

inline Bytes LossyPayload(int w, int h, int filter_level) {
  const int cw = (w + 1) / 2, ch = (h + 1) / 2;
  std::vector<uint8_t> y(static_cast<size_t>(w) * h), u(static_cast<size_t>(cw) * ch),
      v(u.size());
  for (size_t i = 0; i < y.size(); ++i) y[i] = static_cast<uint8_t>(i % w * 7 + i / w * 3);
  for (size_t i = 0; i < u.size(); ++i) {
    u[i] = static_cast<uint8_t>(90 + i % 40);
    v[i] = static_cast<uint8_t>(170 - i % 30);
  }
  return webp_testing::EncodeVP8(y.data(), w, u.data(), v.data(), cw, w, h, 30, filter_level);
}

inline Bytes AlphaPayload(int w, int h) {
  std::vector<uint8_t> alpha(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = static_cast<uint8_t>(i * 13);
  Bytes out = {1};  // lossless method, no filter
  const Bytes stream =
      webp_testing::EncodeVP8LAlphaStream(alpha, w, h, webp_testing::VP8LEncodeOptions());
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

inline std::vector<Bytes> Files() {
  std::vector<Bytes> files;
  files.push_back(webp_testing::SimpleFile("VP8L", LosslessPayload(19, 13)));
  files.push_back(webp_testing::SimpleFile("VP8 ", LossyPayload(37, 21, 20)));
  webp_testing::ExtendedStill still;
  still.width = 24;
  still.height = 18;
  still.image_fourcc = "VP8 ";
  still.image = LossyPayload(24, 18, 0);
  still.alph = AlphaPayload(24, 18);
  still.alpha_flag = true;
  still.iccp = {0, 1, 2, 3};
  still.exif = {'E', 'x', 'i', 'f'};
  still.xmp = {'<', 'x', '/', '>'};
  files.push_back(webp_testing::ExtendedFile(still));
  constexpr uint32_t kAnimationFlag = 0x02, kAlphaFlag = 0x10;
  files.push_back(webp_testing::Riff({
      webp_testing::VP8XChunk(kAnimationFlag | kAlphaFlag, 32, 24),
      webp_testing::AnimChunk(0xff204060u, 0),
      webp_testing::AnmfChunk(0, 0, 32, 24, 40, 0, 0,
                              {webp_testing::Chunk("VP8 ", LossyPayload(32, 24, 10))}),
      webp_testing::AnmfChunk(8, 4, 19, 13, 40, 1, 1,
                              {webp_testing::Chunk("VP8L", LosslessPayload(19, 13))}),
  }));
  return files;
}

// `steer` is prepended to a second copy of every file, for targets whose
// first bytes choose options.
inline void WriteWebPSeeds(const Bytes& steer = {}) {
  const char* dir = getenv("FUZZ_SEED_DIR");
  if (dir == nullptr || *dir == '\0') return;
  int n = 0;
  for (const Bytes& file : Files()) {
    for (int copy = 0; copy < (steer.empty() ? 1 : 2); ++copy) {
      Bytes bytes = copy == 0 ? file : steer;
      if (copy == 1) bytes.insert(bytes.end(), file.begin(), file.end());
      const std::string path = std::string(dir) + "/seed-" + std::to_string(n++) + ".webp";
      if (FILE* f = fopen(path.c_str(), "wb")) {
        (void)fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
      }
    }
  }
}

}  // namespace fuzz_seeds

#endif  // FUZZ_WEBP_SEEDS_H_
