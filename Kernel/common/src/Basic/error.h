// The library's exceptions and warnings. Every failure throws ert_Error (or a
// subclass) by value; its message is the class name, a blank and a printf text
// that starts with the failing function's signature. The most recently built
// message is kept in one process-wide 1,024-character buffer, which the
// termination handler installed by ert_init() prints when an error escapes.
// No locks: the library is used from one thread at a time.
#ifndef KERNEL_COMMON_SRC_BASIC_ERROR_H_
#define KERNEL_COMMON_SRC_BASIC_ERROR_H_

#include <cstdarg>

#define ERT_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

class ert_Error {
 public:
  ert_Error();
  explicit ert_Error(const char* formatA, ...) ERT_PRINTF(2, 3);
  ert_Error(const ert_Error& errorA);
  virtual ~ert_Error();
  virtual ert_Error& operator=(const ert_Error& errorA);
  virtual const char* name() const;

  ert_Error& setMessage(const char* formatA, va_list argsA) ERT_PRINTF(2, 0);
  // Collects its arguments and forwards to the overload above.
  ert_Error& setMessage(const char* formatA, ...) ERT_PRINTF(2, 3);

  // Never null: every constructor allocates at least an empty text.
  char* message;
};

class ert_RangeError : public ert_Error {
 public:
  explicit ert_RangeError(const char* formatA, ...) ERT_PRINTF(2, 3);
  ert_RangeError(const ert_RangeError&) = default;
  ~ert_RangeError() override = default;
  const char* name() const override;
  virtual ert_RangeError& operator=(const ert_RangeError& errorA);
  using ert_Error::operator=;
};

class ert_NotImplementedError : public ert_Error {
 public:
  explicit ert_NotImplementedError(const char* formatA, ...) ERT_PRINTF(2, 3);
  ert_NotImplementedError(const ert_NotImplementedError&) = default;
  ~ert_NotImplementedError() override = default;
  const char* name() const override;
  virtual ert_NotImplementedError& operator=(const ert_NotImplementedError& errorA);
  using ert_Error::operator=;
};

// The body of every formatting constructor: the message is set in the body,
// where name() already answers with the most derived class's name.
#define ERT_SET_MESSAGE_FROM_ARGS(formatA) \
  do {                                     \
    va_list ertArgs;                       \
    va_start(ertArgs, formatA);            \
    try {                                  \
      setMessage(formatA, ertArgs);        \
    } catch (...) {                        \
      va_end(ertArgs);                     \
      throw;                               \
    }                                      \
    va_end(ertArgs);                       \
  } while (0)

typedef void (*ert_HookFPtr)(const char* textA);

// The last-error text: empty at load, set by every error built from a format,
// emptied by every destruction of an error object.
const char* ert_lastError();
void ert_setLastError(const char* textA);

void ert_warning(const char* formatA, ...) ERT_PRINTF(1, 2);
void ert_vwarning(const char* formatA, va_list argsA) ERT_PRINTF(1, 0);
void ert_vprint(const char* formatA, va_list argsA) ERT_PRINTF(1, 0);
void ert_printStderr(const char* textA);

ert_HookFPtr ert_setWarningHook(ert_HookFPtr hookA);
ert_HookFPtr ert_setTerminationHook(ert_HookFPtr hookA);

[[noreturn]] void ert_terminateHandler();
void ert_init();

#endif  // KERNEL_COMMON_SRC_BASIC_ERROR_H_
