/*
 * Backs the text format and the cue-model checks that the vfv_ classes share. A reader gives
 * readRounds a callback that tries its keys through matchRef and matchValue. Each of these returns
 * false and leaves its value alone when its key is not next, so fields may come in any order,
 * repeat or be left out. The model checks throw ert_Error with the caller's signature in front.
 */
#include "Kernel/common/src/FeatureVector/fv_internal.h"

#include "Kernel/common/src/Basic/outstream.h"
#include "Kernel/common/src/FeatureVector/patchsampler.h"

namespace vfv_internal {

const vfv_CueModel& heldCueModel(const ebs_ObjectRef& refA, const char* sigA) {
  if (refA.isNull()) throw ert_Error("%s:\ncue model missing", sigA);
  const vfv_CueModel* model = dynamic_cast<const vfv_CueModel*>(refA.get());
  // Both the C++ type and the class table's base chain must accept the object.
  if (model == nullptr || !refA.get()->isA(vfv_classIdOf(vfv_CID_CueModel))) {
    throw ert_Error("%s:\ninvalid cue model", sigA);
  }
  return *model;
}

int32 boundedVecSize(const vfv_CueModel& modelA, const char* sigA) {
  // The cue counts are taken as stored; the whole vector would be allocated
  // before the first jet bounds its own cue.
  const int32 n = modelA.vecSize();
  if (n > vfv_kMaxVectorSize) throw ert_Error("%s:\nfeature vector above %i elements", sigA, vfv_kMaxVectorSize);
  return n;
}

void writeOpen(esm_OutStream& outA) {
  outA.write("{\n");
  outA.indent();
}

void writeClose(esm_OutStream& outA) {
  outA.unindent();
  outA.write("}\n");
}

void readRounds(esm_InStream& inA, const std::function<void()>& roundA) {
  inA.expect("{");
  while (!inA.match("}")) {
    // A round in which no key matches leaves the position unchanged; without this comparison an
    // unknown key would keep the loop running forever.
    const int64 before = inA.tell();
    roundA();
    if (inA.tell() == before) inA.parseError("'}' expected");
  }
}

bool matchRef(esm_InStream& inA, const char* keyA, ebs_ObjectRef& refA) {
  if (!inA.match(keyA)) return false;
  inA.expect("=");
  esm_InStream::Nesting nesting(inA);
  refA.read(inA);
  return true;
}

template <class Type>
bool matchPlain(esm_InStream& inA, const char* keyA, Type& valueA) {
  if (!inA.match(keyA)) return false;
  inA.expect("=");
  inA.read(valueA);
  return true;
}

bool matchValue(esm_InStream& inA, const char* keyA, bool& valueA) { return matchPlain(inA, keyA, valueA); }
bool matchValue(esm_InStream& inA, const char* keyA, float& valueA) { return matchPlain(inA, keyA, valueA); }
bool matchValue(esm_InStream& inA, const char* keyA, int32& valueA) { return matchPlain(inA, keyA, valueA); }

bool matchValue(esm_InStream& inA, const char* keyA, ebs_Object& valueA) {
  if (!inA.match(keyA)) return false;
  inA.expect("=");
  valueA.read(inA);
  return true;
}

}  // namespace vfv_internal
