// The field sets and stored forms that the bit-feature families share (not
// classes of the registry: each concrete family class is a vbf_Feature of
// its own, created, compared and assigned by its own class record).
//   vbf_WordFeature  int32 patch width and height, the data words, the factor
//   vbf_CptFeature   int16 width, height and grid offsets, the data words,
//                    the factor (the compact families)
// read takes a stored form only when its counts fit the stored patch (the
// concrete class says how many words its width needs; a data array longer
// than that is kept as stored and its further words are never read; a
// vbf_WordFeature width that is not positive needs none and rates no
// column); otherwise it raises and the feature keeps what it held.
#ifndef KERNEL_COMMON_SRC_BITFEATURE_WORDFEATURE_H_
#define KERNEL_COMMON_SRC_BITFEATURE_WORDFEATURE_H_

#include "Kernel/common/src/Basic/bytearr.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/shortarr.h"
#include "Kernel/common/src/BitFeature/feature.h"

// What each concrete family class declares alike: its constructors, the
// checked and the typed assignment (the fields are its base's; virtual, so
// that the checked assignment reaches a derived class's own), the family
// comparison, its class record and its activity.
#define VBF_FAMILY_CLASS(Class, Base)                                                \
 public:                                                                             \
  Class() {}                                                                         \
  Class(const Class& featureA) : ert_RefCounted(), Base() { operator=(featureA); }   \
  explicit Class(const ebs_Object& objectA) { operator=(objectA); }                  \
  ~Class() override {}                                                               \
  ebs_Object& operator=(const ebs_Object& objectA) override;                         \
  virtual Class& operator=(const Class& featureA) {                                  \
    if (&featureA != this) copyFields(featureA);                                     \
    return *this;                                                                    \
  }                                                                                  \
  using vbf_Feature::operator==;                                                     \
  const ebs_ClassId& classId() const override;                                       \
  float activity(const uint32* patchA) const override;

// The definitions that go with it, in the class's source file.
#define VBF_FAMILY_CLASS_DEFINITIONS(Class, classIdA)                                \
  ebs_Object& Class::operator=(const ebs_Object& objectA) {                          \
    vbf_internal::checkAssignable(objectA, classIdA);                                \
    return operator=(static_cast<const Class&>(objectA));                            \
  }                                                                                  \
  const ebs_ClassId& Class::classId() const { return vbf_classIdOf(classIdA); }

class vbf_WordFeature : public vbf_Feature {
 public:
  vbf_WordFeature() {}
  vbf_WordFeature(const vbf_WordFeature&) : ert_RefCounted(), vbf_Feature() {}
  ~vbf_WordFeature() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  int32 patchWidth() const override { return patchWidthE; }
  int32 patchHeight() const override { return patchHeightE; }

  int32 patchWidthE = 0;
  int32 patchHeightE = 0;
  ebs_IntArr dataArrE;
  float activityFactorE = 0.0f;

 protected:
  void copyFields(const vbf_WordFeature& featureA);
  // The column to which the width and height keys are padded (18 or 15).
  virtual int32 sizeColumn() const { return 18; }
  // Raises through refuseRead when the words do not fit the stored size.
  virtual void checkRead(int32 widthA, int32 heightA, const ebs_IntArr& dataA) const = 0;
};

class vbf_CptFeature : public vbf_Feature {
 public:
  vbf_CptFeature() {}
  vbf_CptFeature(const vbf_CptFeature&) : ert_RefCounted(), vbf_Feature() {}
  ~vbf_CptFeature() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  int32 patchWidth() const override { return patchWidthE; }
  int32 patchHeight() const override { return patchHeightE; }

  int16 patchWidthE = 0;
  int16 patchHeightE = 0;
  int16 xOffE = 0;  // first patch column of the cell grid, 0 to width - 1
  int16 yOffE = 0;  // first patch row of the cell grid, 0 to 31
  ebs_IntArr dataArrE;
  float activityFactorE = 0.0f;

 protected:
  void copyFields(const vbf_CptFeature& featureA);
  // The words a width needs; also what create sizes.
  virtual int32 dataWords(int32 widthA) const = 0;
  // The widest patch the family rates correctly.
  virtual int32 widestPatch() const { return 32767; }
  // Why activity could not rate this width and these offsets (null when
  // it can): a grid that activity reads must start inside the patch.
  const char* gridProblem(int32 widthA, int32 xOffA, int32 yOffA) const;
  // The same for create, which also sizes the words.
  const char* createProblem(int32 widthA, int32 xOffA, int32 yOffA) const;
  // The narrowest width of which activity reads a cell column.
  virtual int32 narrowestGrid() const { return 16; }
  // Whether a stored data array holds the words the width needs (more are
  // kept and never read).
  virtual bool wordsFit(int32 widthA, int32 sizeA) const { return sizeA >= dataWords(widthA); }
};

#endif  // KERNEL_COMMON_SRC_BITFEATURE_WORDFEATURE_H_
