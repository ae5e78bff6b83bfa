// vfv_Gabor: one complex Gabor response of a gray image at a sub-pixel
// position for any wave vector, envelope width and window precision, in
// fixed point: 16-bit sine and Gaussian tables (built once by initTables),
// a separable envelope of column and row weights, the window's mean
// subtracted. Stored forms hold the tag and version only; copies are fresh
// banks that are not ready. Accumulators are 64-bit and the phase sum wraps
// in 32 bits; a zero or non-finite wave vector, width or position, and a
// window radius that is not a positive finite number, give (0, 0). The
// tables, scratch weights and the pixel budget of a creator's call are
// working state: one thread per bank.
#ifndef KERNEL_COMMON_SRC_FEATUREVECTOR_GABOR_H_
#define KERNEL_COMMON_SRC_FEATUREVECTOR_GABOR_H_

#include "Kernel/common/src/Basic/complex.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/shortarr.h"
#include "Kernel/common/src/Converter/featurevectorcreator.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Tensor/vec2d.h"

// The most window pixels the jets of one creator call may sum, all the
// creators that call runs included (vcv_CallBudget). A window is clipped
// only to the sampled image, so the stored kernels and the canvas decide the
// work together: one cue of 4096 kernels as wide as a canvas of 2000 x 2000
// pixels ran for minutes. A model of fifty cues of forty kernels, their
// windows 100 pixels a side, sums 4e7 (mirrors included); the creators of
// this library's tests a quarter million.
const int64 vfv_kMaxCallPixels = vcv_kMaxCallPixels;

class vfv_Gabor : public ebs_Object {
 public:
  vfv_Gabor() {}
  vfv_Gabor(const vfv_Gabor&) : ert_RefCounted(), ebs_Object() {}
  explicit vfv_Gabor(const ebs_Object& objectA) { operator=(objectA); }
  ~vfv_Gabor() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override;
  virtual vfv_Gabor& operator=(const vfv_Gabor&) { return *this; }

  // Only clears the ready flag.
  void init() { tablesReadyE = false; }
  void initTables() const;
  bool tablesReady() const { return tablesReadyE; }
  // Builds the tables first when they are not ready.
  ebs_Complex response(const eim_ByteImage& imageA, const ets_Float2DVec& posA, const ets_Float2DVec& kVecA,
                       float sigmaA, float logPrecA) const;

  // The pixels of the window (columns x rows, clipped to the image) that
  // response sums for these arguments; 0 where it answers (0, 0) at once.
  static int64 windowPixels(const eim_ByteImage& imageA, const ets_Float2DVec& posA, const ets_Float2DVec& kVecA,
                            float sigmaA, float logPrecA);
  // The call's budget: renewBudget restores vfv_kMaxCallPixels (the
  // creators do at the start of every call; a new bank starts full);
  // takePixels takes pixelsA from it and from the open creator call's
  // (vcv_CallBudget), or answers false and takes nothing when either has
  // fewer left.
  void renewBudget() const { pixelsLeftE = vfv_kMaxCallPixels; }
  bool takePixels(int64 pixelsA) const;

  const ebs_ShortArr& sinTable() const { return sinTableE; }
  const ebs_ShortArr& gaussTable() const { return gaussTableE; }

 private:
  // What response needs of its window: q = |k|^2 / sigma^2, the squared
  // radius and the clipped box.
  struct Window {
    float q, r2;
    int64 x0, y0;
    int32 nx, ny;
  };
  // False where response answers (0, 0) without summing.
  static bool window(const eim_ByteImage& imageA, const ets_Float2DVec& posA, const ets_Float2DVec& kVecA,
                     float sigmaA, float logPrecA, Window& windowA);

  mutable ebs_ShortArr sinTableE;
  mutable ebs_ShortArr gaussTableE;
  mutable ebs_ShortArr colWeightE;
  mutable ebs_ShortArr rowWeightE;
  mutable bool tablesReadyE = false;
  mutable int64 pixelsLeftE = vfv_kMaxCallPixels;
};

#endif  // KERNEL_COMMON_SRC_FEATUREVECTOR_GABOR_H_
