/*
 * Finds support vector multipliers by repeatedly solving two-variable subproblems in closed form,
 * and carries the whole training state through copying and streaming. setVectors must come first,
 * then setClass, then train. train loops over trainPass, which hands samples to examine; examine
 * picks a partner for a violating sample and optimizePair moves the two multipliers. The passes
 * share one error array, holding each sample's output minus its label with the threshold left out,
 * plus the indices of its largest and smallest entries. Each successful pair step refreshes that
 * array and both indices, so the next partner choice relies on current values.
 */
#include "Kernel/common/src/Statistics/svmtrain.h"

#include <cmath>

#include "Kernel/common/src/Basic/random.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Statistics/stat_internal.h"

using est_internal::checkedSource;
using est_internal::expectLabel;
using est_internal::isText;
using est_internal::writeField;

namespace {

// Shared by both classes and by writing and reading alike, so a change of either stored layout
// touches the version of both.
const int32 kVersion = 100;
const float kFloatMax = 3.40282347e+38f;
// Iterations of the unlimited mode and of any larger limit; converging
// trainings take thousands.
const int32 kMaxUnlimitedIterations = 100000;

}  // namespace

// ---- est_SVMTrainParam ----

est_SVMTrainParam::est_SVMTrainParam(const est_SVMTrainParam& paramA) : ert_RefCounted(), ebs_Object(paramA) {
  operator=(paramA);
}

est_SVMTrainParam::est_SVMTrainParam(const ebs_Object& objectA) { operator=(objectA); }

// Assigning a default-constructed object makes the member initialisers in the class the single
// source of the defaults.
void est_SVMTrainParam::init() { *this = est_SVMTrainParam(); }

est_SVMTrainParam& est_SVMTrainParam::operator=(const est_SVMTrainParam& paramA) {
  if (this == &paramA) return *this;
  smbE = paramA.smbE;
  tolE = paramA.tolE;
  epsE = paramA.epsE;
  cacheMatrixE = paramA.cacheMatrixE;
  maxIterationsE = paramA.maxIterationsE;
  return *this;
}

ebs_Object& est_SVMTrainParam::operator=(const ebs_Object& objectA) {
  return operator=(checkedSource<est_SVMTrainParam>(
      objectA, est_CID_SVMTrainParam, "ebs_Object& est_SVMTrainParam::operator=( const ebs_Object& objectA )"));
}

bool est_SVMTrainParam::operator==(const ebs_Object& objectA) const { return objectA.isA(classId()); }

const ebs_ClassId& est_SVMTrainParam::classId() const { return est_classIdOf(est_CID_SVMTrainParam); }

// Field order and label text form the stored format: read asks for the same labels in the same
// sequence, so the two methods must change together.
esm_OutStream& est_SVMTrainParam::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  writeField(outA, "smb = ", [&] { outA.write(smbE); });
  writeField(outA, "tol = ", [&] { outA.write(tolE); });
  writeField(outA, "eps = ", [&] { outA.write(epsE); });
  writeField(outA, "cache matrix = ", [&] { outA.write(cacheMatrixE); });
  writeField(outA, "max iterations = ", [&] { outA.write(maxIterationsE); });
  return outA;
}

esm_InStream& est_SVMTrainParam::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  expectLabel(inA, "smb =");
  inA.read(smbE);
  expectLabel(inA, "tol =");
  inA.read(tolE);
  expectLabel(inA, "eps =");
  inA.read(epsE);
  expectLabel(inA, "cache matrix =");
  inA >> cacheMatrixE;
  expectLabel(inA, "max iterations =");
  inA.read(maxIterationsE);
  return inA;
}

// ---- est_SVMTrainData ----

est_SVMTrainData::est_SVMTrainData(const est_SVMTrainData& dataA) : ert_RefCounted(), ebs_Object(dataA) {
  operator=(dataA);
}

est_SVMTrainData::est_SVMTrainData(const ebs_Object& objectA) { operator=(objectA); }

