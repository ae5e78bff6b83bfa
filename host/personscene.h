// A generated clip for background effects: a static textured scene and a
// person shape (head over a striped body) walking across it and back. The
// person is the only thing with red at 150 or above (the scene stays below
// 100), and the head alone has the flat colour kHeadColour, so tests and the
// stand-in face detector can find both from the pixels.
#ifndef HOST_PERSONSCENE_H_
#define HOST_PERSONSCENE_H_

#include <cstdint>

#include "host/hostframe.h"

namespace host {

inline constexpr Rgba kHeadColour{230, 180, 150, 255};

// Frame `index` of a `width` × `height` clip of the scene.
HostFrame PersonSceneFrame(int32_t width, int32_t height, uint32_t index);
// The same into `frame`, whose pixel storage is kept when it is large enough.
void PersonSceneFrame(int32_t width, int32_t height, uint32_t index, HostFrame* frame);

}  // namespace host

#endif  // HOST_PERSONSCENE_H_
