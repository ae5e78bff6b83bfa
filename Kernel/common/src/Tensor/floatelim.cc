/*
 * Inverts float matrices and solves linear systems by Gauss-Jordan elimination with full pivoting.
 * A caller loads a system, calls run(), and stores the result if run() returned true. Loading
 * calls reserve(), which resets the row pointers, the pivot marks and the column order that the
 * previous run changed. run() chooses the pivots and hands the arithmetic to a step kernel, which
 * also returns the row maxima that the next pivot search relies on.
 */
#include "Kernel/common/src/Tensor/floatelim.h"

#include <cmath>
#include <cstddef>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/Tensor/linalg_internal.h"

namespace ets_internal {

void floatElimStep(float* const* rowsA, int32_t nA, int32_t pivotA, int32_t usedA, int32_t colPosA, float pA,
                   int32_t beginA, int32_t liveEndA, int32_t endA, float* rowMaxA) {
  float* pivot = rowsA[pivotA];
  // The first unused column moves into the pivot's place, and its old place becomes a used column
  // holding 0. The pivot value is lost here, which is why its reciprocal comes in as pA. The same
  // move is made in every other row below, so all rows keep one column order.
  pivot[colPosA] = pivot[usedA];
  pivot[usedA] = 0.0f;
  MatRhs<float, ets_FloatMat>::scale(pivot + beginA, endA - beginA, pA);
  for (int32_t l = 0; l < nA; ++l) {
    if (l == pivotA) continue;
    float* row = rowsA[l];
    // The factor has to be saved before the move overwrites it.
    const float f = row[colPosA];
    row[colPosA] = row[usedA];
    row[usedA] = 0.0f;
    MatRhs<float, ets_FloatMat>::subtract(row + beginA, pivot + beginA, endA - beginA, f);
    // The range stops at liveEndA so that the right-hand side never counts as a pivot candidate.
    // The pivot row's own maximum is left stale, since run() no longer looks at rows marked as
    // pivoted.
    rowMaxA[l] = largestMagnitude(row, beginA, liveEndA);
  }
}

std::vector<FloatElimStep> floatElimSteps() {
  std::vector<FloatElimStep> steps{&floatElimStep};
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) steps.push_back(&floatElimStepAvx2);
#endif
  return steps;
}

namespace {

FloatElimStep bestFloatElimStep() {
  static const FloatElimStep best = floatElimSteps().back();
  return best;
}

}  // namespace

FloatElimination& FloatElimination::local() {
  thread_local FloatElimination e;
  return e;
}

void FloatElimination::reserve(int32 nA, int32 wA) {
  nE = nA;
  wE = wA;
  // Rounds up to a multiple of eight: n = 5 with w = 5 gives 17 & ~7 = 16.
  strideE = (nA + wA + 7) & ~7;
  const size_t floats = static_cast<size_t>(nA) * static_cast<size_t>(strideE);
  // Eight floats more, so the rows can start on a 32-byte boundary.
  if (storeE.size() < floats + 8) storeE.resize(floats + 8);
  // Taken after the resize, which may move the storage. An address 16 bytes past a boundary skips
  // 16 bytes, or 4 floats; one already on a boundary skips none. The skip is at most 7 floats,
  // within the 8 added above.
  const uintptr_t at = reinterpret_cast<uintptr_t>(storeE.data());
  float* base = storeE.data() + ((32 - (at & 31)) & 31) / sizeof(float);
  rowsE.resize(static_cast<size_t>(nA));
  for (int32 i = 0; i < nA; ++i) rowsE[i] = base + static_cast<size_t>(i) * static_cast<size_t>(strideE);
  rowMaxE.resize(static_cast<size_t>(nA));
  pivotedE.assign(static_cast<size_t>(nA), 0);
  permE.resize(static_cast<size_t>(nA));
  for (int32 k = 0; k < nA; ++k) permE[k] = k;
}

void FloatElimination::loadMatrix(const ets_FloatMat& mA) {
  for (int32 i = 0; i < nE; ++i) {
    float* r = rowsE[i];
    const float* src = mA.data[i].data;
    for (int32 j = 0; j < nE; ++j) r[j] = src[j];
    // The storage is reused, so the padding would otherwise hold values of an earlier system, and
    // the steps compute on it up to strideE.
    for (int32 j = nE + wE; j < strideE; ++j) r[j] = 0.0f;
  }
}

