// The effect image's operations are spread over several source files; their
// log lines all carry the image's own file, wherever the operation lives.
#ifndef EFFECTS_EFFECTIMAGE_LOG_H_
#define EFFECTS_EFFECTIMAGE_LOG_H_

#include "base/logging.h"

#define IMAGE_LOG(sev) LOG_AT("effects/effectimage.cc", __LINE__, ::base::sev)

#endif  // EFFECTS_EFFECTIMAGE_LOG_H_
