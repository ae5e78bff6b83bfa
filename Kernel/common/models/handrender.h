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

#include <cmath>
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

// RenderHand in its steps, for a caller that draws many hands over one
// background (the host's hand scene): RenderHandBackdrop, then, with
// draw_hand, DrawHand with the shade drawn next from the backdrop's stream,
// then HandLevel on every working level (and the noise, drawn after).
struct HandBackdrop {
  std::vector<float> bgr;  // width x height x 3 working levels; empty for sizes outside 1..4096
  HandRandom random{0};    // where the background's draws left the stream
};
HandBackdrop RenderHandBackdrop(const HandRenderParams& params);
inline double DrawHandShade(HandRandom* random) { return random->Uniform(0.85, 1.0); }

// The pixels DrawHand may have changed, x0..x1 and y0..y1 inclusive; none
// when x1 < x0 or y1 < y0.
struct HandWindow {
  int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
};
// Blends the hand of `params` into `bgr` (params.width x params.height x 3);
// no other pixel is touched.
HandWindow DrawHand(const HandRenderParams& params, double shade, float* bgr);

// A working level as the rendered frame holds it: nearest, halves away from
// zero, clamped to 0..255. Levels from 0 up to 256 are rounded in line
// (v - whole is exact there), without a library call a byte; the rest, not
// a number and levels far out of range included, go through std::lround
// and give what it gives.
inline uint8_t HandLevel(double v) {
  if (v >= 0.0 && v < 256.0) {
    const int whole = static_cast<int>(v);
    const int r = whole + (v - whole >= 0.5 ? 1 : 0);
    return static_cast<uint8_t>(r > 255 ? 255 : r);
  }
  const long r = std::lround(v);
  return static_cast<uint8_t>(r < 0 ? 0 : r > 255 ? 255 : r);
}

}  // namespace handmodels

#endif  // KERNEL_COMMON_MODELS_HANDRENDER_H_
