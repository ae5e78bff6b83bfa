#include "Kernel/common/src/Basic/complexarr.h"

#include "Kernel/common/src/Basic/abspharr.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/typedarr_internal.h"

#include <cmath>

ebs_ComplexArr::ebs_ComplexArr(int32 sizeA) { size(sizeA); }

ebs_ComplexArr::ebs_ComplexArr(const ebs_ComplexArr& arrA)
    : ert_RefCounted(), ert_TmplArr<ebs_Complex>(), ebs_Object() {
  operator=(arrA);
}

ebs_ComplexArr::ebs_ComplexArr(const ebs_Object& objectA) { operator=(objectA); }

ebs_ComplexArr::ebs_ComplexArr(const ebs_AbsPhaseArr& arrA) { operator=(static_cast<const ert_TmplArr<ebs_AbsPhase>&>(arrA)); }

ebs_ComplexArr::~ebs_ComplexArr() { ert_TmplArr<ebs_Complex>::free(); }

ebs_ComplexArr& ebs_ComplexArr::operator=(const ert_TmplArr<ebs_Complex>& arrA) {
  ert_TmplArr<ebs_Complex>::operator=(arrA);
  return *this;
}

ebs_ComplexArr& ebs_ComplexArr::operator=(const ert_TmplArr<ebs_AbsPhase>& arrA) {
  size(arrA.size());
  for (int32 i = 0; i < sizeE; ++i) data[i] = ebs_Complex(arrA[i]);
  return *this;
}

ebs_ComplexArr& ebs_ComplexArr::operator=(const ebs_AbsPhaseArr& arrA) {
  return operator=(static_cast<const ert_TmplArr<ebs_AbsPhase>&>(arrA));
}

ebs_Object& ebs_ComplexArr::operator=(const ebs_Object& objectA) {
  const ebs_ClassId& own = ebs_basicClassId(ebs_CID_ComplexArr);
  if (!objectA.isA(own)) {
    throw ert_Error("ebs_Object& ebs_ComplexArr::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' into '%s&'",
                    objectA.classId().name, own.name);
  }
  if (&objectA != this) operator=(static_cast<const ebs_ComplexArr&>(objectA));
  return *this;
}

bool ebs_ComplexArr::operator==(const ebs_ComplexArr& arrA) const {
  if (sizeE != arrA.sizeE) return false;
  const double factor = static_cast<double>(0.0001f);
  for (int32 i = 0; i < sizeE; ++i) {
    if (!ebs_arr::tolerantEqual(data[i].re, arrA.data[i].re, factor)) return false;
    if (!ebs_arr::tolerantEqual(data[i].im, arrA.data[i].im, factor)) return false;
  }
  return true;
}

const ebs_ClassId& ebs_ComplexArr::classId() const { return ebs_basicClassId(ebs_CID_ComplexArr); }

// The binary body is the count and the parts as little-endian floats, real
// first: the element block itself.
esm_OutStream& ebs_ComplexArr::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_arr::writeBody(outA, *this, "esm_OutStream& ebs_ComplexArr::write( esm_OutStream& outA ) const");
  return outA;
}

esm_InStream& ebs_ComplexArr::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_arr::readBody(inA, *this, ebs_arr::kCountedOnly, "esm_InStream& ebs_ComplexArr::read( esm_InStream& inA )",
                    ebs_arr::kShortBlockRefused);
  return inA;
}

void ebs_ComplexArr::free() { ert_TmplArr<ebs_Complex>::free(); }

void ebs_ComplexArr::fill(const ebs_Complex& valueA) {
  for (int32 i = 0; i < sizeE; ++i) data[i] = valueA;
}

namespace {

// The component sums are added in float, as stored results expect. Where
// finite elements make a float sum leave the range or turn NaN on the way
// although the total lies in it (3e38 + 3e38 - 3e38; the square of
// (2e19, 2e19), whose real part is 0), the component is added again in
// double (termA gives its terms in double); a NaN there means the elements
// were not finite, and the float sum stays.
template <class Term>
float wideWhereLost(float sumA, int32 sizeA, Term termA) {
  if (std::isfinite(sumA)) return sumA;
  double wide = 0;
  for (int32 i = 0; i < sizeA; ++i) wide += termA(i);
  return std::isnan(wide) ? sumA : static_cast<float>(wide);
}

}  // namespace

ebs_Complex ebs_ComplexArr::sum() const {
  if (sizeE <= 0) {
    ert_warning("ebs_Complex ebs_ComplexArr::sum() const: array is empty");
    return ebs_Complex();
  }
  ebs_Complex s;
  for (int32 i = 0; i < sizeE; ++i) {
    s.re += data[i].re;
    s.im += data[i].im;
  }
  s.re = wideWhereLost(s.re, sizeE, [this](int32 iA) { return static_cast<double>(data[iA].re); });
  s.im = wideWhereLost(s.im, sizeE, [this](int32 iA) { return static_cast<double>(data[iA].im); });
  return s;
}

ebs_Complex ebs_ComplexArr::sqrSum() const {
  if (sizeE <= 0) {
    ert_warning("ebs_Complex ebs_ComplexArr::sqrSum() const: array is empty");
    return ebs_Complex();
  }
  ebs_Complex s;
  for (int32 i = 0; i < sizeE; ++i) {
    float re = data[i].re * data[i].re - data[i].im * data[i].im;
    float im = 2 * data[i].re * data[i].im;
    s.re += re;
    s.im += im;
  }
  s.re = wideWhereLost(s.re, sizeE, [this](int32 iA) {
    double re = data[iA].re;
    double im = data[iA].im;
    return re * re - im * im;
  });
  s.im = wideWhereLost(s.im, sizeE, [this](int32 iA) { return 2.0 * data[iA].re * data[iA].im; });
  return s;
}

ebs_Complex ebs_ComplexArr::mean() const {
  if (sizeE <= 0) {
    ert_warning("ebs_Complex ebs_ComplexArr::mean() const: array is empty");
    return ebs_Complex();
  }
  ebs_Complex s = sum();
  float r = 1.0f / static_cast<float>(sizeE);
  ebs_Complex m(r * s.re, r * s.im);
  // A finite total beyond the float range (two of 3e38) made the mean
  // infinite though it lies between the elements: such a total is taken in
  // double and scaled there.
  if (std::isinf(s.re)) m.re = wideWhereLost(m.re, sizeE, [this, r](int32 iA) { return r * static_cast<double>(data[iA].re); });
  if (std::isinf(s.im)) m.im = wideWhereLost(m.im, sizeE, [this, r](int32 iA) { return r * static_cast<double>(data[iA].im); });
  return m;
}

void ebs_ComplexArr::sortAscend(int32 index1A, int32 index2A) { ebs_heapSortAscend(*this, index1A, index2A); }
void ebs_ComplexArr::sortAscend() { ebs_heapSortAscend(*this, 0, sizeE - 1); }
void ebs_ComplexArr::sortDescend(int32 index1A, int32 index2A) { ebs_heapSortDescend(*this, index1A, index2A); }
void ebs_ComplexArr::sortDescend() { ebs_heapSortDescend(*this, 0, sizeE - 1); }
