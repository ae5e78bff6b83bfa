// vfr_ToolkitGraphCreator hands the SDK its view of a face: the box around
// the landmarks of the main graph under the toolkit bounding box, and a
// toolkit graph: the landmark nodes asked for by id (each the first node of
// that id carrying every bit of the group mask), in the order asked, topped
// up with the remaining nodes to at most maxNodesE; or, when a template
// graph is set, that template bent onto the landmarks by a linear
// radial-basis map. The group mask defaults to 0, so that every node
// qualifies until a stored form says otherwise; an id asked for twice is
// refused before anything is written. Both carrier entries are new objects
// each run (results handed out earlier never change). One run at a time.
#ifndef KERNEL_COMMON_SRC_FACERECOGNITION_TOOLKITGRAPHCREATOR_H_
#define KERNEL_COMMON_SRC_FACERECOGNITION_TOOLKITGRAPHCREATOR_H_

#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/Basic/bitfield.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/objectref.h"

class vfr_ToolkitGraphCreator : public epi_Module {
 public:
  vfr_ToolkitGraphCreator() {}
  vfr_ToolkitGraphCreator(const vfr_ToolkitGraphCreator& creatorA);
  explicit vfr_ToolkitGraphCreator(const ebs_Object& objectA);
  ~vfr_ToolkitGraphCreator() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override { return ebs_Object::operator==(objectA); }
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  void inProcess() const override;
  epi_Module& operator=(const epi_Module& moduleA) override;

  virtual vfr_ToolkitGraphCreator& operator=(const vfr_ToolkitGraphCreator& creatorA);

  ebs_IntArr idArrE;
  ebs_BitField groupBfMaskE = ebs_BitField(0);
  int32 maxNodesE = 3;
  ebs_ObjectRef outGraphRefE;

 private:
  // The stored form into this module as it stands (read takes it whole).
  esm_InStream& readInPlace(esm_InStream& inA);
};

#endif  // KERNEL_COMMON_SRC_FACERECOGNITION_TOOLKITGRAPHCREATOR_H_
