// stand-in: implements what our callers use, no more.
// URL loading: a request info describes one request (properties by number,
// body bytes), a loader opens it and reads the response body, a response info
// answers property queries. All on the browser's main thread. Without a
// browser every operation fails with PP_ERROR_FAILED. Loaders are shared by
// reference; Close (or the last copy going away) ends the transfer, and a
// read still pending then never writes into the caller's buffer.
#ifndef PLATFORM_PP_URL_LOADER_H_
#define PLATFORM_PP_URL_LOADER_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/pp/completion_callback.h"
#include "platform/pp/instance_handle.h"
#include "platform/pp/var.h"

typedef enum {
  PP_URLREQUESTPROPERTY_URL = 0,
  PP_URLREQUESTPROPERTY_METHOD = 1,
  PP_URLREQUESTPROPERTY_HEADERS = 2,
  PP_URLREQUESTPROPERTY_ALLOWCROSSORIGINREQUESTS = 8,
} PP_URLRequestProperty;

typedef enum {
  PP_URLRESPONSEPROPERTY_URL = 0,
  PP_URLRESPONSEPROPERTY_REDIRECTURL = 1,
  PP_URLRESPONSEPROPERTY_REDIRECTMETHOD = 2,
  PP_URLRESPONSEPROPERTY_STATUSCODE = 3,
  PP_URLRESPONSEPROPERTY_STATUSLINE = 4,
  PP_URLRESPONSEPROPERTY_HEADERS = 5,
} PP_URLResponseProperty;

namespace pp {

class URLRequestInfo {
 public:
  URLRequestInfo() = default;
  explicit URLRequestInfo(const InstanceHandle& instance);
  bool is_null() const { return !valid_; }
  bool SetProperty(PP_URLRequestProperty property, const Var& value);
  bool AppendDataToBody(const void* data, uint32_t length);

  // Browser side.
  Var GetProperty(PP_URLRequestProperty property) const;
  const std::string& body() const { return body_; }

 private:
  bool valid_ = false;
  std::map<int, Var> properties_;
  std::string body_;
};

class URLResponseInfo {
 public:
  URLResponseInfo() = default;
  // Browser side: a response with these properties.
  explicit URLResponseInfo(std::map<int, Var> properties)
      : properties_(std::make_shared<std::map<int, Var>>(std::move(properties))) {}
  bool is_null() const { return !properties_; }
  // Undefined for a property the response does not have.
  Var GetProperty(PP_URLResponseProperty property) const;

 private:
  std::shared_ptr<const std::map<int, Var>> properties_;
};

// The browser's side of one loader.
class URLLoaderBackend {
 public:
  virtual ~URLLoaderBackend() = default;
  virtual int32_t Open(const URLRequestInfo& request, const CompletionCallback& cc) = 0;
  virtual URLResponseInfo GetResponseInfo() const = 0;
  // Positive: bytes written now; 0: end of body; PP_OK_COMPLETIONPENDING:
  // the callback gets the result later (only a required callback waits).
  virtual int32_t ReadResponseBody(void* buffer, int32_t bytes, const CompletionCallback& cc) = 0;
  virtual void GrantUniversalAccess() = 0;
  virtual void Close() = 0;
};

class URLLoader {
 public:
  URLLoader() = default;
  explicit URLLoader(const InstanceHandle& instance);
  ~URLLoader();
  URLLoader(const URLLoader&) = default;
  URLLoader& operator=(const URLLoader&) = default;

  bool is_null() const { return !backend_; }
  int32_t Open(const URLRequestInfo& request, const CompletionCallback& cc);
  URLResponseInfo GetResponseInfo() const;
  int32_t ReadResponseBody(void* buffer, int32_t bytes, const CompletionCallback& cc);
  void Close();

 private:
  friend class URLLoaderTrusted;
  std::shared_ptr<URLLoaderBackend> backend_;
};

// The trusted loader interface, when the browser offers it.
class URLLoaderTrusted {
 public:
  static bool IsAvailable();
  // Lifts the page-origin rule for this loader; false when not offered.
  static bool GrantUniversalAccess(URLLoader* loader);
};

}  // namespace pp

#endif  // PLATFORM_PP_URL_LOADER_H_
