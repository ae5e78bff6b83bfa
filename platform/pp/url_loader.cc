/*
 * Hands a request, built up from properties and body bytes, to the backend object the browser
 * creates for each loader, and passes the backend's answers back. Copies of a loader share one
 * backend, so closing one copy closes the transfer for the others as well. The argument checks
 * here mean a backend gets a request that is not null, a real buffer and a positive read length.
 */
#include "platform/pp/url_loader.h"

#include "platform/pp/browser.h"

namespace pp {

URLRequestInfo::URLRequestInfo(const InstanceHandle&) : valid_(GetBrowser() != nullptr) {}

bool URLRequestInfo::SetProperty(PP_URLRequestProperty property, const Var& value) {
  if (!valid_) return false;
  properties_[property] = value;
  return true;
}

bool URLRequestInfo::AppendDataToBody(const void* data, uint32_t length) {
  // Null data is accepted with length 0 and adds nothing; successive calls join their bytes into
  // one body.
  if (!valid_ || (data == nullptr && length != 0)) return false;
  body_.append(static_cast<const char*>(data), length);
  return true;
}

Var URLRequestInfo::GetProperty(PP_URLRequestProperty property) const {
  auto it = properties_.find(property);
  return it == properties_.end() ? Var() : it->second;
}

Var URLResponseInfo::GetProperty(PP_URLResponseProperty property) const {
  if (!properties_) return Var();
  auto it = properties_->find(property);
  return it == properties_->end() ? Var() : it->second;
}

URLLoader::URLLoader(const InstanceHandle& instance) {
  if (Browser* b = GetBrowser()) backend_ = b->CreateURLLoader(instance.pp_instance());
}

URLLoader::~URLLoader() {
  // The last copy ends the transfer.
  if (backend_ && backend_.use_count() == 1) backend_->Close();
}

int32_t URLLoader::Open(const URLRequestInfo& request, const CompletionCallback& cc) {
  if (!backend_ || request.is_null()) return PP_ERROR_FAILED;
  return backend_->Open(request, cc);
}

URLResponseInfo URLLoader::GetResponseInfo() const {
  return backend_ ? backend_->GetResponseInfo() : URLResponseInfo();
}

int32_t URLLoader::ReadResponseBody(void* buffer, int32_t bytes, const CompletionCallback& cc) {
  if (!backend_) return PP_ERROR_FAILED;
  // A result of 0 stands for the end of the body, so a zero-byte read is refused instead of being
  // answered with 0.
  if (buffer == nullptr || bytes <= 0) return PP_ERROR_BADARGUMENT;
  return backend_->ReadResponseBody(buffer, bytes, cc);
}

void URLLoader::Close() {
  if (backend_) backend_->Close();
}

bool URLLoaderTrusted::IsAvailable() {
  Browser* b = GetBrowser();
  return b && b->OffersTrustedURLLoader();
}

bool URLLoaderTrusted::GrantUniversalAccess(URLLoader* loader) {
  if (!IsAvailable() || loader == nullptr || !loader->backend_) return false;
  loader->backend_->GrantUniversalAccess();
  return true;
}

}  // namespace pp
