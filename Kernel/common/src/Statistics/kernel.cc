#include "Kernel/common/src/Statistics/kernel.h"

#include <cmath>
#include <limits>

#include "Kernel/common/src/Basic/dot.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Statistics/stat_internal.h"

using est_internal::checkedSource;
using est_internal::expectLabel;
using est_internal::writeField;

namespace {

const int32 kVersion = 100;

// exp( -k / 8 ) to six significant digits, k = 0 .. 79, as stored models
// were trained with (entry 37 included, one unit below the rounded value).
const float kGaussTable[80] = {
    1.0f,         0.882497f,    0.778801f,    0.687289f,    0.606531f,    0.535261f,    0.472367f,    0.416862f,
    0.367879f,    0.324652f,    0.286505f,    0.25284f,     0.22313f,     0.196912f,    0.173774f,    0.153355f,
    0.135335f,    0.119433f,    0.105399f,    0.0930145f,   0.082085f,    0.0724398f,   0.0639279f,   0.0564161f,
    0.0497871f,   0.0439369f,   0.0387742f,   0.0342181f,   0.0301974f,   0.0266491f,   0.0235177f,   0.0207543f,
    0.0183156f,   0.0161635f,   0.0142642f,   0.0125881f,   0.011109f,    0.00980365f,  0.0086517f,   0.00763509f,
    0.00673795f,  0.00594622f,  0.00524752f,  0.00463092f,  0.00408677f,  0.00360656f,  0.00318278f,  0.00280879f,
    0.00247875f,  0.00218749f,  0.00193045f,  0.00170362f,  0.00150344f,  0.00132678f,  0.00117088f,  0.0010333f,
    0.000911882f, 0.000804733f, 0.000710174f, 0.000626727f, 0.000553084f, 0.000488095f, 0.000430743f, 0.000380129f,
    0.000335463f, 0.000296045f, 0.000261259f, 0.00023056f,  0.000203468f, 0.00017956f,  0.000158461f, 0.000139842f,
    0.00012341f,  0.000108909f, 9.61117e-05f, 8.48182e-05f, 7.48518e-05f, 6.60565e-05f, 5.82947e-05f, 5.14449e-05f,
};

// The sums run over the first vector; a shorter second one would be read
// past its end.
void checkSizes(const ets_FloatVec& vec1A, const ets_FloatVec& vec2A, const char* signatureA) {
  if (vec2A.size() < vec1A.size()) {
    throw ert_RangeError("%s:\nsecond vector has %i elements, first has %i", signatureA, vec2A.size(), vec1A.size());
  }
}

void refuseNaN(float valueA, const char* nameA, const char* signatureA) {
  if (std::isnan(valueA)) throw ert_Error("%s:\n%s is not a number", signatureA, nameA);
}

void writeTagAndVersion(const ebs_Object& objectA, esm_OutStream& outA) {
  objectA.ebs_Object::write(outA);
  ebs_writeVersion(outA, objectA.classId(), kVersion, true);
}

void readTagAndVersion(ebs_Object& objectA, esm_InStream& inA) {
  objectA.ebs_Object::read(inA);
  ebs_version(inA, objectA.classId(), kVersion, true);
}

}  // namespace

// ---- est_GaussianKernel ----

est_GaussianKernel::est_GaussianKernel(const est_GaussianKernel& kernelA)
    : ert_RefCounted(), ets_ScalarRelation(kernelA) {
  operator=(kernelA);
}

est_GaussianKernel::est_GaussianKernel(const ebs_Object& objectA) { operator=(objectA); }

void est_GaussianKernel::init() {
  sigmaE = 1.0f;
  invSqrSigmaE = 1.0f;
}

est_GaussianKernel& est_GaussianKernel::operator=(const est_GaussianKernel& kernelA) {
  if (this == &kernelA) return *this;
  ets_ScalarRelation::operator=(static_cast<const ets_ScalarRelation&>(kernelA));
  sigmaE = kernelA.sigmaE;
  invSqrSigmaE = 1.0f / (sigmaE * sigmaE);
  return *this;
}

ebs_Object& est_GaussianKernel::operator=(const ebs_Object& objectA) {
  return operator=(checkedSource<est_GaussianKernel>(
      objectA, est_CID_GaussianKernel, "ebs_Object& est_GaussianKernel::operator=( const ebs_Object& objectA )"));
}

ets_ScalarRelation& est_GaussianKernel::operator=(const ets_ScalarRelation& relA) {
  operator=(static_cast<const ebs_Object&>(relA));
  return *this;
}

const ebs_ClassId& est_GaussianKernel::classId() const { return est_classIdOf(est_CID_GaussianKernel); }

esm_OutStream& est_GaussianKernel::write(esm_OutStream& outA) const {
  writeTagAndVersion(*this, outA);
  writeField(outA, "sigma = ", [&] { outA.write(sigmaE); });
  return outA;
}

