#include "Kernel/common/src/FaceRecognition/clusterrelators.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FaceRecognition/finder_internal.h"
#include "Kernel/common/src/FaceRecognition/sowgrow_internal.h"
#include "Kernel/common/src/VisualCue/visualcuelib.h"

namespace {

const int32 kStdVersion = 100;
const int32 kSimMapVersion = 100;
const char* const kConsistencySig = "void vfr_SimMapClusterRelator::checkConsistency() const";

bool isText(const esm_OutStream& outA) { return outA.ioType() == esm_IO_ASCII; }
bool isText(const esm_InStream& inA) { return inA.ioType() == esm_IO_ASCII; }

// The bounds checkConsistency tests after the inner relator, in its order:
// the text of the first one failed, or nullptr.
const char* failedBound(int32 capA, float aA, float bA, float tMinA, float tMaxA) {
  if (capA <= 0) return "clusterSizeCapE < 1";
  if (!(bA >= 0.0f)) return "bE < 0";
  if (tMaxA + aA > 1.0f) return "tMaxE + aE > 1.0";
  const double low = static_cast<double>(tMinA + aA) - static_cast<double>(bA) * std::log10(double(capA));
  if (!(low >= 0.0)) return "tMinE + aE - bE * log10( double( clusterSizeCapE ) ) < 0.0";
  return nullptr;
}

// The float a text stream gives back for valueA (its six-digit "%g").
float afterText(float valueA) {
  esm_OutMemStream out(esm_IO_ASCII);
  out.write(valueA);
  esm_InMemStream in(static_cast<const char*>(out.data()), static_cast<int32>(out.size()), esm_IO_ASCII);
  float back = 0.0f;
  in.read(back);
  return back;
}

}  // namespace

// ---- vfr_StdClusterRelator

vfr_StdClusterRelator::vfr_StdClusterRelator(const vfr_StdClusterRelator& relatorA)
    : ert_RefCounted(), evc_ClusterRelator() {
  operator=(relatorA);
}

vfr_StdClusterRelator::vfr_StdClusterRelator(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vfr_StdClusterRelator::operator=(const ebs_Object& objectA) {
  return operator=(vfr_internal::assignable<vfr_StdClusterRelator>(objectA, vfr_CID_StdClusterRelator));
}

evc_ClusterRelator& vfr_StdClusterRelator::operator=(const evc_ClusterRelator& relatorA) {
  operator=(static_cast<const ebs_Object&>(relatorA));
  return *this;
}

vfr_StdClusterRelator& vfr_StdClusterRelator::operator=(const vfr_StdClusterRelator& relatorA) {
  if (this == &relatorA) return *this;
  compareClustersPairsCapE = relatorA.compareClustersPairsCapE;
  compareClustersNormE = relatorA.compareClustersNormE;
  compareToClusterNormE = relatorA.compareToClusterNormE;
  return *this;
}

const ebs_ClassId& vfr_StdClusterRelator::classId() const { return vfr_classIdOf(vfr_CID_StdClusterRelator); }

esm_OutStream& vfr_StdClusterRelator::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kStdVersion, true);
  const bool text = isText(outA);
  if (text) outA.write("compare clusters pairs cap = ");
  outA.write(compareClustersPairsCapE);
  if (text) {
    outA.newLine();
    outA.write("compare clusters norm =      ");
    outA << compareClustersNormE;
    outA.newLine();
    outA.write("compare to cluster norm =    ");
    outA << compareToClusterNormE;
    outA.newLine();
  } else {
    vfr_writeInt(outA, compareClustersNormE);
    vfr_writeInt(outA, compareToClusterNormE);
  }
  return outA;
}

esm_InStream& vfr_StdClusterRelator::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kStdVersion, true);
  const bool text = isText(inA);
  // Read aside and taken whole: a cut form left the relator holding the
  // fields read before the cut.
  vfr_StdClusterRelator stored;
  if (text) inA.expect("compare clusters pairs cap =");
  inA.read(stored.compareClustersPairsCapE);
  if (text) {
    inA.expect("compare clusters norm =");
    inA >> stored.compareClustersNormE;
    inA.expect("compare to cluster norm =");
    inA >> stored.compareToClusterNormE;
  } else {
    vfr_readInt(inA, stored.compareClustersNormE);
    vfr_readInt(inA, stored.compareToClusterNormE);
  }
  operator=(stored);
  return inA;
}

