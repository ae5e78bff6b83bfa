#include "plugin/pepperresourceloader.h"

#include <cstdint>
#include <limits>

#include "base/logging.h"

namespace effects {

// The decoders take the body's length as 32 bits: the bound keeps a body
// from being cut to its low 32 bits on the way.
static_assert(kDefaultMaxBodyBytes <= std::numeric_limits<uint32_t>::max(),
              "a body within the bound must fit the decoders' 32-bit length");

PepperResourceLoader::PepperResourceLoader(ResourceRecipient* recipient,
                                           StreamManagerInterface* stream_manager)
    : ResourceLoader(recipient), stream_manager_(stream_manager) {
  if (stream_manager_ != nullptr) {
    stream_manager_->SignalRequestDone.connect(this, &PepperResourceLoader::OnRequestDone);
  }
}

PepperResourceLoader::~PepperResourceLoader() {
  // The stream would otherwise go on writing the body into response_.
  if (in_flight_ && stream_manager_ != nullptr) stream_manager_->CancelRequest(&response_);
}

void PepperResourceLoader::signal_disconnect(base::signal_interface* sender) {
  stream_manager_ = nullptr;
  has_slots::signal_disconnect(sender);
}

void PepperResourceLoader::Load(const std::string& key, const std::string& host,
                                const std::string& path, uint16_t port, bool secure,
                                ResourceType type, int32_t /*refresh_interval*/) {
  // Loaded again: the earlier request, still running or done, wrote into
  // the same record, and its completion or its body decided this load.
  if (in_flight_ && stream_manager_ != nullptr) stream_manager_->CancelRequest(&response_);
  in_flight_ = false;
  response_.state = 0;
  response_.body_too_large = false;
  response_.url = response_.headers = nullptr;
  response_.body.Reset();
  key_ = key;
  type_ = type;
  request_.verb = "GET";
  request_.scheme = secure ? "https" : "http";
  request_.host = host;
  request_.port = port;
  request_.path = path;
  // A loader made without a recipient (the constructor logs it) has no one
  // to tell of a refused request; the failure was a call through null.
  if (stream_manager_ == nullptr) {
    LOG(LS_WARNING) << "HTTP request for '" << key << "' failed.";
    if (recipient_ != nullptr) recipient_->ResourceFailed(key);
    return;
  }
  in_flight_ = true;
  ResourceRecipient* recipient = recipient_;
  const std::string copy = key;
  if (!stream_manager_->StartRequest(request_, &response_)) {
    in_flight_ = false;
    LOG(LS_WARNING) << "HTTP request for '" << copy << "' failed.";
    if (recipient != nullptr) recipient->ResourceFailed(copy);
  }
  // A request that completed inside StartRequest may have destroyed this
  // loader: nothing of it is touched here.
}

void PepperResourceLoader::OnRequestDone(UrlResponse* response) {
  if (response != &response_) return;
  in_flight_ = false;
  ResourceRecipient* recipient = recipient_;
  if (recipient == nullptr) return;
  // A body past the bound has already failed the request (state 2).
  if (response_.state != 0) {
    LOG(LS_ERROR) << "Error loading resource '" << key_ << "': " << response_.state;
    recipient->ResourceFailed(key_);
    return;
  }
  // Whatever another stream manager did, a body longer than the bound is not
  // cut to the decoders' 32-bit length: it is no resource.
  if (response_.body.UnreadLength() > request_.max_body_bytes) {
    LOG(LS_ERROR) << "Unable to create resource '" << key_ << "'.";
    recipient->ResourceFailed(key_);
    return;
  }
  Resource* resource = ResourceLoader::InterpretData(
      type_, key_, request_.path, reinterpret_cast<const uint8_t*>(response_.body.ReadPointer()),
      static_cast<uint32_t>(response_.body.UnreadLength()));
  if (resource == nullptr) {
    LOG(LS_ERROR) << "Unable to create resource '" << key_ << "'.";
    recipient->ResourceFailed(key_);
    return;
  }
  recipient->ResourceReady(resource);
}

}  // namespace effects
