#include "Kernel/common/src/Tracker/scalarfilter.h"

#include <cmath>

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Tracker/tr_internal.h"

namespace {

const int32 kKalmanVersion = 100;
// The most negative single-precision value, held as a double: the empty
// filter's last time.
const double kEmptyTime = -3.4028234663852886e+38;

// A covariance entry in "p init" or "q" that is infinite or NaN makes the
// predicted covariance so, and the gain inf / inf or NaN: the filtered value
// after the first measurement came out NaN. No filter holds such a covariance,
// so the reader refuses it and the writer does not write what the reader would
// refuse. ("r" may be anything: a non-finite innovation variance only stops
// the correction.) Answers the key of the first such field.
const char* nonFiniteField(const vtr_KalmanScalarFilter& filterA) {
  auto finite = [](const ets_Float3DVec& vA) { return std::isfinite(vA.x) && std::isfinite(vA.y) && std::isfinite(vA.z); };
  if (!finite(filterA.pInit)) return "p init";
  if (!finite(filterA.q)) return "q";
  return nullptr;
}

}  // namespace

// ---- vtr_ScalarFilter ----

ebs_Object& vtr_ScalarFilter::operator=(const ebs_Object& objectA) {
  return operator=(vtr_internal::assignable<vtr_ScalarFilter>(objectA, vtr_CID_ScalarFilter));
}

bool vtr_ScalarFilter::operator==(const ebs_Object& objectA) const {
  return objectA.isA(vtr_classIdOf(vtr_CID_ScalarFilter));
}

const ebs_ClassId& vtr_ScalarFilter::classId() const { return vtr_classIdOf(vtr_CID_ScalarFilter); }

// ---- vtr_KalmanScalarFilter ----

vtr_KalmanScalarFilter::vtr_KalmanScalarFilter(const vtr_KalmanScalarFilter& filterA)
    : ert_RefCounted(), vtr_ScalarFilter(filterA) {
  operator=(filterA);
}

vtr_KalmanScalarFilter::vtr_KalmanScalarFilter(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vtr_KalmanScalarFilter::operator=(const ebs_Object& objectA) {
  return operator=(vtr_internal::assignable<vtr_KalmanScalarFilter>(objectA, vtr_CID_KalmanScalarFilter));
}

vtr_ScalarFilter& vtr_KalmanScalarFilter::operator=(const vtr_ScalarFilter& filterA) {
  operator=(static_cast<const ebs_Object&>(filterA));
  return *this;
}

vtr_KalmanScalarFilter& vtr_KalmanScalarFilter::operator=(const vtr_KalmanScalarFilter& filterA) {
  if (this == &filterA) return *this;
  pInit = filterA.pInit;
  q = filterA.q;
  r = filterA.r;
  return *this;
}

const ebs_ClassId& vtr_KalmanScalarFilter::classId() const { return vtr_classIdOf(vtr_CID_KalmanScalarFilter); }

esm_OutStream& vtr_KalmanScalarFilter::write(esm_OutStream& outA) const {
  if (const char* key = nonFiniteField(*this)) {
    throw ert_Error("esm_OutStream& vtr_KalmanScalarFilter::write( esm_OutStream& outA ) const: %s is not finite", key);
  }
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kKalmanVersion, true);
  vtr_internal::writeField(outA, "p init = ", pInit);
  vtr_internal::writeField(outA, "q =      ", q);
  vtr_internal::writeField(outA, "r =      ", r);
  return outA;
}

esm_InStream& vtr_KalmanScalarFilter::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kKalmanVersion, true);
  // Read aside and taken whole: a refused or cut form left the filter
  // holding what it refused (a non-finite covariance its writer refuses) or
  // the first fields of the form.
  vtr_KalmanScalarFilter stored;
  vtr_internal::readField(inA, "p init =", stored.pInit);
  vtr_internal::readField(inA, "q =", stored.q);
  vtr_internal::readField(inA, "r =", stored.r);
  if (const char* key = nonFiniteField(stored)) {
    inA.parseError("esm_InStream& vtr_KalmanScalarFilter::read( esm_InStream& inA ): %s is not finite", key);
  }
  pInit = stored.pInit;
  q = stored.q;
  r = stored.r;
  return inA;
}

void vtr_KalmanScalarFilter::reset() { lastTime = kEmptyTime; }

