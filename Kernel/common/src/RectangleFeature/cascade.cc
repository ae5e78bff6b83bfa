/*
 * Copies, converts, streams and edits the two cascade types, and hands evaluation, painting and
 * cutting to the stage container both own. Each generic assignment checks or converts its source
 * and ends in the typed assignment, which the constructors taking a source and both readers use
 * too. A reader fills a separate object, checks it and only then assigns it. The scan form also
 * carries one slp value per stage, which has to grow, shrink and be stored in step with the
 * stages.
 */
#include "Kernel/common/src/RectangleFeature/cascade.h"

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/RectangleFeature/rf_internal.h"
#include "Kernel/common/src/RectangleFeature/tree.h"
#include "Kernel/common/src/Tensor/vec2d.h"

using erf_internal::checkedSource;
using erf_internal::expectLabel;
using erf_internal::Stages;
using erf_internal::writeField;

namespace {

const char kCascadeAssignSig[] = "ebs_Object& erf_CascadeFeature::operator=( const ebs_Object& objectA )";

}  // namespace

// ---- erf_CascadeFeature ----

erf_CascadeFeature::erf_CascadeFeature(const erf_CascadeFeature& featureA) : ert_RefCounted(), erf_ScanFeature(featureA) {
  operator=(featureA);
}

erf_CascadeFeature::erf_CascadeFeature(const ebs_Object& objectA) { operator=(objectA); }

// Stages, thresholds and slp values stay. On a cascade that has stages, the factor remains 0 until
// the next add, assignment or read.
void erf_CascadeFeature::init() {
  patchWidthE = 0;
  patchHeightE = 0;
  stagesE.factorE = 0.0f;
}

ebs_Object& erf_CascadeFeature::operator=(const ebs_Object& objectA) {
  // A source that is neither cascade nor tree also takes this branch, so its refusal names the
  // cascade as the class it could not become.
  if (objectA.isA(erf_classIdOf(erf_CID_CascadeFeature)) || !objectA.isA(erf_classIdOf(erf_CID_TreeFeature))) {
    return operator=(checkedSource<erf_CascadeFeature>(objectA, erf_CID_CascadeFeature, kCascadeAssignSig));
  }
  const erf_TreeFeature& tree = checkedSource<erf_TreeFeature>(objectA, erf_CID_TreeFeature, kCascadeAssignSig);
  // Built apart from this cascade, so a stage refused on the way leaves the target untouched.
  erf_CascadeFeature converted;
  converted.copyFrame(tree);
  // Only the chain of upper nodes from the root becomes stages.
  for (const erf_NodeFeature* node = &tree.root(); node != nullptr && node->feature() != nullptr;
       node = node->upper()) {
    // Nodes supply no slp value, so 0 is stored. A cascade with thresholds 0.1, 0.2, 0.3 and slp 7
    // that goes to a tree and back keeps its thresholds but returns with slp 0.
    converted.add(*node->feature(), node->thresholdE, 0.0f);
  }
  // Nothing reads the tree from here on, so it may go if one of the stages dropped here was
  // holding it.
  free();
  return operator=(converted);
}

erf_ScanFeature& erf_CascadeFeature::operator=(const erf_ScanFeature& featureA) {
  // The cast selects the generic overload, which also accepts trees. Without it this function
  // would call itself without end.
  operator=(static_cast<const ebs_Object&>(featureA));
  return *this;
}

// The source of the typed assignments is held while this cascade changes:
// it may be a cascade that only one of this cascade's own stages keeps
// alive, which replacing the stages deletes while its thresholds and frame
// are still to be read.
erf_CascadeFeature& erf_CascadeFeature::operator=(const erf_CascadeFeature& featureA) {
  if (this == &featureA) return *this;
  ebs_ObjectPtr keep(const_cast<erf_CascadeFeature*>(&featureA));
  // The qualified name calls the base version directly. An unqualified call would reach the
  // override above, which leads back here.
  erf_ScanFeature::operator=(static_cast<const erf_ScanFeature&>(featureA));
  stagesE.copy(featureA.stagesE);
  copyFrame(featureA);
  slpArrE = featureA.slpArrE;
  return *this;
}

const ebs_ClassId& erf_CascadeFeature::classId() const { return erf_classIdOf(erf_CID_CascadeFeature); }

