// The compound maps: chained and parallel vector-map arrays (empty, one,
// three maps; the old list form; assignment from a collection; refused
// elements), and the scalar-map chain (order of map and operator, the
// braced form with keys left out, repeated or swapped).
#include "Kernel/common/src/Operator/mapchains.h"

#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Operator/elementmaps.h"
#include "Kernel/common/src/Operator/linsclmap.h"
#include "Kernel/common/src/Operator/logitsclop.h"
#include "Kernel/common/src/Operator/powermaps.h"
#include "Kernel/common/src/Operator/scriptsclop.h"
#include "Kernel/common/src/Operator/testing/op_test_util.h"

namespace {

using vop_test::err;
using vop_test::errorOf;
using vop_test::expectVec;
using vop_test::formOf;
using vop_test::vecOf;

class MapChains : public vop_test::OperatorTest {};

ebs_ObjectArr threeMaps() {
  ebs_ObjectArr arr;
  arr.pushBack(vop_ScaleVecMap(2));
  arr.pushBack(vop_SubVecMap(1, -1));
  arr.pushBack(vop_AddVecMap(vecOf({10, 20})));
  return arr;
}

TEST_F(MapChains, ChainAppliesInOrder) {
  vop_VecMapArrChnVecMap chain;
  expectVec(vecOf({1, 2, 3}), chain.map(vecOf({1, 2, 3})));
  chain = threeMaps();
  // (1, 2, 3) * 2 = (2, 4, 6); from index 1: (4, 6); + (10, 20).
  expectVec(vecOf({14, 26}), chain.map(vecOf({1, 2, 3})));
  ets_FloatVec same = vecOf({1, 2, 3});
  chain.map(same, same);
  expectVec(vecOf({14, 26}), same);
  ebs_ObjectArr one;
  one.pushBack(vop_ScaleVecMap(-1));
  vop_VecMapArrChnVecMap single;
  single = one;
  expectVec(vecOf({-5}), single.map(vecOf({5})));
  single.append(single);
  expectVec(vecOf({5}), single.map(vecOf({5})));
  // From a list, as clones in order.
  ebs_ObjectList list;
  list = static_cast<const ebs_Object&>(threeMaps());
  vop_VecMapArrChnVecMap fromList;
  fromList = static_cast<const ebs_Object&>(list);
  expectVec(vecOf({14, 26}), fromList.map(vecOf({1, 2, 3})));
}

TEST_F(MapChains, ParallelJoinsTheOutputs) {
  vop_VecMapPrlArrVecMap parallel;
  EXPECT_EQ(0, parallel.map(vecOf({1, 2})).size());
  parallel.readFromString("vop_VecMapPrlArrVecMap 1.00\nvop_ScaleVecMap 1.00\nfactor = 3\nvop_SquVecMap 1.00\n"
                          "end_of_list\n");
  EXPECT_EQ(2, parallel.arr().size());
  expectVec(vecOf({3, 6, 1, 1, 1, 2, 2, 4}), parallel.map(vecOf({1, 2})));
  ets_FloatVec same = vecOf({1, 2});
  parallel.map(same, same);
  expectVec(vecOf({3, 6, 1, 1, 1, 2, 2, 4}), same);
  // An input that views the output's block reads as it was given.
  ets_FloatVec out = vecOf({1, 2});
  ets_FloatVec view;
  view.data = out.data;
  view.sizeE = view.allocatedSize = 2;
  view.ownData = false;
  parallel.map(view, out);
  expectVec(vecOf({3, 6, 1, 1, 1, 2, 2, 4}), out);
  std::string form = formOf(parallel);
  EXPECT_EQ(0u, form.find("vop_VecMapPrlArrVecMap 1.00\nvec map arr = ebs_ObjectArr size = 2\n"));
  vop_VecMapPrlArrVecMap back;
  back.readFromString(form.c_str());
  expectVec(parallel.map(vecOf({4})), back.map(vecOf({4})));
  back.readFromString("vop_VecMapPrlArrVecMap 1.00\nend_of_list\n");
  EXPECT_EQ(0, back.arr().size());
  EXPECT_EQ(err("ebs_Object& vop_VecMapPrlArrVecMap::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'ebs_ObjectArr&' into 'vop_VecMapPrlArrVecMap&'"),
            errorOf([&] { static_cast<ebs_Object&>(back) = threeMaps(); }));
}

// A join outgrows its input without storing what it adds: a stored chain of
// parallel maps of a few kilobytes asked for 2^31 elements a call. Past 2^24
// the join refuses, keeping the outputs joined so far.
TEST_F(MapChains, JoinedOutputIsBounded) {
  std::string stored = "vop_VecMapPrlArrVecMap 1.00\n";
  for (int32 i = 0; i < 32; ++i) stored += "vop_VecMapArrChnVecMap 1.00\nend_of_list\n";  // copies the input
  vop_VecMapPrlArrVecMap times32;
  times32.readFromString((stored + "end_of_list\n").c_str());
  ets_FloatVec in;
  in.size((1 << 19) + 1);  // the 32nd output would make 2^24 + 32
  in.fill(1.0f);
  ets_FloatVec out;
  EXPECT_EQ(err("const ets_VectorMap& vop_VecMapPrlArrVecMap::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) "
                "const:\noutput is too large"),
            errorOf([&] { times32.map(in, out); }));
  EXPECT_EQ(31 * in.size(), out.size());
}

TEST_F(MapChains, ElementsOfOtherFamiliesAreRefused) {
  vop_VecMapArrChnVecMap chain;
  chain = threeMaps();
  ebs_ObjectArr bad = threeMaps();
  bad.pushBack(vop_LogitSclOp());
  EXPECT_EQ(err("ebs_Object& vop_VecMapArrChnVecMap::operator=( const ebs_Object& objectA ):\nelement 3 of the map "
                "array holds class 'vop_LogitSclOp', which is no ets_VectorMap"),
            errorOf([&] { chain = bad; }));
  EXPECT_EQ(3, chain.arr().size());
  EXPECT_NE(std::string::npos,
            errorOf([&] { chain.readFromString("vop_VecMapArrChnVecMap 1.00\nNULL\nend_of_list\n"); })
                .find("element 0 of the map array is empty"));
  EXPECT_EQ(3, chain.arr().size());
  EXPECT_EQ(err("ebs_Object& vop_VecMapArrChnVecMap::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'vop_LogitSclOp&' into 'vop_VecMapArrChnVecMap&'"),
            errorOf([&] { static_cast<ebs_Object&>(chain) = vop_LogitSclOp(); }));
  // Chains nested beyond the stream's bound fail as a read error.
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "vop_VecMapArrChnVecMap 1.00\n";
  EXPECT_NE("(no error)", errorOf([&] { chain.readFromString(deep.c_str()); }));
}

TEST_F(MapChains, ScalarMapThenOperator) {
  vop_LinSclMap lin(vecOf({1, 2}), 0);
  vop_SclMapSclOpChnSclMap chain(lin, vop_ScriptSclOp("x*x+1"));
  EXPECT_EQ(10.0f, chain.map(vecOf({1, 1})));  // (1 + 2)^2 + 1, never 1 + 2 * ... the other way
  vop_SclMapSclOpChnSclMap noOp;
  noOp.readFromString("vop_SclMapSclOpChnSclMap 1.00\n{ scl map = vop_LinSclMap 1.00 { vec = ets_FloatVec size = 1 "
                      "( 4 ) } }\n");
  EXPECT_EQ(8.0f, noOp.map(vecOf({2})));
  // Only an operator: the scalar map stays; swapped and empty blocks read.
  noOp.readFromString("vop_SclMapSclOpChnSclMap 1.00\n{ scl op = vop_ScriptSclOp 1.00 { x - 1 } }\n");
  EXPECT_EQ(7.0f, noOp.map(vecOf({2})));
  noOp.readFromString("vop_SclMapSclOpChnSclMap 1.00\n{\n}\n");
  EXPECT_EQ(7.0f, noOp.map(vecOf({2})));
  noOp.readFromString("vop_SclMapSclOpChnSclMap 1.00\n{ scl op = NULL scl map = vop_LinSclMap 1.00 { vec = "
                      "ets_FloatVec size = 1 ( 1 ) } }\n");
  EXPECT_EQ(2.0f, noOp.map(vecOf({2})));
  EXPECT_NE(std::string::npos,
            errorOf([&] { noOp.readFromString("vop_SclMapSclOpChnSclMap 1.00\n{ scl mop = NULL }\n"); })
                .find("'}' expected"));
  EXPECT_NE(std::string::npos,
            errorOf([&] { noOp.readFromString("vop_SclMapSclOpChnSclMap 1.00\n{ scl op = vop_SquVecMap 1.00\n}\n"); })
                .find("class 'vop_SquVecMap' is no ets_ScalarOperator"));
  EXPECT_EQ(2.0f, noOp.map(vecOf({2})));
  EXPECT_EQ(err("float vop_SclMapSclOpChnSclMap::map( const ets_FloatVec& vecA ) const:\nno scalar map is held"),
            errorOf([] { vop_SclMapSclOpChnSclMap().map(vecOf({})); }));
  std::string form = formOf(chain);
  EXPECT_EQ(0u, form.find("vop_SclMapSclOpChnSclMap 1.00\n{\n\tscl map = ebs_ObjectRef to vop_LinSclMap 1.00\n"));
  vop_SclMapSclOpChnSclMap back;
  back.readFromString(form.c_str());
  EXPECT_EQ(10.0f, back.map(vecOf({1, 1})));
}

}  // namespace
