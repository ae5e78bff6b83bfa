// Resource: the keyed base of image and audio resources that effects share
// through the ResourceManager, and ResourceLock, the stack object through
// which a user holds one resource locked while it reads or writes it. A
// resource's lock is recursive: a thread may hold one resource twice.
#ifndef EFFECTS_RESOURCE_H_
#define EFFECTS_RESOURCE_H_

#include <cstdint>
#include <mutex>
#include <string>

namespace effects {

enum ResourceType : int32_t {
  kResourceImage = 0,
  kResourceAudio = 1,
};

class Resource {
 public:
  explicit Resource(const std::string& key);
  virtual ~Resource() = default;
  Resource(const Resource&) = delete;
  Resource& operator=(const Resource&) = delete;

  virtual ResourceType GetType() const = 0;
  const std::string& key() const { return key_; }
  uint32_t time_stamp() const { return time_stamp_; }
  std::recursive_mutex& lock() { return lock_; }

 private:
  friend class ResourceLock;
  friend class ResourceManager;

  const std::string key_;
  const uint32_t time_stamp_;
  std::recursive_mutex lock_;
  // The ResourceLocks that hold the resource (guarded by lock_), and whether
  // the manager let go of it while one of them was on the thread letting go:
  // the recursive lock does not make that thread wait for itself, so its last
  // release destroys the resource instead.
  int holders_ = 0;
  bool orphaned_ = false;
};

// Holds at most one resource locked; destroying it, or passing it to
// ResourceManager::GetResource again, releases the resource.
class ResourceLock {
 public:
  ResourceLock() = default;
  ~ResourceLock() { Release(); }
  ResourceLock(const ResourceLock&) = delete;
  ResourceLock& operator=(const ResourceLock&) = delete;

  Resource* resource() const { return resource_; }
  void Release() {
    Resource* resource = resource_;
    if (resource == nullptr) return;
    resource_ = nullptr;
    const bool last = --resource->holders_ == 0 && resource->orphaned_;
    resource->lock().unlock();
    if (last) delete resource;
  }
  // Takes a resource whose lock the caller has just acquired.
  void Adopt(Resource* resource) {
    Release();
    resource_ = resource;
    if (resource != nullptr) ++resource->holders_;
  }

 private:
  Resource* resource_ = nullptr;
};

}  // namespace effects

#endif  // EFFECTS_RESOURCE_H_
