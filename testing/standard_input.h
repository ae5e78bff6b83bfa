// All of a test tool's standard input as bytes, read in blocks. The tools
// compile without optimisation, like the tests: a character iterator over
// std::cin (a getc and a dozen unoptimised calls a byte) took a tenth of a
// cross-check's time on its few-megabyte images. Reads continue where the
// tool's std::cin reads stopped (cin shares stdio's buffer).
#ifndef ME_TESTING_STANDARD_INPUT_H_
#define ME_TESTING_STANDARD_INPUT_H_

#include <cstdio>
#include <string>

namespace me_testing {

inline std::string readStandardInput() {
  std::string bytes;
  char block[1 << 16];
  size_t got;
  while ((got = fread(block, 1, sizeof(block), stdin)) > 0) bytes.append(block, got);
  return bytes;
}

}  // namespace me_testing

#endif  // ME_TESTING_STANDARD_INPUT_H_
