// StreamManager: HTTP requests through the browser's URL loading. A caller
// describes a request and hands over a response record of its own; the
// manager collects the whole body into it and emits SignalRequestDone with
// the record once the body is complete or the request failed; a body that
// would pass the request's bound ends the transfer and fails it. Every
// completion goes to every receiver, which checks the pointer. Finished
// streams are deleted on a later turn of the main loop, never inside their
// own callbacks. Main thread only.
#ifndef PLUGIN_STREAM_MANAGER_H_
#define PLUGIN_STREAM_MANAGER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/bytebuffer.h"
#include "base/sigslot.h"
#include "platform/pp/completion_callback.h"
#include "platform/pp/instance.h"
#include "platform/pp/url_loader.h"

namespace effects {

// The most body bytes a stream collects unless its request says otherwise:
// far above any image or sound a page names, and small enough that a body
// length always fits 32 bits.
constexpr size_t kDefaultMaxBodyBytes = size_t{64} << 20;

struct UrlRequest {
  std::string verb;  // "GET" or "POST"
  std::string scheme;
  std::string host;
  int32_t port = 0;
  std::string path;
  std::string headers;
  std::string body;
  // A body that would grow past this many bytes is not read further: the
  // transfer ends and the response fails with body_too_large set.
  size_t max_body_bytes = kDefaultMaxBodyBytes;
};

struct UrlResponse {
  int32_t state = 0;  // 0: body read to its end; 2: opening or reading failed
  // Set, with state 2, when the body would have passed the request's
  // max_body_bytes; the body then holds the reads that arrived before the
  // one that would have passed it.
  bool body_too_large = false;
  // Valid only while SignalRequestDone is being emitted.
  const std::string* url = nullptr;
  const std::string* headers = nullptr;
  base::ByteBuffer body{base::ORDER_HOST};
};

class StreamManagerInterface {
 public:
  virtual ~StreamManagerInterface() = default;
  // True: exactly one SignalRequestDone with `response` follows (perhaps
  // already emitted), unless the manager goes first. False: refused.
  virtual bool StartRequest(const UrlRequest& request, UrlResponse* response) = 0;
  // Gives up the request that fills `response`: no signal follows and the
  // record is never touched again. Unknown records are ignored.
  virtual void CancelRequest(UrlResponse* response) = 0;
  base::signal1<UrlResponse*> SignalRequestDone;
};

class StreamManager;

class UrlStream {
 public:
  UrlStream(const UrlRequest& request, UrlResponse* response, pp::Instance* instance,
            StreamManager* manager);
  virtual ~UrlStream();
  bool Start();
  void OnOpenComplete(int32_t result);
  void ReadMore();
  void OnReadComplete(int32_t result);
  // Drops every pending callback and ends the transfer.
  void Cancel();
  UrlResponse* response() const { return response_; }

 private:
  // Appends the `result` bytes just read into the buffer; false when they
  // would pass the body's bound: the request has then been failed.
  bool Append(int32_t result);
  void Finish(int32_t result);

  UrlRequest request_;
  UrlResponse* response_;
  pp::Instance* instance_;
  pp::URLLoader loader_;
  pp::CompletionCallbackFactory<UrlStream> callback_factory_;
  pp::URLResponseInfo response_info_;
  StreamManager* manager_;
  char buffer_[1024];
};

class StreamManager : public StreamManagerInterface {
 public:
  explicit StreamManager(pp::Instance* instance);
  ~StreamManager() override;
  StreamManager(const StreamManager&) = delete;
  StreamManager& operator=(const StreamManager&) = delete;

  bool StartRequest(const UrlRequest& request, UrlResponse* response) override;
  void CancelRequest(UrlResponse* response) override;
  void StreamDone(UrlStream* stream);
  size_t active_count() const { return active_.size(); }
  size_t finished_count() const { return finished_.size(); }

 private:
  void DeleteFinishedStreams(int32_t result);

  pp::Instance* instance_;
  std::vector<UrlStream*> active_;
  std::vector<UrlStream*> finished_;
  pp::CompletionCallbackFactory<StreamManager> callback_factory_;
};

}  // namespace effects

#endif  // PLUGIN_STREAM_MANAGER_H_
