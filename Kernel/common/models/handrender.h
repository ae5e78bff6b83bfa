// The synthetic hand renderer: an open hand (palm, four fingers up, thumb to
// the side) in a skin colour over a flat, gradient or cluttered background,
// drawn into a packed B, G, R, A frame (alpha 255) with 3 x 3 samples a
// pixel. A right hand has its thumb on the image's left; a left hand is its
// mirror image. The hand fills its box: the box height runs from the wrist
// to the tip of the middle finger, its width is three quarters of that. It
// feeds the hand classifiers' weight generator (fa_handweights) and tests;
// the hands are cartoons, not photographs. Output depends only on the
// parameters (our own random stream, no clock). Reentrant.
#ifndef KERNEL_COMMON_MODELS_HANDRENDER_H_
#define KERNEL_COMMON_MODELS_HANDRENDER_H_

#include <cstdint>
#include <vector>

namespace handmodels {

enum class HandBackground { kFlat, kGradient, kClutter };

struct HandRenderParams {
  int32_t width = 176;
  int32_t height = 128;
  bool draw_hand = true;  // false: the background alone
  bool left = false;
  // The hand's box in pixels (x right, y down).
  double box_x = 40.0;
  double box_y = 10.0;
  double box_height = 110.0;
  // Degrees, clockwise on screen, about the box centre.
  double rotation = 0.0;
  // Degrees every finger is turned away from the middle finger's axis, on
  // top of the open hand's own spread.
  double spread = 0.0;
  uint8_t skin[3] = {120, 150, 200};  // B, G, R
  HandBackground background = HandBackground::kClutter;
  double noise = 0.0;  // amplitude of uniform noise on every byte
  uint32_t seed = 1;
};

// The rendered frame, width x height x 4 bytes; empty for sizes outside
// 1..4096.
std::vector<uint8_t> RenderHand(const HandRenderParams& params);

// Deterministic uniform numbers for the generator and the tests.
class HandRandom {
 public:
  explicit HandRandom(uint32_t seed) : state_(seed * 2654435761u + 0x9E3779B9u) {}
  uint32_t Next();
  double Uniform(double lo, double hi);  // [lo, hi)
  int Int(int lo, int hi);               // lo .. hi inclusive

 private:
  uint64_t state_;
};

}  // namespace handmodels

#endif  // KERNEL_COMMON_MODELS_HANDRENDER_H_
