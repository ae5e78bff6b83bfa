#include "Kernel/common/src/GaborCue/abscue.h"

#include <cmath>
#include <cstring>

#include "Kernel/common/src/Basic/dot.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/GaborCue/aphcue.h"
#include "Kernel/common/src/GaborCue/jetscale_internal.h"

egc_AbsCue::egc_AbsCue(const egc_AbsCue& cueA) : ert_RefCounted(), evc_Cue() { operator=(cueA); }

egc_AbsCue::egc_AbsCue(const ebs_Object& objectA) : ert_RefCounted(), evc_Cue() { operator=(objectA); }

ebs_Object& egc_AbsCue::operator=(const ebs_Object& objectA) {
  if (objectA.isA(classId())) return operator=(static_cast<const egc_AbsCue&>(objectA));
  if (objectA.isA(egc_classIdOf(egc_CID_APhCue))) {
    const egc_APhCue& jet = static_cast<const egc_APhCue&>(objectA);
    gaborParamE = jet.gaborParamE;
    size(jet.size());
    for (int32 i = 0; i < sizeE; ++i) entriesE[i] = jet[i].abs;
    return *this;
  }
  throw ert_Error("ebs_Object& egc_AbsCue::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' into "
                  "'%s&'",
                  objectA.classId().name, classId().name);
}

evc_Cue& egc_AbsCue::operator=(const evc_Cue& cueA) {
  operator=(static_cast<const ebs_Object&>(cueA));
  return *this;
}

egc_AbsCue& egc_AbsCue::operator=(const egc_AbsCue& cueA) {
  if (&cueA == this) return *this;
  gaborParamE = cueA.gaborParamE;
  size(cueA.sizeE);
  // cueA may be a view attached inside this jet's own store: overlapping
  // ranges, which memcpy corrupted.
  if (sizeE > 0) std::memmove(entriesE, cueA.entriesE, sizeof(float) * sizeE);
  return *this;
}

const ebs_ClassId& egc_AbsCue::classId() const { return egc_classIdOf(egc_CID_AbsCue); }

void egc_AbsCue::size(int32 sizeA) {
  storeE.size(sizeA);
  entriesE = storeE.data;
  sizeE = sizeA;
}

float egc_AbsCue::sim(const evc_Cue& cueA) const {
  static const char kSig[] = "float egc_AbsCue::sim( const evc_Cue& cueA ) const";
  uint32 id = cueA.classId().number;
  if (id == egc_CID_APhCue) return sim(static_cast<const egc_APhCue&>(cueA));
  if (id != egc_CID_AbsCue) throw ert_Error("%s: cannot compare %s to %s", kSig, classId().name, cueA.classId().name);
  const egc_AbsCue& other = static_cast<const egc_AbsCue&>(cueA);
  if (other.sizeE < sizeE) throw ert_Error("%s: *this (%i) and cueA (%i) differ in size", kSig, sizeE, other.sizeE);
  return ebs_dot(entriesE, other.entriesE, sizeE);
}

float egc_AbsCue::sim(const egc_APhCue& cueA) const {
  if (cueA.size() != sizeE) {
    throw ert_Error("float egc_AbsCue::sim( const evc_APhCue& cueA ) const: *this (%i) and cueA (%i) differ in size",
                    sizeE, cueA.size());
  }
  float s = 0.0f;
  for (int32 i = 0; i < sizeE; ++i) s += entriesE[i] * cueA[i].abs;
  return egc_internal::dotOrWide(s, sizeE, [this, &cueA](int32 iA) {
    return static_cast<double>(entriesE[iA]) * cueA[iA].abs;
  });
}

void egc_AbsCue::normalize() {
  float e = std::sqrt(ebs_dot(entriesE, entriesE, sizeE));
  float f = e > 0.0f ? static_cast<float>(1.0 / static_cast<double>(e)) : 1.0f;
  // Amplitudes above about 1e19 overflow the float energy, and 1 / inf
  // zeroed the whole jet: only there the energy is summed in double.
  if (std::isinf(e)) f = egc_internal::unitScale(e, sizeE, [this](int32 iA) { return entriesE[iA]; });
  for (int32 i = 0; i < sizeE; ++i) entriesE[i] *= f;
}

ebs_ObjectPtr egc_AbsCue::trafo(int32 precisionA) const {
  return egc_createTrafo(classId(), gaborParamE, precisionA);
}

esm_OutStream& egc_AbsCue::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  bool text = outA.ioType() == esm_IO_ASCII;
  if (text) outA.write("gabor param ref = ");
  gaborParamE.write(outA);
  if (text) outA.newLine();
  if (text) outA.write("size = ");
  outA.write(sizeE);
  if (text) outA.newLine();
  for (int32 i = 0; i < sizeE; ++i) {
    outA.write(entriesE[i]);
    if (text) outA.write(" ");
  }
  if (text) outA.newLine();
  return outA;
}

esm_InStream& egc_AbsCue::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  bool text = inA.ioType() == esm_IO_ASCII;
  // Read aside and taken at the end: a form cut inside the amplitudes left
  // the jet with the stored parameters and size and amplitudes partly never
  // written.
  egc_GaborParam param;
  if (text) inA.expect("gabor param ref =");
  param.read(inA);
  if (text) inA.expect("size =");
  int32 count = 0;
  inA.read(count);
  inA.checkCount(count, 4, "esm_InStream& egc_AbsCue::read( esm_InStream& inA )");
  ebs_FloatArr amplitudes;
  amplitudes.size(count);
  for (int32 i = 0; i < count; ++i) inA.read(amplitudes[i]);
  gaborParamE = param;
  size(count);
  if (count > 0) std::memcpy(entriesE, amplitudes.data, sizeof(float) * count);
  return inA;
}
