#include "Kernel/common/src/RectangleFeature/slantdetector.h"

#include "Kernel/common/src/Basic/nearestint16.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/RectangleFeature/rf_internal.h"

using erf_internal::checkedSource;
using erf_internal::expectLabel;
using erf_internal::writeField;

namespace {

const int32 kWidth = 23;

// The angle found with mirrored feature geometry, in the image's own
// orientation (double constants, each step rounded back to float).
float corrected(float angleA, uint32 mirrorA) {
  const double pi = 3.141592653589793, halfPi = 1.5707963267948966, threeHalfPi = 4.71238898038469;
  float a = angleA;
  if (mirrorA & 1) a = -a;
  if (mirrorA & 2) a = static_cast<float>(a >= 0.0f ? pi - a : -pi - a);
  if (mirrorA & 4) a = static_cast<float>(a >= -halfPi ? halfPi - a : -threeHalfPi - a);
  return a;
}

}  // namespace

erf_SlantDetector::erf_SlantDetector(const erf_SlantDetector& detectorA) : ert_RefCounted(), erf_ScanFeature(detectorA) {
  operator=(detectorA);
}

erf_SlantDetector::erf_SlantDetector(const ebs_Object& objectA) { operator=(objectA); }

void erf_SlantDetector::init() {
  patchWidthE = 0;
  patchHeightE = 0;
}

ebs_Object& erf_SlantDetector::operator=(const ebs_Object& objectA) {
  return operator=(checkedSource<erf_SlantDetector>(
      objectA, erf_CID_SlantDetector, "ebs_Object& erf_SlantDetector::operator=( const ebs_Object& objectA )"));
}

erf_ScanFeature& erf_SlantDetector::operator=(const erf_ScanFeature& featureA) {
  operator=(static_cast<const ebs_Object&>(featureA));
  return *this;
}

// The source is held while this detector changes: it may be a detector that
// only one of this detector's own features keeps alive, which replacing the
// feature array deletes while its thresholds and angles are still to be read.
erf_SlantDetector& erf_SlantDetector::operator=(const erf_SlantDetector& detectorA) {
  if (this == &detectorA) return *this;
  ebs_ObjectPtr keep(const_cast<erf_SlantDetector*>(&detectorA));
  copyFrame(detectorA);
  featureArrE = detectorA.featureArrE;
  thrArrE = detectorA.thrArrE;
  angleArrE = detectorA.angleArrE;
  tagArrE = detectorA.tagArrE;
  return *this;
}

const ebs_ClassId& erf_SlantDetector::classId() const { return erf_classIdOf(erf_CID_SlantDetector); }

void erf_SlantDetector::free() {
  refClusterE.free();
  refIdArrE.free();
  patchWidthE = 0;
  patchHeightE = 0;
}

esm_OutStream& erf_SlantDetector::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), 100, false);
  writeField(outA, "feature arr =", kWidth, [&] { featureArrE.write(outA); });
  writeField(outA, "thr arr =", kWidth, [&] { thrArrE.write(outA); });
  writeField(outA, "angle arr =", kWidth, [&] { angleArrE.write(outA); });
  // The block form ends its own line.
  if (erf_internal::isText(outA)) outA.write("tag arr = ");
  tagArrE.writeBlock(outA);
  writeField(outA, "ref cluster =", kWidth, [&] { refClusterE.write(outA); });
  writeField(outA, "ref id arr =", kWidth, [&] { refIdArrE.write(outA); });
  writeField(outA, "patch width =", kWidth, [&] { outA.write(patchWidthE); });
  writeField(outA, "patch height =", kWidth, [&] { outA.write(patchHeightE); });
  writeField(outA, "preferred scan param =", kWidth, [&] { preferredScanParamE.write(outA); });
  return outA;
}

esm_InStream& erf_SlantDetector::read(esm_InStream& inA) {
  esm_InStream::Nesting nesting(inA);
  ebs_Object::read(inA);
  ebs_version(inA, classId(), 100, false);
  erf_SlantDetector read;
  expectLabel(inA, "feature arr =");
  read.featureArrE.read(inA);
  expectLabel(inA, "thr arr =");
  read.thrArrE.read(inA);
  expectLabel(inA, "angle arr =");
  read.angleArrE.read(inA);
  expectLabel(inA, "tag arr =");
  read.tagArrE.readBlock(inA);
  read.readFrame(inA);
  // Taken as stored, counts and elements alike: slantActivity refuses a
  // detector without features, with fewer angles than features, or with an
  // element that holds no feature, where it would evaluate them.
  operator=(read);
  return inA;
}

float erf_SlantDetector::activity(const eim_IntImage&, int32, int32, float) const {
  throw ert_Error("%s:\nFunction is not supported",
                  "float erf_SlantDetector::activity( const eim_IntImage& imageA, int32 xA, int32 yA, float scaleA ) "
                  "const");
}

float erf_SlantDetector::activity(const eim_IntImage&, float) const {
  throw ert_Error("%s:\nFunction is not supported",
                  "float erf_SlantDetector::activity( const eim_IntImage& patchA, float scaleA ) const");
}

float erf_SlantDetector::slantActivity(const eim_IntImage& imageA, int32 xA, int32 yA, float scaleA, uint32 mirrorA,
                                       float* activityPtrA) const {
  const char* sig =
      "float erf_SlantDetector::slantActivity( const eim_IntImage& imageA, int32 xA, int32 yA, float scaleA, uint32 "
      "mirrorA, float* activityPtrA ) const";
  const int32 n = featureArrE.size();
  if (n == 0 || angleArrE.size() < n) throw ert_Error("%s:\n%i features and %i angles", sig, n, angleArrE.size());
  float angle = 0.0f;
  float activity = 0.0f;
  const int64 w = ebs_nearestInt16(static_cast<float>(patchWidthE) * scaleA);
  const int64 h = ebs_nearestInt16(static_cast<float>(patchHeightE) * scaleA);
  if (xA >= 0 && yA >= 0 && xA + w < imageA.width() && yA + h < imageA.height()) {
    ebs_FloatArr responses;
    responses.size(n);
    int32 best = 0;
    for (int32 i = 0; i < n; ++i) {
      // The array is open to its holder: an element that is empty or of
      // another class would be evaluated through a null or a wrong object.
      const ebs_Object* held = featureArrE[i].get();
      const erf_Feature* feature = held != nullptr && held->isA(erf_classIdOf(erf_CID_Feature))
                                       ? dynamic_cast<const erf_Feature*>(held)
                                       : nullptr;
      if (feature == nullptr) {
        throw ert_Error("%s:\nfeature %i holds %s, not an erf_Feature", sig, i,
                        held == nullptr ? "nothing" : held->classId().name);
      }
      responses[i] = feature->activity(imageA, xA, yA, scaleA, mirrorA);
      if (responses[i] > responses[best]) best = i;
    }
    angle = angleArrE[best];
    activity = responses[best] - responses.mean();
  }
  if (activityPtrA != nullptr) *activityPtrA = activity;
  return corrected(angle, mirrorA);
}
