// The seeded shuffles of the integer arrays: one key per element from the
// minimal standard generator, the float array's sort with a permutation, and
// the permutation applied. They live apart from their classes because they
// need the float array.
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/int64arr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/random.h"

namespace {

// Draws the keys and returns their ascending permutation; seedA becomes the
// last value drawn.
ebs_IntArr randomPermutation(int32 sizeA, double& seedA) {
  ebs_FloatArr keys;
  keys.size(sizeA);
  for (int32 i = 0; i < sizeA; ++i) {
    seedA = ebs_random(seedA);
    keys[i] = static_cast<float>(seedA);
  }
  ebs_FloatArr scratch;
  return scratch.sortWithIndex(keys, 0);
}

template <class Arr>
double shuffleArr(Arr& arrA, double seedA) {
  ebs_IntArr permutation = randomPermutation(arrA.size(), seedA);
  Arr copy(arrA);
  for (int32 k = 0; k < arrA.size(); ++k) arrA[k] = copy[permutation[k]];
  return seedA;
}

}  // namespace

double ebs_IntArr::shuffle(double seedA) { return shuffleArr(*this, seedA); }

double ebs_Int64Arr::shuffle(double seedA) { return shuffleArr(*this, seedA); }
