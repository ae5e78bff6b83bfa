/*
 * Shared copying, writing and reading for the two field sets that the concrete feature classes
 * build on. Each reader gathers a stored form into locals, has it checked by what the concrete
 * class hands in (a check function or a Shape), and assigns the members last. The writers put out
 * the same keys in the order the readers ask for them, so a change to one needs the same change in
 * the other.
 */
#include "Kernel/common/src/BitFeature/wordfeature.h"

#include "Kernel/common/src/BitFeature/feature_internal.h"

namespace {

// Used by both families' writers and readers, so a new number affects both stored forms.
const int32 kVersion = 100;

}  // namespace

// The base copy constructors copy no field. A concrete class's copy constructor and typed
// assignment get their values here, so a field left out would keep its default in a copy.
void vbf_WordFeature::copyFields(const vbf_WordFeature& featureA) {
  patchWidthE = featureA.patchWidthE;
  patchHeightE = featureA.patchHeightE;
  dataArrE = featureA.dataArrE;
  activityFactorE = featureA.activityFactorE;
}

esm_OutStream& vbf_WordFeature::writeWords(esm_OutStream& outA, int32 sizeColumnA) const {
  vbf_internal::writeHead(*this, outA, kVersion);
  vbf_internal::FieldWriter fields(outA);
  fields.value("patch width =", sizeColumnA, patchWidthE);
  fields.value("patch height =", sizeColumnA, patchHeightE);
  fields.object("data arr =", 18, dataArrE);
  fields.value("activity factor =", 18, activityFactorE);
  return outA;
}

esm_InStream& vbf_WordFeature::readWords(esm_InStream& inA, ReadCheck checkA) {
  vbf_internal::readHead(*this, inA, kVersion);
  vbf_internal::FieldReader fields(inA);
  int32 width = 0;
  int32 height = 0;
  ebs_IntArr data;
  float factor = 0.0f;
  fields.value("patch width =", width);
  fields.value("patch height =", height);
  fields.object("data arr =", data);
  // The class id is that of the concrete object, through the virtual classId.
  fields.activityFactor(classId(), factor);
  // A width that is not positive is taken: activity then rates no column.
  checkA(*this, width, height, data);
  patchWidthE = width;
  patchHeightE = height;
  dataArrE = data;
  activityFactorE = factor;
  return inA;
}

void vbf_CptFeature::copyFields(const vbf_CptFeature& featureA) {
  patchWidthE = featureA.patchWidthE;
  patchHeightE = featureA.patchHeightE;
  xOffE = featureA.xOffE;
  yOffE = featureA.yOffE;
  dataArrE = featureA.dataArrE;
  activityFactorE = featureA.activityFactorE;
}

// Returns the reason as text, which readCells puts into its error. With a width of 20 that has a
// cell column, an x offset of 19 passes and 20 is refused.
const char* vbf_CptFeature::gridProblem(const Shape& shapeA, int32 widthA, int32 xOffA, int32 yOffA) {
  if (widthA > shapeA.widestPatch) return "patch width beyond the family's widest";
  // Too narrow for a cell column (negative widths too), activity reads no
  // column and the offsets are taken as they are.
  if (widthA < shapeA.narrowestGrid) return nullptr;
  // Otherwise it reads from column x off on, wrapping at the width, each
  // word shifted by y off.
  if (xOffA < 0 || xOffA >= widthA) return "x offset outside the patch";
  // Shifting a 32-bit word by 32 or more is undefined in C++.
  if (yOffA < 0 || yOffA > 31) return "y offset outside 0 to 31";
  return nullptr;
}

const char* vbf_CptFeature::createProblem(const Shape& shapeA, int32 widthA, int32 xOffA, int32 yOffA) {
  // A negative width may need a negative number of words to be sized.
  if (shapeA.dataWords(widthA) < 0) return "negative patch width";
  return gridProblem(shapeA, widthA, xOffA, yOffA);
}

// With 12 words needed, 12 or 15 pass and 11 fails; 0 passes only where emptyFits is set.
bool vbf_CptFeature::wordsFit(const Shape& shapeA, int32 widthA, int32 sizeA) {
  return sizeA >= shapeA.readWords(widthA) || (shapeA.emptyFits && sizeA == 0);
}

esm_OutStream& vbf_CptFeature::writeCells(esm_OutStream& outA) const {
  vbf_internal::writeHead(*this, outA, kVersion);
  vbf_internal::FieldWriter fields(outA);
  fields.value("patch width =", 18, patchWidthE);
  fields.value("patch height =", 18, patchHeightE);
  fields.value("x off =", 18, xOffE);
  fields.value("y off =", 18, yOffE);
  fields.object("data arr =", 18, dataArrE);
  fields.value("activity factor =", 18, activityFactorE);
  return outA;
}

esm_InStream& vbf_CptFeature::readCells(esm_InStream& inA, const Shape& shapeA) {
  vbf_internal::readHead(*this, inA, kVersion);
  vbf_internal::FieldReader fields(inA);
  int16 width = 0;
  int16 height = 0;
  int16 xOff = 0;
  int16 yOff = 0;
  ebs_IntArr data;
  float factor = 0.0f;
  fields.value("patch width =", width);
  fields.value("patch height =", height);
  fields.value("x off =", xOff);
  fields.value("y off =", yOff);
  fields.object("data arr =", data);
  fields.activityFactor(classId(), factor);
  // The grid check comes first, so readWords is not asked about a width above widestPatch; narrow
  // and negative widths still reach it.
  if (const char* problem = gridProblem(shapeA, width, xOff, yOff)) {
    vbf_internal::refuseRead(classId(), "%s (width %i, x off %i, y off %i)", problem, width, xOff, yOff);
  }
  if (!wordsFit(shapeA, width, data.size())) {
    vbf_internal::refuseRead(classId(), "data arr holds %i words for patch width %i", data.size(), width);
  }
  // refuseRead raises, so the members change only once both checks have passed.
  patchWidthE = width;
  patchHeightE = height;
  xOffE = xOff;
  yOffE = yOff;
  dataArrE = data;
  activityFactorE = factor;
  return inA;
}
