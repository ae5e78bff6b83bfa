#include "Kernel/common/src/Basic/doublearr.h"

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/typedarr_internal.h"

#include <cmath>

ebs_DoubleArr::ebs_DoubleArr(int32 sizeA) { size(sizeA); }

ebs_DoubleArr::ebs_DoubleArr(const ebs_DoubleArr& arrA) : ert_RefCounted(), ert_TmplArr<double>(), ebs_Object() {
  operator=(arrA);
}

ebs_DoubleArr::ebs_DoubleArr(const ebs_Object& objectA) { operator=(objectA); }

ebs_DoubleArr::~ebs_DoubleArr() { ert_TmplArr<double>::free(); }

ebs_DoubleArr& ebs_DoubleArr::operator=(const ert_TmplArr<double>& arrA) {
  ert_TmplArr<double>::operator=(arrA);
  return *this;
}


bool ebs_DoubleArr::operator==(const ebs_DoubleArr& arrA) const {
  if (sizeE != arrA.sizeE) return false;
  for (int32 i = 0; i < sizeE; ++i) {
    if (!ebs_arr::tolerantEqual(data[i], arrA.data[i], 0.0001)) return false;
  }
  return true;
}

const ebs_ClassId& ebs_DoubleArr::classId() const { return ebs_basicClassId(ebs_CID_DoubleArr); }

esm_OutStream& ebs_DoubleArr::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_arr::writeBody(outA, *this, "esm_OutStream& ebs_DoubleArr::write( esm_OutStream& outA ) const");
  return outA;
}

esm_InStream& ebs_DoubleArr::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_arr::readBody(inA, *this, ebs_arr::kCountedOnly, "esm_InStream& ebs_DoubleArr::read( esm_InStream& inA )");
  return inA;
}

void ebs_DoubleArr::free() { ert_TmplArr<double>::free(); }

// Sums and squares that leave the double range on the way although the
// mean or the variance lies in it are taken again on elements scaled by a
// power of two (exact but for subnormal parts, which such sums cannot feel).
namespace {

// 2^31 elements scaled by 2^-32 cannot overflow their sum.
constexpr double kMeanScale = 0x1p-32;

double scaledSum(const ert_TmplArr<double>& arrA) {
  double s = 0;
  for (int32 i = 0; i < arrA.sizeE; ++i) s += arrA.data[i] * kMeanScale;
  return s;
}

// Distances up to 2^1025 scaled by 2^-530 square to at most 2^990, which
// 2^31 of cannot overflow; the quotient is scaled back in two steps.
constexpr double kVarianceScale = 0x1p-530;
constexpr double kVarianceUnscale = 0x1p530;

}  // namespace

double ebs_DoubleArr::sum() const {
  if (sizeE <= 0) {
    ert_warning("double ebs_DoubleArr::sum() const: array is empty");
    return 0;
  }
  double s = 0;
  for (int32 i = 0; i < sizeE; ++i) s += data[i];
  // Finite elements whose running sum overflowed on the way though the total
  // lies in the range (1e308, 1e308 and -1e308) gave an infinite sum.
  if (std::isinf(s)) {
    double scaled = scaledSum(*this);
    if (std::isfinite(scaled)) return scaled / kMeanScale;
  }
  return s;
}

double ebs_DoubleArr::sqrSum() const {
  if (sizeE <= 0) {
    ert_warning("double ebs_DoubleArr::sqrSum() const: array is empty");
    return 0;
  }
  double s = 0;
  for (int32 i = 0; i < sizeE; ++i) s += data[i] * data[i];
  return s;
}

double ebs_DoubleArr::mean() const {
  if (sizeE <= 0) {
    ert_warning("double ebs_DoubleArr::mean() const: array is empty");
    return 0;
  }
  double s = 0;
  for (int32 i = 0; i < sizeE; ++i) s += data[i];
  if (std::isinf(s)) {
    // Finite elements whose sum overflowed (two of 1e308) gave an infinite mean.
    double scaled = scaledSum(*this);
    if (std::isfinite(scaled)) return scaled / static_cast<double>(sizeE) / kMeanScale;
  }
  return s / static_cast<double>(sizeE);
}

