#include "Kernel/common/src/VisualCue/extcue.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Kernel/common/src/VisualCue/floatcue.h"
#include "Kernel/common/src/VisualCue/testing/vc_test_util.h"

namespace {

using evc_test::err;
using evc_test::errorOf;
using evc_test::Words;

class ExternalCues : public evc_test::VisualCueTest {};

// An inner relator that records the sizes it was handed.
class RecordingRelator : public evc_Relator {
 public:
  using evc_Relator::sim;
  float sim(const uint32*, int32 arr1SizeA, const uint32*, int32 arr2SizeA) const override {
    size1 = arr1SizeA;
    size2 = arr2SizeA;
    return 0.25f;
  }
  uint32 imageStamp(const uint32*, int32 arrSizeA) const override { return static_cast<uint32>(arrSizeA) + 1000; }
  bool query3() const override { return true; }
  mutable int32 size1 = 0, size2 = 0;
};

struct Context {
  const uint32* first = nullptr;
  const uint32* second = nullptr;
};

float record(void* contextA, const uint32* arr1A, const uint32* arr2A) {
  static_cast<Context*>(contextA)->first = arr1A;
  static_cast<Context*>(contextA)->second = arr2A;
  return 0.75f;
}

TEST_F(ExternalCues, RelatorPrefersFunctionThenInnerThenCue) {
  Words a(256, 0);
  a[0] = 1024;
  Words b(257, 0);
  b[0] = 1027;
  evc_ExtCue cueA;
  cueA.arrPtrE = a.data();
  evc_ExtCue cueB;
  cueB.arrPtrE = b.data();
  evc_ExtRelator relator;
  evc_FloatCue f1;
  evc_FloatCue f2;
  EXPECT_EQ(relator.sim(f1, f2), f1.sim(f2));
  EXPECT_EQ(relator.imageStamp(f1), 0u);
  EXPECT_FALSE(relator.query3());
  EXPECT_EQ(errorOf([&] { relator.isConsistent(a.data(), nullptr); }),
            err("bool evc_ExtRelator::isConsistent( const void* templatePtrA, ebs_String* reportPtrA ) const;\t\n:deep "
                "consistency check not supported"));
  RecordingRelator inner;
  relator.innerRelatorPtrE = &inner;
  EXPECT_EQ(relator.sim(cueA, cueB), 0.25f);
  EXPECT_EQ(inner.size1, 256);
  EXPECT_EQ(inner.size2, 256);
  EXPECT_EQ(relator.imageStamp(cueA), 1256u);
  EXPECT_TRUE(relator.query3());
  EXPECT_EQ(errorOf([&] { relator.imageStamp(f1); }),
            err("uint32 evc_ExtRelator::imageStamp( const evc_Cue& cueA ) const:\n cueA is 'evc_FloatCue' but must be "
                "evc_ExtCue"));
  Context context;
  relator.simFPtrE = record;
  relator.contextPtrE = &context;
  inner.size1 = 0;
  EXPECT_EQ(relator.sim(cueA, cueB), 0.75f);
  EXPECT_EQ(context.first, a.data());
  EXPECT_EQ(context.second, b.data());
  EXPECT_EQ(inner.size1, 0);
  // Assignment shares the references.
  evc_ExtRelator copy;
  copy = static_cast<const ebs_Object&>(relator);
  EXPECT_EQ(copy.innerRelatorPtrE, &inner);
  EXPECT_EQ(copy.simFPtrE, &record);
  // A cue without an array is refused.
  evc_ExtCue empty;
  EXPECT_NE(errorOf([&] { relator.sim(empty, cueB); }).find("holds no array"), std::string::npos);
  EXPECT_NE(errorOf([&] { empty.sim(cueB); }).find("holds no array"), std::string::npos);
}

// A relator that passes the calls an external relator passes on to the
// relator it was given.
class PassingRelator : public evc_Relator {
 public:
  using evc_Relator::sim;
  uint32 imageStamp(const uint32* arrA, int32 arrSizeA) const override { return next->imageStamp(arrA, arrSizeA); }
  bool query3() const override { return next->query3(); }
  bool isConsistent(const void* templatePtrA, ebs_String* reportPtrA) const override {
    return next->isConsistent(templatePtrA, reportPtrA);
  }
  const evc_Relator* next = nullptr;
};

// An external relator installed as its own inner relator, directly or
// through others, passed query3, the image stamps and the consistency test
// round the loop until the stack was gone; each is refused instead.
TEST_F(ExternalCues, InnerRelatorLoopIsRefused) {
  Words a(256, 0);
  a[0] = 1024;
  struct Row {
    const char* what;
    std::function<void(const evc_ExtRelator&, const evc_ExtCue&)> call;
  };
  const Row rows[] = {
      {"query3", [](const evc_ExtRelator& r, const evc_ExtCue&) { r.query3(); }},
      {"imageStamp(cue)", [](const evc_ExtRelator& r, const evc_ExtCue& c) { r.imageStamp(c); }},
      {"imageStamp(arr)", [&](const evc_ExtRelator& r, const evc_ExtCue&) { r.imageStamp(a.data(), 256); }},
      {"isConsistent", [&](const evc_ExtRelator& r, const evc_ExtCue&) { r.isConsistent(a.data(), nullptr); }},
  };
  // Every call on a relator that is its own inner relator; query3 through
  // another external relator and through a relator of another class.
  const char* const loops[] = {"on itself", "through an external relator", "through another relator"};
  for (int32 loop = 0; loop < 3; ++loop) {
    for (int32 i = 0; i < (loop == 0 ? 4 : 1); ++i) {
      const Row& row = rows[i];
      SCOPED_TRACE(std::string(row.what) + " " + loops[loop]);
      EXPECT_EXIT(
          {
            evc_ExtCue cue;
            cue.arrPtrE = a.data();
            evc_ExtRelator first;
            evc_ExtRelator second;
            PassingRelator passing;
            second.innerRelatorPtrE = &first;
            passing.next = &first;
            first.innerRelatorPtrE = loop == 0 ? static_cast<const evc_Relator*>(&first)
                                     : loop == 1 ? static_cast<const evc_Relator*>(&second)
                                                 : &passing;
            const std::string error = errorOf([&] { row.call(first, cue); });
            exit(error.find("the inner relators lead back") != std::string::npos ? 0 : 1);
          },
          ::testing::ExitedWithCode(0), "");
    }
  }
  // A chain without a loop still reaches its last inner relator.
  RecordingRelator inner;
  evc_ExtRelator second;
  second.innerRelatorPtrE = &inner;
  evc_ExtRelator first;
  first.innerRelatorPtrE = &second;
  EXPECT_TRUE(first.query3());
  EXPECT_EQ(first.imageStamp(a.data(), 7), 1007u);
}

}  // namespace
