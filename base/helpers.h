// One process-wide source of random bytes and the ids, fractions and strings
// drawn from it. The default source is the C runtime's rand, unseeded unless
// someone calls SeedRandomGenerator: it is for nothing secret. A test source
// gives a fixed sequence. Creating the source is thread-safe; drawing takes no
// lock, and switching sources must not race with drawing.
#ifndef BASE_HELPERS_H_
#define BASE_HELPERS_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace base {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual bool Seed(const void* seed, size_t len) = 0;
  virtual bool Fill(void* buffer, size_t len) = 0;
};

class DefaultRandomSource : public RandomSource {
 public:
  bool Seed(const void* seed, size_t len) override;
  bool Fill(void* buffer, size_t len) override;
};

// A fixed linear congruential sequence starting from state 7.
class TestRandomSource : public RandomSource {
 public:
  bool Seed(const void* seed, size_t len) override;
  bool Fill(void* buffer, size_t len) override;

 private:
  int32_t state_ = 7;
};

// Replaces the current source (the previous one is destroyed).
void UseTestRandomGenerator(bool test);
// Makes source the current one (tests use it to install a failing source).
void SetRandomSourceForTesting(std::unique_ptr<RandomSource> source);
bool SeedRandomGenerator(int32_t seed);
bool SeedRandomGenerator(const char* seed, size_t len);

// len characters, each table[byte % table_size]; false (out left empty) for a
// table size of 0 or less or a failing source.
bool GenerateRandomString(size_t len, const char* table, int32_t table_size,
                          std::string* out);
bool GenerateRandomString(size_t len, const std::string& table,
                          std::string* out);
// Over the 64 characters of the Base64 alphabet.
bool GenerateRandomString(size_t len, std::string* out);
std::string GenerateRandomString(size_t len);

uint32_t CreateRandomId();
uint64_t CreateRandom64BitId();
// 1 when the source fails (logged), never a draw loop without end.
uint32_t CreateNonZeroRandomId();
// CreateRandomId() / (2^32 - 1): in [0, 1].
double CreateRandomFraction();

}  // namespace base

#endif  // BASE_HELPERS_H_
