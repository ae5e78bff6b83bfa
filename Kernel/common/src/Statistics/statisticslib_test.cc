// The Statistics library's class table and factory: every position's name,
// base and refusal, the exact-id rule and the "not registred" number.
#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Statistics/statisticslib.h"

namespace {

using fa_test::errorOf;

struct Row {
  const char* name;
  const char* base;  // nullptr: no registered base
  bool refusedForGood;  // no code in this system, or abstract
};

const Row kRows[20] = {
    {"est_NoClass", nullptr, true},
    {"est_FloatPCAResult", "est_PCAResult", true},
    {"est_Histogram", nullptr, true},
    {"est_PCA", nullptr, true},
    {"est_PCAResult", nullptr, true},
    {"est_FloatLinEstResult", "ebs_Object", false},
    {"est_LinearEstimator", "ebs_Object", false},
    {"est_SvdEstimator", "ebs_Object", true},
    {"est_Kalman", "ebs_Object", true},
    {"est_KalmanReg", "est_Kalman", false},
    {"est_KalmanSeq", "est_Kalman", false},
    {"est_KalmanSRIF", "est_Kalman", false},
    {"est_LDA", "ebs_Object", false},
    {"est_ICA", "ebs_Object", false},
    {"est_SVM", "ets_ScalarMap", false},
    {"est_SVMTrainParam", "ebs_Object", false},
    {"est_IdentityKernel", "ets_ScalarRelation", false},
    {"est_GaussianKernel", "ets_ScalarRelation", false},
    {"est_SVMTrainData", "ebs_Object", false},
    {"est_FermiKernel", "ets_ScalarRelation", false},
};

std::string refusal(const char* nameA) {
  return std::string("ert_Error ebs_Object* est_create( uint32 classIdA ): creation of class '") + nameA +
         "' is disabled or not implemented";
}

class StatisticsLibTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { est_init(); }
};

TEST_F(StatisticsLibTest, TableNamesBasesAndRefusals) {
  ASSERT_EQ(est_classCount(), 20);
  for (int32 i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    const ebs_ClassId& entry = ebs_classIdByNumber(0xc000 + i);
    EXPECT_EQ(&entry, &est_classIdOf(0xc000 + i));
    EXPECT_EQ(entry.number, 0xc000u + i);
    EXPECT_STREQ(entry.name, kRows[i].name);
    if (kRows[i].base == nullptr) {
      EXPECT_EQ(entry.base, nullptr);
    } else {
      ASSERT_NE(entry.base, nullptr);
      EXPECT_STREQ(entry.base->name, kRows[i].base);
    }
    if (kRows[i].refusedForGood) {
      EXPECT_EQ(errorOf([&] { delete est_create(0xc000 + i); }), refusal(kRows[i].name));
    } else {
      // Classes still to be built are refused; built ones answer their record.
      try {
        ebs_ObjectPtr object;
        object.adopt(est_create(0xc000 + i));
        EXPECT_EQ(&object->classId(), &entry);
      } catch (const ert_Error& e) {
        EXPECT_EQ(e.message, refusal(kRows[i].name));
      }
    }
  }
  // Names resolve to the same records.
  EXPECT_EQ(&ebs_classId("est_GaussianKernel"), &est_classIdOf(est_CID_GaussianKernel));
}

TEST_F(StatisticsLibTest, OnlyExactIdsCreateAndUnknownNumbersAreNotRegistered) {
  EXPECT_EQ(errorOf([] { delete est_create(0xc014); }),
            "ert_Error ebs_Object* est_create( uint32 classIdA ): cannot create class of type number '49172' class is "
            "not registred");
  // Another library's bits with a creatable position report that
  // position's name and create nothing.
  EXPECT_EQ(errorOf([] { delete est_create(0x4005); }), refusal("est_FloatLinEstResult"));
}

TEST_F(StatisticsLibTest, InitTwiceChangesNothing) {
  est_init();
  est_registerClasses();
  EXPECT_EQ(est_classCount(), 20);
  EXPECT_EQ(&ebs_classIdByNumber(est_CID_Kalman), &est_classIdOf(est_CID_Kalman));
  EXPECT_TRUE(est_classIdOf(est_CID_KalmanReg).isA(est_CID_Kalman));
}

}  // namespace
