// The feature operations erf_DbfCentipede and erf_DbfSet share, written once
// over the class (Derived names itself in kName and supplies its rule over
// the box means and whether its own arrays fit the coefficients). Only
// those two classes derive from it.
#ifndef KERNEL_COMMON_SRC_RECTANGLEFEATURE_DBFFEATURE_INTERNAL_H_
#define KERNEL_COMMON_SRC_RECTANGLEFEATURE_DBFFEATURE_INTERNAL_H_

#include <cfloat>
#include <cmath>
#include <string>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/RectangleFeature/dbfboxes_internal.h"
#include "Kernel/common/src/RectangleFeature/feature.h"

namespace erf_internal {

template <class Derived>
class DbfFeature : public erf_Feature, public DoubleBoxes {
 public:
  DbfFeature() {}
  DbfFeature(const DbfFeature& featureA) : ert_RefCounted(), erf_Feature(featureA) {}
  ~DbfFeature() override {}

  using erf_Feature::operator=;
  erf_Feature& operator=(const erf_Feature& featureA) override {
    static_cast<Derived*>(this)->operator=(static_cast<const ebs_Object&>(featureA));
    return *this;
  }

  int32 patchWidth() const override { return boxesE().patchWidthE; }
  int32 patchHeight() const override { return boxesE().patchHeightE; }

  void paint(eim_FloatImage& imageA) const override {
    boxesE().paint(imageA, sig("void %s::paint( eim_FloatImage& imageA ) const").c_str());
  }

  float activity(const eim_IntImage& imageA, int32 xA, int32 yA, float scaleA, uint32 mirrorA) const override {
    static const std::string kSig =
        sig("float %s::activity( const eim_IntImage& imageA, int32 xA, int32 yA, float scaleA, uint32 mirrorA ) const");
    if (imageA.width() != boxesE().prepStrideE || scaleA != boxesE().prepScaleE || mirrorA != boxesE().prepMirrorE ||
        !boxesE().servesEveryFeature()) {
      boxesE().prepare(imageA.width(), scaleA, mirrorA, derived().arraysFit(), kSig.c_str());
    }
    return evaluate(imageA, xA, yA, kSig.c_str());
  }

  // Mirror code 0: tables prepared for another code are rebuilt as well.
  float activity(const eim_IntImage& imageA, int32 xA, int32 yA, float scaleA) const override {
    static const std::string kSig =
        sig("float %s::activity( const eim_IntImage& imageA, int32 xA, int32 yA, float scaleA ) const");
    if (imageA.width() != boxesE().prepStrideE || scaleA != boxesE().prepScaleE || boxesE().prepMirrorE != 0 ||
        !boxesE().servesEveryFeature()) {
      boxesE().prepare(imageA.width(), scaleA, 0, derived().arraysFit(), kSig.c_str());
    }
    return evaluate(imageA, xA, yA, kSig.c_str());
  }

  float activity(const eim_IntImage& patchA, float scaleA) const override {
    static const std::string kSig = sig("float %s::activity( const eim_IntImage& patchA, float scaleA ) const");
    boxesE().checkPatch(patchA, derived().arraysFit(), kSig.c_str());
    return ruled([&](int32 boxA) { return boxesE().patchMean(patchA.data, boxA, scaleA); });
  }

  Derived feature(int32 indexA) const {
    if (indexA < 0 || indexA >= boxesE().ffcArrE.size() || indexA >= boxesE().rctArrE.size() / 8) {
      throw ert_Error("%s:\nindexA exceeds feature size", sig("%s %s::feature( int32 indexA ) const", 2).c_str());
    }
    Derived one;
    one.patchSize(boxesE().patchWidthE, boxesE().patchHeightE);
    ebs_IntArr rct;
    rct.size(8);
    for (int32 j = 0; j < 8; ++j) rct[j] = boxesE().rctArrE[8 * indexA + j];
    one.add(rct);
    return one;
  }

  // Box indices outside the boxes raise ert_RangeError.
  ebs_IntArr boxArr(const ebs_IntArr& boxIdxArrA) const {
    return boxesE().boxArr(boxIdxArrA, sig("ebs_IntArr %s::boxArr( const ebs_IntArr& boxIdxArrA ) const").c_str());
  }

