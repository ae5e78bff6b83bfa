/*
 * Runs each HTTP request as a chain of browser callbacks: opening leads to reading, reading fills
 * the caller's record in chunks of at most 1024 bytes, and the end, good or bad, emits the signal
 * and retires the stream. A stream is in the active list from before its start until it completes
 * or is cancelled, then in the finished list until a later main-loop turn deletes it. This delay
 * lets a stream's own methods go on running after a receiver has cancelled it from inside the
 * signal.
 */
#include "plugin/stream_manager.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>

#include "base/logging.h"
#include "platform/pp/core.h"
#include "platform/pp/pp_errors.h"

namespace effects {
namespace {

// The response's header lines by lower-case name; a later line wins.
std::map<std::string, std::string> ParseHeaders(const std::string& text) {
  std::map<std::string, std::string> headers;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    // Without a last line feed this passes the size and ends the loop: for "a:1", end is 3 and
    // start becomes 4.
    start = end + 1;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
    // char above 127 can be.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t value = line.find_first_not_of(" \t", colon + 1);
    // "Content-Type:  image/png" is stored as "content-type" with "image/png"; a value of blanks
    // alone becomes an empty string.
    headers[name] = value == std::string::npos ? std::string() : line.substr(value);
  }
  return headers;
}

}  // namespace

// The request is copied, so the caller's may go at once. The response is only borrowed: it must
// live until the signal or a cancel.
UrlStream::UrlStream(const UrlRequest& request, UrlResponse* response, pp::Instance* instance,
                     StreamManager* manager)
    : request_(request),
      response_(response),
      instance_(instance),
      callback_factory_(this),
      manager_(manager) {}

UrlStream::~UrlStream() {
  response_info_ = pp::URLResponseInfo();
  // Cancelled before the close, so that an operation the close aborts can't call into a stream
  // being destroyed.
  callback_factory_.CancelAll();
  loader_.Close();
}

void UrlStream::Cancel() {
  callback_factory_.CancelAll();
  loader_.Close();
}

// False means that nothing was opened and no signal will come. Once Open has been called the
// result is true even if opening failed, since that failure is reported through the signal.
bool UrlStream::Start() {
  LOG(LS_VERBOSE) << "Start" << ": ";
  if (request_.verb != "POST" && request_.verb != "GET") {
    LOG(LS_ERROR) << "HTTP verb not supported: " << request_.verb;
    return false;
  }
  // The path is joined on as it stands, so it has to bring its own leading slash.
  const std::string url = request_.scheme + "://" + request_.host + ":" +
                          std::to_string(request_.port) + request_.path;
  pp::URLRequestInfo info{pp::InstanceHandle(instance_)};
  (void)info.SetProperty(PP_URLREQUESTPROPERTY_URL, pp::Var(url));
  (void)info.SetProperty(PP_URLREQUESTPROPERTY_METHOD, pp::Var(request_.verb));
  (void)info.SetProperty(PP_URLREQUESTPROPERTY_HEADERS, pp::Var(request_.headers));
  (void)info.SetProperty(PP_URLREQUESTPROPERTY_ALLOWCROSSORIGINREQUESTS, pp::Var(true));
  // The platform takes 32-bit lengths: a body of 4 GiB or more goes in
  // pieces, where one call would have sent only its length's low 32 bits.
  for (size_t at = 0; at < request_.body.size();) {
    // A 5 GiB body goes as 4294967295 bytes and then 1073741825.
    const size_t piece = std::min<size_t>(request_.body.size() - at, UINT32_MAX);
    (void)info.AppendDataToBody(request_.body.data() + at, static_cast<uint32_t>(piece));
    at += piece;
  }
  loader_ = pp::URLLoader(pp::InstanceHandle(instance_));
  if (pp::URLLoaderTrusted::IsAvailable()) (void)pp::URLLoaderTrusted::GrantUniversalAccess(&loader_);
  const int32_t result =
      loader_.Open(info, callback_factory_.NewCallback(&UrlStream::OnOpenComplete));
  if (result != PP_OK_COMPLETIONPENDING) OnOpenComplete(result);
  return true;
}

void UrlStream::OnOpenComplete(int32_t result) {
  LOG(LS_VERBOSE) << "OnOpenComplete" << ": ";
  if (result == PP_OK) {
    response_info_ = loader_.GetResponseInfo();
    ReadMore();
    return;
  }
  LOG(LS_ERROR) << "OnOpenComplete" << ": " << "OnOpenComplete got error " << result;
  // This path skips Finish, so the record's url and headers stay as the caller left them.
  response_->state = 2;
  manager_->SignalRequestDone.emit(response_);
  manager_->StreamDone(this);
}

void UrlStream::ReadMore() {
  LOG(LS_VERBOSE) << "ReadMore" << ": ";
  const pp::CompletionCallback cc =
      callback_factory_.NewOptionalCallback(&UrlStream::OnReadComplete);
  int32_t result;
  // The callback is optional, so data already at hand comes back as a positive count and is taken
  // in this loop, without a trip through the main loop for each chunk.
  while ((result = loader_.ReadResponseBody(buffer_, sizeof(buffer_), cc)) > 0) {
    // A refused chunk has already run Finish, so reading must stop without finishing again.
    if (!Append(result)) return;
  }
  if (result == PP_OK_COMPLETIONPENDING) return;
  OnReadComplete(result);
}

