#include "Kernel/common/src/GaborCue/gaborparam.h"

#include <algorithm>
#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/GaborCue/classcheck_internal.h"
#include "Kernel/common/src/VisualCue/classcheck_internal.h"

namespace {

const int32 kGaborParamVersion = 100;
const double kPi = 3.141592653589793;

// Relative closeness of two stored numbers: the difference in float, the
// bound in double.
bool close(float aA, float bA) {
  double diff = std::fabs(static_cast<double>(aA - bA));
  return diff <= static_cast<double>(1e-4f) * std::max(std::fabs(static_cast<double>(aA)),
                                                       std::fabs(static_cast<double>(bA)));
}

// Whether a rebuilt number stands for a stored one: equal, or both finite
// and within the arrays' relative tolerance. The arrays' own comparisons
// find no difference where it is NaN (a NaN maximum rebuilt NaN kernels that
// matched any kernels, a NaN sigma any sigmas) or infinite.
bool stands(float rebuiltA, float storedA) {
  if (rebuiltA == storedA) return true;
  if (!std::isfinite(rebuiltA) || !std::isfinite(storedA)) return false;
  float d = std::fabs(rebuiltA - storedA);
  float m = std::max(std::fabs(rebuiltA), std::fabs(storedA));
  return static_cast<double>(d) <= static_cast<double>(m) * static_cast<double>(1e-4f);
}

bool stand(const ebs_FloatArr& rebuiltA, const ebs_FloatArr& storedA) {
  if (rebuiltA.size() != storedA.size()) return false;
  for (int32 i = 0; i < rebuiltA.size(); ++i) {
    if (!stands(rebuiltA[i], storedA[i])) return false;
  }
  return true;
}

bool stand(const ets_Float2DVecArr& rebuiltA, const ets_Float2DVecArr& storedA) {
  if (rebuiltA.size() != storedA.size()) return false;
  for (int32 i = 0; i < rebuiltA.size(); ++i) {
    if (!stands(rebuiltA[i].x, storedA[i].x) || !stands(rebuiltA[i].y, storedA[i].y)) return false;
  }
  return true;
}

// A new level starts at kernel j when |k| drops by more than 0.001 from j - 1.
bool levelStarts(const ebs_FloatArr& normsA, int32 jA) { return normsA[jA - 1] > normsA[jA] + 0.001f; }

// |k| of a float wave vector, in double, kept as float.
float lengthOf(const ets_Float2DVec& kA) {
  return static_cast<float>(std::sqrt(static_cast<double>(kA.x) * kA.x + static_cast<double>(kA.y) * kA.y));
}

}  // namespace

egc_GaborParam::egc_GaborParam(const egc_GaborParam& paramA) : ert_RefCounted(), ebs_Object() { operator=(paramA); }

egc_GaborParam::egc_GaborParam(const ebs_Object& objectA) : ert_RefCounted(), ebs_Object() { operator=(objectA); }

ebs_Object& egc_GaborParam::operator=(const ebs_Object& objectA) {
  egc_internal::checkAssignable(objectA, egc_CID_GaborParam);
  return operator=(static_cast<const egc_GaborParam&>(objectA));
}

egc_GaborParam& egc_GaborParam::operator=(const egc_GaborParam& paramA) {
  if (&paramA == this) return *this;
  kArrE = paramA.kArrE;
  sigmaArrE = paramA.sigmaArrE;
  precisionArrE = paramA.precisionArrE;
  kNormArrE = paramA.kNormArrE;
  compactE = paramA.compactE;
  sortedE = paramA.sortedE;
  levelsE = paramA.levelsE;
  directionsE = paramA.directionsE;
  maximumE = paramA.maximumE;
  factorE = paramA.factorE;
  sigmaE = paramA.sigmaE;
  precisionE = paramA.precisionE;
  return *this;
}

const ebs_ClassId& egc_GaborParam::classId() const { return egc_classIdOf(egc_CID_GaborParam); }

void egc_GaborParam::free() {
  kArrE.free();
  sigmaArrE.free();
  precisionArrE.free();
  kNormArrE.free();
}

void egc_GaborParam::updateNorms() {
  kNormArrE.size(kArrE.size());
  for (int32 i = 0; i < kArrE.size(); ++i) kNormArrE[i] = lengthOf(kArrE[i]);
}