float vfr_StdClusterRelator::compareClusters(const evc_Relator& relatorA, const ebs_ObjectCollection& cluster1A,
                                             const ebs_ObjectCollection& cluster2A) const {
  const char* sig = "float vfr_StdClusterRelator::compareClusters( const evc_Relator& relatorA, const "
                    "ebs_ObjectCollection& cluster1A, const ebs_ObjectCollection& cluster2A ) const";
  vfr_internal::SimReduction r;
  const int64 n = vfr_internal::clusterPairs(
      cluster1A.size(), cluster2A.size(), compareClustersPairsCapE, [&](int32 iA, int32 jA) {
        r.add(relatorA.sim(vfr_internal::cueAt(cluster1A, iA, sig), vfr_internal::cueAt(cluster2A, jA, sig)));
      });
  return r.result(compareClustersNormE, n);
}

float vfr_StdClusterRelator::compareToCluster(const evc_Relator& relatorA, const evc_Cue& cueA,
                                              const ebs_ObjectCollection& clusterA) const {
  const char* sig = "float vfr_StdClusterRelator::compareToCluster( const evc_Relator& relatorA, const evc_Cue& "
                    "cueA, const ebs_ObjectCollection& clusterA ) const";
  vfr_internal::SimReduction r;
  const int32 n = clusterA.size();
  for (int32 i = 0; i < n; ++i) r.add(relatorA.sim(cueA, vfr_internal::cueAt(clusterA, i, sig)));
  return r.result(compareToClusterNormE, n);
}

// ---- vfr_SimMapClusterRelator

vfr_SimMapClusterRelator::vfr_SimMapClusterRelator(const vfr_SimMapClusterRelator& relatorA)
    : ert_RefCounted(), evc_ClusterRelator() {
  operator=(relatorA);
}

vfr_SimMapClusterRelator::vfr_SimMapClusterRelator(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vfr_SimMapClusterRelator::operator=(const ebs_Object& objectA) {
  return operator=(vfr_internal::assignable<vfr_SimMapClusterRelator>(objectA, vfr_CID_SimMapClusterRelator));
}

evc_ClusterRelator& vfr_SimMapClusterRelator::operator=(const evc_ClusterRelator& relatorA) {
  operator=(static_cast<const ebs_Object&>(relatorA));
  return *this;
}

vfr_SimMapClusterRelator& vfr_SimMapClusterRelator::operator=(const vfr_SimMapClusterRelator& relatorA) {
  if (this == &relatorA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerClusterRelator = clusterRelatorE.ptr();
  clusterRelatorE = relatorA.clusterRelatorE;
  applyToCompareClustersE = relatorA.applyToCompareClustersE;
  applyToCompareToClusterE = relatorA.applyToCompareToClusterE;
  clusterSizeCapE = relatorA.clusterSizeCapE;
  aE = relatorA.aE;
  bE = relatorA.bE;
  tMinE = relatorA.tMinE;
  tMaxE = relatorA.tMaxE;
  return *this;
}

const ebs_ClassId& vfr_SimMapClusterRelator::classId() const {
  return vfr_classIdOf(vfr_CID_SimMapClusterRelator);
}

esm_OutStream& vfr_SimMapClusterRelator::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kSimMapVersion, true);
  const bool text = isText(outA);
  vfr_internal::writeRef(outA, "cluster relator =           ", clusterRelatorE);
  auto line = [&](const char* keyA, auto valueA) {
    if (text) outA.write(keyA);
    outA.write(valueA);
    if (text) outA.newLine();
  };
  line("apply to compareClusters =  ", applyToCompareClustersE);
  line("apply to compareToCluster = ", applyToCompareToClusterE);
  line("cluster size cap =          ", clusterSizeCapE);
  // Six digits can break bounds met to the last bit (t max + a at 1): such
  // a relator was written and then refused when read back. Its four floats
  // are written with the nine digits that carry a float exactly; every
  // other form stays as it was.
  const bool exact = text && failedBound(clusterSizeCapE, aE, bE, tMinE, tMaxE) == nullptr &&
                     failedBound(clusterSizeCapE, afterText(aE), afterText(bE), afterText(tMinE),
                                 afterText(tMaxE)) != nullptr;
  auto number = [&](const char* keyA, float valueA) {
    if (!exact) return line(keyA, valueA);
    char digits[32];
    snprintf(digits, sizeof(digits), "%.9g", static_cast<double>(valueA));
    line(keyA, static_cast<const char*>(digits));
  };
  number("a =     ", aE);
  number("b =     ", bE);
  number("t min = ", tMinE);
  number("t max = ", tMaxE);
  return outA;
}