// Resets the scalars only. Arrays, kernel and parameters stay, which is why free() empties the
// containers itself before calling this.
void est_SVMTrainData::init() {
  maxErrIndE = 0;
  minErrIndE = 0;
  rndSeedE = 0.0f;
  thrE = 0.0f;
}

est_SVMTrainData& est_SVMTrainData::operator=(const est_SVMTrainData& dataA) {
  if (this == &dataA) return *this;
  if (dataA.kernelRefE.isNull()) {
    kernelRefE.release();
  } else {
    // Cloning gives each state a kernel object of its own; the null test above is needed because
    // an empty reference has nothing to clone.
    kernelRefE = dataA.kernelRefE.get()->clone();
  }
  trainParamE = dataA.trainParamE;
  vecArrE = dataA.vecArrE;
  clsArrE = dataA.clsArrE;
  alpArrE = dataA.alpArrE;
  errArrE = dataA.errArrE;
  maxErrIndE = dataA.maxErrIndE;
  minErrIndE = dataA.minErrIndE;
  rndSeedE = dataA.rndSeedE;
  kernelMatrixE = dataA.kernelMatrixE;
  thrE = dataA.thrE;
  return *this;
}

ebs_Object& est_SVMTrainData::operator=(const ebs_Object& objectA) {
  return operator=(checkedSource<est_SVMTrainData>(
      objectA, est_CID_SVMTrainData, "ebs_Object& est_SVMTrainData::operator=( const ebs_Object& objectA )"));
}

bool est_SVMTrainData::operator==(const ebs_Object& objectA) const { return objectA.isA(classId()); }

const ebs_ClassId& est_SVMTrainData::classId() const { return est_classIdOf(est_CID_SVMTrainData); }

esm_OutStream& est_SVMTrainData::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  writeField(outA, "kernel ref =    ", [&] { kernelRefE.write(outA); });
  writeField(outA, "train param =   ", [&] { trainParamE.write(outA); });
  writeField(outA, "vec arr =       ", [&] { vecArrE.write(outA); });
  writeField(outA, "cls arr =       ", [&] { clsArrE.write(outA); });
  writeField(outA, "alp arr =       ", [&] { alpArrE.write(outA); });
  writeField(outA, "err arr =       ", [&] { errArrE.write(outA); });
  writeField(outA, "max err ind =   ", [&] { outA.write(maxErrIndE); });
  writeField(outA, "min err ind =   ", [&] { outA.write(minErrIndE); });
  writeField(outA, "rnd seed =      ", [&] { outA.write(rndSeedE); });
  writeField(outA, "kernel matrix = ", [&] { kernelMatrixE.write(outA); });
  writeField(outA, "thr = ", [&] { outA.write(thrE); });
  return outA;
}

esm_InStream& est_SVMTrainData::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  // Into a fresh state, checked whole before it replaces this one.
  est_SVMTrainData d;
  expectLabel(inA, "kernel ref =");
  d.kernelRefE.read(inA);
  expectLabel(inA, "train param =");
  d.trainParamE.read(inA);
  expectLabel(inA, "vec arr =");
  d.vecArrE.read(inA);
  expectLabel(inA, "cls arr =");
  d.clsArrE.read(inA);
  expectLabel(inA, "alp arr =");
  d.alpArrE.read(inA);
  expectLabel(inA, "err arr =");
  d.errArrE.read(inA);
  expectLabel(inA, "max err ind =");
  inA.read(d.maxErrIndE);
  expectLabel(inA, "min err ind =");
  inA.read(d.minErrIndE);
  expectLabel(inA, "rnd seed =");
  inA.read(d.rndSeedE);
  expectLabel(inA, "kernel matrix =");
  d.kernelMatrixE.read(inA);
  expectLabel(inA, "thr =");
  inA.read(d.thrE);
  d.checkConsistent("esm_InStream& est_SVMTrainData::read( esm_InStream& inA )");
  *this = d;
  return inA;
}

