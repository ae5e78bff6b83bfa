// ebs_Complex: the library's complex number, two floats (real, imaginary) with
// no class tag. Text form "( re + iim )", binary two little-endian floats.
// Division follows IEEE arithmetic (a zero divisor gives infinities or NaN,
// no error) in single precision, and in double where the squares or products
// of its parts leave the float range; conversions to and from the polar
// forms use the phase tables.
#ifndef KERNEL_COMMON_SRC_BASIC_COMPLEX_H_
#define KERNEL_COMMON_SRC_BASIC_COMPLEX_H_

#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/outstream.h"
#include "Kernel/common/src/Basic/phase.h"

class ebs_Complex {
 public:
  ebs_Complex() : re(0), im(0) {}
  ebs_Complex(float reA, float imA) : re(reA), im(imA) {}
  explicit ebs_Complex(const ebs_AbsPhase& valueA);

  ebs_Complex& operator/=(const ebs_Complex& bA);

  esm_OutStream& write(esm_OutStream& outA) const;
  esm_InStream& read(esm_InStream& inA);
  // The number alone in a file; load detects the io type from the first byte.
  void save(const char* fileA, esm_IOType ioTypeA) const;
  void load(const char* fileA);

  float re;
  float im;
};

ebs_Complex operator/(const ebs_Complex& aA, const ebs_Complex& bA);

// sqrt( re * re + im * im ) in double, rounded to float: the magnitude every
// conversion of complex values uses.
float ebs_magnitude(const ebs_Complex& valueA);

esm_OutStream& operator<<(esm_OutStream& outA, const ebs_Complex& valueA);
esm_InStream& operator>>(esm_InStream& inA, ebs_Complex& valueA);

#endif  // KERNEL_COMMON_SRC_BASIC_COMPLEX_H_
