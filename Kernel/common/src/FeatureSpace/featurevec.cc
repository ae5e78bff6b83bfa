/*
 * Turns images and cues into flat float vectors. An image becomes its mean-free, normalised pixel
 * values, while a cue is converted according to its dynamic type: wrappers are unwrapped by
 * recursion, collections are concatenated through a growing buffer, and float or compact cues
 * yield their own vector. A cue of another type raises an error.
 */
#include "Kernel/common/src/FeatureSpace/featurevec.h"

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/GaborCue/abscue.h"
#include "Kernel/common/src/GaborCue/aphcue.h"
#include "Kernel/common/src/VisualCue/compactcue.h"
#include "Kernel/common/src/VisualCue/cuecollection.h"
#include "Kernel/common/src/VisualCue/floatcue.h"
#include "Kernel/common/src/VisualCue/idcue.h"

namespace {

const char kAbsVecSignature[] = "ets_FloatVec vfs_absVec( const ebs_Object& cueA )";

// Appends valueA, growing the result as it fills (collections may hold more
// than any first guess).
void append(ets_FloatVec& vecA, int32& countA, float valueA) {
  // The vector's size serves as capacity and countA as the number of values in use; they meet when
  // the buffer is full, and also at the start when both are 0.
  if (countA == vecA.size()) {
    // Past 2^30 values the doubling overflowed int32: the growth stops at
    // the largest size, and a value beyond it is refused.
    if (countA == 0x7fffffff) throw ert_Error("%s:\nmore than %i values", kAbsVecSignature, countA);
    ets_FloatVec grown;
    // From empty the sizes run 10000, 20000, 40000 and so on; 1310720000 is above 0x3fffffff, so
    // the step after it goes straight to 0x7fffffff.
    grown.size(countA < 5000 ? 10000 : countA > 0x3fffffff ? 0x7fffffff : countA * 2);
    for (int32 i = 0; i < countA; ++i) grown[i] = vecA[i];
    vecA = grown;
  }
  vecA[countA++] = valueA;
}

}  // namespace

ets_FloatVec vfs_imageVec(const eim_ByteImage& imageA) {
  ets_FloatVec vec;
  const int32 n = imageA.size();
  vec.size(n);
  for (int32 i = 0; i < n; ++i) vec[i] = static_cast<float>(imageA.data[i]);
  // The mean is taken once, before any element changes: pixels 1 and 3 have mean 2 and become -1
  // and 1.
  const float mean = vec.mean();
  for (int32 i = 0; i < n; ++i) vec[i] -= mean;
  vec.normalize();
  return vec;
}

ets_FloatVec vfs_absVec(const ebs_Object& cueA) {
  if (const evc_IdCue* idCue = dynamic_cast<const evc_IdCue*>(&cueA)) {
    // Checked before the recursion, which dereferences the held cue.
    if (idCue->cueE.isNull()) throw ert_Error("%s:\nid cue holds no cue", kAbsVecSignature);
    return vfs_absVec(*idCue->cueE.get());
  }
  if (const evc_CueCollection* collection = dynamic_cast<const evc_CueCollection*>(&cueA)) {
    ets_FloatVec vec;
    int32 count = 0;
    for (int32 m = 0; m < collection->size(); ++m) {
      const evc_Cue& member = collection->cue(m);
      // Values follow member order, then element order. A member of neither kind is skipped
      // without an error, so a collection without such members gives an empty vector.
      if (const egc_AbsCue* abs = dynamic_cast<const egc_AbsCue*>(&member)) {
        for (int32 i = 0; i < abs->size(); ++i) append(vec, count, (*abs)[i]);
      } else if (const egc_APhCue* aph = dynamic_cast<const egc_APhCue*>(&member)) {
        for (int32 i = 0; i < aph->size(); ++i) append(vec, count, (*aph)[i].abs);
      }
    }
    // Cuts off the unused capacity: three appended values leave a buffer of 10000, but the result
    // has size 3.
    ets_FloatVec result;
    result.size(count);
    for (int32 i = 0; i < count; ++i) result[i] = vec[i];
    return result;
  }
  if (const evc_FloatCue* floatCue = dynamic_cast<const evc_FloatCue*>(&cueA)) return floatCue->vecE;
  if (const evc_CompactCue* compact = dynamic_cast<const evc_CompactCue*>(&cueA)) {
    evc_FloatCue expanded;
    compact->floatCue(expanded);
    return expanded.vecE;
  }
  throw ert_Error("%s:\nCannot convert cue of type %s", kAbsVecSignature, cueA.classId().name);
}
