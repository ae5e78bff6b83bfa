// ets_Int3DVec, the 3-D integer vector: a plain value (no object base, no
// tag), "( x, y, z )" in text and three raw int32 in binary. int32 sums,
// products and cross products wrap; squares feeding a length are formed in
// 64 bits; float and double components become integers by truncation toward
// zero, NaN giving 0 and out-of-range values saturating.
#ifndef KERNEL_COMMON_SRC_TENSOR_INT3DVEC_H_
#define KERNEL_COMMON_SRC_TENSOR_INT3DVEC_H_

#include "Kernel/common/src/Basic/classid.h"
#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/outstream.h"
#include "Kernel/common/src/Basic/tmplarr.h"
#include "Kernel/common/src/Tensor/vec3d.h"

class ets_Int3DVec {
 public:
  ets_Int3DVec() : x(0), y(0), z(0) {}
  ets_Int3DVec(int32 xA, int32 yA, int32 zA) : x(xA), y(yA), z(zA) {}
  ets_Int3DVec(const ets_Int3DVec& vecA) = default;
  ets_Int3DVec(const ets_Float3DVec& vecA) { operator=(vecA); }
  ets_Int3DVec(const ets_Double3DVec& vecA) { operator=(vecA); }
  virtual ~ets_Int3DVec() {}

  ets_Int3DVec& operator=(const ets_Int3DVec& vecA) = default;
  ets_Int3DVec& operator=(const ets_Float3DVec& vecA);
  ets_Int3DVec& operator=(const ets_Double3DVec& vecA);

  virtual const ebs_ClassId& classId() const;
  virtual esm_OutStream& write(esm_OutStream& outA) const;
  virtual esm_InStream& read(esm_InStream& inA);

  ets_Int3DVec operator+(const ets_Int3DVec& vecA) const;
  ets_Int3DVec operator-(const ets_Int3DVec& vecA) const;
  int32 operator*(const ets_Int3DVec& vecA) const;
  ets_Int3DVec cross(const ets_Int3DVec& vecA) const;
  ets_Int3DVec& operator+=(const ets_Int3DVec& vecA) { return *this = *this + vecA; }
  ets_Int3DVec& operator-=(const ets_Int3DVec& vecA) { return *this = *this - vecA; }
  // Each component becomes trunc(component * factor).
  ets_Int3DVec& operator*=(double factorA);
  bool operator==(const ets_Int3DVec& vecA) const { return x == vecA.x && y == vecA.y && z == vecA.z; }

  double norm2() const;
  double norm() const;
  // Components times 1 / norm, truncated: only an axis vector keeps a
  // non-zero component. The zero vector stays as it is.
  void normalize();
  [[nodiscard]] ets_Int3DVec normalized() const;

  void save(const char* fileA, esm_IOType ioTypeA) const;
  void load(const char* fileA);

  int32 x;
  int32 y;
  int32 z;
};

template <>
struct ert_ArrConverts<ets_Int3DVec, ets_Float3DVec> : std::true_type {};

#endif  // KERNEL_COMMON_SRC_TENSOR_INT3DVEC_H_
