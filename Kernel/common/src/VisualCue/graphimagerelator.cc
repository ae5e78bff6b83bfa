#include "Kernel/common/src/VisualCue/graphimagerelator.h"

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/VisualCue/classcheck_internal.h"

namespace {

const int32 kGraphImageRelatorVersion = 100;

}  // namespace

evc_GraphImageRelator::evc_GraphImageRelator(const evc_GraphImageRelator& relatorA)
    : ert_RefCounted(), evc_Relator() {
  operator=(relatorA);
}

evc_GraphImageRelator::evc_GraphImageRelator(const ebs_Object& objectA) : ert_RefCounted(), evc_Relator() {
  operator=(objectA);
}

ebs_Object& evc_GraphImageRelator::operator=(const ebs_Object& objectA) {
  evc_internal::checkAssignable(objectA, evc_CID_GraphImageRelator);
  return operator=(static_cast<const evc_GraphImageRelator&>(objectA));
}

evc_Relator& evc_GraphImageRelator::operator=(const evc_Relator& relatorA) {
  operator=(static_cast<const ebs_Object&>(relatorA));
  return *this;
}

evc_GraphImageRelator& evc_GraphImageRelator::operator=(const evc_GraphImageRelator&) { return *this; }

const ebs_ClassId& evc_GraphImageRelator::classId() const { return evc_classIdOf(evc_CID_GraphImageRelator); }

esm_OutStream& evc_GraphImageRelator::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, evc_classIdOf(evc_CID_GraphImageRelator), kGraphImageRelatorVersion, false);
  return outA;
}

esm_InStream& evc_GraphImageRelator::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, evc_classIdOf(evc_CID_GraphImageRelator), kGraphImageRelatorVersion, false);
  return inA;
}

bool evc_GraphImageRelator::isCompatibleCue1(const ebs_ClassId& classIdA) const {
  return classIdA.isA(evc_classIdOf(evc_CID_CueGraph));
}

bool evc_GraphImageRelator::isCompatibleCue2(const ebs_ClassId& classIdA) const {
  return classIdA.isA(evc_classIdOf(evc_CID_CueImage));
}

float evc_GraphImageRelator::sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const {
  // Callers are meant to test compatibility first; other cues are refused
  // rather than taken for a graph and an image.
  if (!cue1A.isA(evc_classIdOf(evc_CID_CueGraph)) || !cue2A.isA(evc_classIdOf(evc_CID_CueImage))) {
    throw ert_Error("float evc_GraphImageRelator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const:\ncannot "
                    "compare '%s' with '%s'; a cue graph and a cue image are needed",
                    cue1A.classId().name, cue2A.classId().name);
  }
  const evc_CueGraph& graph = static_cast<const evc_CueGraph&>(cue1A);
  ege_Cluster2D positions(graph.cluster());
  return sim(graph, positions, static_cast<const evc_CueImage&>(cue2A));
}

float evc_GraphImageRelator::sim(const evc_CueGraph& graphA, const ege_Cluster2D& clusterA,
                                 const evc_CueImage& cueImageA) const {
  // The image checks that the collection covers the cluster.
  cueImageA.simArr(graphA.cueCollection(), clusterA, simArrE);
  const evc_Integrator* integrator = graphA.integrator();
  if (integrator != nullptr) return integrator->integrate(simArrE);
  return simArrE.mean();
}

float evc_GraphImageRelator::disp(const evc_CueGraph& graphA, const ege_Cluster2D& clusterA,
                                  const evc_CueImage& cueImageA, ets_Float2DVecArr& dispArrA,
                                  ebs_FloatArr& simArrA) const {
  int32 n = clusterA.size();
  const evc_CueCollection& cues =
      nodeCues(graphA, n,
               "virtual float evc_GraphImageRelator::disp( const evc_CueGraph& graphA, const ege_Cluster2D& clusterA, "
               "const evc_CueImage& cueImageA, ets_Float2DVecArr& dispArrA, ebs_FloatArr& simArrA ) const");
  dispArrA.size(n);
  simArrA.size(n);
  float sum = 0.0f;
  for (int32 i = 0; i < n; ++i) {
    // The member first: the image may re-aim one cue object at each call.
    const evc_Cue& member = cues.cue(i);
    simArrA[i] = member.disp(cueImageA.cue(clusterA[i].x, clusterA[i].y), dispArrA[i]);
    sum += simArrA[i];
  }
  return n > 0 ? sum / static_cast<float>(n) : 0.0f;
}

