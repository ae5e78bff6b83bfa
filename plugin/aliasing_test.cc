// A video frame given an effect image it filled itself: the picture copied
// back into the frame it came from writes the frame's own buffer, which the
// image read from. Sound: the image holds a copy of its own; the picture
// round-trips to the same bytes, through one frame or two over the same
// platform frame.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "effects/effectimage.h"
#include "plugin/videoframe.h"

namespace effects {
namespace {

class PlainFrame : public VideoFrame {
 public:
  explicit PlainFrame(pp::VideoFrame_Private& frameA) : VideoFrame(nullptr, frameA) {}
};

TEST(VideoFrameAliasing, PictureBackIntoTheFrameItCameFrom) {
  for (bool twoFrames : {false, true}) {
    SCOPED_TRACE(twoFrames ? "two frames over one platform frame" : "one frame");
    pp::VideoFrame_Private platform(
        pp::ImageData::CreateForBrowser(PP_IMAGEDATAFORMAT_BGRA_PREMUL, pp::Size(5, 3), 20), 0.0);
    uint8_t* pixels = static_cast<uint8_t*>(platform.image_data().data());
    ASSERT_NE(nullptr, pixels);
    for (int i = 0; i < 5 * 3 * 4; ++i) pixels[i] = static_cast<uint8_t>(i * 11 + 7);
    const std::vector<uint8_t> before(pixels, pixels + 5 * 3 * 4);
    PlainFrame in(platform), out(platform);
    EffectImage image;
    in.CopyToEffectImage(&image);
    (twoFrames ? out : in).CopyFromEffectImage(&image);
    const uint8_t* after = static_cast<const uint8_t*>(platform.image_data().data());
    EXPECT_EQ(pixels, after);  // written into the same buffer
    EXPECT_EQ(0, std::memcmp(before.data(), after, before.size()));
  }
}

}  // namespace
}  // namespace effects