void est_SVMTrainData::checkConsistent(const char* signatureA) const {
  // An empty kernel reference is taken (the defaults and a freed state are
  // written with one); it is refused when training needs the kernel.
  if (!kernelRefE.isNull() && dynamic_cast<const ets_ScalarRelation*>(kernelRefE.get()) == nullptr) {
    throw ert_Error("%s:\ntraining state holds no kernel", signatureA);
  }
  // The vector count is the yardstick for every other size. With no vectors and no labels, both
  // conditions below hold and the state is accepted.
  int32 n = vecArrE.size();
  // Labels, multipliers and errors come together (setClass) or not at all.
  bool labelled = clsArrE.size() == n && alpArrE.size() == n && errArrE.size() == n;
  bool unlabelled = clsArrE.size() == 0 && alpArrE.size() == 0 && errArrE.size() == 0;
  if (!labelled && !unlabelled) {
    throw ert_Error("%s:\n%i vectors, %i labels, %i multipliers and %i errors do not match", signatureA, n,
                    clsArrE.size(), alpArrE.size(), errArrE.size());
  }
  // Fresh or unlabelled states carry index 0 with an empty error array, so the limit is raised to
  // 1 to let that 0 through. With 5 errors the valid indices are 0 to 4.
  int32 limit = errArrE.size() > 0 ? errArrE.size() : 1;
  if (maxErrIndE < 0 || maxErrIndE >= limit || minErrIndE < 0 || minErrIndE >= limit) {
    throw ert_RangeError("%s:\nerror index %i or %i outside [0, %i)", signatureA, maxErrIndE, minErrIndE, limit);
  }
  if (trainParamE.cacheMatrix()) {
    bool fits = kernelMatrixE.size() == n;
    // The matrix is an upper triangle: row i starts at the diagonal and has n - i entries, so 3
    // vectors need rows of 3, 2 and 1. Starting from the row count test keeps the loop from
    // indexing rows that do not exist.
    for (int32 i = 0; fits && i < n; ++i) fits = kernelMatrixE[i].size() == n - i;
    if (!fits) throw ert_Error("%s:\nkernel matrix does not match %i vectors", signatureA, n);
  } else if (kernelMatrixE.size() != 0) {
    throw ert_Error("%s:\nkernel matrix held while \"cache matrix\" is false", signatureA);
  }
}

// The training parameters survive this call; setVectors replaces them explicitly afterwards.
void est_SVMTrainData::free() {
  kernelRefE.release();
  vecArrE.free();
  clsArrE.free();
  alpArrE.free();
  errArrE.free();
  kernelMatrixE.free();
  init();
}

// Needs a non-empty reference, which optimizePair checks before any uncached evaluation. The
// reference cast throws std::bad_cast if the object is of another kind.
const ets_ScalarRelation& est_SVMTrainData::kernel() const {
  return dynamic_cast<const ets_ScalarRelation&>(*kernelRefE.get());
}

float est_SVMTrainData::kernelValue(int32 iA, int32 jA) const {
  if (trainParamE.cacheMatrix()) {
    // Only pairs with row <= column are stored, so the indices are swapped when needed, which
    // relies on a symmetric kernel. For example, (1, 2) and (2, 1) both read row 1, entry 1.
    return iA <= jA ? kernelMatrixE[iA][jA - iA] : kernelMatrixE[jA][iA - jA];
  }
  return kernel().relation(vecArrE[iA], vecArrE[jA]);
}

float est_SVMTrainData::diagonalValue(int32 iA) const {
  if (trainParamE.cacheMatrix()) return kernelMatrixE[iA][0];
  return kernel().relation(vecArrE[iA]);
}