void UrlStream::OnReadComplete(int32_t result) {
  LOG(LS_VERBOSE) << "OnReadComplete" << ": ";
  if (result > 0) {
    if (Append(result)) ReadMore();
    return;
  }
  Finish(result);
}

bool UrlStream::Append(int32_t result) {
  const size_t n = static_cast<size_t>(std::min(result, static_cast<int32_t>(sizeof(buffer_))));
  const size_t held = response_->body.UnreadLength();
  const size_t bound = request_.max_body_bytes;
  // Written as a subtraction so that no sum can overflow; the first test keeps it from wrapping
  // below zero. With a bound of 5000 and 4500 held, 500 bytes still fit and 501 fail. Unread bytes
  // already in the record at the start count too.
  if (held > bound || n > bound - held) {
    // A server that never stops sending would otherwise fill the memory:
    // the transfer ends here and the request fails like a broken read.
    loader_.Close();
    response_->body_too_large = true;
    Finish(PP_ERROR_FAILED);
    return false;
  }
  response_->body.WriteRaw(buffer_, n);
  return true;
}

void UrlStream::Finish(int32_t result) {
  std::string headers_text;
  const pp::Var headers = response_info_.GetProperty(PP_URLRESPONSEPROPERTY_HEADERS);
  if (headers.is_string()) {
    const auto lines = ParseHeaders(headers.AsString());
    std::string version;
    auto it = lines.find("version");
    if (it == lines.end()) {
      LOG(LS_WARNING) << "HTTP response missing version info; assuming 1.1.";
      version = "HTTP/1.1";
    } else {
      version = it->second;
    }
    const std::string status_text =
        response_info_.GetProperty(PP_URLRESPONSEPROPERTY_STATUSLINE).AsString();
    const int32_t status = response_info_.GetProperty(PP_URLRESPONSEPROPERTY_STATUSCODE).AsInt();
    char line[256];
    std::snprintf(line, sizeof(line), "%s %d %s", version.c_str(), status, status_text.c_str());
    // The raw header lines follow a rebuilt status line, such as "HTTP/1.1 200 OK".
    headers_text = std::string(line) + "\n" + headers.AsString();
  }
  const std::string url = response_info_.GetProperty(PP_URLRESPONSEPROPERTY_URL).AsString();
  // Both strings are locals of this method, hence valid only during the emission below.
  response_->url = &url;
  response_->headers = &headers_text;
  // Only the transfer counts: a 404 whose body was read to its end still gives 0, and the receiver
  // finds the status in the headers' first line.
  response_->state = result == 0 ? 0 : 2;
  // The record may belong to a receiver that goes away inside the emission:
  // nothing of it is touched afterwards.
  manager_->SignalRequestDone.emit(response_);
  manager_->StreamDone(this);
}

StreamManager::StreamManager(pp::Instance* instance)
    : instance_(instance), callback_factory_(this) {}

StreamManager::~StreamManager() {
  // Requests still running end here without a signal.
  for (UrlStream* stream : active_) delete stream;
  active_.clear();
  for (UrlStream* stream : finished_) delete stream;
  finished_.clear();
  callback_factory_.CancelAll();
  SignalRequestDone.disconnect_all();
}

bool StreamManager::StartRequest(const UrlRequest& request, UrlResponse* response) {
  response->body_too_large = false;
  auto* stream = new UrlStream(request, response, instance_, this);
  // Listed before the start, because an opening that fails at once reaches StreamDone inside
  // Start, and StreamDone ignores streams that aren't listed.
  active_.push_back(stream);
  if (!stream->Start()) {
    // A refused start has emitted nothing, so no receiver could have added a request and this
    // stream is still the last.
    active_.pop_back();
    delete stream;
    return false;
  }
  return true;
}

void StreamManager::CancelRequest(UrlResponse* response) {
  for (UrlStream* stream : active_) {
    if (stream->response() != response) continue;
    stream->Cancel();
    StreamDone(stream);
    // StreamDone has erased from the vector being walked, so the loop can't go on.
    return;
  }
}

void StreamManager::StreamDone(UrlStream* stream) {
  auto it = std::find(active_.begin(), active_.end(), stream);
  // A receiver that gave up its own request inside the completion signal has
  // finished the stream already: listed a second time, it was deleted twice.
  if (it == active_.end()) return;
  active_.erase(it);
  finished_.push_back(stream);
  // Only the first entry schedules the deletion: three streams finishing in one turn share one
  // callback.
  if (finished_.size() == 1) {
    pp::Core().CallOnMainThread(
        0, callback_factory_.NewCallback(&StreamManager::DeleteFinishedStreams), 1);
  }
}

void StreamManager::DeleteFinishedStreams(int32_t /*result*/) {
  std::vector<UrlStream*> finished;
  // Emptying the list first means that the next stream to finish makes its size 1 again and
  // schedules a new deletion.
  finished.swap(finished_);
  for (UrlStream* stream : finished) delete stream;
}

}  // namespace effects
