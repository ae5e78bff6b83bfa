// ResourceManager: the module's keyed store of image and audio resources. It
// loads them from data URIs at once or from servers through loaders made by
// its loader factory, stores, replaces and deletes them, and announces the
// outcome of every load on SignalResourceLoaded (key, load_success,
// already_loaded), emitted on the thread that completed the load. Loads and
// deletions run on the browser's main thread; effects look resources up on
// the worker with GetResource, which never blocks while holding the store.
// The loaders lock and the resources lock are never held together.
#ifndef EFFECTS_RESOURCEMANAGER_H_
#define EFFECTS_RESOURCEMANAGER_H_

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <json/json.h>

#include "base/sigslot.h"
#include "effects/resource.h"
#include "effects/resourceloader.h"

namespace effects {

class ResourceManager : public ResourceRecipient {
 public:
  // Longest escaped path handed to a loader.
  static constexpr size_t kMaxPathLength = 4095;

  explicit ResourceManager(ResourceLoaderFactory* factory = nullptr);
  ~ResourceManager() override;
  ResourceManager(const ResourceManager&) = delete;
  ResourceManager& operator=(const ResourceManager&) = delete;

  base::signal3<const std::string&, bool, bool> SignalResourceLoaded;

  void SetResourceLoaderFactory(ResourceLoaderFactory* factory);
  // Releases what `lock` held, then holds the key's resource in it, if any.
  void GetResource(const std::string& key, ResourceLock* lock);
  // Stores under the resource's own key (owned); a resource stored there
  // before is destroyed once no user holds it. False only for null.
  bool AddResource(Resource* resource);
  // Cancels the key's loader and destroys its resource; true when one was stored.
  bool DeleteResource(const std::string& key);

  // A resource descriptor from the page or an effect; see the .cc.
  virtual bool LoadResource(const Json::Value& descriptor, std::string* key_out);
  // Starts a loader for the key; a key that is already loading is left to
  // its loader. Without a factory, or when it makes no loader, the request is
  // only logged: nothing completes and no signal follows.
  virtual void RequestResource(const std::string& key, const std::string& host,
                               const std::string& path, uint16_t port, bool secure,
                               ResourceType type, int32_t refresh_interval);

  void ResourceReady(Resource* resource) override;
  void ResourceFailed(const std::string& key) override;

  // The path as loaders receive it: each space becomes %20 and every other
  // character stays as the page wrote it (a query, an escape the page made
  // itself, a control byte, which the URL loader's own parsing handles). It
  // is cut to kMaxPathLength.
  static std::string EscapePath(const std::string& path);

 private:
  bool LoadDataUri(const std::string& key, const std::string& uri);
  bool LoadRemoteResource(const std::string& key, const Json::Value& descriptor);
  void ReleaseLoader(const std::string& key, bool force);
  static void DestroyResource(Resource* resource);

  std::recursive_mutex loaders_lock_;
  std::recursive_mutex resources_lock_;
  std::map<std::string, ResourceLoader*> loaders_;  // guarded by loaders_lock_
  std::map<std::string, Resource*> resources_;      // guarded by resources_lock_
  std::string last_missing_key_;                    // guarded by resources_lock_
  std::unique_ptr<ResourceLoaderFactory> factory_;
};

}  // namespace effects

#endif  // EFFECTS_RESOURCEMANAGER_H_
