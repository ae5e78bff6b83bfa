#include "platform/pp/var.h"

#include <cstdint>

namespace pp {

int32_t Var::AsInt() const {
  if (!is_int() && !is_double()) return 0;
  // Out-of-range doubles would be undefined behaviour to convert: clamp.
  if (!(number_ == number_)) return 0;
  if (number_ <= -2147483648.0) return INT32_MIN;
  if (number_ >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(number_);
}

}  // namespace pp
