// The axis-aligned rectangles: ets_FloatRect in float coordinates and
// ets_IntRect in pixel coordinates, each two public corners vecMin and vecMax.
// A point (x, y) is inside when vecMin.x <= x < vecMax.x and vecMin.y <= y <
// vecMax.y. No order of the corners is kept: only expand, shrink and
// intersect restore min <= max; an inverted rectangle is not empty and holds
// no point. Objects of the library (tag, no version); the virtual equality
// compares class numbers only, operator==( rect ) the corners.
#ifndef KERNEL_COMMON_SRC_TENSOR_RECT_H_
#define KERNEL_COMMON_SRC_TENSOR_RECT_H_

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Tensor/alttype.h"
#include "Kernel/common/src/Tensor/float2dalt.h"
#include "Kernel/common/src/Tensor/pointmap.h"
#include "Kernel/common/src/Tensor/vec2d.h"

class ets_IntRect;

class ets_FloatRect : public ebs_Object {
 public:
  ets_FloatRect() {}
  ets_FloatRect(float x1A, float y1A, float x2A, float y2A) : vecMin(x1A, y1A), vecMax(x2A, y2A) {}
  ets_FloatRect(const ets_Float2DVec& vecMinA, const ets_Float2DVec& vecMaxA) : vecMin(vecMinA), vecMax(vecMaxA) {}
  ets_FloatRect(const ets_Float2DVec& centerA, float widthA, float heightA) { set(centerA, widthA, heightA); }
  explicit ets_FloatRect(const ets_IntRect& rectA);
  ets_FloatRect(const ets_FloatRect& rectA) : ert_RefCounted(), ebs_Object(rectA), vecMin(rectA.vecMin), vecMax(rectA.vecMax) {}
  explicit ets_FloatRect(const ebs_Object& objectA) { operator=(objectA); }
  ~ets_FloatRect() override {}

  ets_FloatRect& operator=(const ets_FloatRect& rectA) {
    vecMin = rectA.vecMin;
    vecMax = rectA.vecMax;
    return *this;
  }
  ets_FloatRect& operator=(const ets_IntRect& rectA);
  ebs_Object& operator=(const ebs_Object& objectA) override;
  using ebs_Object::operator==;
  // Corners within the relative tolerance of ets_Float2DVec.
  bool operator==(const ets_FloatRect& rectA) const { return vecMin == rectA.vecMin && vecMax == rectA.vecMax; }
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  // The corners alone, for classes that embed a rectangle in their own form.
  esm_OutStream& writeFields(esm_OutStream& outA) const;
  esm_InStream& readFields(esm_InStream& inA);

  void set(float x1A, float y1A, float x2A, float y2A) {
    vecMin = ets_Float2DVec(x1A, y1A);
    vecMax = ets_Float2DVec(x2A, y2A);
  }
  void set(const ets_Float2DVec& vecMinA, const ets_Float2DVec& vecMaxA) {
    // vecMaxA may be this rectangle's vecMin (the corners swapped took the
    // upper corner twice): it is taken before vecMin changes.
    const ets_Float2DVec upper(vecMaxA);
    vecMin = vecMinA;
    vecMax = upper;
  }
  // Centre, width and height; a negative size leaves the rectangle inverted.
  void set(const ets_Float2DVec& centerA, float widthA, float heightA);
  void clear() { set(0, 0, 0, 0); }

  bool isEmpty() const { return vecMin.x == vecMax.x || vecMin.y == vecMax.y; }
  bool isInside(float xA, float yA) const {
    return vecMin.x <= xA && xA < vecMax.x && vecMin.y <= yA && yA < vecMax.y;
  }

  ets_FloatRect& expand(float marginA);
  ets_FloatRect& enlarge(float marginA) { return expand(marginA); }
  ets_FloatRect& shrink(float marginA) { return expand(-marginA); }
  ets_FloatRect& translate(const ets_Float2DVec& vecA);
  ets_FloatRect& scale(float factorA);
  // Each corner replaced by its image under the map; not reordered.
  ets_FloatRect& transform(const ets_VectorMap2D& mapA);
  ets_FloatRect& intersect(const ets_FloatRect& aA, const ets_FloatRect& bA);
  ets_FloatRect& unite(const ets_FloatRect& aA, const ets_FloatRect& bA);
  // Reads this rectangle as fractions of frameA (0 the frame's min, 1 its max).
  ets_FloatRect& applyFrame(const ets_FloatRect& frameA);
  // The unit square in this rectangle's frame; an axis narrower than 1e-20
  // becomes [0, 1].
  ets_FloatRect& invertFrame();
  // srcA mapped from the section onto [0, widthA] x [0, heightA], and back.
  ets_FloatRect& assignScaled(const ets_FloatRect& srcA, const ets_IntRect& sectionA, int32 widthA, int32 heightA);
  ets_FloatRect& assignInvScaled(const ets_FloatRect& srcA, const ets_IntRect& sectionA, int32 widthA, int32 heightA);

  [[nodiscard]] ets_FloatRect scaled(float factorA) const { return ets_FloatRect(*this).scale(factorA); }
  [[nodiscard]] ets_FloatRect translated(const ets_Float2DVec& vecA) const { return ets_FloatRect(*this).translate(vecA); }
  [[nodiscard]] ets_FloatRect appliedFrame(const ets_FloatRect& frameA) const {
    return ets_FloatRect(*this).applyFrame(frameA);
  }

