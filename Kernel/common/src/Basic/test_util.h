// Helpers shared by the face library's tests: the message of the error an
// operation raises, the bytes a memory stream holds, byte and int32 arrays
// from lists and back, a text search, a bounded mutation loop over object
// streams, a fixture with a scratch folder that is removed afterwards, and a
// log of the warnings issued.
#ifndef KERNEL_COMMON_SRC_BASIC_TEST_UTIL_H_
#define KERNEL_COMMON_SRC_BASIC_TEST_UTIL_H_

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/bytearr.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/random.h"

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

// The message with which the file stream refuses to open a missing file.
inline std::string fileNotFound(const std::string& nameA) {
  return "esm_NotFoundError void esm_InFStream::open( const ert_String& fileA, esm_IOType ioTypeA ): (File '" + nameA +
         "') File not found";
}

inline std::string bytesOf(esm_OutMemStream& outA) {
  return std::string(static_cast<const char*>(outA.data()), static_cast<size_t>(outA.size()));
}

// A byte array of the given bytes, and back.
inline ebs_ByteArr byteArr(const std::vector<uint8>& bytesA) {
  ebs_ByteArr out(static_cast<int32>(bytesA.size()));
  for (size_t i = 0; i < bytesA.size(); ++i) out[static_cast<int32>(i)] = bytesA[i];
  return out;
}

inline std::vector<uint8> byteVec(const ebs_ByteArr& arrA) { return std::vector<uint8>(arrA.data, arrA.data + arrA.size()); }

// An int32 array of the given values (index arrays, id lists), and back.
inline ert_TmplArr<int32> int32Arr(std::initializer_list<int32> valuesA) {
  ert_TmplArr<int32> arr;
  arr.size(static_cast<int32>(valuesA.size()));
  int32 i = 0;
  for (int32 v : valuesA) arr[i++] = v;
  return arr;
}

inline std::vector<int32> ints(const ebs_IntArr& arrA) { return std::vector<int32>(arrA.data, arrA.data + arrA.size()); }

// Whether textA contains partA.
inline bool contains(const std::string& textA, const std::string& partA) { return textA.find(partA) != std::string::npos; }

// What objectA (anything with write( esm_OutStream& )) writes in form typeA.
template <class Type>
std::string formOf(const Type& objectA, esm_IOType typeA = esm_IO_ASCII) {
  esm_OutMemStream out(typeA);
  objectA.write(out);
  return bytesOf(out);
}

// objectA (anything with read( esm_InStream& )) read from bytesA in form typeA.
template <class Object>
void readFrom(Object& objectA, const std::string& bytesA, esm_IOType typeA = esm_IO_ASCII) {
  static const char kNothing = 0;
  esm_InMemStream in(bytesA.empty() ? &kNothing : bytesA.data(), static_cast<int64>(bytesA.size()), typeA);
  objectA.read(in);
}

// Reads roundsA mutations of the seed streams (bytes replaced, flipped or
// inserted, streams cut short) through the generic object reader; each must
// end in an ert_Error or a clean read, never in a crash (ASan and UBSan
// watch) or an endless loop. Returns how many read cleanly.
inline int readMutatedStreams(const std::vector<std::vector<uint8>>& seedsA, int32 stateA, int roundsA) {
  auto next = [&stateA](int32 limitA) {
    stateA = ebs_nextRandom(stateA);
    return limitA > 0 ? stateA % limitA : 0;
  };
  int parsed = 0;
  for (int round = 0; round < roundsA; ++round) {
    std::vector<uint8> bytes = seedsA[static_cast<size_t>(next(static_cast<int32>(seedsA.size())))];
    int edits = 1 + next(4);
    for (int e = 0; e < edits; ++e) {
      int32 size = static_cast<int32>(bytes.size());
      switch (next(4)) {
        case 0:
          if (size > 0) bytes[static_cast<size_t>(next(size))] = static_cast<uint8>(next(256));
          break;
        case 1:
          bytes.resize(static_cast<size_t>(next(size + 1)));
          break;
        case 2:
          bytes.insert(bytes.begin() + next(size + 1), static_cast<uint8>(next(256)));
          break;
        default:
          if (size > 0) bytes[static_cast<size_t>(next(size))] ^= static_cast<uint8>(1 << next(8));
          break;
      }
    }
    static const uint8 none = 0;
    esm_InMemStream in(bytes.empty() ? &none : bytes.data(), static_cast<int64>(bytes.size()), esm_IO_DETECT);
    ebs_ObjectPtr object;
    try {
      ebs_readObject(in, object);
      ++parsed;
    } catch (const ert_Error&) {
    }
  }
  return parsed;
}

// Collects the warnings issued while it lives. The hook is process-wide:
// one log at a time, on the test's thread.
class WarningLog {
 public:
  WarningLog() {
    current() = this;
    previousE = ert_setWarningHook([](const char* textA) { current()->texts.push_back(textA); });
  }
  ~WarningLog() {
    ert_setWarningHook(previousE);
    current() = nullptr;
  }
  WarningLog(const WarningLog&) = delete;
  WarningLog& operator=(const WarningLog&) = delete;

  std::vector<std::string> texts;

 private:
  static WarningLog*& current() {
    static WarningLog* log = nullptr;
    return log;
  }
  ert_HookFPtr previousE;
};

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

// Rows that each run in a child, for faults the sanitizers (or the stack)
// end the process on: each must hold there.
struct ChildRow {
  const char* name;
  std::function<bool()> holds;
};

inline void expectEachHoldsInChild(const std::vector<ChildRow>& rowsA) {
  for (const ChildRow& row : rowsA) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(exit(row.holds() ? 0 : 1), ::testing::ExitedWithCode(0), "");
  }
}

// An array already holding 2^31 - 1 elements refuses one more like an
// allocation: its doubled capacity cannot grow, and the element went one
// past the block. The full block is borrowed address space that is never
// touched; the rows run in a child, where the unguarded write ends it.
template <class Arr>
bool refusesOneMore(const std::function<void(Arr&)>& growA) {
  const size_t bytes = static_cast<size_t>(INT32_MAX) * sizeof(*Arr().data);
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (block == MAP_FAILED) return false;
  Arr arr;
  arr.data = static_cast<decltype(arr.data)>(block);
  arr.sizeE = arr.allocatedSize = INT32_MAX;
  arr.ownData = false;
  const std::string error = errorOf([&] { growA(arr); });
  return error.find("Failed to allocate 2147483647 units") != std::string::npos && arr.size() == INT32_MAX &&
         arr.data == block;
}

}  // namespace fa_test

#endif  // KERNEL_COMMON_SRC_BASIC_TEST_UTIL_H_
