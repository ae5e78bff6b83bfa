/*
 * Malloc and calloc run only after one shared check of count times size; a refused request returns
 * null.
 */
#include "webp/utils/utils.h"

#include <cstdlib>

namespace {

// True when count x size may be handed to the platform allocator.
bool CheckSizeArguments(uint64_t count, size_t size) {
  if (count == 0) return true;
  // Dividing the limit by count keeps the product below from wrapping, and needs the zero count to
  // have returned already.
  if (static_cast<uint64_t>(size) > WEBP_MAX_ALLOCABLE_MEMORY / count) return false;
  const uint64_t total = count * static_cast<uint64_t>(size);
  return total <= 0xffffffffULL;
}

}  // namespace

void* WebPSafeMalloc(uint64_t count, size_t size) {
  if (!CheckSizeArguments(count, size)) return nullptr;
  return std::malloc(static_cast<size_t>(count * size));
}

void* WebPSafeCalloc(uint64_t count, size_t size) {
  if (!CheckSizeArguments(count, size)) return nullptr;
  return std::calloc(static_cast<size_t>(count), size);
}

void WebPSafeFree(void* ptr) { std::free(ptr); }
