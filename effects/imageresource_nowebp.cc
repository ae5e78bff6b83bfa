// WebP resources in a build without the WebP decoder: refused.
#include "base/logging.h"
#include "effects/imageresource.h"

namespace effects {

bool ParseWebPByteStream(ImageResource* /*resource*/, const uint8_t* /*data*/,
                         uint32_t /*length*/) {
  LOG(LS_WARNING) << "[ParseWebPByteStream] Error decoding webp.";
  return false;
}

}  // namespace effects
