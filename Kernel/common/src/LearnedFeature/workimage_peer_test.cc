// The face detectors' work images beside OpenCV's cv::resize (INTER_LINEAR,
// by the factor 1 / scale), an independent bilinear resampler used as a
// yardstick only: the numpy replay checks the bytes; this checks that the
// content as a whole is the frame resized by 1 / scale, the levels doubled
// or halved first included. The two differ by design in details: the work
// image aligns the first samples of level image and content where OpenCV
// aligns pixel centres, it rounds down where OpenCV rounds, and it halves
// the frame by 2 x 2 means before resampling where OpenCV samples the frame
// itself. On a frame that changes by at most about one gray value per pixel
// they stay within 2 gray values, 0.55 on average (measured); the bounds
// below leave a little room. A wrong step, a lost row or a level out of
// place drifts far beyond them across the image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/LearnedFeature/scanengine.h"

bool LfPeerResize(const uint8_t* srcA, int wA, int hA, double scaleA, uint8_t* dstA, int dwA, int dhA);

namespace {

TEST(WorkImagePeer, ContentWithinToleranceOfCvResize) {
  const int32 w = 160, h = 120;
  eim_ByteImage frame(w, h);
  for (int32 y = 0; y < h; ++y) {
    for (int32 x = 0; x < w; ++x) {
      const double v = 128 + 50 * std::sin(0.012 * x + 0.008 * y) + 40 * std::cos(0.015 * y - 0.004 * x);
      frame.data[y * w + x] = static_cast<uint8>(std::lround(v));
    }
  }
  struct Case {
    float scale;
    int32 level;
  };
  // Doubled, at level 0 (factors 1 .. 2) and after one to three halvings.
  const Case cases[] = {{0.75f, -1}, {1.0f, 0}, {1.3f, 0}, {1.9f, 0}, {2.5f, 1}, {3.7f, 1}, {5.2f, 2}, {9.5f, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    vlf_internal::ScanEngine engine;
    engine.setSection(frame, ets_IntRect(0, 0, w, h), "peer");
    engine.prepareLevel(c.scale, "peer");
    EXPECT_EQ(engine.level(), c.level);
    vlf_internal::ScanEngine::Settings settings;  // no border
    engine.createWorkImage(c.scale, settings);
    const int32 cw = engine.workWidth(), ch = engine.workHeight();
    // The content ends at the last sample inside the frame.
    EXPECT_LE(std::abs(cw - static_cast<int32>(w / c.scale)), 1);
    EXPECT_LE(std::abs(ch - static_cast<int32>(h / c.scale)), 1);
    std::vector<uint8_t> peer(static_cast<size_t>(cw) * static_cast<size_t>(ch));
    ASSERT_TRUE(LfPeerResize(frame.data, w, h, c.scale, peer.data(), cw, ch));
    double sum = 0, signedSum = 0;
    int worst = 0;
    for (size_t i = 0; i < peer.size(); ++i) {
      const int d = static_cast<int>(engine.workImage()[i]) - static_cast<int>(peer[i]);
      sum += std::abs(d);
      signedSum += d;
      worst = std::max(worst, std::abs(d));
    }
    const double n = static_cast<double>(peer.size());
    EXPECT_LE(sum / n, 0.75);
    EXPECT_LE(std::fabs(signedSum / n), 0.5);
    EXPECT_LE(worst, 3);
  }
}

}  // namespace