void egc_GaborParam::init(int32 levelsA, int32 directionsA, double maximumA, double factorA, double sigmaA,
                          double precisionA) {
  int64 n = static_cast<int64>(levelsA) * directionsA;
  if (levelsA < 0 || directionsA < 0 || n > egc_kMaxGaborKernels) {
    throw ert_RangeError("void egc_GaborParam::init( int32 levelsA, int32 directionsA, double maximumA, double "
                         "factorA, double sigmaA, double precisionA ): %i levels of %i directions: negative or more "
                         "than %i kernels",
                         levelsA, directionsA, egc_kMaxGaborKernels);
  }
  int32 count = static_cast<int32>(n);
  kArrE.size(count);
  sigmaArrE.size(count);
  precisionArrE.size(count);
  kNormArrE.size(count);
  compactE = false;
  sortedE = false;
  // Levels without directions (or the reverse) make no kernels: a stored
  // count of 2^31 levels must not turn into a loop over them.
  if (count > 0) {
    double step = (1.0 / directionsA) * kPi;
    for (int32 l = 0; l < levelsA; ++l) {
      double scale = l == 0 ? 1.0 : std::pow(factorA, l);
      double norm = scale * maximumA;
      for (int32 d = 0; d < directionsA; ++d) {
        double angle = d * step;
        ets_Float2DVec k(static_cast<float>(norm * std::cos(angle)), static_cast<float>(norm * std::sin(angle)));
        int32 i = l * directionsA + d;
        kArrE[i] = k;
        kNormArrE[i] = lengthOf(k);
        sigmaArrE[i] = static_cast<float>(sigmaA);
        precisionArrE[i] = static_cast<float>(precisionA);
      }
    }
  }
  compactE = true;
  levelsE = levelsA;
  directionsE = directionsA;
  maximumE = static_cast<float>(maximumA);
  factorE = static_cast<float>(factorA);
  sigmaE = static_cast<float>(sigmaA);
  precisionE = static_cast<float>(precisionA);
  sortedE = factorA <= 1.0;
}

void egc_GaborParam::kernel(int32 indexA, const ets_Float2DVec& kA, float sigmaA, float precisionA) {
  if (indexA < 0 || indexA >= kArrE.size() || indexA >= sigmaArrE.size() || indexA >= precisionArrE.size() ||
      indexA >= kNormArrE.size()) {
    throw ert_RangeError("void egc_GaborParam::kernel( int32 indexA, const ets_Float2DVec& kA, float sigmaA, float "
                         "precisionA ): indexA = %i is out of range [ 0, %i ]",
                         indexA, kArrE.size() - 1);
  }
  kArrE[indexA] = kA;
  kNormArrE[indexA] = lengthOf(kA);
  sigmaArrE[indexA] = sigmaA;
  precisionArrE[indexA] = precisionA;
  compactE = false;
  sortedE = false;
}

int32 egc_GaborParam::lowLevelEndIndex(int32 skipHighLevelsA) const {
  if (!sortedE) {
    throw ert_Error("int32 egc_GaborParam::lowLevelEndIndex( int32 skipHighLevelsA ) const: parameter are not sorted");
  }
  int32 n = kNormArrE.size();
  if (skipHighLevelsA == 0) return n;
  if (n <= 1) return n - 1;
  int32 count = 0;
  for (int32 j = n - 1; j >= 1; --j) {
    if (levelStarts(kNormArrE, j) && ++count == skipHighLevelsA) return j;
  }
  return 0;
}

int32 egc_GaborParam::highLevelBeginIndex(int32 skipHighLevelsA) const {
  if (!sortedE) {
    throw ert_Error(
        "int32 egc_GaborParam::highLevelBeginIndex( int32 skipHighLevelsA ) const: parameters are not sorted");
  }
  int32 n = kNormArrE.size();
  if (skipHighLevelsA == 0) return 0;
  if (n <= 1) return 1;
  int32 count = 0;
  for (int32 j = 1; j < n; ++j) {
    if (levelStarts(kNormArrE, j) && ++count == skipHighLevelsA) return j;
  }
  return n;
}

void egc_GaborParam::convertToCompact() {
  if (compactE) return;
  int32 n = kArrE.size();
  if (n == 0) {
    levelsE = 0;
    directionsE = 0;
    compactE = true;
    return;
  }
  // The directions D are the kernels of the first level, so kernel D is the
  // first of level 1. |k| alone cannot tell where that is when the levels
  // have equal or growing |k| (factor >= 1), so every D that divides n is
  // tried, fewest directions first, and the first family init rebuilds to
  // the same kernels is taken. A family of one level (D = n) keeps factor 1.
  if (sigmaArrE.size() == n && precisionArrE.size() == n) {
    for (int32 directions = 1; directions <= n; ++directions) {
      if (n % directions != 0) continue;
      int32 levels = n / directions;
      double maximum = kArrE[0].x;
      double factor =
          directions < n ? static_cast<double>(kArrE[directions].x) / static_cast<double>(kArrE[0].x) : 1.0;
      // Kernels of length 0 give the factor 0 / 0: a family with a factor
      // that is not a number rebuilds NaN kernels when read back, so it is
      // no description of these kernels.
      if (!std::isfinite(factor)) continue;
      egc_GaborParam rebuilt;
      rebuilt.init(levels, directions, maximum, factor, sigmaArrE[0], precisionArrE[0]);
      if (stand(rebuilt.kArrE, kArrE) && stand(rebuilt.sigmaArrE, sigmaArrE) &&
          stand(rebuilt.precisionArrE, precisionArrE)) {
        levelsE = levels;
        directionsE = directions;
        maximumE = static_cast<float>(maximum);
        factorE = static_cast<float>(factor);
        sigmaE = sigmaArrE[0];
        precisionE = precisionArrE[0];
        compactE = true;
        return;
      }
    }
  }
  throw ert_Error("%s:\nCannot convert parameters", "void egc_GaborParam::convertToCompact()");
}

