#include "Kernel/common/src/Tracker/testing/stubdetectorlib.h"

#include "Kernel/common/src/Basic/classid.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Tracker/tr_internal.h"

namespace {

ebs_ClassId g_classes[2] = {
    {0x40e000, "vtt_NoClass", "vtt_NoClass"},
    {0x40e001, "vtt_StubDetector", "vde_Detector"},
};

ebs_Object* create(uint32 classIdA) {
  if (classIdA == 0x40e001) return new vtt_StubDetector();
  throw ert_Error("ebs_Object* vtt_create( uint32 classIdA ): cannot create class %u", classIdA);
}

}  // namespace

void vtt_init() {
  static bool done = false;
  if (done) return;
  done = true;
  vtr_init();
  vbs_registerLib(0x40e, g_classes, 2, create);
  // The slot this test library borrows has no tag, so its class names were
  // unknown to the text reader: a stub detector (and a tracker module holding
  // one, as the finder fixtures do) was written in text and that text refused
  // when read back. The registry's table is writable; the tag is given here.
  ebs_LibId& lib = const_cast<ebs_LibId&>(ebs_branchId(1).libs[0x0e]);
  if (lib.tag == nullptr || lib.tag[0] == '-') lib.tag = "tt";
}

ebs_Object& vtt_StubDetector::operator=(const ebs_Object& objectA) {
  const vtt_StubDetector* other = dynamic_cast<const vtt_StubDetector*>(&objectA);
  if (other == nullptr) ebs_refuseAssignment("vtt_StubDetector", objectA.classId().name);
  return operator=(*other);
}

vtt_StubDetector& vtt_StubDetector::operator=(const vtt_StubDetector& detectorA) {
  act = detectorA.act;
  graph = detectorA.graph;
  return *this;
}

const ebs_ClassId& vtt_StubDetector::classId() const { return g_classes[1]; }

esm_OutStream& vtt_StubDetector::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), 100, true);
  vtr_internal::writeField(outA, "act = ", act);
  esm_OutStream::Nesting nesting(outA);
  vtr_internal::writeField(outA, "graph = ", graph);
  return outA;
}

esm_InStream& vtt_StubDetector::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), 100, true);
  vtr_internal::readField(inA, "act =", act);
  esm_InStream::Nesting nesting(inA);
  vtr_internal::readField(inA, "graph =", graph);
  return inA;
}

int32 vtt_StubDetector::process(const eim_Image&, const ets_IntRect&, vde_DetInfoArr& infoArrA) const {
  infoArrA.size(0);
  vde_DetInfo info;
  info.act = act;
  infoArrA.pushBack(info);
  return 1;
}

bool vtt_StubDetector::setScaleRange(float minA, float maxA) {
  scaleMin = minA;
  scaleMax = maxA;
  return true;
}

bool vtt_StubDetector::createGraph(const vde_DetInfo& infoA, const eim_Image&, egp_SpatialGraph& graphA,
                                   float* confPtrA) const {
  graphA = graph;
  if (confPtrA != nullptr) *confPtrA = infoA.act;
  return true;
}
