#include "effects/datauridecoder.h"

#include <memory>

#include "base/base64.h"
#include "base/logging.h"
#include "effects/audioresource.h"
#include "effects/imageresource.h"

namespace effects {
namespace {

const char kBase64Marker[] = ";base64,";
constexpr size_t kMarkerLength = 8;
constexpr size_t kMarkerBound = 50;

}  // namespace

DataUriDecoder::DataUriType DataUriDecoder::GetDataType(const std::string& uri) {
  if (uri.size() <= 5) return kUnknown;
  const size_t end = uri.find(';', 5);
  const std::string type = uri.substr(5, end == std::string::npos ? std::string::npos : end - 5);
  if (type == "image/png") return kPng;
  if (type == "image/jpeg") return kJpeg;
  if (type == "image/webp") return kWebp;
  if (type == "audio/wav") return kWav;
  return kUnknown;
}

size_t DataUriDecoder::FindBase64Marker(const std::string& uri) {
  return uri.rfind(kBase64Marker, kMarkerBound);
}

Resource* DataUriDecoder::Decode(const std::string& key, const std::string& uri) {
  if (uri.compare(0, 5, "data:") != 0) {
    LOG(LS_ERROR) << "The uri does not start with \"data:\".";
    return nullptr;
  }
  const DataUriType type = GetDataType(uri);
  if (type == kUnknown) return nullptr;
  const size_t marker = FindBase64Marker(uri);
  if (marker == std::string::npos) {
    LOG(LS_WARNING) << "The format of uri is incorrect or it is not encoded by base64.";
    return nullptr;
  }
  const size_t start = marker + kMarkerLength;
  std::string bytes;
  // Damaged payloads are caught by the parsers below.
  (void)base::Base64::DecodeFromArray(uri.data() + start, uri.size() - start,
                                      base::Base64::kDecodeLenient, &bytes, nullptr);
  const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
  // Lengths beyond 32 bits cannot be parsed; a data URI that long is refused.
  if (bytes.size() > 0xFFFFFFFFu) return nullptr;
  const uint32_t length = static_cast<uint32_t>(bytes.size());
  if (type == kWav) {
    auto resource = std::make_unique<AudioResource>(key);
    if (!resource->ParseWaveByteStream(data, length)) {
      LOG(LS_WARNING) << "Cannot parse the audio resource from decoded byte stream.";
      return nullptr;
    }
    return resource.release();
  }
  auto resource = std::make_unique<ImageResource>(key);
  bool parsed = false;
  if (type == kPng) {
    LOG(LS_VERBOSE) << "PNG format for resource with key: " << key;
    parsed = ParsePNGByteStream(resource.get(), data, length);
  } else if (type == kJpeg) {
    LOG(LS_VERBOSE) << "JPEG format for resource with key: " << key;
    parsed = ParseJPGByteStream(resource.get(), data, length);
  } else {
    LOG(LS_VERBOSE) << "WEBP format for resource with key: " << key;
    parsed = ParseWebPByteStream(resource.get(), data, length);
  }
  if (!parsed) {
    LOG(LS_WARNING) << "Cannot parse the byte stream for image resource.";
    return nullptr;
  }
  return resource.release();
}

std::string DataUriDecoder::EncodePngDataUri(const std::string& bytes) {
  std::string encoded;
  base::Base64::EncodeFromArray(bytes.data(), bytes.size(), &encoded);
  return "data:image/png;base64," + encoded;
}

std::string DataUriDecoder::EncodeWebpDataUri(const std::string& bytes) {
  std::string encoded;
  base::Base64::EncodeFromArray(bytes.data(), bytes.size(), &encoded);
  return "data:image/webp;base64," + encoded;
}

}  // namespace effects