void est_SVMTrainData::setVectors(const ets_FloatVecArr& vecArrA, const ets_ScalarRelation& kernelA,
                                  const est_SVMTrainParam& paramA) {
  // The arguments may be this data's own (d.setVectors( d.vecArr(),
  // d.kernel(), d.trainParam() )), which free() emptied and released before
  // they were read (the vectors were lost, the kernel read after it was
  // freed): own vectors are copied aside, the kernel kept and the
  // parameters copied until they are taken.
  const ebs_ObjectPtr formerKernel = kernelRefE.ptr();
  const est_SVMTrainParam param(paramA);
  ets_FloatVecArr ownVectors;
  if (&vecArrA == &vecArrE) ownVectors = vecArrE;
  const ets_FloatVecArr& vectors = &vecArrA == &vecArrE ? ownVectors : vecArrA;
  // Empties the labels, multipliers and errors too, so setClass has to be called again before
  // training can do anything.
  free();
  vecArrE = vectors;
  kernelRefE = kernelA.clone();
  trainParamE = param;
  int32 n = vecArrE.size();
  if (trainParamE.cacheMatrix()) {
    kernelMatrixE.size(n);
    for (int32 i = 0; i < n; ++i) {
      kernelMatrixE[i].size(n - i);
      // Column j is relative to the diagonal, hence i + j. Filling takes n(n + 1) / 2 kernel
      // evaluations, 10 for 4 vectors, and memory grows likewise.
      for (int32 j = 0; j < n - i; ++j) kernelMatrixE[i][j] = kernelA.relation(vecArrE[i], vecArrE[i + j]);
    }
  }
}

void est_SVMTrainData::setClass(const ebs_IntArr& clsArrA) {
  int32 n = vecArrE.size();
  if (clsArrA.size() != n) {
    throw ert_Error("%s:\nvector array and class array differ in size",
                    "void est_SVMTrainData::setClass( const ebs_IntArr& clsArrA )");
  }
  clsArrE = clsArrA;
  alpArrE.size(n);
  alpArrE.fill(0.0f);
  errArrE.size(n);
  // With all multipliers 0 the output is 0 for each sample, so the error, output minus label, is
  // just the negated label. Labels +1 and -1 give errors -1 and +1, hence a maximum index of 1 and
  // a minimum index of 0.
  for (int32 i = 0; i < n; ++i) errArrE[i] = -label(i);
  maxErrIndE = errArrE.maxIndex();
  minErrIndE = errArrE.minIndex();
  rndSeedE = 0.0f;
}

// Visits the samples strictly between the bounds first, as these are the cheap candidates, and
// sweeps all samples only if none of them led to a change. A result of 0 therefore means that a
// full sweep found nothing to improve, which train takes as convergence.
float est_SVMTrainData::trainPass() {
  float smb = trainParamE.smb();
  int32 changed = 0;
  for (int32 i = 0; i < alpArrE.size(); ++i) {
    if (alpArrE[i] > 0.0f && alpArrE[i] < smb && examine(i)) ++changed;
  }
  if (changed == 0) {
    for (int32 i = 0; i < clsArrE.size(); ++i) {
      if (examine(i)) ++changed;
    }
  }
  // The divisor is the full sample count even when only the first loop ran: 2 changes among 8
  // samples give 0.25. Without labels this is 0 / 0, a NaN that train tests for.
  return static_cast<float>(static_cast<double>(changed) / static_cast<double>(clsArrE.size()));
}

int32 est_SVMTrainData::train() {
  int32 limit = trainParamE.maxIterations();
  // Only -1 means unlimited; 0 and lower negatives leave the state untouched.
  if (limit == 0 || limit < -1) return 0;
  int32 count = 0;
  for (;;) {
    ++count;
    float ratio = trainPass();
    if (ratio == 0.0f || std::isnan(ratio)) break;  // nothing changed, or no samples
    // Tested after the pass, so a limit of 1 still performs one pass.
    if (limit != -1 && count >= limit) break;
    // Without a limit, an eps of 0, NaN or below never converged: its steps
    // count as progress though they change nothing; a tiny eps, or the
    // default bound (smb of 3.4e38) on data no hyperplane separates, whose
    // multipliers grow by a step a pass until eps stops them, ran for as
    // many passes as 1 / eps allows, and a stored limit of 2147483647 as
    // many as that. The unlimited mode and larger limits end here, as a
    // non-convergence.
    if ((limit == -1 || limit > kMaxUnlimitedIterations) && count >= kMaxUnlimitedIterations) {
      ert_warning("est_SVMTrainData::train:no convergence within %i iterations\n", count);
      return count;
    }
  }
  // A limited run counts the last pass even if it changed nothing, while the unlimited run leaves
  // that confirming pass out. Three changing passes followed by an idle one return 4 with a larger
  // limit and 3 without; an unlabelled state returns 1 and 0.
  if (limit != -1) return count;
  return count - 1;
}

