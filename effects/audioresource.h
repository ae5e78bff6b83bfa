// AudioResource: a mono track of signed 16-bit samples with its sample
// frequency, parsed from a WAVE byte stream (uncompressed 16-bit PCM with a
// 16-byte format chunk; the first channel is kept). Users read it while they
// hold it through a ResourceLock.
#ifndef EFFECTS_AUDIORESOURCE_H_
#define EFFECTS_AUDIORESOURCE_H_

#include <cstdint>
#include <memory>
#include <string>

#include "effects/resource.h"

namespace effects {

class AudioResource : public Resource {
 public:
  explicit AudioResource(const std::string& key) : Resource(key) {}
  AudioResource(const std::string& key, const int16_t* samples, int32_t number_of_samples,
                int32_t sample_frequency);
  ResourceType GetType() const override { return kResourceAudio; }

  // False (with a log line) leaves the resource as it was. A data chunk that
  // claims more bytes than follow it is cut to the bytes present.
  [[nodiscard]] bool ParseWaveByteStream(const uint8_t* data, uint32_t length);

  const int16_t* samples() const { return samples_.get(); }
  int32_t number_of_samples() const { return number_of_samples_; }
  int32_t sample_frequency() const { return sample_frequency_; }

 private:
  std::unique_ptr<int16_t[]> samples_;
  int32_t number_of_samples_ = 0;
  int32_t sample_frequency_ = 0;
};

}  // namespace effects

#endif  // EFFECTS_AUDIORESOURCE_H_
