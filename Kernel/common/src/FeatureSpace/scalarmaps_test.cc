// The histogram and kernel scalar maps: table look-ups with clamping and
// ties to even, the checked inputs and tables, kernel values, owned kernels
// and the stored forms.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Kernel/common/src/FeatureSpace/hist2dscalarmap.h"
#include "Kernel/common/src/FeatureSpace/kernelscalarmap.h"
#include "Kernel/common/src/FeatureSpace/l1simnormer.h"
#include "Kernel/common/src/FeatureSpace/testing/fs_test_util.h"
#include "Kernel/common/src/Statistics/kernel.h"

namespace {

using vfs_test::errorOf;
using vfs_test::formOf;
using vfs_test::vecOf;

class ScalarMaps : public vfs_test::FeatureSpaceTest {};

// A w x h table whose pixel (column, row) is 10 row + column.
eim_ByteImage tableOf(int32 wA, int32 hA) {
  eim_ByteImage table;
  table.size(wA, hA);
  for (int32 r = 0; r < hA; ++r) {
    for (int32 c = 0; c < wA; ++c) table.data[r * wA + c] = static_cast<uint8>(10 * r + c);
  }
  return table;
}

float pixel(int32 columnA, int32 rowA) { return static_cast<float>(10 * rowA + columnA) / 256; }

TEST_F(ScalarMaps, HistogramLookUp) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  vfs_Hist2DScalarMap map;
  map.set(vecOf({1, 0}), vecOf({0, 1}), 0, 0, tableOf(3, 3));
  const struct {
    std::vector<float> x;
    int32 column, row;
  } cases[] = {
      {{0, 0}, 1, 1}, {{1, -1}, 2, 0}, {{5, 5}, 2, 2}, {{-1, 0.5f}, 0, 2}, {{nan, 0}, 0, 0}, {{0, 0, 7}, 1, 1},
  };
  for (const auto& c : cases) {
    ets_FloatVec x;
    x.size(static_cast<int32>(c.x.size()));
    for (int32 i = 0; i < x.size(); ++i) x[i] = c.x[static_cast<size_t>(i)];
    EXPECT_EQ(pixel(c.column, c.row), map.map(x)) << c.x[0] << " " << c.x[1];
  }
  // u = 0.5 on 4 and 6 columns: 1.5 and 2.5 both round to 2.
  for (int32 w : {4, 6}) {
    map.set(vecOf({1}), vecOf({1}), 0, 0, tableOf(w, 1));
    EXPECT_EQ(pixel(2, 0), map.map(vecOf({0})));
  }
  eim_ByteImage one;
  one.size(1, 1);
  one.data[0] = 255;
  map.set(vecOf({1}), vecOf({}), 3, 0, one);
  EXPECT_EQ(0.99609375f, map.map(vecOf({-40})));
}

