// stand-in: implements what our callers use, no more.
// The destination lives beside the source; this header names it on its own.
#ifndef PLATFORM_PP_VIDEO_DESTINATION_PRIVATE_H_
#define PLATFORM_PP_VIDEO_DESTINATION_PRIVATE_H_

#include "platform/pp/video_source_private.h"

#endif  // PLATFORM_PP_VIDEO_DESTINATION_PRIVATE_H_
