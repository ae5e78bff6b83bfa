#include "Kernel/common/src/FaceRecognition/advancedsowgrowrelator.h"

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FaceRecognition/finder_internal.h"
#include "Kernel/common/src/FaceRecognition/sowgrow_internal.h"
#include "Kernel/common/src/VisualCue/visualcuelib.h"

namespace {

const int32 kSowGrowVersion = 100;
const char* const kCreateSig =
    "int32 vfr_AdvancedSowGrowRelator::createClusters( const ebs_ObjectCollection& cueArrA, const evc_Relator& "
    "relatorA, ebs_IntArr& idArrA, float thrA, int32 maxClusterSizeA ) const";
const char* const kAssignSig =
    "int32 vfr_AdvancedSowGrowRelator::assignClusters( const ebs_ObjectCollection& cueArrA, const evc_Relator& "
    "relatorA, ebs_IntArr& idArrA, float thrA ) const";

// Its link weights keep every term in double; odd caps raise.
vfr_internal::SowGrowSettings settingsOf(const vfr_AdvancedSowGrowRelator& rA) {
  vfr_internal::SowGrowSettings s = vfr_internal::settingsOf(rA, false);
  s.floatWeightTerms = false;
  s.refuseOddCaps = true;
  return s;
}

}  // namespace

vfr_AdvancedSowGrowRelator::vfr_AdvancedSowGrowRelator(const vfr_AdvancedSowGrowRelator& relatorA)
    : ert_RefCounted(), evc_Relator() {
  operator=(relatorA);
}

vfr_AdvancedSowGrowRelator::vfr_AdvancedSowGrowRelator(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vfr_AdvancedSowGrowRelator::operator=(const ebs_Object& objectA) {
  return operator=(vfr_internal::assignable<vfr_AdvancedSowGrowRelator>(objectA, vfr_CID_AdvancedSowGrowRelator));
}

evc_Relator& vfr_AdvancedSowGrowRelator::operator=(const evc_Relator& relatorA) {
  operator=(static_cast<const ebs_Object&>(relatorA));
  return *this;
}

vfr_AdvancedSowGrowRelator& vfr_AdvancedSowGrowRelator::operator=(const vfr_AdvancedSowGrowRelator& relatorA) {
  if (this == &relatorA) return *this;
  simThrE = relatorA.simThrE;
  maxSimThrE = relatorA.maxSimThrE;
  fuseThrE = relatorA.fuseThrE;
  createClustersPairsCapE = relatorA.createClustersPairsCapE;
  assignClustersPairsCapE = relatorA.assignClustersPairsCapE;
  compareClustersPairsCapE = relatorA.compareClustersPairsCapE;
  compareClustersNormE = relatorA.compareClustersNormE;
  compareToClusterNormE = relatorA.compareToClusterNormE;
  return *this;
}

const ebs_ClassId& vfr_AdvancedSowGrowRelator::classId() const {
  return vfr_classIdOf(vfr_CID_AdvancedSowGrowRelator);
}

esm_OutStream& vfr_AdvancedSowGrowRelator::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kSowGrowVersion, true);
  const bool text = outA.ioType() == esm_IO_ASCII;
  auto key = [&](const char* keyA) {
    if (text) outA.write(keyA);
  };
  auto end = [&] {
    if (text) outA.newLine();
  };
  key("sim thr =                    ");
  outA.write(simThrE);
  end();
  key("max sim thr =                ");
  outA.write(maxSimThrE);
  end();
  key("fuse thr =                   ");
  outA.write(fuseThrE);
  end();
  key("create clusters pairs cap =  ");
  outA.write(createClustersPairsCapE);
  end();
  key("assign clusters pairs cap =  ");
  outA.write(assignClustersPairsCapE);
  end();
  key("compare clusters pairs cap = ");
  outA.write(compareClustersPairsCapE);
  end();
  key("compare clusters norm =      ");
  outA << compareClustersNormE;
  end();
  key("compare to cluster norm =    ");
  outA << compareToClusterNormE;
  end();
  return outA;
}

esm_InStream& vfr_AdvancedSowGrowRelator::read(esm_InStream&) {
  throw ert_Error("%s:\nvfr_AdvancedSowGrowRelator is deprecated and can no longer be used.\n\nIf this error occurs "
                  "while loading relator module RELstd_101, please switch\nto RELstd_102.\n\n",
                  "esm_InStream& vfr_AdvancedSowGrowRelator::read( esm_InStream& inA )");
}

int32 vfr_AdvancedSowGrowRelator::createClusters(const ebs_ObjectCollection& cueArrA, const evc_Relator& relatorA,
                                                 ebs_IntArr& idArrA, float thrA, int32 maxClusterSizeA) const {
  return vfr_internal::sowGrowCreate(settingsOf(*this), cueArrA, relatorA, idArrA, thrA, maxClusterSizeA, kCreateSig);
}

int32 vfr_AdvancedSowGrowRelator::assignClusters(const ebs_ObjectCollection& cueArrA, const evc_Relator& relatorA,
                                                 ebs_IntArr& idArrA, float thrA) const {
  return vfr_internal::sowGrowAssign(settingsOf(*this), cueArrA, relatorA, idArrA, thrA, kAssignSig);
}

float vfr_AdvancedSowGrowRelator::compareToCluster(const evc_Cue& cueA, const ebs_ObjectCollection& clusterA) const {
  const char* sig = "float vfr_AdvancedSowGrowRelator::compareToCluster( const evc_Cue& cueA, const "
                    "ebs_ObjectCollection& clusterA ) const";
  vfr_internal::SimReduction r;
  for (int32 i = 0; i < clusterA.size(); ++i) r.add(cueA.sim(vfr_internal::cueAt(clusterA, i, sig)));
  return r.result(compareToClusterNormE, clusterA.size());
}

float vfr_AdvancedSowGrowRelator::compareClusters(const ebs_ObjectCollection& clusterA,
                                                  const ebs_ObjectCollection& clusterB) const {
  const char* sig = "float vfr_AdvancedSowGrowRelator::compareClusters( const ebs_ObjectCollection& clusterA, const "
                    "ebs_ObjectCollection& clusterB ) const";
  const int64 pairs = static_cast<int64>(clusterA.size()) * clusterB.size();
  if (pairs > 0 && compareClustersPairsCapE != -1 && compareClustersPairsCapE <= 0) {
    throw ert_Error("%s:\ncompare clusters pairs cap %i is not usable", sig, compareClustersPairsCapE);
  }
  vfr_internal::SimReduction r;
  const int64 n = vfr_internal::clusterPairs(clusterA.size(), clusterB.size(), compareClustersPairsCapE,
                                             [&](int32 iA, int32 jA) {
                                               r.add(vfr_internal::cueAt(clusterA, iA, sig)
                                                         .sim(vfr_internal::cueAt(clusterB, jA, sig)));
                                             });
  return r.result(compareClustersNormE, n);
}
