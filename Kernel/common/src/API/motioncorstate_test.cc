#include "Kernel/common/src/API/motioncorstate.h"

#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/API/testing/api_test_util.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Graph/spatialnode.h"

namespace {

using epi_test::err;
using epi_test::errorOf;
using epi_test::formOf;

class MotionCorState : public epi_test::ApiTest {
 protected:
  static epi_MotionCorState filled() {
    epi_MotionCorState state;
    state.seqCountE = 3;
    state.timeE = 2.5;
    state.timeQE = 1.25;
    state.timeRE = -0.5;
    for (float x : {1.0f, 4.0f}) {
      static_cast<egp_SpatialNode&>(state.inSpatialGraphE.appendNode()).position = ets_Float3DVec(x, 2 * x, 3);
    }
    state.momentumArrE.size(2);
    state.momentumArrE[0] = ets_Float3DVec(0.5f, 0, 0);
    state.momentumArrE[1] = ets_Float3DVec(0, -1, 0);
    state.referencePositionsE.size(1);  // stale: reading rebuilds it
    return state;
  }
};

TEST_F(MotionCorState, StoredFormsRebuildTheReferencePositions) {
  epi_MotionCorState fresh;
  std::string text = formOf(fresh);
  EXPECT_EQ(text.substr(0, 95), "epi_MotionCorState epi_MotionCorState version = 1.00\nseq count =        0\n"
                                "time =             0\n");
  EXPECT_NE(text.find("\ntime R =           0\nin spatial graph = egp_SpatialGraph"), std::string::npos);
  EXPECT_NE(text.find("\nmomentum arr =     "), std::string::npos);

  epi_MotionCorState state = filled();
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    epi_MotionCorState back;
    epi_test::readFrom(back, formOf(state, type), type);
    EXPECT_EQ(back.seqCountE, 3);
    EXPECT_DOUBLE_EQ(back.timeQE, 1.25);
    EXPECT_DOUBLE_EQ(back.timeRE, -0.5);
    ASSERT_EQ(back.momentumArrE.size(), 2);
    EXPECT_FLOAT_EQ(back.momentumArrE[1].y, -1.0f);
    ASSERT_EQ(back.referencePositionsE.size(), 2);
    EXPECT_FLOAT_EQ(back.referencePositionsE[1].x, 4.0f);
    EXPECT_FLOAT_EQ(back.referencePositionsE[1].y, 8.0f);
    EXPECT_EQ(formOf(back, type), formOf(state, type));
  }
  std::string binary = formOf(state, esm_IO_BINARY);
  EXPECT_EQ(binary.substr(6, 32), std::string("\x64\0\0\0\x03\0\0\0", 8) + std::string("\0\0\0\0\0\0\x04\x40", 8) +
                                      std::string("\0\0\0\0\0\0\xf4\x3f", 8) + std::string("\0\0\0\0\0\0\xe0\xbf", 8));
  EXPECT_NE(errorOf([&] {
              epi_test::readFrom(state, "epi_MotionCorState epi_MotionCorState version = 1.01\nseq count = 0\n");
            }).find("newer"),
            std::string::npos);

  // A form cut inside the momenta leaves the state as it was, both forms.
  epi_MotionCorState other;
  other.seqCountE = 1;
  static_cast<egp_SpatialNode&>(other.inSpatialGraphE.appendNode()).position = ets_Float3DVec(7, 7, 7);
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    SCOPED_TRACE(type);
    std::string form = formOf(other, type);
    form.resize(form.size() - 3);
    epi_MotionCorState into = filled();
    const std::string before = formOf(into, type);
    EXPECT_FALSE(errorOf([&] { epi_test::readFrom(into, form, type); }).empty());
    EXPECT_EQ(formOf(into, type), before);
    EXPECT_EQ(into.referencePositionsE.size(), 1);
  }
}

TEST_F(MotionCorState, CopiesEverythingComparesNothing) {
  epi_MotionCorState state = filled();
  epi_MotionCorState copied(state);
  EXPECT_EQ(copied.referencePositionsE.size(), 1);
  EXPECT_EQ(formOf(copied), formOf(state));
  EXPECT_TRUE(epi_MotionCorState().operator==(static_cast<const ebs_Object&>(state)));
  EXPECT_FALSE(epi_MotionCorState().operator==(static_cast<const ebs_Object&>(ebs_IntObj(1))));
  state.free();
  EXPECT_EQ(state.seqCountE, 3);
  EXPECT_DOUBLE_EQ(state.timeE, 2.5);
  EXPECT_EQ(state.inSpatialGraphE.numberOfNodes(), 0);
  EXPECT_EQ(state.momentumArrE.size(), 0);
  EXPECT_EQ(state.referencePositionsE.size(), 0);
  EXPECT_EQ(errorOf([&] { state = ebs_IntObj(1); }),
            err("ebs_Object& epi_MotionCorState::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'ebs_IntObj&' into 'epi_MotionCorState&'"));
}

}  // namespace
