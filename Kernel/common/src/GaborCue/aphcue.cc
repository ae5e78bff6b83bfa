#include "Kernel/common/src/GaborCue/aphcue.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Kernel/common/src/Basic/complex.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/GaborCue/jetscale_internal.h"
#include "Kernel/common/src/GaborCue/abscue.h"
#include "Kernel/common/src/GaborCue/classcheck_internal.h"
#include "Kernel/common/src/GaborCue/estimatedisp.h"
#include "Kernel/common/src/GaborCue/phase_internal.h"

namespace {

const char kSimSig[] = "float egc_APhCue::sim( const evc_Cue& cueA ) const";
const char kDispSig[] = "float egc_APhCue::disp( const evc_Cue& cueA, ets_Float2DVec& vecA ) const";

// A jet read from a stream may claim more entries than its parameters have
// kernels; the operations that read wave vectors refuse it.
void checkKernels(const egc_APhCue& cueA, const char* sigA) {
  const egc_GaborParam& p = cueA.gaborParamE;
  if (cueA.size() > p.kArrE.size() || cueA.size() > p.kNormArrE.size()) {
    throw ert_Error("%s:\nthe jet has %i entries but its parameters only %i kernels", sigA, cueA.size(),
                    p.kArrE.size());
  }
}

// Sums of a·b, a² and b² over the amplitudes of kernels beginA ..
// beginA + countA - 1 of two jets, each step in Real.
template <class Real>
void amplitudeSums(const ebs_AbsPhase* aA, const ebs_AbsPhase* bA, int32 beginA, int32 countA, Real& abA, Real& aaA,
                   Real& bbA) {
  for (int32 i = beginA; i < beginA + countA; ++i) {
    Real a = aA[i].abs;
    Real b = bA[i].abs;
    abA += a * b;
    aaA += a * a;
    bbA += b * b;
  }
}

}  // namespace

egc_APhCue::egc_APhCue(const egc_APhCue& cueA) : ert_RefCounted(), evc_Cue() { operator=(cueA); }

egc_APhCue::egc_APhCue(const ebs_Object& objectA) : ert_RefCounted(), evc_Cue() { operator=(objectA); }

ebs_Object& egc_APhCue::operator=(const ebs_Object& objectA) {
  egc_internal::checkAssignable(objectA, egc_CID_APhCue);
  return operator=(static_cast<const egc_APhCue&>(objectA));
}

evc_Cue& egc_APhCue::operator=(const evc_Cue& cueA) {
  operator=(static_cast<const ebs_Object&>(cueA));
  return *this;
}

egc_APhCue& egc_APhCue::operator=(const egc_APhCue& cueA) {
  if (&cueA == this) return *this;
  gaborParamE = cueA.gaborParamE;
  size(cueA.sizeE);
  // cueA may be a view (a jet array's) attached inside this jet's own
  // store: the ranges then overlap, which memcpy corrupted.
  if (sizeE > 0) std::memmove(static_cast<void*>(entriesE), cueA.entriesE, sizeof(ebs_AbsPhase) * sizeE);
  return *this;
}

const ebs_ClassId& egc_APhCue::classId() const { return egc_classIdOf(egc_CID_APhCue); }

void egc_APhCue::size(int32 sizeA) {
  storeE.size(sizeA);
  entriesE = storeE.data;
  sizeE = sizeA;
}

float egc_APhCue::sim(const evc_Cue& cueA) const {
  uint32 id = cueA.classId().number;
  if (id == egc_CID_AbsCue) return static_cast<const egc_AbsCue&>(cueA).sim(*this);
  if (id != egc_CID_APhCue) throw ert_Error("%s: cannot compare %s to %s", kSimSig, classId().name, cueA.classId().name);
  const egc_APhCue& other = static_cast<const egc_APhCue&>(cueA);
  if (other.sizeE < sizeE) {
    throw ert_Error("%s: *this (%i) and cueA (%i) differ in size", kSimSig, sizeE, other.sizeE);
  }
  return absDot(other);
}

float egc_APhCue::disp(const evc_Cue& cueA, ets_Float2DVec& vecA) const {
  if (!cueA.isA(classId())) throw ert_Error("%s: cannot compare %s to %s", kDispSig, classId().name, cueA.classId().name);
  const egc_APhCue& other = static_cast<const egc_APhCue&>(cueA);
  if (other.sizeE < sizeE) {
    throw ert_Error("%s: *this (%i) and cueA (%i) differ in size", kDispSig, sizeE, other.sizeE);
  }
  checkKernels(*this, kDispSig);
  return egc_estimateDisp(entriesE, other.entriesE, gaborParamE.kArrE.data, gaborParamE.kNormArrE.data, sizeE, vecA);
}

