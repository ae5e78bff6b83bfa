// How deep an object's stored form nests, as its writer and its reader count
// it, measured from outside: the levels a caller may hold on a stream
// (esm_OutStream::Nesting, esm_InStream::Nesting) before the object's write
// or read there is refused. What the writer counts must be what the reader
// counts, level for level, so that the deepest form the writer takes reads
// back and one level more is refused when written: the object written with
// the most levels held that it takes reads back with as many held, and not
// with one more.
#ifndef KERNEL_COMMON_SRC_BASIC_TESTING_NESTING_PROBE_H_
#define KERNEL_COMMON_SRC_BASIC_TESTING_NESTING_PROBE_H_

#include <memory>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/object.h"

namespace fuzz_seed {

// Whether objectA writes with levelsA levels already held on the stream.
inline bool writesUnder(const ebs_Object& objectA, esm_IOType typeA, int32 levelsA) {
  esm_OutMemStream out(typeA);
  std::vector<std::unique_ptr<esm_OutStream::Nesting>> held;
  try {
    for (int32 i = 0; i < levelsA; ++i) held.emplace_back(new esm_OutStream::Nesting(out));
    objectA.write(out);
    return true;
  } catch (const ert_Error&) {
    return false;
  }
}

// Whether a written form reads (as one object of any class) with levelsA
// levels already held on the stream.
inline bool readsUnder(const std::string& bytesA, esm_IOType typeA, int32 levelsA) {
  static const uint8 kNothing = 0;
  esm_InMemStream in(bytesA.empty() ? &kNothing : reinterpret_cast<const uint8*>(bytesA.data()),
                     static_cast<int64>(bytesA.size()), typeA);
  std::vector<std::unique_ptr<esm_InStream::Nesting>> held;
  try {
    for (int32 i = 0; i < levelsA; ++i) held.emplace_back(new esm_InStream::Nesting(in));
    ebs_ObjectPtr back;
    ebs_readObject(in, back);
    return true;
  } catch (const ert_Error&) {
    return false;
  }
}

// The most levels a caller may hold before objectA's writer refuses it, -1
// where it refuses it with none held (for another reason). Shallow objects
// are measured in a few writes: the search gallops down from the stream's
// bound.
inline int32 levelsWritable(const ebs_Object& objectA, esm_IOType typeA) {
  const int32 top = esm_InStream::kMaxDepth - 1;
  if (!writesUnder(objectA, typeA, 0)) return -1;
  int32 refused = top + 1;  // a level that is refused (none above the bound is taken)
  int32 taken = 0;          // a level that is taken
  for (int32 step = 1; top + 1 - step > 0; step *= 2) {
    const int32 k = top + 1 - step;
    if (writesUnder(objectA, typeA, k)) {
      taken = k;
      break;
    }
    refused = k;
  }
  while (refused - taken > 1) {
    const int32 k = taken + (refused - taken) / 2;
    (writesUnder(objectA, typeA, k) ? taken : refused) = k;
  }
  return taken;
}

// "" where objectA's writer and reader count the same levels in typeA, else
// what differs. An object the writer refuses says nothing.
inline std::string nestingMismatch(const ebs_Object& objectA, esm_IOType typeA) {
  const int32 levels = levelsWritable(objectA, typeA);
  if (levels < 0) return "";
  esm_OutMemStream out(typeA);
  objectA.write(out);
  const std::string bytes(static_cast<const char*>(out.data()), static_cast<size_t>(out.size()));
  // The text form is read as written, terminating zero included.
  const std::string form = typeA == esm_IO_ASCII ? bytes + '\0' : bytes;
  if (!readsUnder(form, typeA, levels)) {
    return "written with " + std::to_string(levels) + " levels held, it does not read back with as many";
  }
  if (readsUnder(form, typeA, levels + 1)) {
    return "the writer refuses it with " + std::to_string(levels + 1) + " levels held, the reader takes it";
  }
  return "";
}

}  // namespace fuzz_seed

#endif  // KERNEL_COMMON_SRC_BASIC_TESTING_NESTING_PROBE_H_
