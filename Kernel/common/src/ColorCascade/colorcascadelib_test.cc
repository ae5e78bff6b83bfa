// The ColorCascade library's class table and its factory's refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/registryhook.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/ColorCascade/colorcascadelib.h"
#include "Kernel/common/src/DetectionFramework/detectionlib.h"

namespace {

using fa_test::errorOf;

class ColorCascadeLibTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { vcf_init(); }
};

TEST_F(ColorCascadeLibTest, TableNamesAndBases) {
  const char* const kNames[18] = {"vcf_NoClass",     "vcf_RectData",   "vcf_QuadData",    "vcf_WaveData",
                                  "vcf_Patch",       "vcf_Opinion",    "vcf_Feature",     "vcf_Sequence",
                                  "vcf_Specs",       "vcf_RectFeature", "vcf_QuadFeature", "vcf_WaveFeature",
                                  "vcf_PatchSize",   "vcf_ChannelArr", "vcf_AngleMap",    "vcf_PatchBuf",
                                  "vcf_PrecisionDetector", "vcf_Image3C"};
  ASSERT_EQ(18, vcf_classCount());
  for (uint32 i = 0; i < 18; ++i) {
    SCOPED_TRACE(i);
    const ebs_ClassId& entry = ebs_classIdByNumber(0x427000 + i);
    EXPECT_EQ(&entry, &vcf_classIdOf(0x427000 + i));
    EXPECT_STREQ(kNames[i], entry.name);
  }
  // The plain records have no base; the features derive from the abstract one.
  EXPECT_EQ(nullptr, vcf_classIdOf(vcf_CID_QuadData).base);
  for (uint32 id : {vcf_CID_Sequence, vcf_CID_RectFeature, vcf_CID_QuadFeature, vcf_CID_WaveFeature}) {
    EXPECT_TRUE(vcf_classIdOf(id).isA(vcf_classIdOf(vcf_CID_Feature)));
  }
  EXPECT_FALSE(vcf_classIdOf(vcf_CID_Specs).isA(vcf_classIdOf(vcf_CID_Feature)));
  EXPECT_TRUE(vcf_classIdOf(vcf_CID_PrecisionDetector).isA(ebs_classId("vde_Detector")));
  // Found by name too, as class tags are read.
  EXPECT_EQ(0x42700cu, ebs_classId("vcf_PatchSize").number);
  // A second registration is a no-op, not the registry's "twice" error.
  vcf_registerClasses();
  vcf_init();
}

TEST_F(ColorCascadeLibTest, CreateRefusals) {
  const std::string disabled = "ert_Error ebs_Object* vcf_create( uint32 classIdA ): creation of class '";
  struct Case {
    uint32 id;
    const char* name;
  } cases[] = {
      {0x427000, "vcf_NoClass"},
      {0x427002, "vcf_QuadData"},
      {0x427006, "vcf_Feature"},
      // Library or branch bits above the position never create.
      {0x42700c | (1u << 23), "vcf_PatchSize"},
      {0x4011, "vcf_Image3C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(disabled + c.name + "' is disabled or not implemented", errorOf([&] { vcf_create(c.id); }));
  }
  EXPECT_EQ(
      "ert_Error ebs_Object* vcf_create( uint32 classIdA ): cannot create class of type number '4354066' class is not "
      "registred",
      errorOf([] { vcf_create(0x427012); }));
  ebs_Object* made = vcf_create(vcf_CID_Opinion);
  EXPECT_EQ(vcf_CID_Opinion, made->classId().number);
  EXPECT_EQ(1, made->refCount);
  delete made;
}

std::vector<int32>* g_registered = nullptr;

void recordLibrary(const ebs_LibId& libA) { g_registered->push_back(libA.type); }

// In a fresh process the colour library's init runs the detection library's
// init before anything else: the graph library's chain (geometry before
// graphics) comes first, the base library registers just before the
// detection library, and the colour table last.
TEST(ColorCascadeLibDeathTest, InitRunsTheDetectionLibraryFirst) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::vector<int32> seen;
        g_registered = &seen;
        ebs_setRegisterHook(recordLibrary);
        vcf_init();
        auto at = [&](int32 typeA) { return std::find(seen.begin(), seen.end(), typeA) - seen.begin(); };
        const long n = static_cast<long>(seen.size());
        bool ok = n >= 3 && seen[n - 1] == 0x427 && seen[n - 2] == 0x41f && seen[n - 3] == 0x400 && at(3) < at(2);
        for (int32 type : seen) fprintf(stderr, "%x ", type);
        exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
