#include "Kernel/common/src/GaborCue/dispcuearrthrrelator.h"

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/GaborCue/classcheck_internal.h"
#include "Kernel/common/src/GaborCue/dispcuearr_internal.h"
#include "Kernel/common/src/GaborCue/estimatedisp.h"
#include "Kernel/common/src/VisualCue/classcheck_internal.h"

#include <cmath>
#include <string>
#include <type_traits>

namespace {

const int32 kRelatorVersion = 100;

const egc_APhHomCueArr& jetArray(const evc_Cue& cueA, const char* sigA, const char* nameA) {
  if (!cueA.isA(egc_classIdOf(egc_CID_APhHomCueArr))) {
    throw ert_Error("%s:\n%s '%s' is incompatible with relator.\nPossibly caused by invalid combination of modules.",
                    sigA, nameA, cueA.classId().name);
  }
  return static_cast<const egc_APhHomCueArr&>(cueA);
}

}  // namespace

namespace egc_internal {

float dispArrSim(const evc_Cue& cue1A, const evc_Cue& cue2A, float thresholdA, const ebs_FloatArr* weightsA,
                 const char* sigA) {
  // The second cue's text names cue2A twice, as the relator always did.
  std::string sig2 = sigA;
  size_t first = sig2.find("cue1A");
  if (first != std::string::npos) sig2.replace(first, 5, "cue2A");
  const egc_APhHomCueArr& a = jetArray(cue1A, sigA, "cue1A");
  const egc_APhHomCueArr& b = jetArray(cue2A, sig2.c_str(), "cue2A");
  const egc_GaborParam& param = a.gaborParam();
  if (!(param == b.gaborParam())) throw ert_Error("%s:cue1A and cue2A have different gabor parameters", sigA);
  int32 count = a.size();
  if (b.size() < count) throw ert_Error("%s:\ncue2A has %i jets, cue1A %i", sigA, b.size(), count);
  int32 n = param.size();
  if (a.kernelCount() != n || b.kernelCount() != n || param.kNormArrE.size() != n) {
    throw ert_Error("%s:\nthe jets hold %i and %i entries, the parameters %i kernels", sigA, a.kernelCount(),
                    b.kernelCount(), n);
  }
  // Without jets there is nothing to average: 0, not 0 / 0. Jets without
  // kernels each score 0 (a weight does not make it more, a weight that is
  // not finite makes it NaN, which is dropped): their mean is 0. A stored
  // array holds any number of them in a few bytes, and a step each took
  // minutes for 2^31 - 1 of them.
  if (count == 0 || n == 0) return 0.0f;
  ets_Float2DVec scratch;
  // Adds jet i's weighted similarity to sumA when it reaches the threshold;
  // the weighting is done in the sum's type (a similarity of 2 times a
  // stored weight near FLT_MAX overflowed float before the double pass).
  auto add = [&](auto& sumA, int32 iA) {
    using Sum = std::decay_t<decltype(sumA)>;
    Sum s = egc_estimateDisp(a.jet(iA), b.jet(iA), param.kArrE.data, param.kNormArrE.data, n, scratch);
    if (weightsA != nullptr && iA < weightsA->size()) s *= (*weightsA)[iA];
    if (s >= thresholdA) sumA += s;
  };
  float sum = 0.0f;
  for (int32 i = 0; i < count; ++i) add(sum, i);
  if (std::isinf(sum)) {
    // Large stored weights overflowed the float sum of finite similarities,
    // and the mean came back infinite: that sum is redone in double.
    double wide = 0.0;
    for (int32 i = 0; i < count; ++i) add(wide, i);
    return static_cast<float>(wide / count);
  }
  return sum / static_cast<float>(count);
}

}  // namespace egc_internal

egc_DispCueArrThrRelator::egc_DispCueArrThrRelator(const egc_DispCueArrThrRelator& relatorA)
    : ert_RefCounted(), evc_DispSimRelator() {
  operator=(relatorA);
}

egc_DispCueArrThrRelator::egc_DispCueArrThrRelator(const ebs_Object& objectA) : ert_RefCounted(), evc_DispSimRelator() {
  operator=(objectA);
}

ebs_Object& egc_DispCueArrThrRelator::operator=(const ebs_Object& objectA) {
  egc_internal::checkAssignable(objectA, egc_CID_DispCueArrThrRelator);
  return operator=(static_cast<const egc_DispCueArrThrRelator&>(objectA));
}

evc_DispSimRelator& egc_DispCueArrThrRelator::operator=(const evc_DispSimRelator& relatorA) {
  operator=(static_cast<const ebs_Object&>(relatorA));
  return *this;
}

egc_DispCueArrThrRelator& egc_DispCueArrThrRelator::operator=(const egc_DispCueArrThrRelator& relatorA) {
  if (&relatorA == this) return *this;
  evc_DispSimRelator::operator=(static_cast<const evc_DispSimRelator&>(relatorA));
  thresholdE = relatorA.thresholdE;
  return *this;
}

const ebs_ClassId& egc_DispCueArrThrRelator::classId() const {
  return egc_classIdOf(egc_CID_DispCueArrThrRelator);
}

bool egc_DispCueArrThrRelator::isCompatibleCue1(const ebs_ClassId& classIdA) const {
  return classIdA.isA(egc_classIdOf(egc_CID_APhHomCueArr));
}

bool egc_DispCueArrThrRelator::isCompatibleCue2(const ebs_ClassId& classIdA) const {
  return classIdA.isA(egc_classIdOf(egc_CID_APhHomCueArr));
}

float egc_DispCueArrThrRelator::sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const {
  return egc_internal::dispArrSim(cue1A, cue2A, thresholdE, nullptr,
                                  "float egc_DispCueArrThrRelator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) "
                                  "const");
}

float egc_DispCueArrThrRelator::disp(const evc_Cue& cue1A, const evc_Cue& cue2A, ets_Float2DVec& vecA) const {
  return cue1A.disp(cue2A, vecA);
}

esm_OutStream& egc_DispCueArrThrRelator::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kRelatorVersion, false);
  evc_internal::writeField(outA, "threshold = ", thresholdE);
  return outA;
}

esm_InStream& egc_DispCueArrThrRelator::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kRelatorVersion, false);
  evc_internal::readField(inA, "threshold =", thresholdE);
  return inA;
}
