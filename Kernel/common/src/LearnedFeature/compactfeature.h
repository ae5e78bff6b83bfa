// vlf_CompactFeature: what the compact quad, rectangle and wave features
// share (not a class of the table; each of them answers its own class
// record): window size, stage sizes, per-stage rejection thresholds and
// false-positive rates, pose specification and active stages, the settings
// on them, the quarter-turn and mirror dispatch, and the checks that keep
// evaluation inside its tables. Reading is the derived class's; a read that
// fails keeps what was read, unless that would leave tables that
// evaluation could overrun: then the feature is left empty. Evaluation is
// const and writes only the caller's opinion.
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_COMPACTFEATURE_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_COMPACTFEATURE_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/outstream.h"
#include "Kernel/common/src/Basic/shortarr.h"
#include "Kernel/common/src/Basic/tmplarr.h"
#include "Kernel/common/src/LearnedFeature/feature.h"
#include "Kernel/common/src/LearnedFeature/lf_internal.h"
#include "Kernel/common/src/LearnedFeature/specs.h"

class vlf_CompactFeature : public vlf_Feature {
 public:
  void free() override {}
  int32 stages() const override { return stageSizeArrE.size(); }
  int32 activeStages() const override { return activeStagesE; }
  const vlf_Specs& specs() const override { return specsE; }
  int32 patchWidth() const override { return patchWidthE; }
  int32 patchHeight() const override { return patchHeightE; }
  void specs(const vlf_Specs& specsA) const override { specsE = specsA; }
  // The smaller of stagesA and stages(); no lower bound.
  void activeStages(int32 stagesA) override { activeStagesE = stagesA < stages() ? stagesA : stages(); }
  void resetActiveStages() override { activeStagesE = stages(); }
  // Quarter turns: 90 turns every atom clockwise, -90 counter-clockwise,
  // +-180, 270 and -270 through those; other angles raise before anything
  // changes.
  void roll(float angleA) override;
  // 0 left-right, 90 top-bottom; other angles raise before anything changes.
  void mirror(float angleA) override;
  // Class tag, version 100 (1.00), the class's own leading fields, the
  // stage sizes, the class's further thresholds, the rejection thresholds,
  // the false-positive rates, the pose settings, the active stages, then
  // every atom's record inline (no count: the stage sizes give it). Text
  // keys are padded to the class's widths and read bare.
  esm_OutStream& write(esm_OutStream& outA) const override;
  // Refuses, before anything is written, what read refuses once the form
  // is read (checkIntegrity, a rejection threshold that is no number or
  // minus infinity).
  //
  // Anything that fails (stream, allocation, checkIntegrity) raises and
  // leaves the feature as it was: the form is read into a fresh feature of
  // the class, taken whole once every check passed.
  esm_InStream& read(esm_InStream& inA) override;

  int32 patchWidthE = 0;
  int32 patchHeightE = 0;
  float minVarianceE = 0.0f;
  ebs_ShortArr stageSizeArrE;
  ebs_FloatArr rejThrArrE;
  ebs_FloatArr fprArrE;
  // Set through the const specs( specsA ).
  mutable vlf_Specs specsE;
  int32 activeStagesE = 0;

 protected:
  vlf_CompactFeature() {}
  vlf_CompactFeature(const vlf_CompactFeature&) = delete;

  // The stages evaluated: the smaller of the active stages and stages().
  int32 evaluatedStages() const { return activeStagesE < stages() ? activeStagesE : stages(); }
  // Copies the shared members (the atoms are the derived class's).
  void assignShared(const vlf_CompactFeature& featureA);
  // Stage sizes against the atoms, the active stages against the stages
  // (only with activeA: evaluation caps them itself), then one rejection
  // threshold per stage: what every check ends with. sigA names the
  // class's own check.
  void checkStages(int32 atomsA, const char* sigA, bool activeA) const;
  // Refuses (sigA's error) a rejection threshold that is no number or minus
  // infinity.
  void checkRejectionThresholds(const char* sigA) const;
  // What read checks once the form is read, on this feature as it would be
  // read back: checkIntegrity.
  virtual void checkStored() const { checkIntegrity(); }
  // The stored form, as write lays it out, without write's refusals.
  void writeStored(esm_OutStream& outA) const;
  // The class's checkIntegrity; without activeA only what keeps
  // evaluation inside its tables.
  virtual void checkTables(bool activeA) const = 0;