// Stages, thresholds and slp values are emptied together, since each stage index must be valid in
// all three.
void erf_CascadeFeature::free() {
  stagesE.stagesE.free();
  stagesE.thrArrE.size(0);
  slpArrE.size(0);
  refClusterE.free();
  refIdArrE.size(0);
}

esm_OutStream& erf_CascadeFeature::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), 102, false);
  // The number is the width the label is padded to: "thr arr =" has 9 characters and gets 5 blanks
  // at width 14. The reader expects the same labels in the same order.
  writeField(outA, "feature arr =", 14, [&] { stagesE.stagesE.write(outA); });
  writeField(outA, "thr arr =", 14, [&] { stagesE.thrArrE.write(outA); });
  writeFrame(outA);
  writeField(outA, "slp arr =", 10, [&] { slpArrE.write(outA); });
  return outA;
}

esm_InStream& erf_CascadeFeature::read(esm_InStream& inA) {
  // A stage may itself be a cascade, so this function can re-enter itself; the guard counts the
  // levels.
  esm_InStream::Nesting nesting(inA);
  ebs_Object::read(inA);
  const int32 version = ebs_version(inA, classId(), 102, false);
  // Read into a copy: fields an older version lacks keep their values, and a
  // failure leaves this cascade as it was (a stream broken after "feature
  // arr =" would otherwise leave more stages than thresholds, and the
  // evaluation would read past the thresholds).
  erf_CascadeFeature read(*this);
  expectLabel(inA, "feature arr =");
  read.stagesE.stagesE.read(inA);
  expectLabel(inA, "thr arr =");
  read.stagesE.thrArrE.read(inA);
  // The oldest form stores no frame. A cascade with patch width 11 that reads one still has width
  // 11 afterwards.
  if (version <= 100) {
    expectLabel(inA, "slp arr =");
    read.slpArrE.read(inA);
  } else if (version == 101) {
    // Both arrays need their two elements first, because the values are read straight into them.
    // This form has no scan parameters, so the present ones stay.
    read.refClusterE.size(2);
    read.refIdArrE.size(2);
    expectLabel(inA, "ref node pos 0 =");
    read.refClusterE[0].read(inA);
    expectLabel(inA, "ref node pos 1 =");
    read.refClusterE[1].read(inA);
    expectLabel(inA, "ref node id 0 =");
    inA.read(read.refIdArrE[0]);
    expectLabel(inA, "ref node id 1 =");
    inA.read(read.refIdArrE[1]);
    expectLabel(inA, "patch width =");
    inA.read(read.patchWidthE);
    expectLabel(inA, "patch height =");
    inA.read(read.patchHeightE);
    expectLabel(inA, "slp arr =");
    read.slpArrE.read(inA);
  } else {
    read.readFrame(inA);
    expectLabel(inA, "slp arr =");
    read.slpArrE.read(inA);
  }
  // One stage with two slp values is refused here, before the target changes.
  Stages::check(read.stagesE.stagesE, read.stagesE.thrArrE, {read.slpArrE.size()},
                "esm_InStream& erf_CascadeFeature::read( esm_InStream& inA )");
  // The arrays were filled without add, so it is this assignment that brings the factor in line
  // with the number of stages read.
  operator=(read);
  return inA;
}

// Cells take the cascade's own patch size, not that of the stages. Four 7 x 2 patches with a gap
// of 1 make 3 columns and 2 rows, an image of 24 x 6.
void erf_CascadeFeature::paint(eim_FloatImage& imageA) const { stagesE.paint(imageA, patchWidthE, patchHeightE); }

// Every stage evaluated sees the same position, scale and mirroring. With stage activity 1 and
// thresholds 1.2 and 0, the first margin is -0.2, the second stage is not run, and the result is
// (-0.2 - 2) / 4 = -0.55.
float erf_CascadeFeature::activity(const eim_IntImage& imageA, int32 xA, int32 yA, float scaleA, uint32 mirrorA) const {
  return stagesE.activity([&](const erf_Feature& fA) { return fA.activity(imageA, xA, yA, scaleA, mirrorA); });
}

// Calls the stages' form without mirroring instead of passing 0: a local cascade used as a stage
// answers this form but refuses the mirrored one.
float erf_CascadeFeature::activity(const eim_IntImage& imageA, int32 xA, int32 yA, float scaleA) const {
  return stagesE.activity([&](const erf_Feature& fA) { return fA.activity(imageA, xA, yA, scaleA); });
}