// Returns true only if a pair containing this sample was actually moved. Partners are tried in
// three stages, from the most promising to an exhaustive walk, and the first success ends the
// search.
bool est_SVMTrainData::examine(int32 indA) {
  if (indA < 0 || indA >= errArrE.size()) {
    throw ert_RangeError("bool est_SVMTrainData::examine( int32 indA ):\nindex %i outside [0, %i)", indA,
                         errArrE.size());
  }
  float smb = trainParamE.smb();
  float tol = trainParamE.tol();
  float e2 = errArrE[indA] - thrE;
  float a2 = alpArrE[indA];
  // Label times error equals the margin minus 1 for labels of +1 or -1. Right after setClass it is
  // -1 for each sample, so with a multiplier of 0 and the default tolerance each one violates its
  // condition.
  float r2 = label(indA) * e2;
  // A violation counts only if the multiplier has room to move: down from above 0 when the margin
  // is too large, up from below the bound when it is too small.
  if (!((a2 > 0.0f && r2 > tol) || (a2 < smb && r2 < -tol))) return false;

  float dMax = errArrE[maxErrIndE] - errArrE[indA];
  float dMin = errArrE[indA] - errArrE[minErrIndE];
  // The step size grows with the error difference, so the extreme lying farther from this sample's
  // error is tried first. With extremes 1 and -1 and an own error of -1, the distances are 2 and 0
  // and the maximum wins. If the sample is itself the chosen extreme, optimizePair declines the
  // pair.
  int32 i1 = dMax > dMin ? maxErrIndE : minErrIndE;
  if (optimizePair(i1, indA)) return true;

  // The seed is part of the stored state, so a resumed training goes on from the same value.
  rndSeedE = ebs_nextRandom(rndSeedE);
  int32 n = clsArrE.size();
  if (n <= 0) return false;
  int32 start = static_cast<int32>(static_cast<float>(n) * rndSeedE);
  for (int32 k = 0; k < n; ++k) {
    // The remainder wraps the walk so that each index is met once: 5 samples and a start of 2 give
    // 2, 3, 4, 0, 1.
    int32 j = (start + k) % n;
    if (alpArrE[j] > 0.0f && alpArrE[j] < smb && optimizePair(j, indA)) return true;
  }
  for (int32 k = 0; k < n; ++k) {
    if (optimizePair((start + k) % n, indA)) return true;
  }
  return false;
}

