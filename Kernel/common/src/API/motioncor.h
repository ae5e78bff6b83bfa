// epi_MotionCor: a module that carries a tracked landmark graph from one
// frame to the next around a tracking module (its process module). Each
// frame it moves the selected nodes by their momenta (optionally rescaled by
// the ratio of the frame intervals), lets the process module track from the
// prediction, measures every node's damped displacement (optionally
// replaced by one least-squares affine motion of the whole graph) and writes
// the graph's box and hull into the output image info. The per-sequence
// memory is an epi_MotionCorState, reset by reset() and never stored or
// copied. The process module is held inline or named by file; a named one
// loads only when the platform's access test accepts the file found along
// ORN_PATH, and it must be a module; while it runs its file stays on the
// file chain, so a process module leading back to its own file raises the
// chain's cycle error. Processes approved carriers only by default. One
// thread at a time.
#ifndef KERNEL_COMMON_SRC_API_MOTIONCOR_H_
#define KERNEL_COMMON_SRC_API_MOTIONCOR_H_

#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/API/moduleptr.h"
#include "Kernel/common/src/API/motioncorstate.h"
#include "Kernel/common/src/Basic/bitfield.h"
#include "Kernel/common/src/Basic/objectfref.h"

class epi_MotionCor : public epi_Module {
 public:
  epi_MotionCor();
  epi_MotionCor(const epi_MotionCor& corA);
  ~epi_MotionCor() override;

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  // Loads a named process module, drops its name and collectivates it.
  void collectivate() override;
  // Releases the process module and the state's graph and arrays, then resets.
  void free() override;
  void inProcess() const override;
  epi_Module& operator=(const epi_Module& moduleA) override;
  epi_DataFlowType dataFlowType() const override { return epi_DATA_PROCESS; }
  // The per-sequence reset: frame count and times to 0.
  void reset() override;

  // Configuration, the collective-motion flag included; the state stays.
  epi_MotionCor& operator=(const epi_MotionCor& corA);
  // The configuration; factors agree within a relative 1e-4, and the
  // collective-motion flag is not compared. Any object given as an
  // ebs_Object compares by class only.
  bool operator==(const epi_MotionCor& corA) const;
  using ebs_Object::operator==;
  // Every setting to its default, then reset().
  void init();

  // The process module, loaded when named and accessible; null when there
  // is none (also for an object that is no module).
  epi_Module* processModule() const;
  const epi_MotionCorState& state() const { return stateE; }
  // Replaces the momenta by the least-squares affine motion of the node
  // offsets from their mean (float arithmetic); a degenerate or non-finite
  // fit gives every momentum the mean.
  static void estimateCollectiveMotion(ets_Float3DVecArr& momentaA, const ets_Float3DVecArr& positionsA);

  epi_DCRID inImageInfoIdE;
  epi_DCRID outImageInfoIdE;
  epi_DCRID inGraphIdE;
  epi_DCRID outGraphIdE;
  float factorE;
  ebs_BitField selectGroupMaskE;
  bool useTimeStampsE;
  bool estimateCollectiveMotionE;
  ebs_ObjectFRef processModuleE;

 private:
  // The stored form into this module as it stands (read takes it whole).
  esm_InStream& readInPlace(esm_InStream& inA);
  void initDCR() const;
  void applyMomenta() const;
  void updateMomenta() const;
  void updateImageInfo() const;

  mutable epi_MotionCorState stateE;
};

// A new motion correction module held by ptrA alone, read from the stream
// (which is returned) or from exactly the named file (format detected on
// opening).
inline esm_InStream& epi_readMotionCor(epi_ModulePtr& ptrA, esm_InStream& inA) {
  return epi_readNewModule<epi_MotionCor>(ptrA, inA);
}
inline void epi_loadMotionCor(epi_ModulePtr& ptrA, const char* fileNameA) {
  epi_loadNewModule<epi_MotionCor>(ptrA, fileNameA);
}

#endif  // KERNEL_COMMON_SRC_API_MOTIONCOR_H_
