/*
 * Compares jets with a neural net by feeding the net their amplitudes. The general sim picks an
 * overload by the jet's class; that overload fills the shared input buffer, as a view for pure
 * amplitude jets or as a copy for amplitude-and-phase jets, and activity runs the net on it. Only
 * the parameters and the net reference are copied or stored, never the buffer.
 */
#include "Kernel/common/src/GaborCue/absnetcue.h"

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/GaborCue/classcheck_internal.h"
#include "Kernel/common/src/NeuralNet/net.h"
#include "Kernel/common/src/NeuralNet/nnlib.h"

namespace {

const int32 kAbsNetCueVersion = 100;

// The input buffer views a jet's amplitudes only while the net reads them.
class ViewGuard {
 public:
  explicit ViewGuard(ebs_FloatArr& arrA) : arr_(arrA) {}
  ~ViewGuard() {
    // Runs on return and also when the net throws, so the buffer never keeps a pointer into a jet
    // that may since have gone.
    arr_.data = nullptr;
    arr_.sizeE = 0;
    arr_.allocatedSize = 0;
    arr_.ownData = false;
  }

 private:
  ebs_FloatArr& arr_;
};

}  // namespace

egc_AbsNetCue::egc_AbsNetCue(const egc_AbsNetCue& cueA) : ert_RefCounted(), evc_Cue() { operator=(cueA); }

egc_AbsNetCue::egc_AbsNetCue(const ebs_Object& objectA) : ert_RefCounted(), evc_Cue() { operator=(objectA); }

ebs_Object& egc_AbsNetCue::operator=(const ebs_Object& objectA) {
  egc_internal::checkAssignable(objectA, egc_CID_AbsNetCue);
  return operator=(static_cast<const egc_AbsNetCue&>(objectA));
}

evc_Cue& egc_AbsNetCue::operator=(const evc_Cue& cueA) {
  operator=(static_cast<const ebs_Object&>(cueA));
  return *this;
}

egc_AbsNetCue& egc_AbsNetCue::operator=(const egc_AbsNetCue& cueA) {
  if (&cueA == this) return *this;
  gaborParamE = cueA.gaborParamE;
  netRefE = cueA.netRefE;
  return *this;
}

const ebs_ClassId& egc_AbsNetCue::classId() const { return egc_classIdOf(egc_CID_AbsNetCue); }

float egc_AbsNetCue::activity() const {
  const ebs_Object* net = netRefE.get();
  // The class test has to come before the cast below, as the reference can hold an object of
  // another class.
  if (net == nullptr || !net->isA(enn_classIdOf(enn_CID_Net))) {
    throw ert_Error("float egc_AbsNetCue::sim( const evc_Cue& cueA ) const: the cue holds no net ('%s')",
                    net == nullptr ? "NULL" : net->classId().name);
  }
  return static_cast<const enn_Net*>(net)->activity(inputE);
}

float egc_AbsNetCue::sim(const evc_Cue& cueA) const {
  // The class numbers are compared exactly, so a class derived from either jet type but with its
  // own number is refused.
  uint32 id = cueA.classId().number;
  if (id == egc_CID_AbsCue) return sim(static_cast<const egc_AbsCue&>(cueA));
  if (id == egc_CID_APhCue) return sim(static_cast<const egc_APhCue&>(cueA));
  throw ert_Error("float egc_AbsCue::sim( const evc_Cue& cueA ) const: cannot compare %s to %s", classId().name,
                  cueA.classId().name);
}

float egc_AbsNetCue::sim(const egc_AbsCue& cueA) const {
  // An earlier comparison with an amplitude-and-phase jet may have left an owned buffer here; it
  // is released before its pointer is overwritten.
  inputE.free();
  inputE.data = cueA.entriesE;
  inputE.sizeE = cueA.size();
  inputE.allocatedSize = 0;
  inputE.ownData = false;
  ViewGuard guard(inputE);
  return activity();
}

float egc_AbsNetCue::sim(const egc_APhCue& cueA) const {
  int32 n = cueA.size();
  inputE.size(n);
  // Amplitudes lie between phases in this jet, so they cannot be viewed as one float array and are
  // copied out.
  for (int32 i = 0; i < n; ++i) inputE[i] = cueA[i].abs;
  return activity();
}

ebs_ObjectPtr egc_AbsNetCue::trafo(int32 precisionA) const {
  // Asks for the amplitude jet transform, since those jets are what the net judges.
  return egc_createTrafo(egc_classIdOf(egc_CID_AbsCue), gaborParamE, precisionA);
}

esm_OutStream& egc_AbsNetCue::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kAbsNetCueVersion, false);
  egc_internal::writeKey(outA, "gabor param = ");
  gaborParamE.write(outA);
  egc_internal::endLine(outA);
  egc_internal::writeKey(outA, "net ref =     ");
  netRefE.write(outA);
  egc_internal::endLine(outA);
  return outA;
}

esm_InStream& egc_AbsNetCue::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kAbsNetCueVersion, false);
  egc_internal::expectKey(inA, "gabor param =");
  gaborParamE.read(inA);
  egc_internal::expectKey(inA, "net ref =");
  netRefE.read(inA);
  return inA;
}