float vtr_KalmanScalarFilter::process(double timeA, float valueA, float noiseFactorA) {
  if (lastTime < 0.0) {
    value = valueA;
    rate = 0.0f;
    p00 = pInit.x;
    p11 = pInit.y;
    p01 = pInit.z;
    lastTime = timeA;
    return valueA;
  }
  if (const double gap = timeA - lastTime; !(std::fabs(gap) <= 3.4028234663852886e+38) ||
                                            stepOverflows(gap, valueA)) {
    return processWide(gap, timeA, valueA, noiseFactorA);
  }
  float dt = static_cast<float>(timeA - lastTime);
  float predicted = value + dt * rate;
  // P00 + q.x and dt dt P11 in single precision, the rest of the sum in
  // double, added left to right.
  float p00Q = p00 + q.x;
  float dtDtP11 = dt * dt * p11;
  float p00Pred = static_cast<float>(static_cast<double>(p00Q) + 2.0 * static_cast<double>(dt) * p01 +
                                     static_cast<double>(dtDtP11));
  float p01Pred = p01 + dt * p11 + q.z;
  float p11Pred = p11 + q.y;
  float s = noiseFactorA * r + p00Pred;
  if (s > 0.0f) {
    float inverse = static_cast<float>(1.0 / static_cast<double>(s));
    float k0 = p00Pred * inverse;
    float k1 = p01Pred * inverse;
    float innovation = valueA - predicted;
    value = predicted + k0 * innovation;
    rate = rate + k1 * innovation;
    p00 = (1.0f - k0) * p00Pred;
    p01 = (1.0f - k0) * p01Pred;
    p11 = p11Pred - k1 * p01Pred;
  } else {
    value = predicted;
    p00 = p00Pred;
    p01 = p01Pred;
    p11 = p11Pred;
  }
  lastTime = timeA;
  return value;
}

namespace {

// A double narrowed to float, saturating at the float range (NaN stays).
float narrowed(double vA) {
  if (vA > 3.4028234663852886e+38) return 3.4028234663852886e+38f;
  if (vA < -3.4028234663852886e+38) return -3.4028234663852886e+38f;
  return static_cast<float>(vA);
}

bool finite3(const ets_Float3DVec& vA) { return std::isfinite(vA.x) && std::isfinite(vA.y) && std::isfinite(vA.z); }

}  // namespace

// Finite state and inputs whose float prediction overflows (a stored "p init"
// or "q" near the float limit, or time stamps about 1e19 apart, whose squared
// gap does) gave an infinite covariance, the gain inf / inf or inf x 0, and a
// NaN value from then on. Only such steps are taken in double.
bool vtr_KalmanScalarFilter::stepOverflows(double gapA, float valueA) const {
  if (!std::isfinite(valueA) || !std::isfinite(value) || !std::isfinite(rate) || !std::isfinite(p00) ||
      !std::isfinite(p01) || !std::isfinite(p11) || !finite3(q)) {
    return false;
  }
  const float dt = static_cast<float>(gapA);
  const float p00Pred = static_cast<float>(static_cast<double>(p00 + q.x) + 2.0 * static_cast<double>(dt) * p01 +
                                           static_cast<double>(dt * dt * p11));
  return !std::isfinite(value + dt * rate) || !std::isfinite(p00Pred) || !std::isfinite(p01 + dt * p11 + q.z) ||
         !std::isfinite(p11 + q.y);
}

float vtr_KalmanScalarFilter::processWide(double gapA, double timeA, float valueA, float noiseFactorA) {
  const double predicted = value + gapA * rate;
  const double p00Pred = p00 + static_cast<double>(q.x) + 2.0 * gapA * p01 + gapA * gapA * p11;
  const double p01Pred = p01 + gapA * p11 + q.z;
  const double p11Pred = static_cast<double>(p11) + q.y;
  const double s = static_cast<double>(noiseFactorA) * r + p00Pred;
  if (std::isfinite(valueA) && !(std::isfinite(predicted) && std::isfinite(p00Pred) && std::isfinite(p01Pred))) {
    // A gap beyond even double (1e300 apart) tells nothing of the state
    // before it: the measurement restarts the filter, as after reset().
    reset();
    return process(timeA, valueA, noiseFactorA);
  }
  if (s > 0.0) {
    const double k0 = p00Pred / s;
    const double k1 = p01Pred / s;
    const double innovation = valueA - predicted;
    value = narrowed(predicted + k0 * innovation);
    rate = narrowed(rate + k1 * innovation);
    p00 = narrowed((1.0 - k0) * p00Pred);
    p01 = narrowed((1.0 - k0) * p01Pred);
    p11 = narrowed(p11Pred - k1 * p01Pred);
  } else {
    value = narrowed(predicted);
    p00 = narrowed(p00Pred);
    p01 = narrowed(p01Pred);
    p11 = narrowed(p11Pred);
  }
  lastTime = timeA;
  return value;
}

float vtr_KalmanScalarFilter::predict(double timeA) const {
  return static_cast<float>(static_cast<double>(value) + (timeA - lastTime) * static_cast<double>(rate));
}
