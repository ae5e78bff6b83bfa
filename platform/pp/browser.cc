#include "platform/pp/browser.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

#include "platform/pp/core.h"
#include "platform/pp/instance.h"
#include "platform/pp/message_loop.h"
#include "platform/pp/module.h"
#include "platform/pp/video_source_private.h"

namespace pp {
namespace {

std::atomic<Browser*> g_browser{nullptr};
std::atomic<Module*> g_module{nullptr};

}  // namespace

void SetBrowser(Browser* browser) { g_browser.store(browser); }
Browser* GetBrowser() { return g_browser.load(); }

InstanceHandle::InstanceHandle(Instance* instance)
    : id_(instance ? instance->pp_instance() : 0) {}

bool Instance::Init(uint32_t, const char*[], const char*[]) { return true; }
void Instance::HandleMessage(const Var&) {}

void Instance::PostMessage(const Var& message) { PostMessage(Var(message)); }

void Instance::PostMessage(Var&& message) {
  if (Browser* b = GetBrowser()) b->PostMessageToPage(pp_instance_, std::move(message));
}

Module::Module() { g_module.store(this); }
Module::~Module() {
  Module* self = this;
  g_module.compare_exchange_strong(self, nullptr);
}
Module* Module::Get() { return g_module.load(); }

void Core::CallOnMainThread(int32_t delay_ms, const CompletionCallback& cc, int32_t result) {
  if (Browser* b = GetBrowser()) b->PostWork(cc, delay_ms < 0 ? 0 : delay_ms, result);
}

bool Core::IsMainThread() {
  Browser* b = GetBrowser();
  return b && b->IsMainThread();
}

MessageLoop MessageLoop::GetCurrent() { return GetForMainThread(); }

MessageLoop MessageLoop::GetForMainThread() {
  MessageLoop loop;
  loop.main_ = true;
  return loop;
}

int32_t MessageLoop::PostWork(const CompletionCallback& cc, int64_t delay_ms) {
  Browser* b = GetBrowser();
  if (!b || !main_) return PP_ERROR_FAILED;
  return b->PostWork(cc, delay_ms < 0 ? 0 : delay_ms, PP_OK);
}

VideoSource_Private::VideoSource_Private(const InstanceHandle& instance) {
  if (Browser* b = GetBrowser()) backend_ = b->CreateVideoSource(instance.pp_instance());
}

int32_t VideoSource_Private::Open(const Var& stream_url, const CompletionCallback& cc) {
  if (!backend_) return PP_ERROR_FAILED;
  return backend_->Open(stream_url.AsString(), cc);
}

int32_t VideoSource_Private::GetFrame(const CompletionCallbackWithOutput<VideoFrame_Private>& cc) {
  if (!backend_) return PP_ERROR_FAILED;
  return backend_->GetFrame(cc);
}

void VideoSource_Private::Close() {
  if (backend_) backend_->Close();
}

VideoDestination_Private::VideoDestination_Private(const InstanceHandle& instance) {
  if (Browser* b = GetBrowser()) backend_ = b->CreateVideoDestination(instance.pp_instance());
}

int32_t VideoDestination_Private::Open(const Var& stream_url, const CompletionCallback& cc) {
  if (!backend_) return PP_ERROR_FAILED;
  return backend_->Open(stream_url.AsString(), cc);
}

int32_t VideoDestination_Private::PutFrame(const VideoFrame_Private& frame) {
  if (!backend_) return PP_ERROR_FAILED;
  return backend_->PutFrame(frame);
}

void VideoDestination_Private::Close() {
  if (backend_) backend_->Close();
}

}  // namespace pp
