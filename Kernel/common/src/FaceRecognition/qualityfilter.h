// vfr_QualityFilter measures how usable a face is, from the frame and its
// landmark graph in the carrier: the face warped onto the (enlarged)
// reference graph in a work-width square, the share of spectral magnitude
// in the ring between the middle and high radii against the rest (the band
// mask's cells are frequencies counted from 0, its centre the highest,
// read at their place in the transform's centred spectrum), grey mean and
// variance at the chosen feature nodes, their quotient as a quality value,
// whether the face is over-exposed and which nodes sit in saturated spots,
// and on request the reference bent onto the face and a frame-sized
// saturation mask. Nothing goes into the carrier; results stay in the
// module (results()). Hardened: missing or foreign image, graph or
// reference graph, and a face graph with fewer nodes than the reference,
// are refused before anything changes; work widths outside 0 .. 4096 are
// refused when run (a width of 0 runs until the transform refuses it, as
// it refuses every width it cannot take, after the statistics);
// feature-node entries past the array count as off; 3 x 3 and box pixels
// outside the images are skipped (the feature sample counts only pixels
// read); the band mask is rebuilt whenever the width or the radii differ
// from those it was built for. One run at a time.
#ifndef KERNEL_COMMON_SRC_FACERECOGNITION_QUALITYFILTER_H_
#define KERNEL_COMMON_SRC_FACERECOGNITION_QUALITYFILTER_H_

#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"

// What one run measured.
struct vfr_QualityResults {
  vfr_QualityResults() { histogramE.size(256); }
  float frequencyRatioE = 0.0f;
  int32 contrastBitsE = 0;
  float featureMeanE = 0.0f;
  float featureVarianceE = 0.0f;
  int32 minIntensityE = 255;
  int32 maxIntensityE = 0;
  int32 saturatedPixelsE = 0;
  bool saturatedE = false;
  float qualityE = 0.0f;
  int32 histogramBitsE = 0;
  eim_ByteImage normImageE;
  egp_SpatialGraph furtherGraphE;  // only runs with further info
  eim_ByteImage saturationMaskE;   // only runs with further info
  ebs_IntArr usableNodeArrE;
  ebs_IntArr histogramE;
};

class vfr_QualityFilter : public epi_Module {
 public:
  vfr_QualityFilter() {}
  vfr_QualityFilter(const vfr_QualityFilter& filterA);
  explicit vfr_QualityFilter(const ebs_Object& objectA);
  ~vfr_QualityFilter() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override { return ebs_Object::operator==(objectA); }
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void collectivate() override;

  void inProcess() const override;
  epi_Module& operator=(const epi_Module& moduleA) override;
  // The pipeline's reinit: the band mask is built again by the next run.
  void reset() override { initializedE = false; }

  virtual vfr_QualityFilter& operator=(const vfr_QualityFilter& filterA);

  // Builds the band mask unless it is built for the current width and radii.
  void init() const;
  // The band of every cell: 0 for low < r < middle, 1 for middle < r < high,
  // 2 otherwise, r measured from cell (w/2, w/2).
  void createBandMask() const;

  const vfr_QualityResults& results() const { return resultsE; }
  const eim_ByteImage& bandMask() const { return bandMaskE; }

  ebs_ObjectRef refGraphE;
  float scaleFactorE = 1.3f;
  int32 workWidthE = 128;
  int32 lowFrequencyBandE = 0;
  int32 middleFrequencyBandE = 20;
  int32 highFrequencyBandE = 60;
  int32 saturationRangeE = 10;
  ebs_IntArr featureNodeArrE;
  bool outputFurtherInfoE = false;
  int32 saturationIntensityThresholdE = 200;
  int32 saturationAreaThresholdE = 20;

 private:
  // The stored form into this module as it stands (read takes it whole).
  esm_InStream& readInPlace(esm_InStream& inA);
  mutable bool initializedE = false;
  // What the band mask was built for.
  mutable int32 maskBandsE[4] = {0, 0, 0, 0};
  mutable eim_ByteImage bandMaskE;
  mutable vfr_QualityResults resultsE;
};

#endif  // KERNEL_COMMON_SRC_FACERECOGNITION_QUALITYFILTER_H_
