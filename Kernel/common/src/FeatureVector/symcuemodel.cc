#include "Kernel/common/src/FeatureVector/symcuemodel.h"

#include <cmath>

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/FaceRecognition/finder_internal.h"
#include "Kernel/common/src/FeatureVector/fv_internal.h"

namespace {

const int32 kSymVersion = 100;

}  // namespace

ebs_Object& vfv_SymCueModel::operator=(const ebs_Object& objectA) {
  return operator=(vfv_internal::assignable<vfv_SymCueModel>(objectA, vfv_CID_SymCueModel));
}

vfv_CueModel& vfv_SymCueModel::operator=(const vfv_CueModel& modelA) {
  operator=(static_cast<const ebs_Object&>(modelA));
  return *this;
}

vfv_SymCueModel& vfv_SymCueModel::operator=(const vfv_SymCueModel& modelA) {
  if (this == &modelA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerBaseModel = baseModelE.ptr();
  baseModelE = modelA.baseModelE;  // cloned
  xCenterE = modelA.xCenterE;
  return *this;
}

const ebs_ClassId& vfv_SymCueModel::classId() const { return vfv_classIdOf(vfv_CID_SymCueModel); }

esm_OutStream& vfv_SymCueModel::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kSymVersion, true);
  vfr_internal::writeRef(outA, "base model = ", baseModelE);
  const bool text = outA.ioType() == esm_IO_ASCII;
  if (text) outA.write("x center = ");
  outA.write(xCenterE);
  if (text) outA.newLine();
  return outA;
}

esm_InStream& vfv_SymCueModel::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kSymVersion, true);
  vfr_internal::readRef(inA, "base model =", baseModelE);
  if (inA.ioType() == esm_IO_ASCII) inA.expect("x center =");
  inA.read(xCenterE);
  return inA;
}

const vfv_CueModel& vfv_SymCueModel::base(const char* sigA) const {
  if (baseModelE.isNull()) throw ert_Error("%s:\nbase model missing", sigA);
  // Each symmetric level doubles its base without storing anything: a
  // stored form of thirty nested models, a few hundred bytes, presented a
  // billion cue infos that the creators walked and sized graphs by, and a
  // model that is its own base recursed without end. The chain is bounded.
  int32 depth = 1;
  for (const vfv_SymCueModel* m = this;;) {
    m = dynamic_cast<const vfv_SymCueModel*>(m->baseModelE.get());
    if (m == nullptr) break;
    if (++depth > vfv_kMaxSymNesting) {
      throw ert_Error("%s:\nsymmetric models nested more than %i deep", sigA, vfv_kMaxSymNesting);
    }
  }
  const vfv_CueModel* model = dynamic_cast<const vfv_CueModel*>(baseModelE.get());
  if (model == nullptr) {
    throw ert_Error("%s:\nbase model of class '%s' is not a vfv_CueModel", sigA, baseModelE.get()->classId().name);
  }
  return *model;
}

int32 vfv_SymCueModel::size() const {
  const char* sig = "int32 vfv_SymCueModel::size() const";
  const int64 n = 2 * static_cast<int64>(base(sig).size());
  if (n > INT32_MAX) throw ert_Error("%s:\n%lld cue infos are too many", sig, static_cast<long long>(n));
  return static_cast<int32>(n);
}

vfv_CueInfo vfv_SymCueModel::cueInfo(int32 indexA) const {
  vfv_CueInfo info;
  cueInfo(indexA, info);
  return info;
}

void vfv_SymCueModel::cueInfo(int32 indexA, vfv_CueInfo& infoA) const {
  const char* sig = "void vfv_SymCueModel::cueInfo( int32 indexA, vfv_CueInfo& infoA ) const";
  base(sig).cueInfo(indexA >> 1, infoA);
  if ((indexA & 1) == 0) return;
  const float x = infoA.positionE.x;
  infoA.mirror(xCenterE);
  // A stored centre far out (2c - x beyond the float range, say c 3e38)
  // gave a mirror at infinity from finite values: refused.
  if (std::isfinite(x) && std::isfinite(xCenterE) && !std::isfinite(infoA.positionE.x)) {
    throw ert_Error("%s:\nmirror of x %g about %g is outside the float range", sig, static_cast<double>(x),
                    static_cast<double>(xCenterE));
  }
}

int32 vfv_SymCueModel::vecSize(int32 indexA) const {
  return base("int32 vfv_SymCueModel::vecSize( int32 indexA ) const").vecSize(indexA >> 1);
}

int32 vfv_SymCueModel::vecSize() const {
  const char* sig = "int32 vfv_SymCueModel::vecSize() const";
  const int64 n = 2 * static_cast<int64>(base(sig).vecSize());
  if (n > INT32_MAX) throw ert_Error("%s:\n%lld entries are too many", sig, static_cast<long long>(n));
  return static_cast<int32>(n);
}
