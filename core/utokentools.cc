#include "core/utokentools.h"

#include <mutex>

#include "platform/win/security.h"

namespace cv {

bool IsUserAdmin() {
  // The system answers through IsUserAnAdmin; the membership and access-check
  // fallbacks of older systems have no counterpart here.
  static std::once_flag once;
  static win::BOOL (*is_admin)() = nullptr;
  std::call_once(once, [] { is_admin = &win::IsUserAnAdmin; });
  return is_admin && is_admin();
}

}  // namespace cv
