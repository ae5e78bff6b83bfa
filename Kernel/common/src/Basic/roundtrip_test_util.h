// The registry-wide round trip every library's test runs: each class of a
// table range that the factory creates is filled by its filler, written in
// text and binary form (its defaults too, unless the library's readers refuse
// them), read back through the generic reader and compared, and written again,
// as a clone is, to the same bytes; a creatable class without a filler fails.
// Then the written streams seed the bounded mutation loop of test_util.h.
#ifndef KERNEL_COMMON_SRC_BASIC_ROUNDTRIP_TEST_UTIL_H_
#define KERNEL_COMMON_SRC_BASIC_ROUNDTRIP_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"

namespace fa_test {

typedef std::map<uint32, std::function<void(ebs_Object&)>> Fillers;

inline void roundTripEveryClass(uint32 firstIdA, uint32 lastIdA, const ebs_ClassId& (*classOfA)(uint32),
                                const Fillers& fillersA, bool withDefaultsA = true,
                                int roundsA = 3000) {
  std::vector<std::vector<uint8>> seeds;
  int created = 0;
  for (uint32 id = firstIdA; id <= lastIdA; ++id) {
    ebs_ObjectPtr object;
    try {
      object.create(classOfA(id));
    } catch (const ert_Error&) {
      continue;
    }
    ++created;
    SCOPED_TRACE(object->classId().name);
    auto filler = fillersA.find(id);
    ASSERT_NE(filler, fillersA.end()) << "no filler for a creatable class";
    // Classes whose defaults cannot be stored may not be copyable either.
    ebs_ObjectPtr defaults;
    if (withDefaultsA) defaults = object->clone();
    filler->second(*object);
    for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
      for (int which = withDefaultsA ? 0 : 1; which < 2; ++which) {
        const ebs_ObjectPtr& original = which == 0 ? defaults : object;
        ert_TmplArr<uint8> bytes;
        original->writeToByteArr(bytes, type);
        esm_InMemStream in(bytes.data, bytes.size(), esm_IO_DETECT);
        ebs_ObjectPtr back;
        ebs_readObject(in, back);
        ASSERT_FALSE(back.isNull());
        EXPECT_EQ(id, back->classId().number);
        EXPECT_TRUE(*original == *back) << (type == esm_IO_ASCII ? "text" : "binary");
        // What was read writes the same bytes again, and so does a clone.
        std::string written(bytes.data, bytes.data + bytes.size());
        ert_TmplArr<uint8> again;
        back->writeToByteArr(again, type);
        EXPECT_EQ(std::string(again.data, again.data + again.size()), written);
        ert_TmplArr<uint8> copied;
        original->clone()->writeToByteArr(copied, type);
        EXPECT_EQ(std::string(copied.data, copied.data + copied.size()), written);
        seeds.emplace_back(bytes.data, bytes.data + bytes.size());
      }
    }
  }
  EXPECT_EQ(created, static_cast<int>(fillersA.size()));
  if (!seeds.empty()) readMutatedStreams(seeds, 4711, roundsA);
}

}  // namespace fa_test

#endif  // KERNEL_COMMON_SRC_BASIC_ROUNDTRIP_TEST_UTIL_H_
