// vlf_Specs: the pose specification every staged learned feature carries:
// the head pose (tilt, pan, roll in degrees) at the centre of the range the
// feature was trained for, the half-widths of that range, and a translation
// and a scale deviation. A plain value: nothing is checked or limited on
// assignment or reading; the mirrors and the roll keep it describing the
// transformed feature. Angle wraps never loop forever (non-finite values
// stay, huge ones are reduced first). Any two compare equal (classes only).
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_SPECS_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_SPECS_H_

#include "Kernel/common/src/Basic/object.h"

class vlf_Specs : public ebs_Object {
 public:
  vlf_Specs() {}
  vlf_Specs(const vlf_Specs& specsA);
  explicit vlf_Specs(const ebs_Object& objectA);
  ~vlf_Specs() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  virtual vlf_Specs& operator=(const vlf_Specs& specsA);

  // 0: left-right, 90: up-down; any other angle raises and changes nothing.
  void mirror(float angleA);
  // Pan and roll change sign (the sign bit flips: 0 becomes -0).
  void mirrorLeftRight();
  // Pan changes sign; roll r becomes (r <= 0 ? -180 : 180) - r.
  void mirrorUpDown();
  // Roll += angleA, brought into -180..180 (both ends kept as they are).
  void roll(float angleA);
  // Length of the overlap of the roll range (roll +- roll dev, its start
  // wrapped) with startA (wrapped) .. startA + widthA; negative when apart.
  float rollOverlap(float startA, float widthA) const;
  // Whether the pose lies within every range widened by marginA (the roll
  // difference is not wrapped). The channel arrays' coverage test between
  // their channels' poses (margin 0.1), which they know as covers: one
  // operation under both names.
  bool contains(float tiltA, float panA, float rollA, float marginA) const;
  bool covers(float tiltA, float panA, float rollA, float marginA) const {
    return contains(tiltA, panA, rollA, marginA);
  }

  float tiltE = 0.0f;
  float panE = 0.0f;
  float rollE = 0.0f;
  float tiltDevE = 0.0f;
  float panDevE = 0.0f;
  float rollDevE = 0.0f;
  float transDevE = 0.0f;
  float scaleDevE = -1.0f;
};

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_SPECS_H_
