// vde_LandmarkerModule refines one found face in its carrier: the attached
// local detector moves the face graph (epi_MAIN_SPATIAL_GRAPH, changed in
// place) onto the landmarks; optional pose and light estimators give the
// graph's pose matrix and the light vector; the module then writes the pose
// angles (convention 1), a toolkit graph (the template graph warped onto the
// landmarks, or a copy of the face graph), its box, the (mapped) confidence,
// "lm-conf", its module id, and approves the carrier. Every attached
// component is class-checked when read and before use; a carrier without a
// usable image or face graph raises. Errors name the module's historic
// signature "void vfr_VdeLandmarker::inProcess() const".
#ifndef KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_LANDMARKERMODULE_H_
#define KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_LANDMARKERMODULE_H_

#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Geometry/rbfmap3d.h"

class vde_LandmarkerModule : public epi_Module {
 public:
  vde_LandmarkerModule() {}
  vde_LandmarkerModule(const vde_LandmarkerModule& moduleA);
  explicit vde_LandmarkerModule(const ebs_Object& objectA);
  ~vde_LandmarkerModule() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  // A component of the wrong class is refused; the module keeps its own.
  esm_InStream& read(esm_InStream& inA) override;
  void inProcess() const override;
  epi_Module& operator=(const epi_Module& moduleA) override;

  virtual vde_LandmarkerModule& operator=(const vde_LandmarkerModule& moduleA);

  bool allowColor = false;
  ebs_ObjectRef localDetector;   // vde_LocalDetector, required
  ebs_ObjectRef poseEstimator;   // vde_PoseEstimator
  ebs_ObjectRef lightEstimator;  // vde_LightEstimator
  ebs_ObjectRef confMap;         // ets_ScalarMap
  ebs_ObjectRef sdkGraph;        // egp_SpatialGraph, the template graph
  ebs_ObjectRef boxParam;        // vde_BoxParam

 private:
  // The map fitted in the last run with a template graph.
  mutable ege_RBFMap3D scratchMapE;
};

#endif  // KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_LANDMARKERMODULE_H_