  enum Turn { kRight, kLeft, kMirrorX, kMirrorY };
  // Every atom turned or mirrored inside the window before the transform.
  virtual void transformAtoms(Turn turnA) = 0;

  // What the stored forms need of the class: its leading fields, the
  // thresholds stored after the stage sizes (the wave's acceptance ones),
  // whether the false-positive and specification keys take the long
  // padding, what a read that comes back without them completes, and
  // the atom array.
  virtual void writeLeading(esm_OutStream& outA) const = 0;
  virtual void readLeading(esm_InStream& inA) = 0;
  virtual const ebs_FloatArr* leadingThresholds() const { return nullptr; }
  virtual bool longTableKeys() const { return false; }
  virtual void completeRead() {}
  virtual int32 recordBytes() const = 0;
  virtual void sizeAtoms(int32 countA) = 0;
  virtual void writeAtoms(esm_OutStream& outA) const = 0;
  virtual void readAtoms(esm_InStream& inA) = 0;

 private:
  // The atom count the stage sizes give; raises for a negative stage size
  // or a count that the bytes left in inA cannot hold.
  int32 atomCount(esm_InStream& inA) const;
};

// The per-class part: the class-checked assignments, the class record and
// the atom array with its transforms and stored records.
// Derived declares its typed assignment, which copies assignShared's part
// and the atoms, and brings these assignments into scope.
template <class Derived, class Atom, uint32 kClassId>
class vlf_CompactFeatureOf : public vlf_CompactFeature {
 public:
  ebs_Object& operator=(const ebs_Object& objectA) override {
    return static_cast<Derived&>(*this) = vlf_internal::assignable<Derived>(objectA, kClassId);
  }
  vlf_Feature& operator=(const vlf_Feature& featureA) override {
    operator=(static_cast<const ebs_Object&>(featureA));
    return *this;
  }
  const ebs_ClassId& classId() const override { return vlf_classIdOf(kClassId); }
  int32 atoms() const override { return atomArrE.size(); }

  ert_TmplArr<Atom> atomArrE;

 protected:
  // The transforms' body; extra arguments (the wave's cols) go to every
  // atom transform.
  template <class... Extra>
  void transformEach(Turn turnA, Extra... extraA) {
    for (int32 i = 0; i < atomArrE.size(); ++i) {
      Atom& a = atomArrE[i];
      if (turnA == kRight) a.rotateRight(patchHeightE, extraA...);
      if (turnA == kLeft) a.rotateLeft(patchWidthE, extraA...);
      if (turnA == kMirrorX) a.mirrorX(patchWidthE, extraA...);
      if (turnA == kMirrorY) a.mirrorY(patchHeightE, extraA...);
    }
  }
  int32 recordBytes() const override { return Atom::kBinaryBytes; }
  void sizeAtoms(int32 countA) override { atomArrE.size(countA); }
  // Each atom's form; in text each followed by a line end.
  void writeAtoms(esm_OutStream& outA) const override {
    for (int32 i = 0; i < atomArrE.size(); ++i) {
      atomArrE[i].write(outA);
      if (vlf_internal::isText(outA)) outA.newLine();
    }
  }
  void readAtoms(esm_InStream& inA) override {
    for (int32 i = 0; i < atomArrE.size(); ++i) atomArrE[i].read(inA);
  }
};

namespace vlf_internal {

// An object field of a stored form: in text the padded key, the object's
// own form and a line end; in binary the object alone. Reading expects the
// bare key in text.
void writeObjectField(esm_OutStream& outA, const char* keyA, const ebs_Object& objectA);
void readObjectField(esm_InStream& inA, const char* keyA, ebs_Object& objectA);

}  // namespace vlf_internal

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_COMPACTFEATURE_H_
