// PepperResourceLoader: the resource loader over the browser's URL loading.
// For one key it GETs the bytes through the stream manager, turns them into
// a resource with ResourceLoader::InterpretData and reports to its recipient
// exactly once; the recipient may destroy it inside that call. A body past
// the stream manager's bound (64 MiB, far above any image or sound) fails
// the request, and with it the resource, as a broken read does. A loader
// destroyed while its request runs cancels the request, so the stream
// manager never writes into a freed record; if the stream manager went
// first (its signal disconnects every loader), the loader just never
// completes. Main thread only.
#ifndef PLUGIN_PEPPERRESOURCELOADER_H_
#define PLUGIN_PEPPERRESOURCELOADER_H_

#include <cstdint>
#include <string>

#include "base/sigslot.h"
#include "effects/resourceloader.h"
#include "plugin/stream_manager.h"

namespace effects {

class PepperResourceLoader : public ResourceLoader, public base::has_slots {
 public:
  PepperResourceLoader(ResourceRecipient* recipient, StreamManagerInterface* stream_manager);
  ~PepperResourceLoader() override;

  void Load(const std::string& key, const std::string& host, const std::string& path,
            uint16_t port, bool secure, ResourceType type, int32_t refresh_interval) override;
  void OnRequestDone(UrlResponse* response);

  // The stream manager's signal going away means the manager is gone.
  void signal_disconnect(base::signal_interface* sender) override;

 private:
  StreamManagerInterface* stream_manager_;
  UrlRequest request_;
  UrlResponse response_;
  std::string key_;
  ResourceType type_ = kResourceImage;
  bool in_flight_ = false;
};

class PepperResourceLoaderFactory : public ResourceLoaderFactory {
 public:
  explicit PepperResourceLoaderFactory(StreamManagerInterface* stream_manager)
      : stream_manager_(stream_manager) {}
  ResourceLoader* Create(ResourceRecipient* recipient) override {
    return new PepperResourceLoader(recipient, stream_manager_);
  }

 private:
  StreamManagerInterface* stream_manager_;
};

}  // namespace effects

#endif  // PLUGIN_PEPPERRESOURCELOADER_H_
