// Image encoders: an effect image as PNG bytes (libpng, best compression, no
// filters) or as an uncompressed top-down BMP of 32 or 24 bits. Each first
// converts the caller's image to straight alpha in place. Failures log and
// return false; any thread, one image at a time.
#ifndef EFFECTS_PNGENCODER_H_
#define EFFECTS_PNGENCODER_H_

#include <cstdint>
#include <string>

#include "base/bytebuffer.h"
#include "effects/effectimage.h"

namespace effects {

[[nodiscard]] bool EncodePng(EffectImage* image, std::string* png_out);
// Rows of B, G, R, A pixels, `stride` bytes apart.
[[nodiscard]] bool EncodePng(const uint8_t* pixels, int width, int height, int stride,
                             std::string* png_out);
[[nodiscard]] bool EncodeBmpBGRA(EffectImage* image, base::ByteBuffer* out);
[[nodiscard]] bool EncodeBmpBGR(EffectImage* image, base::ByteBuffer* out);

}  // namespace effects

#endif  // EFFECTS_PNGENCODER_H_
