// The plain generated clip of `gen:WxH`: a sky gradient, a sun that moves
// across it, rolling hills and a row of colour bars, so colour, tone and
// geometry effects all show.
#ifndef HOST_DEMOCLIP_H_
#define HOST_DEMOCLIP_H_

#include <cstdint>

#include "host/hostframe.h"

namespace host {

// Frame `index` of a `width` × `height` clip.
HostFrame DemoFrame(int32_t width, int32_t height, uint32_t index);
// The same into `frame`, whose pixel storage is kept when it is large enough
// (a source drawing every frame of a clip allocates once).
void DemoFrame(int32_t width, int32_t height, uint32_t index, HostFrame* frame);

}  // namespace host

#endif  // HOST_DEMOCLIP_H_
