/*
 * Defines the members of the clusterer template, which gather an object's five public fields into
 * a SowGrowSettings and hand the work to the shared sow-and-grow functions. Each clustering call
 * builds its settings anew, so it uses the fields as they stand at that moment. The kStamps
 * argument alone decides whether cues of one image are kept apart. Error messages carry a
 * signature with the name of the object's class.
 */
#include "Kernel/common/src/FaceRecognition/sowgrowclusterer.h"

#include <string>

#include "Kernel/common/src/FaceRecognition/finder_internal.h"
#include "Kernel/common/src/FaceRecognition/sowgrow_internal.h"

namespace vfr_internal {

namespace {

// "<head> <class>::<tail>": the signatures of the messages.
std::string signature(const char* headA, const ebs_ClassId& classA, const char* tailA) {
  return std::string(headA) + " " + classA.name + "::" + tailA;
}

}  // namespace

template <class Derived, uint32 kClassId, bool kStamps>
ebs_Object& SowGrowClustererOf<Derived, kClassId, kStamps>::operator=(const ebs_Object& objectA) {
  return operator=(assignable<Derived>(objectA, kClassId));
}

template <class Derived, uint32 kClassId, bool kStamps>
evc_Clusterer& SowGrowClustererOf<Derived, kClassId, kStamps>::operator=(const evc_Clusterer& clustererA) {
  // The cast picks the overload for ebs_Object; without it this function would call itself.
  operator=(static_cast<const ebs_Object&>(clustererA));
  return *this;
}

template <class Derived, uint32 kClassId, bool kStamps>
esm_OutStream& SowGrowClustererOf<Derived, kClassId, kStamps>::write(esm_OutStream& outA) const {
  // The stamp flag travels in the struct but is not written, as the class fixes it.
  writeSowGrowSettings(outA, *this, settingsOf(*this, kStamps));
  return outA;
}

template <class Derived, uint32 kClassId, bool kStamps>
esm_InStream& SowGrowClustererOf<Derived, kClassId, kStamps>::read(esm_InStream& inA) {
  SowGrowSettings s = settingsOf(*this, kStamps);
  // The five fields are set only after this returns, so an exception in it leaves them unchanged.
  readSowGrowSettings(inA, *this, s);
  simThrE = s.simThr;
  maxSimThrE = s.maxSimThr;
  fuseThrE = s.fuseThr;
  createClustersPairsCapE = s.createCap;
  assignClustersPairsCapE = s.assignCap;
  return inA;
}

template <class Derived, uint32 kClassId, bool kStamps>
int32 SowGrowClustererOf<Derived, kClassId, kStamps>::createClusters(const ebs_ObjectCollection& cueArrA,
                                                                     const evc_Relator& relatorA, ebs_IntArr& idArrA,
                                                                     float thrA, int32 maxClusterSizeA) const {
  const std::string sig = signature("int32", classId(),
                                    "createClusters( const ebs_ObjectCollection& cueArrA, const evc_Relator& "
                                    "relatorA, ebs_IntArr& idArrA, float thrA, int32 maxClusterSizeA ) const");
  // refuseOddCaps keeps its default of false here, so a create cap below -1 means one block, while
  // 0 raises once there are free cues.
  return sowGrowCreate(settingsOf(*this, kStamps), cueArrA, relatorA, idArrA, thrA, maxClusterSizeA, sig.c_str());
}

template <class Derived, uint32 kClassId, bool kStamps>
int32 SowGrowClustererOf<Derived, kClassId, kStamps>::assignClusters(const ebs_ObjectCollection& cueArrA,
                                                                     const evc_Relator& relatorA, ebs_IntArr& idArrA,
                                                                     float thrA) const {
  const std::string sig = signature("int32", classId(),
                                    "assignClusters( const ebs_ObjectCollection& cueArrA, const evc_Relator& "
                                    "relatorA, ebs_IntArr& idArrA, float thrA ) const");
  return sowGrowAssign(settingsOf(*this, kStamps), cueArrA, relatorA, idArrA, thrA, sig.c_str());
}

template <class Derived, uint32 kClassId, bool kStamps>
int32 SowGrowClustererOf<Derived, kClassId, kStamps>::selectCues(const ebs_ObjectCollection& cueArrA,
                                                                 const evc_Relator& relatorA, int32 countA,
                                                                 ebs_IntArr& idxArrA) const {
  const std::string sig = signature("int32", classId(),
                                    "selectRepresentatives( const ebs_ObjectCollection& cueArrA, const evc_Relator& "
                                    "relatorA, int32 countA, ebs_IntArr& idxArrA ) const");
  // Uses the relator's similarities only; neither the thresholds nor the image stamps play a part.
  return vfr_internal::selectRepresentatives(cueArrA, relatorA, countA, idxArrA, sig.c_str());
}

// The member definitions are in this source file, so each class made from the template needs its
// explicit instantiation here, or code using it fails to link.
template class SowGrowClustererOf<vfr_SowGrowClusterer, vfr_CID_SowGrowClusterer, false>;
template class SowGrowClustererOf<vfr_SowGrowStampClusterer, vfr_CID_SowGrowStampClusterer, true>;

}  // namespace vfr_internal