  // The listed boxes as one feature: exactly two indices (box A, box B).
  Derived boxFeature(const ebs_IntArr& boxIdxArrA) const {
    Derived one;
    one.patchSize(boxesE().patchWidthE, boxesE().patchHeightE);
    one.add(boxArr(boxIdxArrA));
    return one;
  }

  // This object becomes the catalogue of every box of the patch, one zero
  // coefficient per box (a state for boxMeanArr only: the activities and
  // paint refuse it), and a copy is returned.
  Derived createBoxes(int32 widthA, int32 heightA, int32 minWidthA, int32 minHeightA) {
    boxesE().createBoxes(widthA, heightA, minWidthA, minHeightA);
    return derived();
  }

  void boxMeanArr(const eim_IntImage& patchA, ebs_ByteArr& meanArrA, float scaleA) const {
    boxesE().boxMeanArr(
        patchA, meanArrA, scaleA,
        sig("void %s::boxMeanArr( const eim_IntImage& patchA, ebs_ByteArr& meanArrA, float scaleA ) const").c_str());
  }

  // Builds the box tables for a row length, scale and mirror code (0 when
  // not given) and records them; the evaluations call it as they need.
  void prepare(int32 strideA, float scaleA, uint32 mirrorA) const {
    boxesE().prepare(strideA, scaleA, mirrorA, derived().arraysFit(),
                     sig("void %s::prepare( int32 strideA, float scaleA, uint32 mirrorA ) const").c_str());
  }
  void prepare(int32 strideA, float scaleA) const {
    boxesE().prepare(strideA, scaleA, 0, derived().arraysFit(),
                     sig("void %s::prepare( int32 strideA, float scaleA ) const").c_str());
  }

  // The table record cleared; the content stays.
  void init() {
    boxesE().prepScaleE = 0.0f;
    boxesE().prepMirrorE = 0;
    boxesE().prepStrideE = 0;
  }

  // The mirror tables flip the boxes within the patch: tables built before
  // a new size were evaluated as they were, the boxes mirrored in the old
  // patch.
  void patchSize(int32 widthA, int32 heightA) {
    boxesE().patchWidthE = widthA;
    boxesE().patchHeightE = heightA;
    boxesE().markStale();
  }
  const ebs_IntArr& rctArr() const { return boxesE().rctArrE; }
  const ebs_FloatArr& ffcArr() const { return boxesE().ffcArrE; }
  const ebs_FloatArr& rawFfcArr() const { return boxesE().rawFfcArrE; }
  // The working state's record, for tests: stride and mirror code.
  int32 prepStride() const { return boxesE().prepStrideE; }
  uint32 prepMirror() const { return boxesE().prepMirrorE; }

 protected:
  // A signature with the class name in place of each "%s" (countA of them).
  static std::string sig(const char* formatA, int32 countA = 1) {
    std::string out;
    for (const char* p = formatA; *p != '\0'; ++p) {
      if (p[0] == '%' && p[1] == 's' && countA-- > 0) {
        out += Derived::kName;
        ++p;
      } else {
        out += *p;
      }
    }
    return out;
  }

  const Derived& derived() const { return static_cast<const Derived&>(*this); }
  Derived& derived() { return static_cast<Derived&>(*this); }

  float evaluate(const eim_IntImage& imageA, int32 xA, int32 yA, const char* sigA) const {
    const int32* origin = boxesE().origin(imageA, xA, yA, sigA);
    return ruled([&](int32 boxA) { return boxesE().tableMean(origin, boxA); });
  }

  // The rule over the box means in float. Stored coefficients near the
  // float range's end overflowed the sum (3e38 + 3e38 - 3e38 gave inf, and
  // votes of both signs NaN) where the activity itself is finite: the rule
  // then runs again with its sum in double. A result past the float range
  // in double too keeps the float one.
  template <class Mean>
  float ruled(Mean meanA) const {
    const float result = derived().template rule<float>(meanA);
    if (std::isfinite(result)) return result;
    const double wide = derived().template rule<double>(meanA);
    return std::fabs(wide) <= FLT_MAX ? static_cast<float>(wide) : result;
  }

  // The shared fields are the class's own (patchWidthE, rctArrE, ...).
  const DoubleBoxes& boxesE() const { return *this; }
  DoubleBoxes& boxesE() { return *this; }
};

}  // namespace erf_internal

#endif  // KERNEL_COMMON_SRC_RECTANGLEFEATURE_DBFFEATURE_INTERNAL_H_
