/*
 * Keeps resources by key and runs the loads that fill the store. LoadResource answers from the
 * store when it can, decodes a data URI on the spot, or passes a remote descriptor to a loader,
 * which reports back through ResourceReady or ResourceFailed. Users reach a resource through a
 * ResourceLock. Replacing or deleting one first takes it out of the map under the store's lock and
 * then, without that lock, waits for users on other threads.
 */
#include "effects/resourcemanager.h"

#include <algorithm>

#include "base/logging.h"
#include "base/thread.h"
#include "base/timeutils.h"
#include "effects/datauridecoder.h"
#include "effects/jsonaccess.h"

namespace effects {

Resource::Resource(const std::string& key) : key_(key), time_stamp_(base::Time()) {}

ResourceManager::ResourceManager(ResourceLoaderFactory* factory) : factory_(factory) {}

ResourceManager::~ResourceManager() {
  {
    // Loaders go first, since they were given this manager as the recipient to call back.
    std::lock_guard<std::recursive_mutex> lock(loaders_lock_);
    for (auto& entry : loaders_) delete entry.second;
    loaders_.clear();
  }
  std::map<std::string, Resource*> resources;
  {
    std::lock_guard<std::recursive_mutex> lock(resources_lock_);
    // Swapping the map out lets DestroyResource wait for users without the store's lock, which
    // those users may need in GetResource before they let go.
    resources.swap(resources_);
  }
  for (auto& entry : resources) DestroyResource(entry.second);
  factory_.reset();
  SignalResourceLoaded.disconnect_all();
}

void ResourceManager::SetResourceLoaderFactory(ResourceLoaderFactory* factory) {
  // The factory already installed, given again, would be destroyed and kept
  // (every later server load would call into freed memory): it stays.
  if (factory == factory_.get()) return;
  factory_.reset(factory);
}

void ResourceManager::GetResource(const std::string& key, ResourceLock* lock) {
  if (lock == nullptr) {
    LOG(LS_ERROR) << "ResourceLock cannot be NULL!";
    return;
  }
  while (true) {
    std::unique_lock<std::recursive_mutex> guard(resources_lock_);
    auto it = resources_.find(key);
    if (it == resources_.end()) {
      // Effects may ask for a missing key on every frame, so repeated misses of one key log a
      // single line. A hit, or a miss of another key, lets it be logged again.
      if (key != last_missing_key_) {
        LOG(LS_INFO) << "Resource was requested, but not found: " << key;
        last_missing_key_ = key;
      }
      lock->Release();
      return;
    }
    last_missing_key_.clear();
    // Whatever the caller held is given up before trying for the new resource, so two threads that
    // want each other's resource do not wait on each other forever.
    lock->Release();
    // Tried while the store is still locked: a deleter must take that lock to remove the entry, so
    // the resource cannot be destroyed between being found and being locked.
    if (it->second->lock().try_lock()) {
      lock->Adopt(it->second);
      return;
    }
    // The resource is busy on another thread. The store is unlocked before yielding, and the key
    // is looked up afresh, because its resource may have been replaced or deleted meanwhile.
    guard.unlock();
    base::Thread::SleepMs(0);
  }
}

bool ResourceManager::AddResource(Resource* resource) {
  if (resource == nullptr) {
    LOG(LS_ERROR) << "Resource cannot be NULL.";
    return false;
  }
  Resource* old = nullptr;
  {
    std::lock_guard<std::recursive_mutex> guard(resources_lock_);
    auto it = resources_.find(resource->key());
    if (it != resources_.end()) {
      LOG(LS_VERBOSE) << "Replacing existing resource: " << resource->key();
      old = it->second;
      it->second = resource;
    } else {
      resources_.emplace(resource->key(), resource);
    }
  }
  // Adding the object that is already stored under its key must not destroy it.
  if (old != nullptr && old != resource) DestroyResource(old);
  return true;
}

bool ResourceManager::DeleteResource(const std::string& key) {
  // The loader is dropped even when nothing is stored yet, so the return value tells only whether
  // a resource was there, not whether a load was cancelled.
  ReleaseLoader(key, true);
  Resource* resource = nullptr;
  {
    std::lock_guard<std::recursive_mutex> guard(resources_lock_);
    auto it = resources_.find(key);
    if (it == resources_.end()) {
      LOG(LS_INFO) << "Resource was requested, but not found: " << key;
      return false;
    }
    resource = it->second;
    resources_.erase(it);
  }
  DestroyResource(resource);
  return true;
}

void ResourceManager::DestroyResource(Resource* resource) {
  // Waits for the last user: users hold resources only through a ResourceLock.
  resource->lock().lock();
  // Holders left now are this thread's own (the lock is recursive): deleted
  // here, their locks were left on freed memory. The last of them deletes it.
  const bool held_here = resource->holders_ > 0;
  // The flag is set under the resource's lock, where ResourceLock::Release reads it. With two
  // holds on this thread, the first release lowers holders_ to 1 and the second, reaching 0,
  // deletes the resource.
  if (held_here) resource->orphaned_ = true;
  resource->lock().unlock();
  if (!held_here) delete resource;
}

bool ResourceManager::LoadResource(const Json::Value& descriptor, std::string* key_out) {
  std::string key;
  if (!GetStringFromJsonObject(descriptor, "key", &key)) {
    LOG(LS_WARNING) << "Cannot load a resource with missing key";
    SignalResourceLoaded.emit(std::string(), false, false);
    return false;
  }
  if (key.empty()) {
    LOG(LS_WARNING) << "Resource key cannot be empty.";
    SignalResourceLoaded.emit(key, false, false);
    return false;
  }
  // The key is handed back before anything is loaded, so the caller has it even when the load then
  // fails.
  if (key_out != nullptr) *key_out = key;
  bool reload = false;
  if (!GetBoolFromJsonObject(descriptor, "reload", &reload)) reload = false;
  if (!reload) {
    ResourceLock lock;
    GetResource(key, &lock);
    if (lock.resource() != nullptr) {
      LOG(LS_INFO) << "LoadResource(): Skipping reload; we already have a "
                   << "resource with key '" << key << "' and reload is false.";
      // Released before the signal: a receiver that deletes or replaces
      // the key in its slot destroys the resource, and releasing its lock
      // afterwards would write to freed memory.
      lock.Release();
      SignalResourceLoaded.emit(key, true, true);
      return true;
    }
  }
  std::string uri;
  if (GetStringFromJsonObject(descriptor, "data_uri", &uri)) {
    if (uri.empty()) {
      LOG(LS_WARNING) << "Resource uri cannot be empty.";
      SignalResourceLoaded.emit(key, false, false);
      return false;
    }
    return LoadDataUri(key, uri);
  }
  return LoadRemoteResource(key, descriptor);
}

bool ResourceManager::LoadDataUri(const std::string& key, const std::string& uri) {
  Resource* resource = DataUriDecoder::Decode(key, uri);
  if (resource == nullptr || !AddResource(resource)) {
    LOG(LS_WARNING) << "Cannot load a resource with an invalid data uri.";
    SignalResourceLoaded.emit(key, false, false);
    return false;
  }
  SignalResourceLoaded.emit(key, true, false);
  return true;
}

std::string ResourceManager::EscapePath(const std::string& path) {
  std::string out;
  out.reserve(std::min(path.size(), kMaxPathLength));
  // A path too long for the loader is cut, not refused: copying stops at
  // the limit, or at a space met once 4,092 characters are written.
  for (char c : path) {
    if (out.size() >= kMaxPathLength) break;
    if (c == ' ') {
      // An escape is written whole or not at all, so the cut never leaves a partial "%2" at the
      // end.
      if (out.size() >= kMaxPathLength - 3) break;
      out += "%20";
    } else {
      out += c;
    }
  }
  return out;
}

bool ResourceManager::LoadRemoteResource(const std::string& key, const Json::Value& descriptor) {
  std::string host, path, type_text;
  if (!GetStringFromJsonObject(descriptor, "host", &host) ||
      !GetStringFromJsonObject(descriptor, "path", &path) ||
      !GetStringFromJsonObject(descriptor, "type", &type_text)) {
    LOG(LS_WARNING) << "Cannot load a resource with missing host, path or" << " type";
    SignalResourceLoaded.emit(key, false, false);
    return false;
  }
  if (host.empty() || path.empty()) {
    LOG(LS_WARNING) << "Resource host and path cannot be empty.";
    SignalResourceLoaded.emit(key, false, false);
    return false;
  }
  const std::string escaped = EscapePath(path);
  ResourceType type;
  if (type_text == "image") {
    type = kResourceImage;
  } else if (type_text == "audio") {
    type = kResourceAudio;
  } else {
    LOG(LS_WARNING) << "Unrecognized resource type: " << type_text;
    SignalResourceLoaded.emit(key, false, false);
    return false;
  }
  int32_t port = 443;
  bool secure = true;
  const bool has_port = GetIntFromJsonObject(descriptor, "port", &port);
  const bool has_secure = GetBoolFromJsonObject(descriptor, "secure", &secure);
  // Whichever of port and secure is given decides the other: port 80 alone means not secure,
  // secure false alone means port 80, and neither means 443 and secure. When both are given they
  // stand as they are, even port 80 with secure true.
  if (!has_port) {
    port = 443;
    if (has_secure && !secure) port = 80;
  } else if (!has_secure) {
    secure = port == 443;
  }
  if (!has_secure && !has_port) secure = true;
  int32_t refresh_interval = -1;
  if (!GetIntFromJsonObject(descriptor, "refresh_interval", &refresh_interval)) {
    refresh_interval = -1;
  }
  // The loader takes the port's low 16 bits; the secure test above used the
  // whole number.
  RequestResource(key, host, escaped, static_cast<uint16_t>(port), secure, type,
                  refresh_interval);
  // True means that the request was accepted; the outcome comes later by signal.
  return true;
}

void ResourceManager::RequestResource(const std::string& key, const std::string& host,
                                      const std::string& path, uint16_t port, bool secure,
                                      ResourceType type, int32_t refresh_interval) {
  std::lock_guard<std::recursive_mutex> lock(loaders_lock_);
  if (loaders_.count(key) != 0) {
    LOG(LS_WARNING) << "Aborting because we are already getting this resource.";
    return;
  }
  ResourceLoader* loader = factory_ ? factory_->Create(this) : nullptr;
  if (loader == nullptr) {
    LOG(LS_ERROR) << "Aborting because we can't create a ResourceLoader.";
    return;
  }
  // Registered before Load, so a loader that finishes inside the call is found by ReleaseLoader.
  // The lock is recursive, which lets that callback take it again on this thread.
  loaders_[key] = loader;
  loader->Load(key, host, path, port, secure, type, refresh_interval);
}

void ResourceManager::ResourceReady(Resource* resource) {
  if (resource == nullptr) return;
  // Copied because once the resource is in the store, another thread or a receiver of the signal
  // may destroy it and its key.
  const std::string key = resource->key();
  (void)AddResource(resource);
  ReleaseLoader(key, false);
  SignalResourceLoaded.emit(key, true, false);
}

void ResourceManager::ResourceFailed(const std::string& key) {
  const std::string copy = key;  // the loader that owns `key` may go now
  ReleaseLoader(copy, false);
  SignalResourceLoaded.emit(copy, false, false);
}

void ResourceManager::ReleaseLoader(const std::string& key, bool force) {
  std::lock_guard<std::recursive_mutex> lock(loaders_lock_);
  auto it = loaders_.find(key);
  if (it == loaders_.end()) return;
  // A loader with a refresh interval of 0 or more survives its own callbacks and keeps its key
  // taken, so further requests for that key are turned away until DeleteResource forces it out.
  if (force || it->second->refresh_interval() < 0) {
    ResourceLoader* loader = it->second;
    loaders_.erase(it);
    delete loader;
  }
}

}  // namespace effects