esm_InStream& est_GaussianKernel::read(esm_InStream& inA) {
  readTagAndVersion(*this, inA);
  expectLabel(inA, "sigma =");
  float sigma = 0.0f;
  inA.read(sigma);
  // A stored sigma of 0 is taken: 1 / sigma^2 is infinite, and relation
  // answers the limit (1 for equal vectors, else 0). One that is no number
  // made every value NaN.
  refuseNaN(sigma, "sigma", "esm_InStream& est_GaussianKernel::read( esm_InStream& inA )");
  sigmaE = sigma;
  invSqrSigmaE = 1.0f / (sigma * sigma);
  return inA;
}

void est_GaussianKernel::sigma(float sigmaA) {
  if (sigmaA == 0.0f) throw ert_Error("void est_GaussianKernel::sigma( float sigmaA ): sigmaA = 0 is not allowed");
  // A width that is no number made every value NaN; refused as the reader
  // refuses it, with the message of 0.
  if (std::isnan(sigmaA)) {
    throw ert_Error("void est_GaussianKernel::sigma( float sigmaA ): sigmaA = %g is not allowed",
                    static_cast<double>(sigmaA));
  }
  sigmaE = sigmaA;
  invSqrSigmaE = 1.0f / (sigmaA * sigmaA);
}

float est_GaussianKernel::tableValue(float scaledSqrDistA) {
  float x = scaledSqrDistA * 8.0f;
  // Rounding x - 0.49999 to nearest (ties to even) is the integer part of x,
  // except that x just below an integer already counts as that integer.
  float position = std::nearbyint(x - 0.49999f);
  if (std::isnan(position)) return std::numeric_limits<float>::quiet_NaN();
  if (position >= 79.0f) return 0.0f;  // also an infinite distance
  // Only a negative distance, which a sum of squares never is but a caller
  // of this table may pass, lies before the first cell: it is read from
  // that cell. Tested before the conversion, which was undefined for a
  // distance of -1e20 or minus infinity.
  int32 k = position < 0.0f ? 0 : static_cast<int32>(position);
  float t = x - static_cast<float>(k);
  float far = t * kGaussTable[k + 1];
  return static_cast<float>(static_cast<double>(1.0f - t) * kGaussTable[k] + static_cast<double>(far));
}

float est_GaussianKernel::relation(const ets_FloatVec& vec1A, const ets_FloatVec& vec2A) const {
  checkSizes(vec1A, vec2A, "float est_GaussianKernel::relation( const ets_FloatVec& vec1A, const ets_FloatVec& vec2A ) const");
  float s = 0.0f;
  for (int32 i = 0; i < vec1A.size(); ++i) {
    float d = vec1A[i] - vec2A[i];
    s = s + d * d;
  }
  // Equal vectors are at distance 0 whatever the width: 0 times an infinite
  // 1 / sigma^2 (sigma 0 read from a stream, or one so small that its square
  // vanishes) would be NaN.
  if (s == 0.0f) return tableValue(0.0f);
  // A sum of squares that overflowed float, or a sigma whose square or its
  // reciprocal leaves the normal float range (beyond about 1e19 or below
  // about 1e-19), is divided in double: the float product was NaN (an
  // infinite sum times 1 / sigma^2 of 0), 0 or 1 whatever the distance, or
  // far off. Every other pair keeps the float steps.
  if (std::isfinite(s) && std::isnormal(sigmaE * sigmaE) && std::isnormal(invSqrSigmaE)) {
    return tableValue(s * invSqrSigmaE);
  }
  double sum = 0;
  for (int32 i = 0; i < vec1A.size(); ++i) {
    double d = static_cast<double>(vec1A[i]) - vec2A[i];
    sum += d * d;
  }
  double sigma = sigmaE;
  return tableValue(static_cast<float>(sum / (sigma * sigma)));
}

// ---- est_FermiKernel ----

est_FermiKernel::est_FermiKernel(const est_FermiKernel& kernelA) : ert_RefCounted(), ets_ScalarRelation(kernelA) {
  operator=(kernelA);
}

est_FermiKernel::est_FermiKernel(const ebs_Object& objectA) { operator=(objectA); }

void est_FermiKernel::init() {
  thresholdE = 0.0f;
  factorE = 1.0f;
}

est_FermiKernel& est_FermiKernel::operator=(const est_FermiKernel& kernelA) {
  if (this == &kernelA) return *this;
  ets_ScalarRelation::operator=(static_cast<const ets_ScalarRelation&>(kernelA));
  thresholdE = kernelA.thresholdE;
  factorE = kernelA.factorE;
  return *this;
}

