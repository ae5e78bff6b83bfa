#include "base/helpers.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "base/logging.h"

namespace base {

namespace {

constexpr char kHelpersTag[] = "base/helpers";
const char kBase64Table[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The holder lives until the process ends; the source it holds is replaced.
std::unique_ptr<RandomSource>& Source() {
  static std::unique_ptr<RandomSource>* holder =
      new std::unique_ptr<RandomSource>(new DefaultRandomSource);
  return *holder;
}

}  // namespace

bool DefaultRandomSource::Seed(const void* seed, size_t len) {
  const unsigned char* bytes = static_cast<const unsigned char*>(seed);
  if (len >= 4) {
    int32_t value;
    memcpy(&value, bytes, 4);
    srand(static_cast<unsigned>(value));
  } else if (len >= 1) {
    srand(static_cast<unsigned>(static_cast<int>(static_cast<signed char>(bytes[0]))));
  }
  return true;
}

bool DefaultRandomSource::Fill(void* buffer, size_t len) {
  unsigned char* bytes = static_cast<unsigned char*>(buffer);
  for (size_t i = 0; i < len; ++i)
    bytes[i] = static_cast<unsigned char>(rand() & 0xFF);
  return true;
}

bool TestRandomSource::Seed(const void* /*seed*/, size_t /*len*/) {
  return true;
}

bool TestRandomSource::Fill(void* buffer, size_t len) {
  unsigned char* bytes = static_cast<unsigned char*>(buffer);
  for (size_t i = 0; i < len; ++i) {
    // Modulo 2^32 in unsigned arithmetic; the signed product would overflow.
    uint32_t state = static_cast<uint32_t>(state_) * 214013u + 2531011u;
    state_ = static_cast<int32_t>(state);
    bytes[i] = static_cast<unsigned char>((state >> 16) & 0xFF);
  }
  return true;
}

void UseTestRandomGenerator(bool test) {
  if (test) {
    Source().reset(new TestRandomSource);
  } else {
    Source().reset(new DefaultRandomSource);
  }
}

bool SeedRandomGenerator(const char* seed, size_t len) {
  if (!Source()->Seed(seed, len)) {
    LOG_AT(kHelpersTag, 250, LS_ERROR) << "Failed to init random generator!";
    return false;
  }
  return true;
}

bool SeedRandomGenerator(int32_t seed) {
  char bytes[4];
  memcpy(bytes, &seed, 4);
  return SeedRandomGenerator(bytes, 4);
}

bool GenerateRandomString(size_t len, const char* table, int32_t table_size,
                          std::string* out) {
  // A table that is the output itself was emptied by clearing the output and
  // overwritten as the characters were appended, so it is read from a copy.
  std::string own;
  const uintptr_t at = reinterpret_cast<uintptr_t>(table);
  const uintptr_t first = reinterpret_cast<uintptr_t>(out->data());
  if (table != nullptr && table_size > 0 && at >= first &&
      at - first <= out->capacity()) {
    own.assign(table, static_cast<size_t>(table_size));
    table = own.data();
  }
  out->clear();
  // A table without characters has nothing to pick from.
  if (table == nullptr || table_size <= 0) return false;
  std::vector<unsigned char> bytes(len);
  if (!Source()->Fill(bytes.data(), len)) {
    LOG_AT(kHelpersTag, 268, LS_ERROR) << "Failed to generate random string!";
    return false;
  }
  out->reserve(len);
  for (unsigned char b : bytes)
    out->push_back(table[b % static_cast<uint32_t>(table_size)]);
  return true;
}

bool GenerateRandomString(size_t len, const std::string& table,
                          std::string* out) {
  return GenerateRandomString(len, table.data(),
                              static_cast<int32_t>(table.size()), out);
}

bool GenerateRandomString(size_t len, std::string* out) {
  return GenerateRandomString(len, kBase64Table, 64, out);
}

std::string GenerateRandomString(size_t len) {
  std::string out;
  if (!GenerateRandomString(len, &out)) out.clear();
  return out;
}

void SetRandomSourceForTesting(std::unique_ptr<RandomSource> source) {
  Source() = std::move(source);
}

namespace {

bool DrawId(uint32_t* id) {
  *id = 0;
  if (!Source()->Fill(id, sizeof(*id))) {
    LOG_AT(kHelpersTag, 291, LS_ERROR) << "Failed to generate random id!";
    *id = 0;
    return false;
  }
  return true;
}

}  // namespace

uint32_t CreateRandomId() {
  uint32_t id;
  DrawId(&id);
  return id;
}

uint64_t CreateRandom64BitId() {
  uint64_t high = CreateRandomId();
  return (high << 32) | CreateRandomId();
}

uint32_t CreateNonZeroRandomId() {
  uint32_t id;
  while (DrawId(&id)) {
    if (id != 0) return id;
  }
  // A failing source would keep this loop going forever; the caller still
  // needs a non-zero id, so it gets 1 (the failure is logged above).
  return 1;
}

double CreateRandomFraction() {
  return static_cast<double>(CreateRandomId()) * (1.0 / 4294967295.0);
}

}  // namespace base
