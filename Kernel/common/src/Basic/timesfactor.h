// A count or sum times a stored factor, where a count of 0 gives 0 whatever
// the factor: the text readers take "inf", and 0 x inf is NaN, which a
// feature would hand back as its rating of every patch that counted
// nothing. Every other product keeps its bits (-0 for a finite negative
// factor among them).
#ifndef KERNEL_COMMON_SRC_BASIC_TIMESFACTOR_H_
#define KERNEL_COMMON_SRC_BASIC_TIMESFACTOR_H_

#include <cmath>

template <class Real>
inline Real ebs_timesFactor(Real countA, Real factorA) {
  return countA == Real(0) && std::isinf(factorA) ? Real(0) : countA * factorA;
}

#endif  // KERNEL_COMMON_SRC_BASIC_TIMESFACTOR_H_