// The slp value follows the stage, so a stage that is refused leaves no stray slp value behind.
void erf_CascadeFeature::add(const erf_Feature& featureA, float thrA, float slpA) {
  stagesE.add(featureA, thrA);
  slpArrE.pushBack(slpA);
}

void erf_CascadeFeature::size(int32 sizeA) { stagesE.cut(sizeA, &slpArrE); }

// ---- erf_LocalCascadeFeature ----

erf_LocalCascadeFeature::erf_LocalCascadeFeature(const erf_LocalCascadeFeature& featureA)
    : ert_RefCounted(), erf_Feature(featureA) {
  operator=(featureA);
}

erf_LocalCascadeFeature::erf_LocalCascadeFeature(const ebs_Object& objectA) { operator=(objectA); }

void erf_LocalCascadeFeature::init() {
  patchWidthE = 0;
  patchHeightE = 0;
  stagesE.factorE = 0.0f;
}

ebs_Object& erf_LocalCascadeFeature::operator=(const ebs_Object& objectA) {
  return operator=(checkedSource<erf_LocalCascadeFeature>(
      objectA, erf_CID_LocalCascadeFeature, "ebs_Object& erf_LocalCascadeFeature::operator=( const ebs_Object& objectA )"));
}

erf_Feature& erf_LocalCascadeFeature::operator=(const erf_Feature& featureA) {
  // As in the scan cascade, the cast avoids endless self-calls.
  operator=(static_cast<const ebs_Object&>(featureA));
  return *this;
}

erf_LocalCascadeFeature& erf_LocalCascadeFeature::operator=(const erf_LocalCascadeFeature& featureA) {
  if (this == &featureA) return *this;
  // The source may be kept alive only by a stage replaced on the next line, and its patch size is
  // read after that.
  ebs_ObjectPtr keep(const_cast<erf_LocalCascadeFeature*>(&featureA));
  stagesE.copy(featureA.stagesE);
  patchWidthE = featureA.patchWidthE;
  patchHeightE = featureA.patchHeightE;
  return *this;
}

const ebs_ClassId& erf_LocalCascadeFeature::classId() const { return erf_classIdOf(erf_CID_LocalCascadeFeature); }

esm_OutStream& erf_LocalCascadeFeature::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), 100, false);
  writeField(outA, "feature arr =", 15, [&] { stagesE.stagesE.write(outA); });
  writeField(outA, "thr arr =", 15, [&] { stagesE.thrArrE.write(outA); });
  writeField(outA, "patch width =", 15, [&] { outA.write(patchWidthE); });
  writeField(outA, "patch height =", 15, [&] { outA.write(patchHeightE); });
  return outA;
}

esm_InStream& erf_LocalCascadeFeature::read(esm_InStream& inA) {
  esm_InStream::Nesting nesting(inA);
  ebs_Object::read(inA);
  ebs_version(inA, classId(), 100, false);
  // Starts empty, not as a copy of this cascade: the single stored form holds every field, so no
  // old value has to survive.
  erf_LocalCascadeFeature read;
  expectLabel(inA, "feature arr =");
  read.stagesE.stagesE.read(inA);
  expectLabel(inA, "thr arr =");
  read.stagesE.thrArrE.read(inA);
  expectLabel(inA, "patch width =");
  inA.read(read.patchWidthE);
  expectLabel(inA, "patch height =");
  inA.read(read.patchHeightE);
  // The list of further array lengths is empty because local cascades have no slp values; only the
  // thresholds must match the stages.
  Stages::check(read.stagesE.stagesE, read.stagesE.thrArrE, {},
                "esm_InStream& erf_LocalCascadeFeature::read( esm_InStream& inA )");
  operator=(read);
  return inA;
}

void erf_LocalCascadeFeature::paint(eim_FloatImage& imageA) const { stagesE.paint(imageA, patchWidthE, patchHeightE); }

float erf_LocalCascadeFeature::activity(const eim_IntImage& imageA, int32 xA, int32 yA, float scaleA) const {
  return stagesE.activity([&](const erf_Feature& fA) { return fA.activity(imageA, xA, yA, scaleA); });
}

void erf_LocalCascadeFeature::add(const erf_Feature& featureA, float thrA) { stagesE.add(featureA, thrA); }

// There is no slp array to shorten here, hence the null pointer.
void erf_LocalCascadeFeature::size(int32 sizeA) { stagesE.cut(sizeA, nullptr); }