// Moves two multipliers along the line that keeps their label-weighted sum constant, then brings
// errors, extremes and threshold up to date. A return of false leaves the state as it was.
bool est_SVMTrainData::optimizePair(int32 ind1A, int32 ind2A) {
  int32 n = errArrE.size();
  if (ind1A < 0 || ind1A >= n || ind2A < 0 || ind2A >= n) {
    throw ert_RangeError("bool est_SVMTrainData::optimizePair( int32 ind1A, int32 ind2A ):\nindex %i or %i outside "
                         "[0, %i)",
                         ind1A, ind2A, n);
  }
  if (ind1A == ind2A) return false;
  // Without a cached matrix the kernel values come from the kernel: a state
  // read without one would dereference an empty reference.
  if (!trainParamE.cacheMatrix() && kernelRefE.isNull()) {
    throw ert_Error("bool est_SVMTrainData::optimizePair( int32 ind1A, int32 ind2A ):\ntraining state holds no kernel");
  }
  float c = trainParamE.smb();
  // An infinite bound lets a multiplier become infinite, and every error,
  // the threshold and the machine's values NaN.
  if (std::isinf(c) && c > 0) {
    throw ert_Error("bool est_SVMTrainData::optimizePair( int32 ind1A, int32 ind2A ):\nbound smb %g is not finite",
                    static_cast<double>(c));
  }
  float tol = trainParamE.tol();
  float eps = trainParamE.eps();
  float y1 = label(ind1A);
  float y2 = label(ind2A);
  float alpha1 = alpArrE[ind1A];
  float alpha2 = alpArrE[ind2A];
  float err1 = errArrE[ind1A];
  float err2 = errArrE[ind2A];

  float lo, hi;
  if (y1 != y2) {
    // The ends of the segment on which both multipliers stay within [0, c]. For unequal labels
    // their difference is fixed: 0.25 and 0.75 with c = 1 give [0.5, 1]. For equal labels the sum
    // is fixed: 0.75 and 0.5 give [0.25, 1].
    lo = std::fmax(0.0f, alpha2 - alpha1);
    hi = std::fmin(c, c + (alpha2 - alpha1));
  } else {
    lo = std::fmax(0.0f, alpha1 + alpha2 - c);
    hi = std::fmin(c, alpha1 + alpha2);
  }
  // Curvature along that line, the squared distance of the two samples in the kernel's feature
  // space. It is 0 for identical vectors, so the division below needs the positive test.
  float eta = (diagonalValue(ind1A) + diagonalValue(ind2A)) + (-2.0f * kernelValue(ind1A, ind2A));
  float a;
  if (eta > 0.0f) {
    // The unconstrained optimum, clipped to the segment afterwards. From a fresh state with labels
    // +1 and -1, errors -1 and 1 and a curvature of 2, the step is (-2 * -1) / 2 = 1.
    a = alpha2 + ((err1 - err2) * y2) / eta;
    if (a <= lo) a = lo;
    if (a > hi) a = hi;
  } else {
    // Without positive curvature there is no interior optimum to compute, so the sign of the slope
    // selects an end of the segment.
    a = (err1 - err2) * y2 > 0.0f ? hi : lo;
  }
  // Relative progress test: the step must reach about eps times the sum of old and new value. The
  // added eps keeps the bar above 0 when both multipliers are 0, given the default eps.
  if (eps * ((alpha2 + eps) + a) > std::fabs(a - alpha2)) return false;

  // The partner absorbs the change: with unequal labels both move in the same direction, with
  // equal labels in opposite ones. A rise of 1 in the second raises the first by 1 when the labels
  // differ.
  float b = alpha1 + (alpha2 - a) * (y1 * y2);
  // Snapping to the bounds keeps rounding leftovers from passing as interior multipliers, which
  // would attract extra examinations and set the threshold.
  if (b < tol) b = 0.0f;
  if (b > c - tol) b = c;
  // A stored eps of 0, NaN or of a magnitude too small to scale passes the
  // progress test with a step that changes neither multiplier: reported as a
  // change, it kept an unlimited training sweeping for ever.
  if (a == alpha2 && b == alpha1) return false;
  float d1 = y1 * (b - alpha1);
  float d2 = y2 * (a - alpha2);

  float top = -kFloatMax;
  float bottom = kFloatMax;
  for (int32 k = 0; k < n; ++k) {
    // The errors are linear in the multipliers, so adding the two weighted kernel rows replaces a
    // full recomputation. The threshold does not enter here; examine subtracts it.
    float e = (d1 * kernelValue(ind1A, k) + d2 * kernelValue(ind2A, k)) + errArrE[k];
    errArrE[k] = e;
    // The extremes are found again in the same loop since any entry may have moved. Strict
    // comparisons let the lowest index win a tie.
    if (e > top) {
      maxErrIndE = k;
      top = e;
    }
    if (e < bottom) {
      minErrIndE = k;
      bottom = e;
    }
  }
  alpArrE[ind1A] = b;
  alpArrE[ind2A] = a;
  // A sample strictly inside the bounds should lie exactly on the margin, so its updated error
  // becomes the threshold, making its net error 0. This must follow the loop above. If both
  // multipliers sit at a bound, the former threshold stays.
  if (b > 0.0f && b < c) {
    thrE = errArrE[ind1A];
  } else if (a > 0.0f && a < c) {
    thrE = errArrE[ind2A];
  }
  return true;
}
