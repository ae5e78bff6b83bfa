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
// comparison, its class record and its activity. The family bases declare
// no virtual operation of their own: the typed assignment is the first slot
// after the bit feature's, where callers through the table find it. What
// differs between the classes of a family is handed to the base's shared
// code by the concrete class's own write and read (VBF_OWN_FORM) or follows
// from its class record.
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

// The stored form of a class that hands its own layout to its base's shared
// code (the word and compact families).
#define VBF_OWN_FORM                                       \
 public:                                                   \
  esm_OutStream& write(esm_OutStream& outA) const override; \
  esm_InStream& read(esm_InStream& inA) override;

// The definitions that go with it, in the class's source file.
#define VBF_FAMILY_CLASS_DEFINITIONS(Class, classIdA)                                \
  ebs_Object& Class::operator=(const ebs_Object& objectA) {                          \
    vbf_internal::checkAssignable(objectA, classIdA);                                \
    return operator=(static_cast<const Class&>(objectA));                            \
  }                                                                                  \
  const ebs_ClassId& Class::classId() const { return vbf_classIdOf(classIdA); }

// The stored form of a vbf_WordFeature class: the size keys padded to its
// sizeColumn(), the words checked by its checkRead.
#define VBF_WORD_FORM_DEFINITIONS(Class)                                                                   \
  esm_OutStream& Class::write(esm_OutStream& outA) const { return writeWords(outA, sizeColumn()); }       \
  esm_InStream& Class::read(esm_InStream& inA) {                                                          \
    return readWords(inA, [](const vbf_WordFeature& featureA, int32 widthA, int32 heightA,                \
                             const ebs_IntArr& dataA) {                                                   \
      static_cast<const Class&>(featureA).checkRead(widthA, heightA, dataA);                              \
    });                                                                                                   \
  }

// The stored form of a vbf_CptFeature class, checked against its shape.
#define VBF_CPT_FORM_DEFINITIONS(Class)                                                   \
  esm_OutStream& Class::write(esm_OutStream& outA) const { return writeCells(outA); }    \
  esm_InStream& Class::read(esm_InStream& inA) { return readCells(inA, kShape); }

class vbf_WordFeature : public vbf_Feature {
 public:
  vbf_WordFeature() {}
  vbf_WordFeature(const vbf_WordFeature&) : ert_RefCounted(), vbf_Feature() {}
  ~vbf_WordFeature() override {}

  void free() override {}
  int32 patchWidth() const override { return patchWidthE; }
  int32 patchHeight() const override { return patchHeightE; }

  int32 patchWidthE = 0;
  int32 patchHeightE = 0;
  ebs_IntArr dataArrE;
  float activityFactorE = 0.0f;

 protected:
  // Raises through refuseRead when the words do not fit the stored size:
  // each concrete class's own checkRead.
  using ReadCheck = void (*)(const vbf_WordFeature& featureA, int32 widthA, int32 heightA, const ebs_IntArr& dataA);

  void copyFields(const vbf_WordFeature& featureA);
  // The column to which the width and height keys are padded (18, or 15
  // where a class says so by its own sizeColumn).
  int32 sizeColumn() const { return 18; }
  esm_OutStream& writeWords(esm_OutStream& outA, int32 sizeColumnA) const;
  esm_InStream& readWords(esm_InStream& inA, ReadCheck checkA);
};

class vbf_CptFeature : public vbf_Feature {
 public:
  vbf_CptFeature() {}
  vbf_CptFeature(const vbf_CptFeature&) : ert_RefCounted(), vbf_Feature() {}
  ~vbf_CptFeature() override {}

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
  // What a concrete compact family says of its patches.
  struct Shape {
    // The words a width needs; also what create sizes.
    int32 (*dataWords)(int32 widthA);
    // The words activity reads for a width, all that read requires: a 4 x 4
    // family compares only complete groups, so the words create sizes for a
    // partial one may be missing from a stored form.
    int32 (*readWords)(int32 widthA);
    // The widest patch whose cell columns keep apart in the cell word (read;
    // create may hold a narrower bound of its own).
    int32 widestPatch;
    // The narrowest width of which activity reads a cell column.
    int32 narrowestGrid;
    // Whether a feature without words (never created or read) is taken: it
    // rates 0.
    bool emptyFits;
  };

  void copyFields(const vbf_CptFeature& featureA);
  // Why activity could not rate this width and these offsets (null when
  // it can): a grid that activity reads must start inside the patch.
  static const char* gridProblem(const Shape& shapeA, int32 widthA, int32 xOffA, int32 yOffA);
  // The same for create, which also sizes the words.
  static const char* createProblem(const Shape& shapeA, int32 widthA, int32 xOffA, int32 yOffA);
  // Whether a stored data array holds the words activity reads for the
  // width (more are kept and never read).
  static bool wordsFit(const Shape& shapeA, int32 widthA, int32 sizeA);
  esm_OutStream& writeCells(esm_OutStream& outA) const;
  esm_InStream& readCells(esm_InStream& inA, const Shape& shapeA);
};

#endif  // KERNEL_COMMON_SRC_BITFEATURE_WORDFEATURE_H_