float egc_APhCue::dispFocus(const egc_APhCue& cueA, int32 beginA, int32 countA, ets_Float2DVec& dispA) const {
  static const char kSig[] =
      "float egc_APhCue::dispFocus( const egc_APhCue& cueA, int32 beginA, int32 countA, ets_Float2DVec& dispA ) "
      "const";
  if (countA > 1) {
    int64 end = static_cast<int64>(beginA) + countA;
    if (beginA < 0 || end > sizeE || end > cueA.sizeE) {
      throw ert_RangeError("%s: kernels %i .. %lli outside the jets (%i, %i)", kSig, beginA,
                           static_cast<long long>(end - 1), sizeE, cueA.sizeE);
    }
    // Only the kernels of the range are read: a jet longer than its
    // parameters is compared where the range stays within their kernels,
    // beyond them the wave vectors would be read past their end.
    const egc_GaborParam& p = gaborParamE;
    if (end > p.kArrE.size() || end > p.kNormArrE.size()) {
      throw ert_Error("%s:\nkernels %i .. %lli but its parameters only %i kernels", kSig, beginA,
                      static_cast<long long>(end - 1), p.kArrE.size());
    }
  }
  return egc_estimateDispFocus(entriesE, cueA.entriesE, gaborParamE.kArrE.data, gaborParamE.kNormArrE.data, beginA,
                               countA, dispA);
}

float egc_APhCue::absSim(const egc_APhCue& cueA, int32 beginA, int32 countA) const {
  if (countA < 1) return 0.0f;
  int64 end = static_cast<int64>(beginA) + countA;
  if (beginA < 0 || end > sizeE || end > cueA.sizeE) {
    throw ert_RangeError("float egc_APhCue::absSim( const egc_APhCue& cueA, int32 beginA, int32 countA ) const: "
                         "kernels %i .. %lli outside the jets (%i, %i)",
                         beginA, static_cast<long long>(end - 1), sizeE, cueA.sizeE);
  }
  float ab = 0.0f;
  float aa = 0.0f;
  float bb = 0.0f;
  amplitudeSums(entriesE, cueA.entriesE, beginA, countA, ab, aa, bb);
  // Amplitudes of about 1e10 overflow the float product of the energies and
  // matching jets scored 0 (about 1e19 overflow the sums: NaN); about 1e-11
  // underflow the product and scored 0 too. Only there the sums and the
  // product are formed again in double.
  float product = aa * bb;
  bool overflow = !std::isfinite(ab) || !std::isfinite(aa) || !std::isfinite(bb) || std::isinf(product);
  bool underflow = aa > 0.0f && bb > 0.0f && product < std::numeric_limits<float>::min();
  if (overflow || underflow) {
    double wab = 0.0;
    double waa = 0.0;
    double wbb = 0.0;
    amplitudeSums(entriesE, cueA.entriesE, beginA, countA, wab, waa, wbb);
    double wide = std::sqrt(waa) * std::sqrt(wbb);
    if (!(wide > 0.0)) return 0.0f;
    return static_cast<float>(wab / wide);
  }
  double root = std::sqrt(static_cast<double>(product));
  if (!(root > 0.0)) return 0.0f;
  return static_cast<float>(static_cast<double>(ab) / root);
}

float egc_APhCue::absDot(const egc_APhCue& cueA) const {
  if (cueA.sizeE < sizeE) {
    throw ert_Error("float egc_APhCue::absDot( const egc_APhCue& cueA ) const: *this (%i) and cueA (%i) differ in size",
                    sizeE, cueA.sizeE);
  }
  float s = 0.0f;
  for (int32 i = 0; i < sizeE; ++i) s += entriesE[i].abs * cueA.entriesE[i].abs;
  return egc_internal::dotOrWide(s, sizeE, [this, &cueA](int32 iA) {
    return static_cast<double>(entriesE[iA].abs) * cueA.entriesE[iA].abs;
  });
}

float egc_APhCue::absEnergy() const {
  float s = 0.0f;
  for (int32 i = 0; i < sizeE; ++i) s += entriesE[i].abs * entriesE[i].abs;
  return s;
}

