// The projection map: coordinates and residual on float and bit-quantised
// rows, the adjustment vector, refused sub spaces and rows, and the stored
// forms (1.01, and 1.00 with its sub-space dimension).
#include "Kernel/common/src/Operator/prjvecmap.h"

#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/Basic/dot.h"
#include "Kernel/common/src/Tensor/compactmat.h"
#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/Operator/testing/op_test_util.h"

namespace {

using vop_test::err;
using vop_test::errorOf;
using vop_test::expectVec;
using vop_test::formOf;
using vop_test::vecOf;

class Projection : public vop_test::OperatorTest {};

ets_FloatMat rows(std::initializer_list<ets_FloatVec> rowsA) {
  ets_FloatMat m;
  m.ets_FloatVecArr::size(static_cast<int32>(rowsA.size()));
  int32 i = 0;
  for (const ets_FloatVec& r : rowsA) m[i++] = r;
  return m;
}

// Built through the binary form, which keeps every float of the sub space.
vop_PrjVecMap prj(const ebs_Object& subSpaceA, bool intoA, const ets_FloatVec& adjA, int32 versionA = 101) {
  esm_OutMemStream out(esm_IO_BINARY);
  vop_PrjVecMap map;
  map.ebs_Object::write(out);
  out.write(versionA);
  ebs_ObjectRef(subSpaceA).write(out);
  out.write(intoA);
  adjA.write(out);
  if (versionA == 100) out.write(int32(-1));
  esm_InMemStream in(out.data(), out.size(), esm_IO_BINARY);
  map.read(in);
  return map;
}

TEST_F(Projection, ResidualAndCoordinates) {
  const ets_FloatVec u = vecOf({0.6f, 0.8f, 0});
  const ets_FloatVec x = vecOf({1, 2, 3});
  const float c = 0.6f * 1 + 0.8f * 2;
  expectVec(vecOf({1 - c * 0.6f, 2 - c * 0.8f, 3}), prj(rows({u}), false, vecOf({})).map(x));
  // Two equal rows remove the component twice: every coefficient is taken
  // from the input.
  expectVec(vecOf({1 - c * 0.6f - c * 0.6f, 2 - c * 0.8f - c * 0.8f, 3}), prj(rows({u, u}), false, vecOf({})).map(x));
  expectVec(vecOf({c, 3}), prj(rows({u, vecOf({0, 0, 1})}), true, vecOf({})).map(x));
  expectVec(vecOf({c + 1, 3 - 1}), prj(rows({u, vecOf({0, 0, 1})}), true, vecOf({1, -1})).map(x));
  // No rows: the input, then the adjustment; an empty input gives it alone.
  expectVec(vecOf({2, 3, 4}), prj(rows({}), false, vecOf({1, 1, 1})).map(x));
  expectVec(vecOf({1, 1, 1}), prj(rows({}), false, vecOf({1, 1, 1})).map(vecOf({})));
  ets_FloatVec same = x;
  prj(rows({u}), false, vecOf({})).map(same, same);
  expectVec(prj(rows({u}), false, vecOf({})).map(x), same);
  // An input that views the output's block reads as it was given.
  ets_FloatVec out = x;
  ets_FloatVec view;
  view.data = out.data;
  view.sizeE = view.allocatedSize = 3;
  view.ownData = false;
  prj(rows({u, u}), false, vecOf({})).map(view, out);
  expectVec(prj(rows({u, u}), false, vecOf({})).map(x), out);
  // A finite input lying in the sub space whose float dot product overflows:
  // the zero remainder, not an infinite vector.
  const float big = 3e38f;
  expectVec(vecOf({0, 0, 0, 0}),
            prj(rows({vecOf({0.5f, 0.5f, 0.5f, 0.5f})}), false, vecOf({})).map(vecOf({big, big, big, big})));
  // Bit-quantised rows give what their expanded floats give.
  ets_FloatVecArr floats(1);
  floats[0] = vecOf({0.5f, -0.25f, 1});
  ets_CompactMat compact(floats, 16);
  ets_FloatVec expanded;
  expanded = static_cast<const ebs_Object&>(compact.row(0));
  float d = ebs_dot(expanded.data, x.data, 3);
  expectVec(vecOf({1 - d * expanded[0], 2 - d * expanded[1], 3 - d * expanded[2]}),
            prj(compact, false, vecOf({})).map(x));
}

TEST_F(Projection, RefusedSubSpacesAndRows) {
  ets_FloatVec out = vecOf({7});
  const std::string sig =
      "const ets_VectorMap& vop_PrjVecMap::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const:\n";
  // The residual mode copies the input before it looks at the rows: an
  // object of another class leaves that copy in the output.
  EXPECT_EQ(err((sig + "invalid sub-space object 'ets_FloatVec'").c_str()),
            errorOf([&] { prj(vecOf({1}), false, vecOf({})).map(vecOf({4, 5}), out); }));
  expectVec(vecOf({4, 5}), out);
  out = vecOf({7});
  EXPECT_EQ(err((sig + "row 0 of the sub space has 2 elements, the input 3").c_str()),
            errorOf([&] { prj(rows({vecOf({1, 0})}), true, vecOf({})).map(vecOf({1, 2, 3}), out); }));
  EXPECT_EQ(err((sig + "no sub-space object is held").c_str()), errorOf([&] { vop_PrjVecMap().map(vecOf({1}), out); }));
  expectVec(vecOf({7}), out);
  EXPECT_EQ(err("ets_FloatVec& ets_FloatVec::operator+=( const ets_FloatVec& floatVecA ):\nfloatVecA.sizeE (2) != "
                "sizeE (3)"),
            errorOf([&] { prj(rows({}), false, vecOf({1, 1})).map(vecOf({1, 2, 3}), out); }));
}

TEST_F(Projection, StoredForms) {
  vop_PrjVecMap map = prj(rows({vecOf({1, 0})}), false, vecOf({2, 2}));
  std::string form = formOf(map);
  EXPECT_EQ(0u, form.find("vop_PrjVecMap 1.01\nsub space =      ebs_ObjectRef to ets_FloatMat"));
  EXPECT_NE(std::string::npos, form.find("\ninto sub space = false\nadj vec =        ets_FloatVec size = 2 ( 2, 2 )\n"));
  expectVec(vecOf({1, 3}), prj(rows({vecOf({1, 0})}), false, vecOf({1, 1}), 100).map(vecOf({5, 2})));
  // Only the 1.00 form carries the sub-space dimension; older forms end
  // with the adjustment vector.
  struct Case {
    const char* version;
    const char* tail;
    std::string error;
  };
  const Case cases[] = {
      {"1.00", "sub space dim = -1\n", "(no error)"},
      {"1.00", "sub space dim = 5\n",
       err("esm_InStream& vop_PrjVecMap::read( esm_InStream& inA ):subSpaceDim != -1 no longer supported")},
      {"0.99", "", "(no error)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    std::string old = std::string("vop_PrjVecMap ") + c.version +
                      "\nsub space = NULL\ninto sub space = false\nadj vec = " + formOf(vecOf({3})) + "\n" + c.tail;
    vop_PrjVecMap read;
    EXPECT_EQ(c.error, errorOf([&] { read.readFromString(old.c_str()); }));
    EXPECT_FALSE(read.intoSubSpace());
    expectVec(vecOf({3}), read.adjVec());
  }
}

}  // namespace
