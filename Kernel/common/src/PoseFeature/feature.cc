/*
 * Both shorter byte-patch calls end in the four-argument overload that a derived class must
 * supply: one measures the window's mean and inverse deviation from its pixels, the other takes
 * them from a stored sample. The summed-area-table call, the graph and the turning and mirroring
 * calls throw until a class overrides them. Assignment and comparison have no state to handle
 * here, so they go by class alone.
 */
#include "Kernel/common/src/PoseFeature/feature.h"

#include <cmath>

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/PoseFeature/sample.h"

namespace {

[[noreturn]] void notImplemented(const char* signatureA, const vpf_Feature& featureA) {
  throw ert_Error("%s:\nFunction is not implemented in %s", signatureA, featureA.classId().name);
}

}  // namespace

ebs_Object& vpf_Feature::operator=(const ebs_Object& objectA) {
  // This reaches the virtual typed overload. A derived class whose typed overload forwards back to
  // the object form must override the object form too, or the two would call each other without
  // end.
  return operator=(ebs_assignableAs<vpf_Feature>(objectA, vpf_classIdOf(vpf_CID_Feature)));
}

vpf_Feature& vpf_Feature::operator=(const vpf_Feature&) { return *this; }

bool vpf_Feature::operator==(const ebs_Object& objectA) const {
  return objectA.isA(vpf_classIdOf(vpf_CID_Feature));
}

const ebs_ClassId& vpf_Feature::classId() const { return vpf_classIdOf(vpf_CID_Feature); }

const egp_SpatialGraph& vpf_Feature::graph() const {
  throw ert_Error("%s:\nfunction is not implemented in %s", "const egp_SpatialGraph& vpf_Feature::graph() const",
                  classId().name);
}

// Not pure virtual, so that a class scoring byte patches only can still be instantiated.
float vpf_Feature::activity(const uint32*, int32, float) const {
  throw ert_Error("%s:\nfunction is not implemented in '%s'",
                  "float vpf_Feature::activity( const uint32* iPatchA, int32 iWidthA, float invDevA ) const",
                  classId().name);
}

float vpf_Feature::activity(const uint8* patchA, int32 imageWidthA) const {
  const int32 width = patchWidth();
  const int32 height = patchHeight();
  // Without pixels there is nothing to average (and 1 / (W x H) would
  // divide by 0 or turn negative).
  if (width <= 0 || height <= 0) return activity(patchA, imageWidthA, 0.0f, 0.0f);
  // 64-bit sums: in 32 bits the squares of a patch above 66051 pixels
  // wrapped to a wrong deviation (often NaN, taken as none); below that
  // every bit is that of 32-bit sums.
  uint64 s1 = 0;
  uint64 s2 = 0;
  for (int32 r = 0; r < height; ++r) {
    // Widened before multiplying, so the row offset cannot overflow 32 bits.
    const uint8* row = patchA + static_cast<int64>(r) * imageWidthA;
    for (int32 c = 0; c < width; ++c) {
      s1 += row[c];
      s2 += static_cast<uint64>(row[c]) * row[c];
    }
  }
  const float f = static_cast<float>(1.0 / (static_cast<double>(width) * height));
  const float mean = static_cast<float>(s1) * f;
  // Mean of the squares less the square of the mean: pixels 0 and 10 give 50 - 25 = 25, so
  // deviation 5 and inverse 0.2.
  const float variance = static_cast<float>(s2) * f - mean * mean;
  const float deviation = std::sqrt(variance);
  // A variance that rounding made negative gives NaN here: no deviation.
  const float invDev = deviation > 0.0f ? static_cast<float>(1.0 / static_cast<double>(deviation)) : 0.0f;
  return activity(patchA, imageWidthA, mean, invDev);
}

float vpf_Feature::activity(const vpf_Sample& sampleA) const {
  const int64 needed = static_cast<int64>(patchWidth()) * patchHeight();
  // A 20 x 20 patch needs 400 bytes; a longer sample passes.
  if (sampleA.dataE.size() < needed) {
    throw ert_Error("%s:\nthe sample holds %i bytes, the %i x %i patch needs more",
                    "float vpf_Feature::activity( const vpf_Sample& sampleA ) const", sampleA.dataE.size(),
                    patchWidth(), patchHeight());
  }
  return activity(sampleA.dataE.data, patchWidth(), sampleA.avgE, sampleA.invDevE);
}

// These four throw before changing anything, so the object stays as it was.
void vpf_Feature::rotateRight90() { notImplemented("void vpf_Feature::rotateRight90()", *this); }
void vpf_Feature::rotateLeft90() { notImplemented("void vpf_Feature::rotateLeft90()", *this); }
void vpf_Feature::mirrorX() { notImplemented("void vpf_Feature::mirrorX()", *this); }
void vpf_Feature::mirrorY() { notImplemented("void vpf_Feature::mirrorY()", *this); }
