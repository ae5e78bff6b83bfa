#include "Kernel/common/src/Basic/error.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

namespace {

const int kLastErrorSize = 1024;
char g_lastError[kLastErrorSize];
ert_HookFPtr g_warningHook = nullptr;
ert_HookFPtr g_terminationHook = nullptr;
std::terminate_handler g_previousTerminate = nullptr;
bool g_initialised = false;

char* emptyText() {
  char* text = new char[1];
  text[0] = 0;
  return text;
}

// Formats into a fixed local buffer as the warning and print paths want:
// size limit 1,023, so at most 1,022 characters survive.
void formatShort(char (&bufA)[1024], const char* formatA, va_list argsA) {
  bufA[0] = 0;
  if (formatA == nullptr) return;
  va_list args;
  va_copy(args, argsA);
  vsnprintf(bufA, sizeof(bufA) - 1, formatA, args);
  va_end(args);
}

}  // namespace

ert_Error::ert_Error() : message(emptyText()) {}

ert_Error::ert_Error(const char* formatA, ...) : message(emptyText()) {
  ERT_SET_MESSAGE_FROM_ARGS(formatA);
}

ert_Error::ert_Error(const ert_Error& errorA) : message(emptyText()) {
  // Virtual in the original design, but during construction only this class's
  // assignment can run; it is the one that copies the text.
  ert_Error::operator=(errorA);
}

ert_Error::~ert_Error() {
  delete[] message;
  g_lastError[0] = 0;
}

ert_Error& ert_Error::operator=(const ert_Error& errorA) {
  if (this == &errorA) return *this;
  size_t n = strlen(errorA.message);
  char* copy = new char[n + 1];
  memcpy(copy, errorA.message, n + 1);
  delete[] message;
  message = copy;
  return *this;
}

const char* ert_Error::name() const { return "ert_Error"; }

ert_Error& ert_Error::setMessage(const char* formatA, va_list argsA) {
  const char* own = name();
  size_t nameLen = strlen(own);
  size_t bufSize = 1024;
  for (;;) {
    char* buf = new char[bufSize];
    memcpy(buf, own, nameLen);
    buf[nameLen] = ' ';
    buf[nameLen + 1] = 0;
    size_t limit = bufSize - nameLen - 2;
    int written = 0;
    if (formatA != nullptr) {
      // A fresh copy of the arguments for every attempt: a va_list cannot be
      // walked twice.
      va_list args;
      va_copy(args, argsA);
      written = vsnprintf(buf + nameLen + 1, limit, formatA, args);
      va_end(args);
    }
    if (written >= 0 && static_cast<size_t>(written) < limit) {
      delete[] message;
      message = buf;
      ert_setLastError(message);
      return *this;
    }
    delete[] buf;
    if (written < 0) {
      // An encoding error cannot be cured by a larger buffer; keep the name.
      char* fallback = new char[nameLen + 2];
      memcpy(fallback, own, nameLen);
      fallback[nameLen] = ' ';
      fallback[nameLen + 1] = 0;
      delete[] message;
      message = fallback;
      ert_setLastError(message);
      return *this;
    }
    bufSize *= 2;
  }
}

ert_Error& ert_Error::setMessage(const char* formatA, ...) {
  ERT_SET_MESSAGE_FROM_ARGS(formatA);
  return *this;
}

ert_RangeError::ert_RangeError(const char* formatA, ...) : ert_Error() {
  ERT_SET_MESSAGE_FROM_ARGS(formatA);
}

const char* ert_RangeError::name() const { return "ert_RangeError"; }

ert_RangeError& ert_RangeError::operator=(const ert_RangeError& errorA) {
  ert_Error::operator=(errorA);
  return *this;
}

ert_NotImplementedError::ert_NotImplementedError(const char* formatA, ...) : ert_Error() {
  ERT_SET_MESSAGE_FROM_ARGS(formatA);
}

const char* ert_NotImplementedError::name() const { return "ert_NotImplementedError"; }

ert_NotImplementedError& ert_NotImplementedError::operator=(const ert_NotImplementedError& errorA) {
  ert_Error::operator=(errorA);
  return *this;
}

const char* ert_lastError() { return g_lastError; }

void ert_setLastError(const char* textA) {
  if (textA == nullptr) {
    g_lastError[0] = 0;
    return;
  }
  // The text may be the last-error text itself or a part of it (a caller
  // handing back what ert_lastError() gave): strncpy over overlapping bytes
  // is undefined, so that text is moved instead.
  uintptr_t at = reinterpret_cast<uintptr_t>(textA), start = reinterpret_cast<uintptr_t>(g_lastError);
  if (at >= start && at < start + kLastErrorSize) {
    size_t n = strnlen(textA, kLastErrorSize - 1 - (at - start));
    memmove(g_lastError, textA, n);
    g_lastError[n] = 0;
    return;
  }
  strncpy(g_lastError, textA, kLastErrorSize);
  g_lastError[kLastErrorSize - 1] = 0;
}

void ert_warning(const char* formatA, ...) {
  va_list args;
  va_start(args, formatA);
  ert_vwarning(formatA, args);
  va_end(args);
}

void ert_vwarning(const char* formatA, va_list argsA) {
  char buf[1024];
  formatShort(buf, formatA, argsA);
  // Without a hook (before ert_init, or after a null hook was installed) the
  // warning still reaches standard error rather than being lost or crashing.
  if (g_warningHook != nullptr) {
    g_warningHook(buf);
  } else {
    ert_printStderr(buf);
  }
}

void ert_vprint(const char* formatA, va_list argsA) {
  char buf[1024];
  formatShort(buf, formatA, argsA);
  fputs(buf, stdout);
  fflush(stdout);
}

void ert_printStderr(const char* textA) {
  if (textA == nullptr) return;
  fputs(textA, stderr);
  fflush(stderr);
}

ert_HookFPtr ert_setWarningHook(ert_HookFPtr hookA) {
  ert_HookFPtr old = g_warningHook;
  g_warningHook = hookA;
  return old;
}

ert_HookFPtr ert_setTerminationHook(ert_HookFPtr hookA) {
  ert_HookFPtr old = g_terminationHook;
  g_terminationHook = hookA;
  return old;
}

void ert_terminateHandler() {
  if (g_terminationHook != nullptr) {
    g_terminationHook(g_lastError);
  } else if (g_lastError[0] != 0) {
    fprintf(stderr, "TERMINATION\n%s\n", g_lastError);
    fflush(stderr);
  }
  if (g_previousTerminate != nullptr) g_previousTerminate();
  abort();
}

void ert_init() {
  if (g_initialised) return;
  g_initialised = true;
  g_previousTerminate = std::set_terminate(ert_terminateHandler);
  // A caller that installed this handler itself before the first init must
  // not get it recorded as its own predecessor: the handler would call
  // itself until the stack ran out. It then ends the process as without one.
  if (g_previousTerminate == ert_terminateHandler) g_previousTerminate = nullptr;
  g_warningHook = ert_printStderr;
}
