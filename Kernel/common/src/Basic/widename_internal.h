// Wide names and texts narrowed as the char forms take them. The C locale's
// conversion gives the empty string (after its warning) when one character
// does not narrow; handed on as that, a wide open, save or write acted on
// the empty name or wrote nothing. Such a name is refused with the char
// form's error, which shows it with a '?' for each character that does not
// narrow.
#ifndef KERNEL_COMMON_SRC_BASIC_WIDENAME_INTERNAL_H_
#define KERNEL_COMMON_SRC_BASIC_WIDENAME_INTERNAL_H_

#include "Kernel/common/src/Basic/string.h"

// nameA narrowed into nameOutA; false when it holds a character that does
// not narrow. A null or empty name is the empty name.
bool esm_narrowed(const wchar_t* nameA, ert_String& nameOutA);

// nameA as an error shows it: each character that does not narrow is '?'.
ert_String esm_shown(const wchar_t* nameA);

#endif  // KERNEL_COMMON_SRC_BASIC_WIDENAME_INTERNAL_H_
