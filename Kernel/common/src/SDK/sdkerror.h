// vtk_Error, the one exception type of the SDK interface. It is a class of
// its own: a handler for the library's ert_Error lets it pass, and the
// reverse. Its message is "vtk_Error", a blank and the formatted text, never
// cut; building one also stores the message as the library's last-error
// text (which keeps 1,023 characters), and destroying one empties that text.
// Thrown by value; one thread at a time, like the last-error text.
#ifndef KERNEL_COMMON_SRC_SDK_SDKERROR_H_
#define KERNEL_COMMON_SRC_SDK_SDKERROR_H_

#include "Kernel/common/src/Basic/error.h"

class vtk_Error {
 public:
  vtk_Error();
  explicit vtk_Error(const char* formatA, ...) ERT_PRINTF(2, 3);
  vtk_Error(const vtk_Error& errorA);
  virtual ~vtk_Error();
  virtual vtk_Error& operator=(const vtk_Error& errorA);
  virtual const char* name() const;

  // Never null: every constructor gives at least the empty text.
  char* message;
};

// The SDK operations' error translation: fA runs; an ert_Error it raises
// becomes a vtk_Error from formatA with the caught message as its last
// argument (after signatureA when the format takes the signature first).
// vtk_Errors raised by fA pass unchanged.
template <class F>
auto vtk_wrapped(const char* formatA, F&& fA) -> decltype(fA()) {
  try {
    return fA();
  } catch (const ert_Error& errorA) {
    throw vtk_Error(formatA, errorA.message);
  }
}

template <class F>
auto vtk_wrapped(const char* formatA, const char* signatureA, F&& fA) -> decltype(fA()) {
  try {
    return fA();
  } catch (const ert_Error& errorA) {
    throw vtk_Error(formatA, signatureA, errorA.message);
  }
}

#endif  // KERNEL_COMMON_SRC_SDK_SDKERROR_H_
