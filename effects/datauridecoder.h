// Data URIs of resource descriptors ("data:image/png;base64,...") decoded
// into new image or audio resources without a download, and PNG and WebP
// bytes encoded as such URIs. Stateless; any thread.
#ifndef EFFECTS_DATAURIDECODER_H_
#define EFFECTS_DATAURIDECODER_H_

#include <string>

#include "effects/resource.h"

namespace effects {

class DataUriDecoder {
 public:
  enum DataUriType { kUnknown = 0, kPng = 1, kJpeg = 2, kWebp = 3, kWav = 4 };

  // A new resource carrying `key` (owned by the caller), or null with a log
  // line for anything malformed.
  static Resource* Decode(const std::string& key, const std::string& uri);
  static std::string EncodePngDataUri(const std::string& bytes);
  static std::string EncodeWebpDataUri(const std::string& bytes);

  static DataUriType GetDataType(const std::string& uri);
  // The marker ";base64," must start at index 50 or before; npos if not.
  static size_t FindBase64Marker(const std::string& uri);
};

}  // namespace effects

#endif  // EFFECTS_DATAURIDECODER_H_
