// Helpers shared by the Basic library's tests: the message of the error an
// operation raises, the bytes a memory stream holds, and a fixture with a
// scratch folder that is removed afterwards.
#ifndef KERNEL_COMMON_SRC_BASIC_TEST_UTIL_H_
#define KERNEL_COMMON_SRC_BASIC_TEST_UTIL_H_

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/memstream.h"

namespace fa_test {

// The whole message of the ert_Error fA raises, or "(no error)".
inline std::string errorOf(const std::function<void()>& fA) {
  try {
    fA();
  } catch (const ert_Error& errorA) {
    return errorA.message;
  }
  return "(no error)";
}

inline std::string bytesOf(esm_OutMemStream& outA) {
  return std::string(static_cast<const char*>(outA.data()), static_cast<size_t>(outA.size()));
}

// What objectA (anything with write( esm_OutStream& )) writes in form typeA.
template <class Type>
std::string formOf(const Type& objectA, esm_IOType typeA = esm_IO_ASCII) {
  esm_OutMemStream out(typeA);
  objectA.write(out);
  return bytesOf(out);
}

class ScratchDir : public testing::Test {
 protected:
  void SetUp() override {
    dir = testing::TempDir() + "fa_basic_" + std::to_string(getpid()) + "_" +
          testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    mkdir(dir.c_str(), 0700);
  }
  void TearDown() override {
    std::string command = "rm -rf '" + dir + "'";
    if (system(command.c_str()) != 0) ADD_FAILURE() << "could not remove " << dir;
  }
  void writeFile(const std::string& nameA, const std::string& bytesA) {
    FILE* f = fopen((dir + nameA).c_str(), "wb");
    ASSERT_NE(nullptr, f);
    if (!bytesA.empty()) fwrite(bytesA.data(), 1, bytesA.size(), f);
    fclose(f);
  }
  // The file's bytes, or "(missing)".
  std::string readFile(const std::string& nameA) {
    FILE* f = fopen((dir + nameA).c_str(), "rb");
    if (f == nullptr) return "(missing)";
    std::string bytes;
    int c;
    while ((c = fgetc(f)) != EOF) bytes.push_back(static_cast<char>(c));
    fclose(f);
    return bytes;
  }
  std::string dir;
};

}  // namespace fa_test

#endif  // KERNEL_COMMON_SRC_BASIC_TEST_UTIL_H_
