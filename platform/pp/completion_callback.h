// stand-in: implements what our callers use, no more.
// A completion callback is a closure that the browser runs once with a result
// code, on the thread named by the operation (always the main thread here).
// CompletionCallbackFactory makes callbacks bound to one object; once the
// factory is destroyed (or CancelAll is called) its callbacks do nothing when
// they run, so an object may go away while its requests are still pending.
// The factory must be destroyed on the thread that runs its callbacks.
#ifndef PLATFORM_PP_COMPLETION_CALLBACK_H_
#define PLATFORM_PP_COMPLETION_CALLBACK_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/pp/pp_errors.h"

enum {
  PP_COMPLETIONCALLBACK_FLAG_NONE = 0,
  PP_COMPLETIONCALLBACK_FLAG_OPTIONAL = 1,
};

namespace pp {

class CompletionCallback {
 public:
  // A null callback: running it does nothing.
  CompletionCallback() = default;
  explicit CompletionCallback(std::function<void(int32_t)> fn,
                              int32_t flags = PP_COMPLETIONCALLBACK_FLAG_NONE)
      : fn_(std::make_shared<std::function<void(int32_t)>>(std::move(fn))), flags_(flags) {}

  bool IsNull() const { return !fn_ || !*fn_; }
  bool IsOptional() const { return (flags_ & PP_COMPLETIONCALLBACK_FLAG_OPTIONAL) != 0; }
  int32_t flags() const { return flags_; }

  void Run(int32_t result) const {
    if (!IsNull()) (*fn_)(result);
  }

 private:
  std::shared_ptr<std::function<void(int32_t)>> fn_;
  int32_t flags_ = PP_COMPLETIONCALLBACK_FLAG_NONE;
};

// A callback with a slot that the browser fills before running it.
template <typename T>
class CompletionCallbackWithOutput : public CompletionCallback {
 public:
  CompletionCallbackWithOutput() : output_(std::make_shared<T>()) {}
  CompletionCallbackWithOutput(std::function<void(int32_t, const T&)> fn, int32_t flags)
      : CompletionCallbackWithOutput(std::make_shared<T>(), std::move(fn), flags) {}

  T* output() const { return output_.get(); }

 private:
  CompletionCallbackWithOutput(std::shared_ptr<T> out, std::function<void(int32_t, const T&)> fn,
                               int32_t flags)
      : CompletionCallback([out, fn = std::move(fn)](int32_t r) { fn(r, *out); }, flags),
        output_(std::move(out)) {}

  std::shared_ptr<T> output_;
};

template <typename T>
class CompletionCallbackFactory {
 public:
  explicit CompletionCallbackFactory(T* object)
      : target_(std::make_shared<Target>(object)) {}
  ~CompletionCallbackFactory() { CancelAll(); }
  CompletionCallbackFactory(const CompletionCallbackFactory&) = delete;
  CompletionCallbackFactory& operator=(const CompletionCallbackFactory&) = delete;

  // Every callback made so far does nothing from now on; new ones work.
  void CancelAll() {
    target_->object = nullptr;
    target_ = std::make_shared<Target>(object_());
  }

  template <typename... Params, typename... Args>
  CompletionCallback NewCallback(void (T::*method)(int32_t, Params...), Args&&... args) {
    return Make(PP_COMPLETIONCALLBACK_FLAG_NONE, method, std::forward<Args>(args)...);
  }

  template <typename... Params, typename... Args>
  CompletionCallback NewOptionalCallback(void (T::*method)(int32_t, Params...), Args&&... args) {
    return Make(PP_COMPLETIONCALLBACK_FLAG_OPTIONAL, method, std::forward<Args>(args)...);
  }

  template <typename Out, typename... Params, typename... Args>
  CompletionCallbackWithOutput<std::decay_t<Out>> NewCallbackWithOutput(
      void (T::*method)(int32_t, Out, Params...), Args&&... args) {
    using O = std::decay_t<Out>;
    std::shared_ptr<Target> target = target_;
    auto bound = std::make_tuple(std::forward<Args>(args)...);
    return CompletionCallbackWithOutput<O>(
        [target, method, bound](int32_t r, const O& out) {
          if (T* o = target->object) {
            std::apply([&](const auto&... a) { (o->*method)(r, out, a...); }, bound);
          }
        },
        PP_COMPLETIONCALLBACK_FLAG_NONE);
  }

 private:
  struct Target {
    explicit Target(T* o) : object(o), original(o) {}
    T* object;
    T* original;
  };

  T* object_() const { return target_->original; }

  template <typename Method, typename... Args>
  CompletionCallback Make(int32_t flags, Method method, Args&&... args) {
    std::shared_ptr<Target> target = target_;
    auto bound = std::make_tuple(std::forward<Args>(args)...);
    return CompletionCallback(
        [target, method, bound](int32_t r) {
          if (T* o = target->object) {
            std::apply([&](const auto&... a) { (o->*method)(r, a...); }, bound);
          }
        },
        flags);
  }

  std::shared_ptr<Target> target_;
};

}  // namespace pp

#endif  // PLATFORM_PP_COMPLETION_CALLBACK_H_
