// Resource bytes as the page or a server may send them: the first byte picks
// the path (a data URI as text, or raw bytes for the PNG, JPEG, WebP and
// WAVE parsers); whatever decodes is then drawn once at half opacity, so the
// decoded sizes and alpha states are used as well as produced.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "effects/audioresource.h"
#include "effects/datauridecoder.h"
#include "effects/imageresource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t path = data[0] % 5;
  const uint8_t* bytes = data + 1;
  const uint32_t length = static_cast<uint32_t>(size - 1);
  if (path == 0) {
    std::unique_ptr<effects::Resource> resource(effects::DataUriDecoder::Decode(
        "k", std::string(reinterpret_cast<const char*>(bytes), length)));
    return 0;
  }
  if (path == 4) {
    effects::AudioResource audio("k");
    if (audio.ParseWaveByteStream(bytes, length) && audio.number_of_samples() > 0) {
      volatile int16_t last = audio.samples()[audio.number_of_samples() - 1];
      (void)last;
    }
    return 0;
  }
  effects::ImageResource image("k");
  bool ok = false;
  if (path == 1) ok = effects::ParsePNGByteStream(&image, bytes, length);
  if (path == 2) ok = effects::ParseJPGByteStream(&image, bytes, length);
  if (path == 3) ok = effects::ParseWebPByteStream(&image, bytes, length);
  if (ok) (void)image.GetTranslucentImage(0.5f);
  return 0;
}