void egc_APhCue::normalize() {
  float e = std::sqrt(absEnergy());
  float f = e > 0.0f ? static_cast<float>(1.0 / static_cast<double>(e)) : 1.0f;
  // Amplitudes above about 1e19 overflow the float energy, and 1 / inf
  // zeroed the whole jet: only there the energy is summed in double.
  if (std::isinf(e)) f = egc_internal::unitScale(e, sizeE, [this](int32 iA) { return entriesE[iA].abs; });
  f = std::fabs(f);
  for (int32 i = 0; i < sizeE; ++i) entriesE[i].abs *= f;
}

void egc_APhCue::shift(const ets_Float2DVec& dispA) {
  checkKernels(*this, "void egc_APhCue::shift( const ets_Float2DVec& dispA )");
  for (int32 i = 0; i < sizeE; ++i) {
    const ets_Float2DVec& k = gaborParamE.kArrE[i];
    float p = k.x * dispA.x - k.y * dispA.y;
    entriesE[i].phase.code = static_cast<uint16>(entriesE[i].phase.code + egc_internal::phaseUnits(p));
  }
}

float egc_APhCue::combineByPhaseShift(egc_APhCue cueA) {
  static const char kSig[] = "float egc_APhCue::combineByPhaseShift( egc_APhCue )";
  if (cueA.sizeE != sizeE) {
    throw ert_Error("%s :the 2 aPhCues have different size: %d versus %d", kSig, cueA.sizeE, sizeE);
  }
  checkKernels(cueA, kSig);
  checkKernels(*this, kSig);
  ets_Float2DVec d(0.0f, 0.0f);
  egc_estimateDisp(cueA.entriesE, entriesE, cueA.gaborParamE.kArrE.data, cueA.gaborParamE.kNormArrE.data, cueA.sizeE,
                   d);
  d *= 0.5f;
  shift(d);
  cueA.shift(ets_Float2DVec(-d.x, -d.y));
  auto merged = [&](int32 iA, float halfA) {
    ebs_Complex a(entriesE[iA]);
    ebs_Complex b(cueA.entriesE[iA]);
    return ebs_Complex(a.re * halfA + b.re * halfA, a.im * halfA + b.im * halfA);
  };
  // Amplitudes above about 1.7e38 overflow the sum of two entries, and the
  // normalised jet came out NaN: only there both jets are halved before the
  // sum, which normalising takes out again.
  float half = 1.0f;
  for (int32 i = 0; i < sizeE; ++i) {
    if (std::isinf(ebs_magnitude(merged(i, 1.0f))) && std::isfinite(entriesE[i].abs) &&
        std::isfinite(cueA.entriesE[i].abs)) {
      half = 0.5f;
      break;
    }
  }
  for (int32 i = 0; i < sizeE; ++i) {
    ebs_Complex sum = merged(i, half);
    entriesE[i].abs = ebs_magnitude(sum);
    entriesE[i].phase = ebs_Phase(sum);
  }
  normalize();
  return static_cast<float>(d.norm());
}

ebs_ObjectPtr egc_APhCue::trafo(int32 precisionA) const {
  return egc_createTrafo(classId(), gaborParamE, precisionA);
}

esm_OutStream& egc_APhCue::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  bool text = outA.ioType() == esm_IO_ASCII;
  egc_internal::writeKey(outA, "gabor param ref = ");
  gaborParamE.write(outA);
  egc_internal::endLine(outA);
  egc_internal::writeKey(outA, "size = ");
  outA.write(sizeE);
  egc_internal::endLine(outA);
  for (int32 i = 0; i < sizeE; ++i) {
    outA << entriesE[i];
    if (text) outA.write(" ");
  }
  egc_internal::endLine(outA);
  return outA;
}

esm_InStream& egc_APhCue::read(esm_InStream& inA) {
  static const char kSig[] = "esm_InStream& egc_APhCue::read( esm_InStream& inA )";
  ebs_Object::read(inA);
  // Read aside and taken at the end: a form cut inside the entries left the
  // jet with the stored parameters and size and entries partly never written.
  egc_GaborParam param;
  egc_internal::expectKey(inA, "gabor param ref =");
  param.read(inA);
  egc_internal::expectKey(inA, "size =");
  int32 count = 0;
  inA.read(count);
  inA.checkCount(count, 6, kSig);
  ebs_AbsPhaseArr entries;
  entries.size(count);
  for (int32 i = 0; i < count; ++i) inA >> entries[i];
  gaborParamE = param;
  size(count);
  if (count > 0) std::memcpy(static_cast<void*>(entriesE), entries.data, sizeof(ebs_AbsPhase) * count);
  return inA;
}
