/*
 * Pulls cues out of an image at the points of a cluster and compares the image's cues with given
 * ones. Extraction copies each cue into an array sized and typed beforehand, since the reference
 * returned by cue() may change at the next call. The single-position sim and disp forms differ in
 * which side is asked to compare, and their array forms share one loop, pointWise, which takes
 * that choice as a flag. Classes and lengths are checked before any output changes.
 */
#include "Kernel/common/src/VisualCue/cueimage.h"

#include "Kernel/common/src/Basic/error.h"

const ebs_ClassId& evc_CueImage::classId() const { return evc_classIdOf(evc_CID_CueImage); }

// The base has no fields, so there is nothing to copy. Assigning through this operator leaves a
// derived image's own data as it was.
evc_CueImage& evc_CueImage::operator=(const evc_CueImage&) { return *this; }

bool evc_CueImage::isCompatible(const ebs_ClassId& cueClassIdA) const {
  return cueClassIdA.isA(evc_classIdOf(evc_CID_Cue));
}

const ebs_ClassId& evc_CueImage::collectionClassId() const { return evc_classIdOf(evc_CID_CueArr); }

bool evc_CueImage::subPixelPrecision() const { return false; }

evc_CueCollection& evc_CueImage::extractCues(const ege_Cluster2D& clusterA,
                                             evc_CueCollection& outCueCollectionA) const {
  // Tested ahead of the cast and of the cluster's size, so a wrong collection is refused even when
  // there are no points to extract.
  if (!outCueCollectionA.isA(evc_classIdOf(evc_CID_CueArr))) {
    throw ert_Error("virtual evc_CueCollection& extractCues( const ege_Cluster2D& clusterA, evc_CueCollection& "
                    "outCueCollectionA ) const: cannot store extracted cues into '%s'",
                    outCueCollectionA.classId().name);
  }
  evc_CueArr& arr = static_cast<evc_CueArr&>(outCueCollectionA);
  int32 n = clusterA.size();
  arr.cueArrE.size(n);
  // An empty cluster ends here with the array already shrunk to zero; going on would read
  // clusterA[0], which does not exist.
  if (arr.size() == 0) return outCueCollectionA;
  const evc_Cue& first = cue(clusterA[0].x, clusterA[0].y);
  // Sizing comes first because create works on the slots the array has. The class is taken from
  // the cue at the first point, so later cues are assigned into objects of that class.
  arr.create(first.classId());
  // Copied before cue() is called again, while the reference is still good. The loop then starts
  // at 1, so three points cost three calls of cue(), not four.
  static_cast<evc_Cue&>(*arr.cueArrE[0].get()) = first;
  for (int32 i = 1; i < arr.size(); ++i) {
    static_cast<evc_Cue&>(*arr.cueArrE[i].get()) = cue(clusterA[i].x, clusterA[i].y);
  }
  return outCueCollectionA;
}

// The operand order matters where a similarity is not symmetric, as when it is scaled by the asked
// cue's weight.
float evc_CueImage::sim(float xA, float yA, const evc_Cue& cueA) const { return cue(xA, yA).sim(cueA); }

float evc_CueImage::sim(const evc_Cue& cueA, float xA, float yA) const { return cueA.sim(cue(xA, yA)); }

float evc_CueImage::disp(float xA, float yA, const evc_Cue& cueA, ets_Float2DVec& vecA) const {
  return cue(xA, yA).disp(cueA, vecA);
}

float evc_CueImage::disp(const evc_Cue& cueA, float xA, float yA, ets_Float2DVec& vecA) const {
  return cueA.disp(cue(xA, yA), vecA);
}

ebs_FloatArr& evc_CueImage::simArr(const ege_Cluster2D& clusterA, const evc_CueCollection& collectionA,
                                   ebs_FloatArr& simArrA) const {
  pointWise(clusterA, collectionA, true, simArrA, nullptr,
            "virtual ebs_FloatArr& evc_CueImage::simArr( const ege_Cluster2D& clusterA, const evc_CueCollection& "
            "collectionA, ebs_FloatArr& simArrA ) const");
  return simArrA;
}

ebs_FloatArr& evc_CueImage::simArr(const evc_CueCollection& collectionA, const ege_Cluster2D& clusterA,
                                   ebs_FloatArr& simArrA) const {
  pointWise(clusterA, collectionA, false, simArrA, nullptr,
            "virtual ebs_FloatArr& evc_CueImage::simArr( const evc_CueCollection& collectionA, const "
            "ege_Cluster2D& clusterA, ebs_FloatArr& simArrA ) const");
  return simArrA;
}

ets_Float2DVecArr& evc_CueImage::dispArr(const ege_Cluster2D& clusterA, const evc_CueCollection& collectionA,
                                         ebs_FloatArr& simArrA, ets_Float2DVecArr& dispArrA) const {
  pointWise(clusterA, collectionA, true, simArrA, &dispArrA,
            "virtual ets_Float2DVecArr& evc_CueImage::dispArr( const ege_Cluster2D& clusterA, const "
            "evc_CueCollection& collectionA, ebs_FloatArr& simArrA, ets_Float2DVecArr& dispArrA ) const");
  return dispArrA;
}

ets_Float2DVecArr& evc_CueImage::dispArr(const evc_CueCollection& collectionA, const ege_Cluster2D& clusterA,
                                         ebs_FloatArr& simArrA, ets_Float2DVecArr& dispArrA) const {
  pointWise(clusterA, collectionA, false, simArrA, &dispArrA,
            "virtual ets_Float2DVecArr& evc_CueImage::dispArr( const evc_CueCollection& collectionA, const "
            "ege_Cluster2D& clusterA, ebs_FloatArr& simArrA, ets_Float2DVecArr& dispArrA ) const");
  return dispArrA;
}

void evc_CueImage::pointWise(const ege_Cluster2D& clusterA, const evc_CueCollection& collectionA, bool imageFirstA,
                             ebs_FloatArr& simArrA, ets_Float2DVecArr* dispArrA, const char* sigA) const {
  // Member i is asked for every point i: a shorter collection is refused
  // before any output is sized or any cue asked.
  int32 n = clusterA.size();
  if (collectionA.size() < n) {
    throw ert_Error("%s:\ncollectionA holds %i cues, %i needed", sigA, collectionA.size(), n);
  }
  simArrA.size(n);
  // A null dispArrA marks a call from simArr, for which only similarities are computed.
  if (dispArrA != nullptr) dispArrA->size(n);
  for (int32 i = 0; i < n; ++i) {
    // The image's answer is used before the next cue is asked: the image may
    // re-aim one cue object at each call.
    const evc_Cue& member = collectionA.cue(i);
    const evc_Cue& own = cue(clusterA[i].x, clusterA[i].y);
    const evc_Cue& asked = imageFirstA ? own : member;
    const evc_Cue& other = imageFirstA ? member : own;
    // disp returns the similarity and writes the displacement into slot i, so one call fills both
    // arrays. Members past the last point are not visited: two points against three members give
    // two results.
    simArrA[i] = dispArrA != nullptr ? asked.disp(other, (*dispArrA)[i]) : asked.sim(other);
  }
}

evc_CueCollectionPtr evc_CueImage::extractCues(const ege_Cluster2D& clusterA) const {
  evc_CueCollectionPtr collection;
  // The class comes from a virtual method. An image that names a class other than a cue array must
  // also override the two-argument extractCues, because the base version refuses it.
  collection.create(collectionClassId());
  extractCues(clusterA, *collection);
  return collection;
}
