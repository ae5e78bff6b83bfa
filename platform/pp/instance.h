// stand-in: implements what our callers use, no more.
// pp::Instance is one embedding of the module in a page. The browser calls
// HandleMessage on its main thread for every message the page posts;
// PostMessage may be called on any thread and reaches the page in order.
#ifndef PLATFORM_PP_INSTANCE_H_
#define PLATFORM_PP_INSTANCE_H_

#include <cstdint>

#include "platform/pp/instance_handle.h"
#include "platform/pp/pp_errors.h"
#include "platform/pp/var.h"

namespace pp {

class Instance {
 public:
  explicit Instance(PP_Instance instance) : pp_instance_(instance) {}
  virtual ~Instance() = default;
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  virtual bool Init(uint32_t argc, const char* argn[], const char* argv[]);
  virtual void HandleMessage(const Var& message);

  void PostMessage(const Var& message);
  // A message built for the page is moved to it, not copied.
  void PostMessage(Var&& message);
  PP_Instance pp_instance() const { return pp_instance_; }

 private:
  PP_Instance pp_instance_;
};

}  // namespace pp

#endif  // PLATFORM_PP_INSTANCE_H_
