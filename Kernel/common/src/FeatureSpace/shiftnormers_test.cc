// The average and top-quarter normalisers (shift onto 0.5, halve
// distances) and the window and array normalisers that nest them.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/FeatureSpace/avgsimnormer.h"
#include "Kernel/common/src/FeatureSpace/identitymap.h"
#include "Kernel/common/src/FeatureSpace/l1simnormer.h"
#include "Kernel/common/src/FeatureSpace/maxqsimnormer.h"
#include "Kernel/common/src/FeatureSpace/simnormerarr.h"
#include "Kernel/common/src/FeatureSpace/testing/fs_test_util.h"
#include "Kernel/common/src/FeatureSpace/windowsimnormer.h"

namespace {

using vfs_test::arrOf;
using vfs_test::errorOf;
using vfs_test::expectNear;
using vfs_test::formOf;
using vfs_test::valuesOf;

class ShiftNormers : public vfs_test::FeatureSpaceTest {};

std::vector<float> normalized(const vfs_SimNormer& normerA, const std::vector<float>& valuesA) {
  ebs_FloatArr a = arrOf(valuesA);
  normerA.normalize(a);
  return valuesOf(a);
}

TEST_F(ShiftNormers, AverageAndTopQuarter) {
  const vfs_AvgSimNormer avg;
  const vfs_MaxQSimNormer maxQ;
  expectNear({0.4f, 0.5f, 0.6f}, arrOf(normalized(avg, {0.2f, 0.4f, 0.6f})));
  EXPECT_EQ(std::vector<float>({0.5f}), normalized(avg, {7}));
  EXPECT_EQ(std::vector<float>({0.5f, 0.5f, 0.5f, 0.5f}), normalized(maxQ, {3, 3, 3, 3}));
  // An empty array: the mean's warning once, nothing else.
  std::vector<std::string> warnings;
  static std::vector<std::string>* sink = nullptr;
  sink = &warnings;
  const ert_HookFPtr previous = ert_setWarningHook([](const char* textA) { sink->push_back(textA); });
  EXPECT_TRUE(normalized(avg, {}).empty());
  EXPECT_TRUE(normalized(maxQ, {1, 2, 3}) == std::vector<float>({1, 2, 3}));
  ert_setWarningHook(previous);
  ASSERT_EQ(1u, warnings.size());
  EXPECT_NE(std::string::npos, warnings[0].find("float ebs_FloatArr::mean() const: array is empty"));
  expectNear({0.2f, 0.3f, 0.4f, 0.5f}, arrOf(normalized(maxQ, {0.2f, 0.4f, 0.6f, 0.8f})));
  expectNear({0.175f, 0.225f, 0.275f, 0.325f, 0.375f, 0.425f, 0.475f, 0.525f},
             arrOf(normalized(maxQ, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f})));
  expectNear({0.5f, 0.2f, 0.4f, 0.3f}, arrOf(normalized(maxQ, {0.8f, 0.2f, 0.6f, 0.4f})));
  // Seven values: k = 1, the largest is the reference.
  expectNear({0.5f, 0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.45f}, arrOf(normalized(maxQ, {1, 0, 0.2f, 0.4f, 0.6f, 0.8f, 0.9f})));
  vfs_MaxQSimNormer target;
  EXPECT_EQ(
      "ebs_Object& vfs_MaxQSimNormer::operator=( const ebs_Object& objectA ) : cannot convert class "
      "'vfs_AvgSimNormer&' into 'vfs_MaxQSimNormer&'",
      errorOf([&] { target = static_cast<const ebs_Object&>(avg); }));
  EXPECT_EQ("vfs_MaxQSimNormer 1.00\n", formOf(maxQ));
}

