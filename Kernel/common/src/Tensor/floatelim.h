// The float matrix's Gauss-Jordan elimination on packed rows. Each row holds
// the n working columns followed by the right-hand side's w columns, padded
// to whole groups of eight and aligned to 32 bytes, so one step is a single
// pass over each row. Results are those of the generic elimination in
// linalg_internal.h to the bit: the same pivots, the same row operations in
// the same order, each element a product and then a difference (no fused
// multiply-add); used columns keep 0 (or NaN), which no pivot search can
// pick. Not for callers outside Tensor/.
#ifndef KERNEL_COMMON_SRC_TENSOR_FLOATELIM_H_
#define KERNEL_COMMON_SRC_TENSOR_FLOATELIM_H_

#include <vector>

#include "Kernel/common/src/Basic/types.h"
#include "Kernel/common/src/Tensor/floatelim_step.h"

class ets_FloatMat;
class ets_FloatVec;

namespace ets_internal {

// The step kernels this processor runs (the portable one first).
std::vector<FloatElimStep> floatElimSteps();

class FloatElimination {
 public:
  // Loads mA (n x n, checked square with rows of n) with the identity or
  // vecA as right-hand side; sigA names the caller in errors.
  void loadInverse(const ets_FloatMat& mA, const char* sigA);
  void loadSolve(const ets_FloatMat& mA, const ets_FloatVec& vecA, const char* sigA);
  // Eliminates with full pivoting; false as soon as no nonzero pivot
  // remains (the right-hand side then holds the passes done so far). The
  // step kernel defaults to the best this processor runs.
  bool run(FloatElimStep stepA = nullptr);
  // The right-hand side's rows, in row order.
  void storeInverse(ets_FloatMat& mA) const;
  void storeSolution(ets_FloatVec& vecA) const;

  // The thread's instance (no call nests), so repeated systems of one
  // size allocate nothing.
  static FloatElimination& local();

 private:
  void reserve(int32 nA, int32 wA);
  void loadMatrix(const ets_FloatMat& mA);

  int32 nE = 0;
  int32 wE = 0;
  int32 strideE = 0;
  std::vector<float> storeE;
  std::vector<float*> rowsE;
  std::vector<float> rowMaxE;
  std::vector<char> pivotedE;
  std::vector<int32> permE;
};

}  // namespace ets_internal

#endif  // KERNEL_COMMON_SRC_TENSOR_FLOATELIM_H_
