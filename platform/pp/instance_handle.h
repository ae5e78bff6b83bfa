// stand-in: implements what our callers use, no more.
// The handle by which resources name the embedding they belong to.
#ifndef PLATFORM_PP_INSTANCE_HANDLE_H_
#define PLATFORM_PP_INSTANCE_HANDLE_H_

#include "platform/pp/pp_errors.h"

namespace pp {

class Instance;

class InstanceHandle {
 public:
  InstanceHandle(Instance* instance);  // NOLINT: implicit like the browser's
  explicit InstanceHandle(PP_Instance id) : id_(id) {}
  PP_Instance pp_instance() const { return id_; }

 private:
  PP_Instance id_ = 0;
};

}  // namespace pp

#endif  // PLATFORM_PP_INSTANCE_HANDLE_H_