void FloatElimination::loadInverse(const ets_FloatMat& mA, const char* sigA) {
  const int32 n = squareSize(mA, sigA);
  reserve(n, n);
  loadMatrix(mA);
  for (int32 i = 0; i < n; ++i) {
    float* rhs = rowsE[i] + n;
    for (int32 j = 0; j < n; ++j) rhs[j] = 0.0f;
    rhs[i] = 1.0f;
  }
}

void FloatElimination::loadSolve(const ets_FloatMat& mA, const ets_FloatVec& vecA, const char* sigA) {
  const int32 n = squareSize(mA, sigA);
  if (vecA.size() != n) throw ert_Error("%s: matrix size differs from vector size", sigA);
  reserve(n, 1);
  loadMatrix(mA);
  for (int32 i = 0; i < n; ++i) rowsE[i][n] = vecA.data[i];
}

void FloatElimination::storeInverse(ets_FloatMat& mA) const {
  mA.size(nE, nE);
  for (int32 i = 0; i < nE; ++i) {
    // Row i can be copied straight out because run() moves the pivot row of column i to position
    // i.
    const float* rhs = rowsE[i] + nE;
    float* dst = mA.data[i].data;
    for (int32 j = 0; j < nE; ++j) dst[j] = rhs[j];
  }
}

void FloatElimination::storeSolution(ets_FloatVec& vecA) const {
  vecA.size(nE);
  for (int32 i = 0; i < nE; ++i) vecA.data[i] = rowsE[i][nE];
}

bool FloatElimination::run(FloatElimStep stepA) {
  const FloatElimStep step = stepA != nullptr ? stepA : bestFloatElimStep();
  const int32 n = nE;
  float* const* rows = rowsE.data();
  float* rowMax = rowMaxE.data();
  char* pivoted = pivotedE.data();
  int32* perm = permE.data();
  for (int32 j = 0; j < n; ++j) rowMax[j] = largestMagnitude(rows[j], 0, n);
  // As in the generic elimination: finite input that overflows on the way
  // has no solution in float.
  bool finite = true;
  for (int32 j = 0; finite && j < n; ++j) finite = allFinite(rows[j], n + wE);
  for (int32 used = 0; used < n; ++used) {
    // The first row (in row order) holding the largest magnitude; each
    // step leaves every row's maximum over the columns not yet used.
    float big = 0.0f;
    int32 row = -1;
    for (int32 j = 0; j < n; ++j) {
      if (!pivoted[j] && rowMax[j] > big) {
        big = rowMax[j];
        row = j;
      }
    }
    // No row means that no unpivoted row has a maximum above 0. An infinite maximum ends the run
    // only if the input was finite, that is, if it arose from overflow during the steps.
    if (row < 0 || (finite && std::isinf(big))) return false;
    // The leftmost (by original column) of equal values in that row.
    const float* r = rows[row];
    int32 col = -1;
    int32 colPos = -1;
    for (int32 s = used; s < n; ++s) {
      // The columns have been moved by earlier steps, so position no longer tells the original
      // order; perm does.
      if (std::fabs(r[s]) == big && (col < 0 || perm[s] < col)) {
        col = perm[s];
        colPos = s;
      }
    }
    // One mark serves row and column, because the pivot row of column col is about to take
    // position col. For {{0, 2}, {4, 0}} the 4 is chosen first and its row moves to position 0;
    // the 2 follows at position 1, and the inverse is {{0, 0.25}, {0.5, 0}}.
    pivoted[col] = 1;
    // The pivot column joins the used ones at the front of the live range
    // (the step moves the elements).
    const int32 t = perm[colPos];
    perm[colPos] = perm[used];
    perm[used] = t;
    // Only the pointers are exchanged, and rows sees the change because it points into rowsE. The
    // row maxima need no exchange: the step recomputes them for every row but the pivot's.
    if (row != col) {
      float* other = rowsE[row];
      rowsE[row] = rowsE[col];
      rowsE[col] = other;
    }
    const float p = 1.0f / rows[col][colPos];
    // As in the generic elimination: no inverse in float for such a pivot.
    if (std::isinf(p)) return false;
    // The start is rounded down to a group of eight: 0 while used is below 7, then 8 from used =
    // 7. The used columns that this includes hold 0, so working on them again does no harm.
    step(rows, n, col, used, colPos, p, (used + 1) & ~7, n, strideE, rowMax);
  }
  // The pivot search never looks at the right-hand side, so an overflow there is caught only here.
  for (int32 j = 0; finite && j < n; ++j) {
    if (!allFinite(rows[j] + n, wE)) return false;
  }
  return true;
}

}  // namespace ets_internal