esm_InStream& vfr_SimMapClusterRelator::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kSimMapVersion, true);
  const bool text = isText(inA);
  // Read aside and taken whole: a refused or cut form left the relator
  // holding the fields read before the refusal (a bound it refuses, which
  // it then wrote and could not read back).
  vfr_SimMapClusterRelator stored;
  vfr_internal::readRef(inA, "cluster relator =", stored.clusterRelatorE);
  auto field = [&](const char* keyA, auto& valueA) {
    if (text) inA.expect(keyA);
    inA.read(valueA);
  };
  field("apply to compareClusters =", stored.applyToCompareClustersE);
  field("apply to compareToCluster =", stored.applyToCompareToClusterE);
  field("cluster size cap =", stored.clusterSizeCapE);
  field("a =", stored.aE);
  field("b =", stored.bE);
  field("t min =", stored.tMinE);
  field("t max =", stored.tMaxE);
  stored.checkConsistency();
  operator=(stored);
  return inA;
}

void vfr_SimMapClusterRelator::checkConsistency() const {
  if (clusterRelatorE.isNull() || !clusterRelatorE.get()->isA(evc_classIdOf(evc_CID_ClusterRelator))) {
    throw ert_Error("%s:\nmissing or incorrect clusterRelatorE", kConsistencySig);
  }
  if (const char* failed = failedBound(clusterSizeCapE, aE, bE, tMinE, tMaxE)) {
    throw ert_Error("%s:\n%s", kConsistencySig, failed);
  }
}

float vfr_SimMapClusterRelator::mapSim(double simA, double sizeA) const {
  double n = std::min(sizeA, static_cast<double>(clusterSizeCapE));
  n = n >= 1.0 ? n : 1.0;  // NaN sizes count as 1 too
  const double d = static_cast<double>(aE) - static_cast<double>(bE) * std::log10(n);
  const double tMin = tMinE, tMax = tMaxE;
  // A band end at 0 or 1 would divide by zero: such similarities pass.
  double mapped = simA + d;
  if (simA < tMin) {
    mapped = tMin == 0.0 ? simA : simA + d * simA / tMin;
  } else if (simA > tMax) {
    mapped = tMax == 1.0 ? simA : simA + d * (1.0 - simA) / (1.0 - tMax);
  }
  // A band end just off 0 or 1 (a stored t min of 1e-45) makes the ramp so
  // steep that a similarity outside it (-0.1) mapped beyond the float range
  // and came back infinite: it passes too, as at the band end itself.
  const float result = static_cast<float>(mapped);
  if (std::isinf(result) && std::isfinite(static_cast<float>(simA))) return static_cast<float>(simA);
  return result;
}

const evc_ClusterRelator& vfr_SimMapClusterRelator::inner(const char* sigA) const {
  const evc_ClusterRelator* r =
      clusterRelatorE.isNull() || !clusterRelatorE.get()->isA(evc_classIdOf(evc_CID_ClusterRelator))
          ? nullptr
          : dynamic_cast<const evc_ClusterRelator*>(clusterRelatorE.get());
  if (r == nullptr) throw ert_Error("%s:\nmissing or incorrect clusterRelatorE", sigA);
  return *r;
}

float vfr_SimMapClusterRelator::compareClusters(const evc_Relator& relatorA, const ebs_ObjectCollection& cluster1A,
                                                const ebs_ObjectCollection& cluster2A) const {
  const char* sig = "float vfr_SimMapClusterRelator::compareClusters( const evc_Relator& relatorA, const "
                    "ebs_ObjectCollection& cluster1A, const ebs_ObjectCollection& cluster2A ) const";
  const float s = inner(sig).compareClusters(relatorA, cluster1A, cluster2A);
  if (!applyToCompareClustersE) return s;
  return mapSim(s, static_cast<double>(cluster1A.size()) * static_cast<double>(cluster2A.size()));
}

float vfr_SimMapClusterRelator::compareToCluster(const evc_Relator& relatorA, const evc_Cue& cueA,
                                                 const ebs_ObjectCollection& clusterA) const {
  const char* sig = "float vfr_SimMapClusterRelator::compareToCluster( const evc_Relator& relatorA, const evc_Cue& "
                    "cueA, const ebs_ObjectCollection& clusterA ) const";
  const float s = inner(sig).compareToCluster(relatorA, cueA, clusterA);
  if (!applyToCompareToClusterE) return s;
  return mapSim(s, clusterA.size());
}