ebs_Object& est_FermiKernel::operator=(const ebs_Object& objectA) {
  return operator=(checkedSource<est_FermiKernel>(objectA, est_CID_FermiKernel,
                                                  "ebs_Object& est_FermiKernel::operator=( const ebs_Object& objectA )"));
}

ets_ScalarRelation& est_FermiKernel::operator=(const ets_ScalarRelation& relA) {
  operator=(static_cast<const ebs_Object&>(relA));
  return *this;
}

const ebs_ClassId& est_FermiKernel::classId() const { return est_classIdOf(est_CID_FermiKernel); }

esm_OutStream& est_FermiKernel::write(esm_OutStream& outA) const {
  writeTagAndVersion(*this, outA);
  writeField(outA, "threshold = ", [&] { outA.write(thresholdE); });
  writeField(outA, "factor =    ", [&] { outA.write(factorE); });
  return outA;
}

esm_InStream& est_FermiKernel::read(esm_InStream& inA) {
  static const char kSignature[] = "esm_InStream& est_FermiKernel::read( esm_InStream& inA )";
  readTagAndVersion(*this, inA);
  // A threshold or factor that is no number made every value NaN.
  expectLabel(inA, "threshold =");
  float threshold = 0.0f;
  inA.read(threshold);
  refuseNaN(threshold, "threshold", kSignature);
  thresholdE = threshold;
  expectLabel(inA, "factor =");
  float factor = 0.0f;
  inA.read(factor);
  refuseNaN(factor, "factor", kSignature);
  factorE = factor;
  return inA;
}

float est_FermiKernel::relation(const ets_FloatVec& vec1A, const ets_FloatVec& vec2A) const {
  checkSizes(vec1A, vec2A, "float est_FermiKernel::relation( const ets_FloatVec& vec1A, const ets_FloatVec& vec2A ) const");
  float d = ebs_dot(vec1A.data, vec2A.data, vec1A.size());
  float y = -(d - thresholdE) * factorE;
  // exp beyond the double range is +inf, and 1 / inf is the 0 asked for.
  if (std::isfinite(y)) return static_cast<float>(1.0 / (1.0 + std::exp(static_cast<double>(y))));
  // A float step that left the range is taken again in double: a dot
  // product beyond float times a small factor gave 0 or 1 for any value,
  // and 0 times infinity (a factor of 0 on such a product, an infinite
  // factor at its threshold) gave NaN, where the kernel is the logistic at
  // 0. Only a NaN element keeps NaN.
  double dot = 0;
  for (int32 i = 0; i < vec1A.size(); ++i) dot += static_cast<double>(vec1A[i]) * vec2A[i];
  double yd = -(dot - thresholdE) * static_cast<double>(factorE);
  if (std::isnan(yd)) return std::isnan(dot) ? static_cast<float>(yd) : 0.5f;
  return static_cast<float>(1.0 / (1.0 + std::exp(yd)));
}

// ---- est_IdentityKernel ----

est_IdentityKernel::est_IdentityKernel(const est_IdentityKernel& kernelA)
    : ert_RefCounted(), ets_ScalarRelation(kernelA) {}

est_IdentityKernel::est_IdentityKernel(const ebs_Object& objectA) { operator=(objectA); }

est_IdentityKernel& est_IdentityKernel::operator=(const est_IdentityKernel& kernelA) {
  if (this != &kernelA) ets_ScalarRelation::operator=(static_cast<const ets_ScalarRelation&>(kernelA));
  return *this;
}

ebs_Object& est_IdentityKernel::operator=(const ebs_Object& objectA) {
  return operator=(checkedSource<est_IdentityKernel>(
      objectA, est_CID_IdentityKernel, "ebs_Object& est_IdentityKernel::operator=( const ebs_Object& objectA )"));
}

ets_ScalarRelation& est_IdentityKernel::operator=(const ets_ScalarRelation& relA) {
  operator=(static_cast<const ebs_Object&>(relA));
  return *this;
}

const ebs_ClassId& est_IdentityKernel::classId() const { return est_classIdOf(est_CID_IdentityKernel); }

esm_OutStream& est_IdentityKernel::write(esm_OutStream& outA) const {
  writeTagAndVersion(*this, outA);
  return outA;
}

esm_InStream& est_IdentityKernel::read(esm_InStream& inA) {
  readTagAndVersion(*this, inA);
  return inA;
}

float est_IdentityKernel::relation(const ets_FloatVec& vec1A, const ets_FloatVec& vec2A) const {
  checkSizes(vec1A, vec2A,
             "float est_IdentityKernel::relation( const ets_FloatVec& vec1A, const ets_FloatVec& vec2A ) const");
  return ebs_dot(vec1A.data, vec2A.data, vec1A.size());
}

float est_IdentityKernel::relation(const ets_FloatVec& vecA) const { return ebs_dot(vecA.data, vecA.data, vecA.size()); }
