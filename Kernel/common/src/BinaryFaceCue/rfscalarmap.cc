/*
 * Scores a float vector by drawing it as a gray patch and asking the held rectangle feature for
 * its activity, and streams that feature under a version number. Both map and read pass the
 * reference through featureOf, which names the calling method in its error; the region classifier
 * uses the same check. Within map, the size checks must come before the work image is filled, and
 * the integral image is built from that image before the feature reads it.
 */
#include "Kernel/common/src/BinaryFaceCue/rfscalarmap.h"

#include <cmath>

#include "Kernel/common/src/RectangleFeature/feature.h"
#include "Kernel/common/src/RectangleFeature/integralimage.h"
#include "Kernel/common/src/Tensor/floatvec.h"

namespace {

const int32 kVersion = 100;
const char kMapSig[] = "float vfh_RFScalarMap::map( const ets_FloatVec& vecA ) const";
const char kReadSig[] = "esm_InStream& vfh_RFScalarMap::read( esm_InStream& inA )";

}  // namespace

VFH_COMMON_MEMBERS(vfh_RFScalarMap, ets_ScalarMap, vfh_CID_RFScalarMap)

namespace vfh_internal {

const erf_Feature& featureOf(const ebs_ObjectRef& refA, const char* signatureA) {
  const ebs_Object* held = refA.get();
  const erf_Feature* feature = dynamic_cast<const erf_Feature*>(held);
  if (feature == nullptr) {
    throw ert_Error("%s:\nfeature holds %s, no erf_Feature", signatureA,
                    held == nullptr ? "nothing" : held->classId().name);
  }
  return *feature;
}

}  // namespace vfh_internal

vfh_RFScalarMap& vfh_RFScalarMap::operator=(const vfh_RFScalarMap& mapA) {
  if (&mapA == this) return *this;
  // Only the feature is copied: map rebuilds both work images on each call, so they carry no state
  // worth keeping.
  featureE = mapA.featureE;
  return *this;
}

esm_OutStream& vfh_RFScalarMap::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  vfh_internal::writeHead(*this, outA, kVersion);
  vfh_internal::writeField(outA, "feature = ", [&] { featureE.write(outA); });
  return outA;
}

esm_InStream& vfh_RFScalarMap::read(esm_InStream& inA) {
  esm_InStream::Nesting nesting(inA);
  vfh_internal::readHead(*this, inA, kVersion);
  // Reading into a local leaves featureE as it was if the reference is malformed or of the wrong
  // class. An empty reference passes here and is refused later by map.
  ebs_ObjectRef feature;
  vfh_internal::expectKey(inA, "feature =");
  feature.read(inA);
  if (!feature.isNull()) vfh_internal::featureOf(feature, kReadSig);
  featureE = feature.ptr();
  return inA;
}

float vfh_RFScalarMap::map(const ets_FloatVec& vecA) const {
  const erf_Feature& feature = vfh_internal::featureOf(featureE, kMapSig);
  const int32 w = feature.patchWidth();
  const int32 h = feature.patchHeight();
  // The product needs 64 bits: sides of 65536 x 65536 give 2^32, which int32 arithmetic could wrap
  // to 0 and so match an empty vector.
  if (static_cast<int64>(w) * h != vecA.size()) throw ert_Error("%s:\nvector size differs from feature size", kMapSig);
  // A patch of no pixels (or negative sides whose product matches) has no
  // integral image to evaluate the feature on.
  if (w <= 0 || h <= 0) throw ert_Error("%s:\nfeature patch of %i x %i pixels is empty", kMapSig, w, h);
  workImageE.size(w, h);
  for (int32 i = 0; i < vecA.size(); ++i) {
    float p = vecA[i] * 255.0f;
    // In this order a NaN becomes 255.
    p = p < 255.0f ? p : 255.0f;
    p = p > 0.0f ? p : 0.0f;
    // With the default rounding mode an input of 0.5 becomes 127.5 and then 128, the even
    // neighbour. The clamp has to come first, as converting a float beyond the byte range to uint8
    // is undefined.
    workImageE.data[i] = static_cast<uint8>(std::nearbyint(p));
  }
  erf_integralImage(workImageE, workIntImageE);
  return feature.activity(workIntImageE, 0, 0, 1.0f);
}
