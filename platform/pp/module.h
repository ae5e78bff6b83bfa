// stand-in: implements what our callers use, no more.
// pp::Module is the loaded module; the browser gets it from pp::CreateModule
// (defined by the module itself), calls Init once, then CreateInstance for
// each embedding. Module::Get returns the module while it lives.
#ifndef PLATFORM_PP_MODULE_H_
#define PLATFORM_PP_MODULE_H_

#include "platform/pp/core.h"
#include "platform/pp/instance.h"
#include "platform/pp/pp_errors.h"

namespace pp {

class Module {
 public:
  Module();
  virtual ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  virtual bool Init() { return true; }
  virtual Instance* CreateInstance(PP_Instance instance) = 0;

  static Module* Get();
  Core* core() { return &core_; }

 private:
  Core core_;
};

// Defined by the module: returns a new module, owned by the browser.
Module* CreateModule();

}  // namespace pp

#endif  // PLATFORM_PP_MODULE_H_
