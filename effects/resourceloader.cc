/*
 * Turns downloaded bytes into a resource according to the requested type and, for images, the
 * path's extension. Each parser fills an object held by a unique_ptr, which is released to the
 * caller on success and destroyed on failure.
 */
#include "effects/resourceloader.h"

#include <memory>

#include "base/logging.h"
#include "effects/audioresource.h"
#include "effects/imageresource.h"

namespace effects {

ResourceLoader::ResourceLoader(ResourceRecipient* recipient) : recipient_(recipient) {
  if (recipient == nullptr) LOG(LS_ERROR) << "Resource recipient must be specified.";
}

Resource* ResourceLoader::InterpretData(ResourceType type, const std::string& key,
                                        const std::string& path, const uint8_t* data,
                                        uint32_t length) {
  if (type == kResourceAudio) {
    LOG(LS_VERBOSE) << "Interpreting data as audio";
    auto audio = std::make_unique<AudioResource>(key);
    return audio->ParseWaveByteStream(data, length) ? audio.release() : nullptr;
  }
  if (type != kResourceImage) {
    LOG(LS_WARNING) << "Resource type not recognized";
    return nullptr;
  }
  LOG(LS_VERBOSE) << "Interpreting data as image";
  std::string extension;
  // The last dot of the whole path counts, so "/a.b/logo" yields ".b/logo" and "/a.png?v" yields
  // ".png?v". Neither names a format, and both go on to the trials below.
  const size_t dot = path.rfind('.');
  if (dot != std::string::npos) {
    extension = path.substr(dot);
    for (char& c : extension) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  }
  auto image = std::make_unique<ImageResource>(key);
  if (extension == ".png") {
    LOG(LS_VERBOSE) << "PNG format for resource with key: " << key;
    // A named format is final: JPEG bytes under a .png path give null and are not tried as JPEG.
    return ParsePNGByteStream(image.get(), data, length) ? image.release() : nullptr;
  }
  if (extension == ".jpg" || extension == ".jpeg") {
    LOG(LS_VERBOSE) << "JPG format for resource with key: " << key;
    return ParseJPGByteStream(image.get(), data, length) ? image.release() : nullptr;
  }
  if (extension == ".webp") {
    LOG(LS_VERBOSE) << "WEBP format for resource with key: " << key;
    return ParseWebPByteStream(image.get(), data, length) ? image.release() : nullptr;
  }
  // The same image object serves all three attempts, and the first parser to succeed ends them.
  if (ParsePNGByteStream(image.get(), data, length) ||
      ParseJPGByteStream(image.get(), data, length) ||
      ParseWebPByteStream(image.get(), data, length)) {
    return image.release();
  }
  LOG(LS_WARNING) << "Unknown format for resource with key: " << key;
  return nullptr;
}

}  // namespace effects
