// The loader side of the resource manager: a ResourceRecipient receives what
// a ResourceLoader fetched (or its failure); a ResourceLoaderFactory makes
// loaders. A loader touches nothing of itself after calling back: the
// recipient may destroy it inside the call.
#ifndef EFFECTS_RESOURCELOADER_H_
#define EFFECTS_RESOURCELOADER_H_

#include <cstdint>
#include <string>

#include "effects/resource.h"

namespace effects {

class ResourceRecipient {
 public:
  virtual ~ResourceRecipient() = default;
  // Takes ownership of the resource.
  virtual void ResourceReady(Resource* resource) = 0;
  // A load failed; the base does nothing.
  virtual void ResourceFailed(const std::string& /*key*/) {}
};

class ResourceLoader {
 public:
  // A null recipient is logged; the loader is still made.
  explicit ResourceLoader(ResourceRecipient* recipient);
  virtual ~ResourceLoader() = default;
  virtual void Load(const std::string& key, const std::string& host, const std::string& path,
                    uint16_t port, bool secure, ResourceType type, int32_t refresh_interval) = 0;
  int32_t refresh_interval() const { return refresh_interval_; }

  // Downloaded bytes as a new resource (owned by the caller), or null: audio
  // as WAVE; images by the path's extension (.png, .jpg/.jpeg, .webp), or by
  // trying PNG, JPEG and WebP in turn when it names none of them.
  static Resource* InterpretData(ResourceType type, const std::string& key,
                                 const std::string& path, const uint8_t* data, uint32_t length);

 protected:
  ResourceRecipient* recipient_;
  int32_t refresh_interval_ = -1;
};

class ResourceLoaderFactory {
 public:
  virtual ~ResourceLoaderFactory() = default;
  // A new loader owned by the caller, or null.
  virtual ResourceLoader* Create(ResourceRecipient* recipient) = 0;
};

}  // namespace effects

#endif  // EFFECTS_RESOURCELOADER_H_
