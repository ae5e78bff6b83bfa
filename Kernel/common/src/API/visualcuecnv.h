// epi_VisualCueCnv: a module that computes the visual cue of a carrier: the
// configured cue transform runs over the main byte image, one cue is taken
// at each flagged node of the main spatial graph, and the collection, tagged
// with the carrier's image id, is stored as an evc_IdCue under
// epi_MAIN_VISUAL_CUE. An optional output cue fixes the stored form. Only
// the two references are configuration; the cue image, id cue and collection
// are work state, reused while the transform's cue-image class stays, and
// never stored or copied. Processes approved carriers only by default. One
// thread at a time.
#ifndef KERNEL_COMMON_SRC_API_VISUALCUECNV_H_
#define KERNEL_COMMON_SRC_API_VISUALCUECNV_H_

#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/VisualCue/cue.h"
#include "Kernel/common/src/VisualCue/cueimage.h"
#include "Kernel/common/src/VisualCue/trafo.h"

class epi_VisualCueCnv : public epi_Module {
 public:
  epi_VisualCueCnv();
  epi_VisualCueCnv(const epi_VisualCueCnv& cnvA);
  ~epi_VisualCueCnv() override;

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void inProcess() const override;
  epi_Module& operator=(const epi_Module& moduleA) override;

  // The module part and clones of both references.
  virtual epi_VisualCueCnv& operator=(const epi_VisualCueCnv& cnvA);

  // Brings the work state up to date for the current carrier.
  void init() const;

  ebs_ObjectRef trafoRefE;
  ebs_ObjectRef outCueRefE;

  // Work state, for tests.
  const evc_CueImagePtr& cueImage() const { return cueImageE; }
  const evc_CuePtr& idCue() const { return idCueE; }

 private:
  // The stored form into this module as it stands (read takes it whole).
  esm_InStream& readInPlace(esm_InStream& inA);
  mutable ebs_ObjectPtr byteImageE;
  mutable ege_Cluster2D clusterE;
  mutable evc_TrafoPtr trafoE;
  mutable evc_CueImagePtr cueImageE;
  mutable evc_CuePtr idCueE;
  mutable evc_CuePtr collectionE;
};

#endif  // KERNEL_COMMON_SRC_API_VISUALCUECNV_H_
