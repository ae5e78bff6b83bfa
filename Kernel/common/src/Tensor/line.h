// ets_Line, a straight line in the plane in double precision: the points
// start + t * direction. A plain value (no object base, no tag): "start = ( x,
// y )" and "direction = ( x, y )" on two lines in text, four doubles in
// binary.
#ifndef KERNEL_COMMON_SRC_TENSOR_LINE_H_
#define KERNEL_COMMON_SRC_TENSOR_LINE_H_

#include "Kernel/common/src/Tensor/vec2d.h"

class ets_Line {
 public:
  // What intersect returns for parallel lines or a zero direction.
  static constexpr double kParallel = 3.4028234663852886e+38;

  ets_Line() {}
  ets_Line(const ets_Double2DVec& startA, const ets_Double2DVec& directionA) : start(startA), direction(directionA) {}
  ets_Line(const ets_Line& lineA) = default;
  virtual ~ets_Line() {}
  ets_Line& operator=(const ets_Line& lineA) = default;

  void set(const ets_Double2DVec& startA, const ets_Double2DVec& directionA) {
    // directionA may be this line's start (start and direction swapped took
    // the direction twice): it is taken before start changes.
    const ets_Double2DVec direction0(directionA);
    start = startA;
    direction = direction0;
  }
  // The parameter t, in units of this line's direction, at which it meets
  // lineA; kParallel when the two do not cross in one point.
  double intersect(const ets_Line& lineA) const;

  virtual const ebs_ClassId& classId() const;
  virtual esm_OutStream& write(esm_OutStream& outA) const;
  virtual esm_InStream& read(esm_InStream& inA);
  void save(const char* fileA, esm_IOType ioTypeA) const;
  void load(const char* fileA);

  ets_Double2DVec start;
  ets_Double2DVec direction;
};

#endif  // KERNEL_COMMON_SRC_TENSOR_LINE_H_
