// vfr_FaceFinder finds faces in the carrier's main gray image with a
// rectangle scan feature over a range of eye distances and, optionally, a
// slant scan of the image turned in steps, and hands out one carrier per
// candidate, strongest first: the feature's reference points placed at the
// window as the main and toolkit graphs, the axis-aligned window as the
// box, confidence (act + 1) / 2 and approval when act > 0; then carriers
// that are not approved. An image without a face gives one unapproved
// result. "set range" and "set roll" change the search; the roll's count of
// angles a side is held in 16 bits (a larger one wraps), and a roll that is
// no number, or a step or quotient that is not finite, is refused with
// nothing changed. Slant counts are read as stored; one above 65535 (a
// practically unending scan) and a border fraction that gives no usable
// border are refused by the detection. One module serves one
// thread at a time.
#ifndef KERNEL_COMMON_SRC_FACERECOGNITION_FACEFINDER_H_
#define KERNEL_COMMON_SRC_FACERECOGNITION_FACEFINDER_H_

#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/FaceRecognition/finder_internal.h"
#include "Kernel/common/src/Image/intimage.h"
#include "Kernel/common/src/RectangleFeature/scanfeature.h"

class vfr_FaceFinder : public epi_Module {
 public:
  vfr_FaceFinder() {}
  vfr_FaceFinder(const vfr_FaceFinder& finderA);
  explicit vfr_FaceFinder(const ebs_Object& objectA);
  ~vfr_FaceFinder() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override { return ebs_Object::operator==(objectA); }
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void collectivate() override;
  // Drops the scan feature and the preparation made with it.
  void free() override;

  void inProcess() const override;
  void outProcess() const override;
  epi_Module& operator=(const epi_Module& moduleA) override;
  // The next inProcess prepares the scan parameters again.
  void reset() override { initializedE = false; }
  ebs_ObjectPtr execute(const ebs_String& commandA, const ebs_ObjectList& objectListA) override;
  // "set range" (min, max) and "set roll" (r); null always.
  void* execute(const ebs_String& commandA, void* argPtrA) override;
  bool canExecute(const ebs_String& commandA) const override;

  virtual vfr_FaceFinder& operator=(const vfr_FaceFinder& finderA);

  // Prepares the scan parameters once until the next reset.
  void init() const;

  ebs_ObjectRef scanFeatureE;
  float minEyeDistanceE = 0.0f;
  float maxEyeDistanceE = 10000.0f;
  float scanImageBorderFractionE = 0.0f;
  bool denseScanIfNoDetectionE = false;
  float slantStartAngleDegE = 0.0f;
  float slantStepAngleDegE = 0.0f;
  int32 slantStepsE = 0;

 private:
  // The stored form into this module as it stands (read takes it whole).
  esm_InStream& readInPlace(esm_InStream& inA);
  const erf_ScanFeature& feature() const;
  void scanAt(const eim_ByteImage& imageA, int32 bxA, int32 byA, ets_Float3DVecArr& posA, ebs_FloatArr& actA) const;

  mutable bool initializedE = false;
  mutable erf_ScanParam scanParamE;
  mutable eim_IntImage intImageE;
  mutable vfr_internal::FinderRun runE;
};

#endif  // KERNEL_COMMON_SRC_FACERECOGNITION_FACEFINDER_H_