double ebs_DoubleArr::variance() const {
  ebs_arr::checkVariance(*this, "double ebs_DoubleArr::variance() const");
  double m = mean();
  double q = 0;
  for (int32 i = 0; i < sizeE; ++i) {
    double d = data[i] - m;
    q += d * d;
  }
  if (std::isinf(q) && std::isfinite(m)) {
    // Finite elements whose squared distances overflowed although their
    // variance lies in the range (1e154, -1e154 and 0) gave an infinite one.
    double scaledMean = m * kVarianceScale;
    double scaled = 0;
    for (int32 i = 0; i < sizeE; ++i) {
      double d = data[i] * kVarianceScale - scaledMean;
      scaled += d * d;
    }
    return scaled / static_cast<double>(sizeE - 1) * kVarianceUnscale * kVarianceUnscale;
  }
  return q / static_cast<double>(sizeE - 1);
}

double ebs_DoubleArr::max() const { return ebs_arr::maxValue(*this, "double ebs_DoubleArr::max() const"); }
double ebs_DoubleArr::min() const { return ebs_arr::minValue(*this, "double ebs_DoubleArr::min() const"); }
int32 ebs_DoubleArr::maxIndex() const { return ebs_arr::maxIndex(*this, "int32 ebs_DoubleArr::maxIndex() const"); }
int32 ebs_DoubleArr::minIndex() const { return ebs_arr::minIndex(*this, "int32 ebs_DoubleArr::minIndex() const"); }

double ebs_DoubleArr::percentile(float percentA) const {
  return ebs_arr::percentile(*this, percentA, "double ebs_DoubleArr::percentile( float percentA ) const", "percentA");
}

void ebs_DoubleArr::fill(double valueA) {
  for (int32 i = 0; i < sizeE; ++i) data[i] = valueA;
}

void ebs_DoubleArr::sortAscend(int32 index1A, int32 index2A) { ebs_heapSortAscend(*this, index1A, index2A); }
void ebs_DoubleArr::sortAscend() { ebs_heapSortAscend(*this, 0, sizeE - 1); }
void ebs_DoubleArr::sortDescend(int32 index1A, int32 index2A) { ebs_heapSortDescend(*this, index1A, index2A); }
void ebs_DoubleArr::sortDescend() { ebs_heapSortDescend(*this, 0, sizeE - 1); }

ebs_DoubleArr& ebs_DoubleArr::select(const ebs_DoubleArr& arrA, const ebs_IntArr& indexArrA) {
  ebs_arr::select<double, int32>(*this, arrA, indexArrA,
                                 "ebs_DoubleArr& ebs_DoubleArr::select( const ebs_DoubleArr& arrA, const ebs_IntArr& indexArrA )");
  return *this;
}

ebs_DoubleArr& ebs_DoubleArr::subArr(const ebs_DoubleArr& arrA, int32 positionA, int32 lengthA) {
  if (positionA < 0 || lengthA < 0) {
    throw ert_Error(
        "ebs_DoubleArr& ebs_DoubleArr::subArr( const ebs_DoubleArr& arrA, int32 positionA, int32 lengthA ): positionA = %i or lengthA = %i is smaller 0",
        positionA, lengthA);
  }
  ebs_arr::subArr<double>(*this, arrA, positionA, lengthA);
  return *this;
}

ebs_DoubleArr& ebs_DoubleArr::append(double valueA) {
  ebs_arr::append<double>(*this, valueA);
  return *this;
}

ebs_DoubleArr& ebs_DoubleArr::append(const ebs_DoubleArr& arrA) {
  ebs_arr::appendAll<double>(*this, arrA, ebs_arr::append<double>);
  return *this;
}
