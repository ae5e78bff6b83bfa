// stand-in: implements what our callers use, no more.
// Result codes of the browser's plug-in interface. Zero is success, negative
// values are failures; completion callbacks receive one of these.
#ifndef PLATFORM_PP_PP_ERRORS_H_
#define PLATFORM_PP_PP_ERRORS_H_

#include <cstdint>

enum {
  PP_OK = 0,
  PP_OK_COMPLETIONPENDING = -1,
  PP_ERROR_FAILED = -2,
  PP_ERROR_ABORTED = -3,
  PP_ERROR_BADARGUMENT = -4,
  PP_ERROR_FILENOTFOUND = -20,
};

// The browser's handle of one embedding of the module.
typedef int32_t PP_Instance;

#endif  // PLATFORM_PP_PP_ERRORS_H_
