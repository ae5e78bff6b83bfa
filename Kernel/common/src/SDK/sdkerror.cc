#include "Kernel/common/src/SDK/sdkerror.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// A new copy of the text, owned by the caller.
char* copyOf(const char* textA) {
  size_t n = strlen(textA) + 1;
  return static_cast<char*>(memcpy(new char[n], textA, n));
}

}  // namespace

vtk_Error::vtk_Error() : message(copyOf("")) {}

vtk_Error::vtk_Error(const char* formatA, ...) : message(nullptr) {
  // The class name and a blank, then the text measured first so that the
  // buffer always holds it whole.
  const char* own = vtk_Error::name();
  size_t nameLen = strlen(own);
  va_list args;
  va_start(args, formatA);
  va_list measure;
  va_copy(measure, args);
  int need = formatA != nullptr ? vsnprintf(nullptr, 0, formatA, measure) : 0;
  va_end(measure);
  if (need < 0) need = 0;  // an encoding error keeps the name alone
  char* buf = nullptr;
  try {
    buf = new char[nameLen + 1 + static_cast<size_t>(need) + 1];
  } catch (...) {
    va_end(args);
    throw;
  }
  memcpy(buf, own, nameLen);
  buf[nameLen] = ' ';
  buf[nameLen + 1] = 0;
  if (need > 0) vsnprintf(buf + nameLen + 1, static_cast<size_t>(need) + 1, formatA, args);
  va_end(args);
  message = buf;
  ert_setLastError(message);
}

vtk_Error::vtk_Error(const vtk_Error& errorA) : message(copyOf("")) { operator=(errorA); }

vtk_Error::~vtk_Error() {
  delete[] message;
  ert_setLastError("");
}

vtk_Error& vtk_Error::operator=(const vtk_Error& errorA) {
  if (this != &errorA) {
    char* copy = copyOf(errorA.message);
    delete[] message;
    message = copy;
  }
  return *this;
}

const char* vtk_Error::name() const { return "vtk_Error"; }
