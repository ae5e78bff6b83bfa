// vfv_CueInfo: one sampling point of a face feature vector in face-model
// coordinates (position, surface normal), its Gabor kernel family (first
// wave number, level ratio, width, precision, levels, signed orientation
// count, start angle, angular exponent), a patch radius, a quality score and
// two optional maps (image-vector map, vector map) that own their objects.
// Stored as binary versions 100-103, written as one text line (version
// 1.03), read from that line or the older key form (1.00); reading takes
// any level count and spin, and the jet bounds them where it is sampled
// (a jet without orientations visits no level). Its absolute Gabor jet samples
// the bank once per kernel, the kernels tilted by the surface normal and
// carried into the image by the given transform and map; a negative level
// count or spin INT32_MIN raises. Any two cue infos compare equal.
#ifndef KERNEL_COMMON_SRC_FEATUREVECTOR_CUEINFO_H_
#define KERNEL_COMMON_SRC_FEATUREVECTOR_CUEINFO_H_

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/FeatureVector/gabor.h"
#include "Kernel/common/src/Tensor/float3dalt.h"
#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/Tensor/pointmap.h"
#include "Kernel/common/src/Tensor/vec3d.h"

class vfv_CueInfo : public ebs_Object {
 public:
  vfv_CueInfo() {}
  vfv_CueInfo(const vfv_CueInfo& infoA) : ert_RefCounted(), ebs_Object() { operator=(infoA); }
  explicit vfv_CueInfo(const ebs_Object& objectA) { operator=(objectA); }
  ~vfv_CueInfo() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  virtual vfv_CueInfo& operator=(const vfv_CueInfo& infoA);

  // Vectors and scalars to 0; the references stay.
  void init();
  // The last level's kernel radius at which the envelope falls to
  // 1 / precision, in model units ("precision < 1" below 1 but for 0).
  float effRadius() const;
  // |spin| x levels amplitudes, level by level, orientation by orientation.
  void getAbsGaborJet(const eim_ByteImage& imageA, const ets_Float3DAlt& altA, const ets_VectorMap2D& mapA,
                      const vfv_Gabor& gaborA, ets_FloatVec& jetA) const;
  // Mirrored about the plane x = xCenterA.
  void mirror(float xCenterA);

  ets_Float3DVec positionE;
  ets_Float3DVec surfaceE;
  float kAbsE = 0.0f;
  float factorE = 0.0f;
  float sigmaE = 0.0f;
  float radiusE = 0.0f;
  float angE = 0.0f;
  float axpE = 0.0f;
  int32 levelsE = 0;
  int32 spinE = 0;
  float precisionE = 0.0f;
  float scoreE = 0.0f;
  ebs_ObjectRef ivmapE;
  ebs_ObjectRef mapE;
};

// The largest entry count |spin| x levels of one cue.
const int32 vfv_kMaxJetSize = 4096;

// The widest envelope sigma / |k| (in pixels) of a cue's kernels. It sets
// the kernel window; stored cues stay under a few hundred pixels.
const double vfv_kMaxEnvelopeWidth = 65536.0;

// The entry count |spin| x levels of infoA in 64 bits, whatever its size;
// negative levels ("%s:\nlevels %i is negative", sigA first: no count) and
// spin INT32_MIN ("...spin %i is out of range": no |spin| in int32) raise.
int64 vfv_entryCount(const vfv_CueInfo& infoA, const char* sigA);
// The jet samplers' shared steps: the entry count, of which counts above
// vfv_kMaxJetSize ("... are too many") and a level whose envelope is wider
// than vfv_kMaxEnvelopeWidth ("...envelope width %g above 65536") raise, as
// their kernel windows are summed.
int32 vfv_jetSize(const vfv_CueInfo& infoA, const char* sigA);
// ln of the cue's precision as a float, a precision of 0 (or not a
// number) read as 100; below 1 raises "%s:\nprecision < 1".
float vfv_jetLogPrecision(const vfv_CueInfo& infoA, const char* sigA);
// The same for the creators' own jets, where only a precision of 0 reads
// as 100: one that is not a number keeps its logarithm, not a number, and
// so a window of no pixel (a zero jet); below 1 raises "%s:\nprecision < 1".
float vfv_creatorLogPrecision(const vfv_CueInfo& infoA, const char* sigA);
// jetA sized to vfv_jetSize and filled: level by level, orientation by
// orientation, the amplitude of the bank's response at pointA to the
// kernel whose surface wave vector (k sin phi, k cos phi) frameA's upper-
// left 2x2 block carries into the image (its transposed inverse; a
// singular block gives zero wave vectors), components clipped to 3.141.
// The kernels' windows are first taken from the bank's call budget: more
// than is left raises "%s:\nkernel windows of %lld pixels pass what is left
// of a call's %lld" before jetA changes.
void vfv_sampleJet(const vfv_CueInfo& infoA, const ets_Float3DMat& frameA, const eim_ByteImage& imageA,
                   const ets_Float2DVec& pointA, const vfv_Gabor& gaborA, float logPrecA, ets_FloatVec& jetA,
                   const char* sigA);

#endif  // KERNEL_COMMON_SRC_FEATUREVECTOR_CUEINFO_H_
