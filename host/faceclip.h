// A clip made from one photograph of a face, for the face finder's checks and
// the face demo: each frame shows the photograph turned and zoomed about its
// face, the face moved along a path across the frame, its brightness ramped
// and noise added. Frame k of n follows t = k / (n - 1):
//   centre  x = 1/4 .. 3/4 of the width, y = 5/12 of the height + a bow of 1/6
//   zoom    1 - 0.4 cos(2 pi t): 0.6 at the ends, 1.4 in the middle
//   roll    R sin(2 pi t) degrees (R = `max_roll`, 10 by default)
//   gain    0.7 + 0.5 t, offset 20 cos(pi t), noise sigma 6 t (each channel)
// At zoom 1 the face's box is `base_side` pixels wide. Outside the
// photograph the frame is mid-gray. Bilinear sampling; the noise comes from
// a fixed generator seeded with the seed and the frame index, so a clip
// repeats exactly.
#ifndef HOST_FACECLIP_H_
#define HOST_FACECLIP_H_

#include <cstdint>

#include "host/hostframe.h"

namespace host {

// The face's box in the photograph: centre and side, pixels.
struct FaceBox {
  double cx = 0, cy = 0, side = 0;
};

struct FaceClipPose {
  double cx = 0, cy = 0;  // the face's centre in the frame
  double zoom = 1;        // frame pixels per photograph pixel, over base_side / face side
  double roll = 0;        // degrees, clockwise on screen
  double gain = 1, offset = 0, noise = 0;
};

// The pose of frame `index` of `count` in a `width` x `height` frame.
FaceClipPose FaceClipPoseAt(int32_t index, int32_t count, int32_t width, int32_t height,
                            double max_roll = 10.0);

// The frame for `pose`: `photo`'s face (`face`) drawn `base_side` x zoom
// wide at the pose's centre. `seed` and `index` pick the noise.
HostFrame FaceClipFrame(const HostFrame& photo, const FaceBox& face, double base_side,
                        const FaceClipPose& pose, int32_t width, int32_t height, uint32_t seed,
                        uint32_t index);

}  // namespace host

#endif  // HOST_FACECLIP_H_