void evc_GraphImageRelator::assign(const evc_CueGraphPtr& cueGraphPtrA) const { graphE = cueGraphPtrA; }

void evc_GraphImageRelator::assign(const evc_CueImagePtr& cueImagePtrA) const { cueImageE = cueImagePtrA; }

float evc_GraphImageRelator::sim(const ege_Cluster2D& clusterA) const {
  const char sig[] = "virtual float evc_GraphImageRelator::sim( const ege_Cluster2D& clusterA ) const";
  return sim(assignedGraph(sig), clusterA, assignedImage(sig));
}

float evc_GraphImageRelator::disp(const ege_Cluster2D& clusterA, ets_Float2DVecArr& dispArrA,
                                  ebs_FloatArr& simArrA) const {
  const char sig[] =
      "virtual float evc_GraphImageRelator::disp( const ege_Cluster2D& clusterA, ets_Float2DVecArr& dispArrA, "
      "ebs_FloatArr& simArrA ) const";
  return disp(assignedGraph(sig), clusterA, assignedImage(sig), dispArrA, simArrA);
}

float evc_GraphImageRelator::disp(ets_Float2DVecArr& dispArrA, ebs_FloatArr& simArrA) const {
  const evc_CueGraph& graph = assignedGraph(
      "virtual float evc_GraphImageRelator::disp( ets_Float2DVecArr& dispArrA, ebs_FloatArr& simArrA ) const");
  ege_Cluster2D positions(graph.cluster());
  return disp(positions, dispArrA, simArrA);
}

float evc_GraphImageRelator::sim(int32 nodeIndexA, const ets_Float2DVec& posA) const {
  const char sig[] = "virtual float evc_GraphImageRelator::sim( int32 nodeIndexA, const ets_Float2DVec& posA ) const";
  const evc_CueImage& image = assignedImage(sig);
  const evc_Cue& member = nodeCue(assignedGraph(sig), nodeIndexA, sig);
  return member.sim(image.cue(posA.x, posA.y));
}

float evc_GraphImageRelator::disp(int32 nodeIndexA, const ets_Float2DVec& posA, ets_Float2DVec& dispA) const {
  const char sig[] =
      "virtual float evc_GraphImageRelator::disp( int32 nodeIndexA, const ets_Float2DVec& posA, ets_Float2DVec& "
      "dispA ) const";
  const evc_CueImage& image = assignedImage(sig);
  const evc_Cue& member = nodeCue(assignedGraph(sig), nodeIndexA, sig);
  return member.disp(image.cue(posA.x, posA.y), dispA);
}

const evc_CueGraph& evc_GraphImageRelator::assignedGraph(const char* sigA) const {
  if (graphE.isNull()) throw ert_Error("%s:\nno cue graph is assigned", sigA);
  return *graphE;
}

const evc_CueImage& evc_GraphImageRelator::assignedImage(const char* sigA) const {
  if (cueImageE.isNull()) throw ert_Error("%s:\nno cue image is assigned", sigA);
  return *cueImageE;
}

const evc_Cue& evc_GraphImageRelator::nodeCue(const evc_CueGraph& graphA, int32 nodeIndexA, const char* sigA) {
  const evc_CueCollection& cues = graphA.cueCollection();
  if (nodeIndexA < 0 || nodeIndexA >= cues.size()) {
    throw ert_Error("%s:\nnodeIndexA %i out of range [0, %i)", sigA, nodeIndexA, cues.size());
  }
  return cues.cue(nodeIndexA);
}

const evc_CueCollection& evc_GraphImageRelator::nodeCues(const evc_CueGraph& graphA, int32 nA, const char* sigA) {
  const evc_CueCollection& cues = graphA.cueCollection();
  if (cues.size() < nA) throw ert_Error("%s:\nthe graph holds %i cues, %i needed", sigA, cues.size(), nA);
  return cues;
}