TEST_F(ScalarMaps, HistogramChecks) {
  vfs_Hist2DScalarMap map;
  const std::string sig = "float vfs_Hist2DScalarMap::map( const ets_FloatVec& vecA ) const:\n";
  EXPECT_EQ(sig + "confidence image is empty", errorOf([&] { map.map(vecOf({1})); }));
  map.set(vecOf({1, 0}), vecOf({0, 1, 0}), 0, 0, tableOf(2, 2));
  EXPECT_EQ(sig + "input vector (2) shorter than vx (2) or vy (3)", errorOf([&] { map.map(vecOf({1, 2})); }));
  // The stored form: labels padded to 13 characters, read back the same;
  // a stored table over the limit is taken, and map refuses it before its
  // 16-bit pixel positions would overflow.
  const std::string form = formOf(map);
  for (const char* label : {"\nvx =         ", "\nvy =         ", "\ntx =         0\n", "\nty =         0\n",
                            "\nconf image = "}) {
    EXPECT_NE(std::string::npos, form.find(label)) << label;
  }
  vfs_Hist2DScalarMap back;
  back.readFromString(form.c_str());
  EXPECT_EQ(form, formOf(back));
  const std::string emptyTable = formOf(eim_ByteImage());
  for (const auto& table : {tableOf(32769, 1), tableOf(1, 32769)}) {
    std::string stored = formOf(vfs_Hist2DScalarMap());
    stored.replace(stored.find(emptyTable), emptyTable.size(), formOf(table));
    vfs_Hist2DScalarMap read;
    read.readFromString(stored.c_str());
    EXPECT_EQ(stored, formOf(read));
    EXPECT_EQ(sig + "confidence image of " + std::to_string(table.width()) + " x " + std::to_string(table.height()) +
                  " pixels exceeds 32768 columns or rows",
              errorOf([&] { read.map(vecOf({})); }));
  }
  // A stream that breaks at "ty =" keeps the fields read before it.
  vfs_Hist2DScalarMap source;
  source.set(vecOf({1, 2}), vecOf({3}), 0.5f, 0.25f, tableOf(2, 1));
  std::string broken = formOf(source);
  broken.replace(broken.find("ty ="), 4, "tz =");
  vfs_Hist2DScalarMap partly;
  partly.set(vecOf({9}), vecOf({8}), 7, 6, tableOf(1, 1));
  EXPECT_NE("(no error)", errorOf([&] { partly.readFromString(broken.c_str()); }));
  vfs_Hist2DScalarMap want;
  want.set(vecOf({1, 2}), vecOf({3}), 0.5f, 6, tableOf(1, 1));
  EXPECT_EQ(formOf(want), formOf(partly));
  map.set(vecOf({}), vecOf({}), 0, 0, tableOf(32769, 1));
  EXPECT_EQ(sig + "confidence image of 32769 x 1 pixels exceeds 32768 columns or rows", errorOf([&] { map.map(vecOf({})); }));
  EXPECT_TRUE(map == vfs_KernelScalarMap());
  EXPECT_EQ(
      "ebs_Object& vfs_Hist2DScalarMap::operator=( const ebs_Object& objectA ) : cannot convert class "
      "'vfs_KernelScalarMap&' into 'vfs_Hist2DScalarMap&'",
      errorOf([&] { map = static_cast<const ebs_Object&>(vfs_KernelScalarMap()); }));
}

TEST_F(ScalarMaps, KernelValue) {
  vfs_KernelScalarMap map;
  EXPECT_EQ("float vfs_KernelScalarMap::map( const ets_FloatVec& vecA ) const:\nno kernel",
            errorOf([&] { map.map(vecOf({1})); }));
  est_IdentityKernel identity;
  map.set(identity, vecOf({1, 2}));
  EXPECT_EQ(11.0f, map.map(vecOf({3, 4})));
  EXPECT_EQ(5.0f, map.map(vecOf({1, 2})));
  // A copy owns its kernel: the source's later kernel does not reach it.
  vfs_KernelScalarMap copy(map);
  est_GaussianKernel gauss;
  map.set(gauss, vecOf({1, 2}));
  EXPECT_EQ(11.0f, copy.map(vecOf({3, 4})));
  EXPECT_EQ(1.0f, map.map(vecOf({1, 2})));
  // Stored form and a kernel of another family.
  EXPECT_EQ(0u, formOf(vfs_KernelScalarMap()).find("vfs_KernelScalarMap 1.00\nkernel = "));
  EXPECT_NE(std::string::npos, formOf(vfs_KernelScalarMap()).find("\nvec =    "));
  std::string form = formOf(copy);
  const std::string held = formOf(ebs_ObjectRef(est_IdentityKernel()));
  form.replace(form.find(held), held.size(), formOf(ebs_ObjectRef(vfs_L1SimNormer())));
  EXPECT_EQ(11.0f, copy.map(vecOf({3, 4})));
  // Read as stored; map refuses it before it would downcast it.
  copy.readFromString(form.c_str());
  EXPECT_EQ(form, formOf(copy));
  EXPECT_EQ("float vfs_KernelScalarMap::map( const ets_FloatVec& vecA ) const:\nclass 'vfs_L1SimNormer' is no "
            "ets_ScalarRelation",
            errorOf([&] { copy.map(vecOf({3, 4})); }));
  // A stream that breaks at "vec =" keeps the kernel read before it.
  vfs_KernelScalarMap source;
  source.set(gauss, vecOf({5}));
  std::string broken = formOf(source);
  broken.replace(broken.find("\nvec ="), 6, "\nvex =");
  vfs_KernelScalarMap partly;
  partly.set(identity, vecOf({1, 2}));
  EXPECT_NE("(no error)", errorOf([&] { partly.readFromString(broken.c_str()); }));
  vfs_KernelScalarMap want;
  want.set(gauss, vecOf({1, 2}));
  EXPECT_EQ(formOf(want), formOf(partly));
}

}  // namespace