TEST_F(ShiftNormers, WindowNormaliser) {
  vfs_WindowSimNormer window;
  EXPECT_EQ(std::vector<float>({0.6f, 0.8f}), normalized(window, {0.6f, 0.8f}));
  window.set(0.5f, 1, vfs_AvgSimNormer());
  expectNear({0.7f, 0.8f, 0.3f, 1.0f}, arrOf(normalized(window, {0.6f, 0.8f, 0.3f, 1.0f})));
  // min sim is inside, NaN never; an empty window does not call the inner
  // normaliser (an average would warn).
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> out = normalized(window, {0.5f, nan});
  EXPECT_EQ(0.75f, out[0]);
  EXPECT_TRUE(out[1] != out[1]);
  static int warnings = 0;
  const ert_HookFPtr previous = ert_setWarningHook([](const char*) { ++warnings; });
  window.set(1, 1, vfs_AvgSimNormer());
  EXPECT_EQ(std::vector<float>({1, 2}), normalized(window, {1, 2}));
  ert_setWarningHook(previous);
  EXPECT_EQ(0, warnings);
  // Stored form with and without an inner normaliser; a foreign one is
  // refused on read.
  const std::string form = formOf(window);
  EXPECT_EQ(0u, form.find("vfs_WindowSimNormer 1.00\nmin sim = 1\nmax sim = 1\nsim normer = "));
  vfs_WindowSimNormer back;
  back.readFromString(form.c_str());
  EXPECT_EQ(form, formOf(back));
  std::string wrong = form;
  const std::string held = formOf(ebs_ObjectRef(vfs_AvgSimNormer()));
  wrong.replace(wrong.find(held), held.size(), formOf(ebs_ObjectRef(vfs_IdentityMap())));
  EXPECT_EQ("esm_InStream& vfs_WindowSimNormer::read( esm_InStream& inA ):\nclass 'vfs_IdentityMap' is no vfs_SimNormer",
            errorOf([&] { back.readFromString(wrong.c_str()); }));
  EXPECT_EQ(form, formOf(back));
}

TEST_F(ShiftNormers, NormaliserArrayInOrder) {
  EXPECT_EQ(std::vector<float>({3, 4}), normalized(vfs_SimNormerArr(), {3, 4}));
  vfs_SimNormerArr avgThenMaxQ;
  avgThenMaxQ.pushBack(vfs_AvgSimNormer());
  avgThenMaxQ.pushBack(vfs_MaxQSimNormer());
  expectNear({0.35f, 0.4f, 0.45f, 0.5f}, arrOf(normalized(avgThenMaxQ, {0.2f, 0.4f, 0.6f, 0.8f})));
  vfs_SimNormerArr maxQThenAvg;
  maxQThenAvg.pushBack(vfs_MaxQSimNormer());
  maxQThenAvg.pushBack(vfs_AvgSimNormer());
  expectNear({0.425f, 0.475f, 0.525f, 0.575f}, arrOf(normalized(maxQThenAvg, {0.2f, 0.4f, 0.6f, 0.8f})));
  // A copy owns clones; the stored form reads back; foreign elements are refused.
  vfs_SimNormerArr copy;
  {
    vfs_SimNormerArr source(avgThenMaxQ);
    copy = source;
  }
  expectNear({0.35f, 0.4f, 0.45f, 0.5f}, arrOf(normalized(copy, {0.2f, 0.4f, 0.6f, 0.8f})));
  vfs_SimNormerArr back;
  back.readFromString(formOf(copy).c_str());
  EXPECT_EQ(formOf(copy), formOf(back));
  ebs_ObjectArr foreign;
  foreign.pushBack(vfs_IdentityMap());
  const std::string wrong = "vfs_SimNormerArr 1.00\narr = " + formOf(foreign) + "\n";
  EXPECT_EQ("esm_InStream& vfs_SimNormerArr::read( esm_InStream& inA ):\nelement 0: class 'vfs_IdentityMap' is no "
            "vfs_SimNormer",
            errorOf([&] { back.readFromString(wrong.c_str()); }));
  EXPECT_EQ(
      "ebs_Object& vfs_SimNormerArr::operator=( const ebs_Object& objectA ) : cannot convert class "
      "'vfs_WindowSimNormer&' into 'vfs_SimNormerArr&'",
      errorOf([&] { back = static_cast<const ebs_Object&>(vfs_WindowSimNormer()); }));
}

}  // namespace
