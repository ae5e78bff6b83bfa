// What the quad, rectangle and wave features share around their stage
// loops: the checks that make a read or assigned layout safe to run without
// checks inside the loops (atom count = sum of the stage sizes, no negative
// stage, active stages within the stage count, a threshold per stage), the
// turn dispatch of roll, and the 8-bit arithmetic of the atoms' positions.
#ifndef KERNEL_COMMON_SRC_COLORCASCADE_STAGED_INTERNAL_H_
#define KERNEL_COMMON_SRC_COLORCASCADE_STAGED_INTERNAL_H_

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/outstream.h"
#include "Kernel/common/src/Basic/shortarr.h"
#include "Kernel/common/src/Basic/tmplarr.h"
#include "Kernel/common/src/ColorCascade/specs.h"

namespace vcf_internal {

// The atom count of stageSizesA: refuses a negative stage size and (through
// the stream's count guard) more atoms of recordBytesA than the stream can
// still hold. An empty array gives 0 with the array's warning.
inline int32 storedAtomCount(esm_InStream& inA, const ebs_ShortArr& stageSizesA, int64 recordBytesA,
                             const char* signatureA) {
  if (stageSizesA.size() == 0) return stageSizesA.sum();
  int64 count = 0;
  for (int32 s = 0; s < stageSizesA.size(); ++s) {
    if (stageSizesA[s] < 0) throw ert_Error("%s:\nstage %i has negative size %i", signatureA, s, stageSizesA[s]);
    count += stageSizesA[s];
  }
  inA.checkCount(count, recordBytesA, signatureA);
  if (count > 0x7fffffff) throw ert_Error("%s:\n%lli atoms are too many", signatureA, static_cast<long long>(count));
  return static_cast<int32>(count);
}

// A stored number of active stages above the stage count, or a threshold
// array shorter than the stage count, would run the stage loop past its
// arrays.
inline void checkStageArrays(int32 activeStagesA, int32 stagesA, const ebs_FloatArr& thrArrA, const char* nameA,
                             const char* signatureA) {
  if (activeStagesA > stagesA) {
    throw ert_Error("%s:\nactive stages %i exceed the %i stages", signatureA, activeStagesA, stagesA);
  }
  if (thrArrA.size() < stagesA) {
    throw ert_Error("%s:\n%s holds %i values for %i stages", signatureA, nameA, thrArrA.size(), stagesA);
  }
}

// The patch size as the atoms' 8-bit position arithmetic takes it (modulo
// 256). Every transform result is the same byte as with the full size; the
// records' int32 differences just cannot overflow on a size near the int32
// limits.
inline int32 size8(int32 sizeA) { return sizeA & 0xff; }

// roll by angleA through quarter turns: +1 or -1 turns, or the error of the
// feature; 0 does nothing. turnA(+1 / -1) does one quarter turn.
template <class Turn>
void rollByQuarters(float angleA, const char* signatureA, Turn turnA) {
  if (angleA == 0.0f) return;
  if (angleA == 90.0f || angleA == -270.0f) return turnA(1);
  if (angleA == -90.0f || angleA == 270.0f) return turnA(-1);
  if (angleA == 180.0f || angleA == -180.0f) {
    turnA(1);
    turnA(1);
    return;
  }
  throw ert_Error("%s:\nangleA must be multiple of 90 within range -270, ..., 270", signatureA);
}

// Held over a feature's read: unless dismissed, leaves no stage active. A
// read refused part-way keeps the fields read so far, which the stage loop
// could not run: active stages above the stage count, fewer thresholds
// than stages, stage sizes of the new form over an old count, an atom the
// checks refused. Evaluating such a feature read past its arrays.
class NoStageUnlessRead {
 public:
  explicit NoStageUnlessRead(int32& activeStagesA) : activeStages_(activeStagesA) {}
  NoStageUnlessRead(const NoStageUnlessRead&) = delete;
  NoStageUnlessRead& operator=(const NoStageUnlessRead&) = delete;
  ~NoStageUnlessRead() {
    if (!read_) activeStages_ = 0;
  }
  void read() { read_ = true; }

 private:
  int32& activeStages_;
  bool read_ = false;
};

// After the pose settings: the atom array sized to the stored stage sizes
// (new records zero), the active-stage count, then the atom records.
template <class Atom>
void readAtoms(esm_InStream& inA, const ebs_ShortArr& stageSizesA, int32& activeStagesA, ert_TmplArr<Atom>& atomsA,
               int64 recordBytesA, const char* signatureA) {
  int32 count = storedAtomCount(inA, stageSizesA, recordBytesA, signatureA);
  atomsA.size(count);
  for (int32 i = 0; i < count; ++i) atomsA[i].clear();
  if (inA.ioType() == esm_IO_ASCII) inA.expect("active stages =");
  inA.read(activeStagesA);
  for (int32 i = 0; i < count; ++i) atomsA[i].read(inA);
}

// Every atom record; in text each followed by an empty line.
template <class Atom>
void writeAtoms(esm_OutStream& outA, const ert_TmplArr<Atom>& atomsA) {
  for (int32 i = 0; i < atomsA.size(); ++i) {
    atomsA[i].write(outA);
    if (outA.ioType() == esm_IO_ASCII) outA.newLine();
  }
}

// One quarter turn of a feature: every atom by rightA (clockwise, given the
// old patch height) or leftA (given the old width), the patch sizes swapped,
// the pose settings rolled.
template <class Atom, class Right, class Left>
void quarterTurn(ert_TmplArr<Atom>& atomsA, int32& widthA, int32& heightA, vcf_Specs& specsA, int32 directionA,
                 Right rightA, Left leftA) {
  for (int32 i = 0; i < atomsA.size(); ++i) {
    if (directionA > 0) {
      rightA(atomsA[i], size8(heightA));
    } else {
      leftA(atomsA[i], size8(widthA));
    }
  }
  int32 w = widthA;
  widthA = heightA;
  heightA = w;
  specsA.roll(directionA > 0 ? 90.0f : -90.0f);
}

// A feature's mirror: 0 left-right (every atom by xA with the width), 90
// up-down (yA with the height), with the pose settings; other angles
// refused before anything changes.
template <class Atom, class MirrorX, class MirrorY>
void mirrorAtoms(ert_TmplArr<Atom>& atomsA, int32 widthA, int32 heightA, vcf_Specs& specsA, float angleA,
                 const char* signatureA, MirrorX xA, MirrorY yA) {
  if (angleA != 0.0f && angleA != 90.0f) throw ert_Error("%s:\nonly angle values 0, 90 are allowed", signatureA);
  for (int32 i = 0; i < atomsA.size(); ++i) {
    if (angleA == 0.0f) {
      xA(atomsA[i], size8(widthA));
    } else {
      yA(atomsA[i], size8(heightA));
    }
  }
  if (angleA == 0.0f) {
    specsA.mirrorLeftRight();
  } else {
    specsA.mirrorUpDown();
  }
}

}  // namespace vcf_internal

#endif  // KERNEL_COMMON_SRC_COLORCASCADE_STAGED_INTERNAL_H_