bool egc_GaborParam::equals(const ebs_Object& objectA, bool withPrecisionA) const {
  if (!objectA.isA(egc_classIdOf(egc_CID_GaborParam))) return false;
  const egc_GaborParam& other = static_cast<const egc_GaborParam&>(objectA);
  if (compactE != other.compactE) return false;
  if (compactE) {
    return levelsE == other.levelsE && directionsE == other.directionsE && close(maximumE, other.maximumE) &&
           close(factorE, other.factorE) && close(sigmaE, other.sigmaE) &&
           (!withPrecisionA || close(precisionE, other.precisionE));
  }
  return sortedE == other.sortedE && kArrE == other.kArrE && sigmaArrE == other.sigmaArrE &&
         (!withPrecisionA || precisionArrE == other.precisionArrE);
}

bool egc_GaborParam::operator==(const ebs_Object& objectA) const { return equals(objectA, true); }

bool egc_GaborParam::equalsIgnoringPrecision(const ebs_Object& objectA) const { return equals(objectA, false); }

esm_OutStream& egc_GaborParam::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kGaborParamVersion, false);
  if (outA.ioType() == esm_IO_ASCII) {
    if (compactE) {
      evc_internal::writeField(outA, "levels =     ", levelsE);
      evc_internal::writeField(outA, "directions = ", directionsE);
      evc_internal::writeField(outA, "maximum =    ", maximumE);
      evc_internal::writeField(outA, "factor =     ", factorE);
      evc_internal::writeField(outA, "sigma =      ", sigmaE);
      evc_internal::writeField(outA, "precision =  ", precisionE);
      return outA;
    }
    outA.write("k arr =         ");
    kArrE.write(outA);
    outA.newLine();
    outA.write("sigma arr =     ");
    sigmaArrE.write(outA);
    outA.newLine();
    outA.write("precision arr = ");
    precisionArrE.write(outA);
    outA.newLine();
    return outA;
  }
  outA.write(compactE);
  outA.write(sortedE);
  if (compactE) {
    outA.write(levelsE);
    outA.write(directionsE);
    outA.write(maximumE);
    outA.write(factorE);
    outA.write(sigmaE);
    outA.write(precisionE);
  } else {
    kArrE.write(outA);
    sigmaArrE.write(outA);
    precisionArrE.write(outA);
  }
  return outA;
}

esm_InStream& egc_GaborParam::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kGaborParamVersion, false);
  bool text = inA.ioType() == esm_IO_ASCII;
  bool compact = true;
  bool sorted = false;
  if (text) {
    compact = !inA.isNext("k arr");
  } else {
    inA.read(compact);
    inA.read(sorted);
  }
  if (compact) {
    int32 levels = 0;
    int32 directions = 0;
    float maximum = 0;
    float factor = 0;
    float sigma = 0;
    float precision = 0;
    evc_internal::readField(inA, "levels =", levels);
    evc_internal::readField(inA, "directions =", directions);
    evc_internal::readField(inA, "maximum =", maximum);
    evc_internal::readField(inA, "factor =", factor);
    evc_internal::readField(inA, "sigma =", sigma);
    evc_internal::readField(inA, "precision =", precision);
    init(levels, directions, maximum, factor, sigma, precision);
    return inA;
  }
  // The three arrays are read aside and taken only when they agree in size.
  ets_Float2DVecArr kArr;
  ebs_FloatArr sigmaArr;
  ebs_FloatArr precisionArr;
  egc_internal::expectKey(inA, "k arr =");
  kArr.read(inA);
  egc_internal::expectKey(inA, "sigma arr =");
  sigmaArr.read(inA);
  egc_internal::expectKey(inA, "precision arr =");
  precisionArr.read(inA);
  if (sigmaArr.size() != kArr.size() || precisionArr.size() != kArr.size()) {
    throw ert_Error("esm_InStream& egc_GaborParam::read( esm_InStream& inA ):\nk arr (%i), sigma arr (%i) and "
                    "precision arr (%i) differ in size",
                    kArr.size(), sigmaArr.size(), precisionArr.size());
  }
  // The bound init sets holds for stored explicit sets too: at 20 bytes a
  // kernel, a stored set of a million kernels made every transform built
  // from it allocate its kernel images a million times.
  if (kArr.size() > egc_kMaxGaborKernels) {
    throw ert_Error("esm_InStream& egc_GaborParam::read( esm_InStream& inA ):\n%i kernels: more than %i", kArr.size(),
                    egc_kMaxGaborKernels);
  }
  kArrE = kArr;
  sigmaArrE = sigmaArr;
  precisionArrE = precisionArr;
  compactE = false;
  levelsE = 0;
  directionsE = 0;
  maximumE = 0;
  factorE = 0;
  sigmaE = 0;
  precisionE = 0;
  updateNorms();
  if (text) {
    sorted = true;
    for (int32 j = 1; j < kNormArrE.size(); ++j) {
      if (kNormArrE[j] > 0 && kNormArrE[j - 1] / kNormArrE[j] < 0.999f) sorted = false;
    }
  }
  sortedE = sorted;
  return inA;
}
