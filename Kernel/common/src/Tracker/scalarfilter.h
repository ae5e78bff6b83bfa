// Scalar filters smooth one signal of a track (a coordinate, the log scale
// or an angle) over time and extrapolate it. vtr_ScalarFilter is the
// abstract interface (no fields, no stored form beyond the class tag);
// vtr_KalmanScalarFilter is a constant-rate Kalman filter whose state is
// value and rate. Only the parameters ("p init", "q", "r") are stored and
// assigned; the running state (value, rate, last time, covariance) stays
// with the object, so a copy starts from the default state (last time 0,
// running) and owners reset before the first measurement. The arithmetic is
// single precision except where process() says otherwise: results are
// specified to the bit. Two filters compare equal by class only.
#ifndef KERNEL_COMMON_SRC_TRACKER_SCALARFILTER_H_
#define KERNEL_COMMON_SRC_TRACKER_SCALARFILTER_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Tensor/vec3d.h"

class vtr_ScalarFilter : public ebs_Object {
 public:
  vtr_ScalarFilter() {}
  vtr_ScalarFilter(const vtr_ScalarFilter& filterA) : ert_RefCounted(), ebs_Object(filterA) {}
  ~vtr_ScalarFilter() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  void free() override {}

  virtual vtr_ScalarFilter& operator=(const vtr_ScalarFilter&) { return *this; }
  virtual void reset() = 0;
  virtual float process(double timeA, float valueA) = 0;
  // The measurement's variance is noiseFactorA times the filter's own; the
  // base ignores the factor.
  virtual float process(double timeA, float valueA, float /*noiseFactorA*/) { return process(timeA, valueA); }
  virtual float predict(double timeA) const = 0;
};

class vtr_KalmanScalarFilter : public vtr_ScalarFilter {
 public:
  vtr_KalmanScalarFilter() {}
  vtr_KalmanScalarFilter(const vtr_KalmanScalarFilter& filterA);
  explicit vtr_KalmanScalarFilter(const ebs_Object& objectA);
  ~vtr_KalmanScalarFilter() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  // Class-checked: a scalar filter of another class raises.
  vtr_ScalarFilter& operator=(const vtr_ScalarFilter& filterA) override;
  // Marks the filter empty: the next measurement restarts it.
  void reset() override;
  float process(double timeA, float valueA) override { return process(timeA, valueA, 1.0f); }
  // Predict with constant rate, then correct; an innovation variance that is
  // not positive (or NaN) skips the correction. Time difference, 2 dt P01,
  // the sum forming the predicted P00 and 1/S are taken in double.
  float process(double timeA, float valueA, float noiseFactorA) override;
  // The step of process() in double, for steps whose float arithmetic
  // overflows (stepOverflows).
  bool stepOverflows(double gapA, float valueA) const;
  float processWide(double gapA, double timeA, float valueA, float noiseFactorA);
  // value + (timeA - last time) * rate in double; changes nothing.
  float predict(double timeA) const override;
  // Parameters only; the running state stays.
  virtual vtr_KalmanScalarFilter& operator=(const vtr_KalmanScalarFilter& filterA);

  bool empty() const { return lastTime < 0.0; }

  // Parameters: x = P00, y = P11, z = P01 of the covariance taken at the
  // first measurement, and of the process noise added per step.
  ets_Float3DVec pInit = ets_Float3DVec(0.0f, 0.0f, 0.0f);
  ets_Float3DVec q = ets_Float3DVec(0.0f, 0.0f, 0.0f);
  float r = 0.0f;

  // Running state.
  float value = 0.0f;
  float rate = 0.0f;
  double lastTime = 0.0;
  float p00 = 0.0f;
  float p11 = 0.0f;
  float p01 = 0.0f;
};

#endif  // KERNEL_COMMON_SRC_TRACKER_SCALARFILTER_H_
