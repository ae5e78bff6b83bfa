// stand-in: implements what our callers use, no more.
// The browser behind the pp:: classes. The host program (or a test) installs
// one with SetBrowser before the module starts; with none installed every
// operation fails with PP_ERROR_FAILED and posted messages are dropped.
// Callbacks handed to the browser always complete later, on its main thread,
// never inside the call that started the operation.
#ifndef PLATFORM_PP_BROWSER_H_
#define PLATFORM_PP_BROWSER_H_

#include <cstdint>
#include <memory>
#include <string>

#include "platform/pp/completion_callback.h"
#include "platform/pp/pp_errors.h"
#include "platform/pp/url_loader.h"
#include "platform/pp/var.h"
#include "platform/pp/video_frame_private.h"

namespace pp {

// One video source as the browser sees it. Owned by the pp:: object.
class VideoSourceBackend {
 public:
  virtual ~VideoSourceBackend() = default;
  virtual int32_t Open(const std::string& url, const CompletionCallback& cc) = 0;
  virtual int32_t GetFrame(const CompletionCallbackWithOutput<VideoFrame_Private>& cc) = 0;
  virtual void Close() = 0;
};

// One video destination as the browser sees it. Owned by the pp:: object.
class VideoDestinationBackend {
 public:
  virtual ~VideoDestinationBackend() = default;
  virtual int32_t Open(const std::string& url, const CompletionCallback& cc) = 0;
  virtual int32_t PutFrame(const VideoFrame_Private& frame) = 0;
  virtual void Close() = 0;
};

class Browser {
 public:
  virtual ~Browser() = default;
  // Any thread; messages reach the page in the order of the calls. The
  // message is the browser's to keep (a log line may hold a whole page
  // message of up to 128 MiB, which a copy doubled).
  virtual void PostMessageToPage(PP_Instance instance, Var&& message) = 0;
  // Any thread; runs cc with result on the main thread after delay_ms.
  virtual int32_t PostWork(const CompletionCallback& cc, int64_t delay_ms, int32_t result) = 0;
  virtual bool IsMainThread() const = 0;
  virtual std::unique_ptr<VideoSourceBackend> CreateVideoSource(PP_Instance instance) = 0;
  virtual std::unique_ptr<VideoDestinationBackend> CreateVideoDestination(PP_Instance instance) = 0;
  // URL loading; a browser without it returns null and loaders are null.
  virtual std::unique_ptr<URLLoaderBackend> CreateURLLoader(PP_Instance /*instance*/) {
    return nullptr;
  }
  // Whether the trusted loader interface ("universal access") is offered.
  virtual bool OffersTrustedURLLoader() const { return false; }
};

// Installs the browser (not owned); null uninstalls it.
void SetBrowser(Browser* browser);
Browser* GetBrowser();

}  // namespace pp

#endif  // PLATFORM_PP_BROWSER_H_
