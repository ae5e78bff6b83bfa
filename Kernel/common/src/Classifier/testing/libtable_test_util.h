// The checks the classifier, converter, searcher and gender libraries' tests
// share for their class tables: every record found by number and by name
// with its base, the factory's two refusals (the disabled-class text for
// every position, also under another library's or branch's bits, and the
// unregistered-class text one past the table), and repeated registration
// being a no-op. Header only, so each library's test uses it without a
// link dependency on the others.
#ifndef KERNEL_COMMON_SRC_CLASSIFIER_TESTING_LIBTABLE_TEST_UTIL_H_
#define KERNEL_COMMON_SRC_CLASSIFIER_TESTING_LIBTABLE_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kernel/common/src/Basic/test_util.h"

namespace fa_test {

struct LibTable {
  const char* prefix;  // "vcl" and so on, as the factory's texts name it
  uint32 firstId;
  std::vector<const char*> names;
  std::vector<const char*> bases;  // of positions 1 .. n-1 (nullptr: none); position 0 has none
  int32 (*classCount)();
  const ebs_ClassId& (*classIdOf)(uint32);
  ebs_Object* (*create)(uint32);
  void (*registerClasses)();
  void (*init)();
};

inline void checkLibTable(const LibTable& libA) {
  const uint32 n = static_cast<uint32>(libA.names.size());
  ASSERT_EQ(static_cast<int32>(n), libA.classCount());
  ASSERT_EQ(n - 1, libA.bases.size());
  for (uint32 i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    const ebs_ClassId& entry = ebs_classIdByNumber(libA.firstId + i);
    EXPECT_EQ(&entry, &libA.classIdOf(libA.firstId + i));
    EXPECT_STREQ(libA.names[i], entry.name);
    EXPECT_EQ(libA.firstId + i, ebs_classId(libA.names[i]).number);
    if (i == 0 || libA.bases[i - 1] == nullptr) {
      EXPECT_EQ(nullptr, entry.base);
    } else {
      ASSERT_NE(nullptr, entry.base);
      EXPECT_STREQ(libA.bases[i - 1], entry.base->name);
    }
  }
  // Later calls are no-ops, not the registry's "registered twice" error.
  libA.registerClasses();
  libA.init();

  const std::string head = std::string("ert_Error ebs_Object* ") + libA.prefix + "_create( uint32 classIdA ): ";
  for (uint32 i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    const uint32 own = libA.firstId + i;
    for (uint32 id : {own, 0x427000 + i, own | (1u << 23)}) {
      std::string error = errorOf([&] { delete libA.create(id); });
      // The creatable classes are checked by the round trip.
      if (id == own && error == "(no error)") continue;
      EXPECT_EQ(head + "creation of class '" + libA.names[i] + "' is disabled or not implemented", error);
    }
  }
  EXPECT_EQ(head + "cannot create class of type number '" + std::to_string(libA.firstId + n) +
                "' class is not registred",
            errorOf([&] { libA.create(libA.firstId + n); }));
}

}  // namespace fa_test

#endif  // KERNEL_COMMON_SRC_CLASSIFIER_TESTING_LIBTABLE_TEST_UTIL_H_
