// vfr_Converter turns the carrier's face image and landmark graph into a
// template cue under the main visual cue (an evc_IdCue with the image id):
// the face brought into a square work image by a rigid fit onto the
// reference graph, the reference graph laid onto the landmarks, optionally
// equalised, Gabor jets at its nodes, kept as jets or made a float vector
// (amplitudes plus an optional image projection, mapped by the cue mapper,
// optionally quantised). A missing image, graph or reference graph, a
// work width below 1 and mapper or projector entries of other classes are
// refused naming the class. "get template id" reports the format id. One
// conversion at a time (the working state is reused).
#ifndef KERNEL_COMMON_SRC_FACERECOGNITION_CONVERTER_H_
#define KERNEL_COMMON_SRC_FACERECOGNITION_CONVERTER_H_

#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/GaborCue/aphhomcuearr.h"
#include "Kernel/common/src/GaborCue/aphspccueimg.h"
#include "Kernel/common/src/GaborCue/gaborparam.h"
#include "Kernel/common/src/Geometry/rbfmap2d.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/histequalization.h"
#include "Kernel/common/src/Tensor/floatvec.h"

class vfr_Converter : public epi_Module {
 public:
  vfr_Converter() {}
  vfr_Converter(const vfr_Converter& converterA);
  explicit vfr_Converter(const ebs_Object& objectA);
  ~vfr_Converter() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override { return ebs_Object::operator==(objectA); }
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void collectivate() override;

  void inProcess() const override;
  epi_Module& operator=(const epi_Module& moduleA) override;
  ebs_ObjectPtr execute(const ebs_String& commandA, const ebs_ObjectList& objectListA) override;
  void* execute(const ebs_String& commandA, void* argPtrA) override;
  bool canExecute(const ebs_String& commandA) const override;

  virtual vfr_Converter& operator=(const vfr_Converter& converterA);

  int32 templateId() const;
  ebs_ObjectRef createFloatCue(const ets_FloatVec& vecA) const;
  ebs_ObjectRef createMappedCue(const ebs_ObjectSet& mapperA, const ets_FloatVec& vecA) const;
  ebs_ObjectRef createCscCue(const ebs_ObjectCollection& mapArrA, const ets_FloatVec& vecA) const;
  ebs_ObjectRef createCpsCue(const ebs_ObjectCollection& mapArrA, const ets_FloatVec& vecA) const;

  ebs_ObjectRef lmRefE;
  ebs_ObjectRef refGraphE;
  float scaleFactorE = 1.0f;
  int32 workWidthE = 128;
  bool histEqualizationE = true;
  egc_GaborParam gaborParamE;
  bool createAbsFloatCueE = false;
  bool createCplFloatCueE = false;
  int32 subSpaceDimE = -1;
  int32 cueBitsE = 32;
  int32 cueFormatIdOverlayE = 0;
  ebs_ObjectRef cueMapperRefE;
  bool centerGraphE = false;
  ebs_ObjectRef imageProjectorRefE;
  int32 ipjSubDimE = -1;

 private:
  // The stored form into this module as it stands (read takes it whole).
  esm_InStream& readInPlace(esm_InStream& inA);
  void projection(ets_FloatVec& outA) const;

  mutable egp_SpatialGraph landmarksE;
  mutable egp_SpatialGraph refE;
  mutable ege_RBFMap2D mapE;
  mutable eim_ByteImage workE;
  mutable eim_HistEqualization equalizerE;
  mutable egc_APhSpcCueImg cueImageE;
  mutable egc_APhHomCueArr jetsE;
  mutable int32 templateIdE = 0;
};

#endif  // KERNEL_COMMON_SRC_FACERECOGNITION_CONVERTER_H_