  // The transform of the given type carrying this rectangle onto rectA: the
  // centre onto its centre, one factor matching the diagonals.
  ets_Float2DAlt alt(const ets_FloatRect& rectA, ets_AltType altTypeA) const;

  ets_Float2DVec vecMin;
  ets_Float2DVec vecMax;
};

class ets_IntRect : public ebs_Object {
 public:
  ets_IntRect() {}
  ets_IntRect(int32 x1A, int32 y1A, int32 x2A, int32 y2A) : vecMin(x1A, y1A), vecMax(x2A, y2A) {}
  ets_IntRect(const ets_Int2DVec& vecMinA, const ets_Int2DVec& vecMaxA) : vecMin(vecMinA), vecMax(vecMaxA) {}
  ets_IntRect(const ets_Int2DVec& centerA, int32 widthA, int32 heightA) { set(centerA, widthA, heightA); }
  // Truncation toward zero (NaN gives 0, out-of-range values saturate).
  explicit ets_IntRect(const ets_FloatRect& rectA) { operator=(rectA); }
  ets_IntRect(const ets_IntRect& rectA) : ert_RefCounted(), ebs_Object(rectA), vecMin(rectA.vecMin), vecMax(rectA.vecMax) {}
  explicit ets_IntRect(const ebs_Object& objectA) { operator=(objectA); }
  ~ets_IntRect() override {}

  ets_IntRect& operator=(const ets_IntRect& rectA) {
    vecMin = rectA.vecMin;
    vecMax = rectA.vecMax;
    return *this;
  }
  ets_IntRect& operator=(const ets_FloatRect& rectA);
  ebs_Object& operator=(const ebs_Object& objectA) override;
  // Rounded conversion: ebs_ROUND floor(v + 0.5), ebs_FLOOR, ebs_CEIL; any
  // other type raises before a corner changes.
  ets_IntRect& import(const ets_FloatRect& rectA, ebs_FloatConvType convTypeA);
  using ebs_Object::operator==;
  bool operator==(const ets_IntRect& rectA) const {
    return vecMin.x == rectA.vecMin.x && vecMin.y == rectA.vecMin.y && vecMax.x == rectA.vecMax.x &&
           vecMax.y == rectA.vecMax.y;
  }
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  esm_OutStream& writeFields(esm_OutStream& outA) const;
  esm_InStream& readFields(esm_InStream& inA);

  void set(int32 x1A, int32 y1A, int32 x2A, int32 y2A) {
    vecMin = ets_Int2DVec(x1A, y1A);
    vecMax = ets_Int2DVec(x2A, y2A);
  }
  void set(const ets_Int2DVec& vecMinA, const ets_Int2DVec& vecMaxA) {
    // vecMaxA may be this rectangle's vecMin (the corners swapped took the
    // upper corner twice): it is taken before vecMin changes.
    const ets_Int2DVec upper(vecMaxA);
    vecMin = vecMinA;
    vecMax = upper;
  }
  // Centre, width and height; an odd size puts the extra pixel on the upper side.
  void set(const ets_Int2DVec& centerA, int32 widthA, int32 heightA);
  void clear() { set(0, 0, 0, 0); }

  bool isEmpty() const { return vecMin.x == vecMax.x || vecMin.y == vecMax.y; }
  bool isInside(int32 xA, int32 yA) const {
    return vecMin.x <= xA && xA < vecMax.x && vecMin.y <= yA && yA < vecMax.y;
  }
  // A rectangle's corners, compared inclusively.
  bool isInside(int32 x1A, int32 y1A, int32 x2A, int32 y2A) const {
    return vecMin.x <= x1A && vecMin.y <= y1A && vecMax.x >= x2A && vecMax.y >= y2A;
  }
  // Positive width and height in common; touching edges do not overlap.
  bool overlaps(const ets_IntRect& rectA) const;

  ets_IntRect& expand(int32 marginA);
  ets_IntRect& shrink(int32 marginA);
  ets_IntRect& translate(const ets_Int2DVec& vecA);
  ets_IntRect& scale(float factorA);
  ets_IntRect& intersect(const ets_IntRect& aA, const ets_IntRect& bA);
  ets_IntRect& unite(const ets_IntRect& aA, const ets_IntRect& bA);
  ets_IntRect& unite(const ets_IntRect& rectA, const ets_Int2DVec& pointA);
  ets_IntRect& unite(const ets_Int2DVec& aA, const ets_Int2DVec& bA);
  ets_IntRect& assignScaled(const ets_IntRect& srcA, const ets_IntRect& sectionA, int32 widthA, int32 heightA);
  ets_IntRect& assignInvScaled(const ets_IntRect& srcA, const ets_IntRect& sectionA, int32 widthA, int32 heightA);

  [[nodiscard]] ets_IntRect scaled(float factorA) const { return ets_IntRect(*this).scale(factorA); }

  ets_Int2DVec vecMin;
  ets_Int2DVec vecMax;
};

#endif  // KERNEL_COMMON_SRC_TENSOR_RECT_H_
