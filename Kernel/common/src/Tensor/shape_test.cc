// The 2-D line: crossing parameters with the parallel sentinel and its
// stream forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Kernel/common/src/Tensor/line.h"
#include "Kernel/common/src/Tensor/test_util.h"

namespace {

using ets_test::errorOf;
using ets_test::readFrom;
using ets_test::streamOf;

class Line : public ets_test::TensorTest {};

TEST_F(Line, IntersectAndParallel) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    ets_Double2DVec s1, d1, s2, d2;
    double t;
  };
  const Case kCases[] = {
      {{0, 0}, {1, 0}, {3, 5}, {0, 1}, 3},
      {{0, 0}, {2, 0}, {3, 5}, {0, 1}, 1.5},
      {{1, 1}, {1, 1}, {0, 4}, {1, -1}, 1},
      {{0, 0}, {1, 0}, {0, 1}, {-3, 0}, ets_Line::kParallel},  // parallel
      {{0, 0}, {0, 0}, {3, 5}, {0, 1}, ets_Line::kParallel},   // zero direction
      {{0, 0}, {1, 0}, {3, 5}, {0, 0}, ets_Line::kParallel},
      {{0, 0}, {1, 0}, {3, 5}, {nan, 1}, ets_Line::kParallel},  // NaN denominator
      {{0, 0}, {1e-20, 0}, {3, 5}, {0, 1e-20}, ets_Line::kParallel},  // below the threshold
      {{0, 0}, {1e-19, 0}, {3, 5}, {0, 1e-19}, 3e19},
      // Products that overflow a double: they gave 0 and infinity.
      {{0, 0}, {0x1p700, 0}, {3, 5}, {0, 0x1p700}, 3 * 0x1p-700},
      {{0, 0}, {1, 0}, {1e300, 5}, {0, 0x1p40}, 1e300},
      // Starts whose difference overflows: infinity times a zero normal gave
      // NaN, and an overflowed difference gave infinity for a finite t.
      {{-1e308, 0}, {0, 1}, {1e308, 5}, {1, 0}, 5},
      {{-1e308, 0}, {0, 1}, {1e308, 0}, {1, 0x1p-1000}, -std::ldexp(1e308, -999)},
      // A crossing far along large directions: their scaled denominator fell
      // below the parallel threshold that the unscaled one passes.
      {{0, 0}, {0x1p100, 0x1p-30}, {0, 0x1p930}, {0x1p100, 0}, 0x1p960},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.t, ets_Line(c.s1, c.d1).intersect(ets_Line(c.s2, c.d2))) << streamOf(ets_Line(c.s1, c.d1));
  }
  EXPECT_EQ(3.4028234663852886e+38, static_cast<double>(std::numeric_limits<float>::max()));
}

TEST_F(Line, StreamForms) {
  ets_Line line(ets_Double2DVec(1, 2), ets_Double2DVec(0, 1));
  EXPECT_EQ("start = ( 1, 2 )\ndirection = ( 0, 1 )\n", streamOf(line));
  std::string bytes = streamOf(line, esm_IO_BINARY);
  double values[4] = {1, 2, 0, 1};
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(values), 32), bytes);

  ets_Line exact(ets_Double2DVec(0.1, -1e300), ets_Double2DVec(M_PI, 5e-324));
  ets_Line back;
  readFrom(back, streamOf(exact, esm_IO_BINARY), esm_IO_BINARY);
  EXPECT_EQ(0, std::memcmp(&exact.start.x, &back.start.x, 8));
  EXPECT_EQ(M_PI, back.direction.x);
  EXPECT_EQ(5e-324, back.direction.y);
  readFrom(back, streamOf(exact));
  EXPECT_EQ(3.14159, back.direction.x);  // six significant digits
  EXPECT_EQ(-1e300, back.start.y);

  readFrom(back, "# a line\n  start = (4,5) direction = ( 6 , 7 )");
  EXPECT_EQ(7, back.direction.y);
  EXPECT_NE("(no error)", errorOf([&] { readFrom(back, "start =( 1, 2 )\ndirection = ( 0, 1 )\n"); }));
  EXPECT_NE("(no error)", errorOf([&] { readFrom(back, "start = ( 1, 2 )\ndirection =( 0, 1 )\n"); }));
}

}  // namespace
