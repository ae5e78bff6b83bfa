#include "Kernel/common/src/GenderClassification/vclclassifier.h"

#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Classifier/classifierlib.h"
#include "Kernel/common/src/Classifier/classifiers.h"
#include "Kernel/common/src/Classifier/vcl_internal.h"
#include "Kernel/common/src/GenderClassification/genderlib.h"
#include "Kernel/common/src/GenderClassification/vgc_internal.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/image.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"

// The classifier library's field writer: the same padded text keys.
using vcl_internal::writeField;

namespace {

const int32 kVersion = 100;
const int32 kKeyWidth = 19;
const char* const kInProcessSig = "void vgc_VclClassifier::inProcess() const";

}  // namespace

vgc_VclClassifier::vgc_VclClassifier(const vgc_VclClassifier& moduleA) : ert_RefCounted(), epi_Module() {
  operator=(moduleA);
}

vgc_VclClassifier::vgc_VclClassifier(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vgc_VclClassifier::operator=(const ebs_Object& objectA) {
  return operator=(vgc_internal::checkedSource<vgc_VclClassifier>(
      objectA, vgc_CID_VclClassifier, "ebs_Object& vgc_VclClassifier::operator=( const ebs_Object& objectA )"));
}

epi_Module& vgc_VclClassifier::operator=(const epi_Module& moduleA) {
  operator=(static_cast<const ebs_Object&>(moduleA));
  return *this;
}

vgc_VclClassifier& vgc_VclClassifier::operator=(const vgc_VclClassifier& moduleA) {
  if (this == &moduleA) return *this;
  // The source may be the object this member holds (outer = *outer.member),
  // or a member of it, which assigning the member released while the rest of
  // the source was still to be read: what it holds is kept until the end.
  const ebs_ObjectPtr formerBinClassifier = binClassifierE.ptr();
  epi_Module::operator=(static_cast<const epi_Module&>(moduleA));
  binClassifierE = moduleA.binClassifierE;  // a clone
  classTypeE = moduleA.classTypeE;
  passColorImageE = moduleA.passColorImageE;
  return *this;
}

const ebs_ClassId& vgc_VclClassifier::classId() const { return vgc_classIdOf(vgc_CID_VclClassifier); }

void vgc_VclClassifier::collectivate() {
  if (!binClassifierE.isNull()) binClassifierE.get()->collectivate();
}

void vgc_VclClassifier::uninit() {
  if (!binClassifierE.isNull()) binClassifierE.get()->uninit();
}

esm_OutStream& vgc_VclClassifier::write(esm_OutStream& outA) const {
  epi_Module::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  writeField(outA, "bin classifier =", kKeyWidth, [&] { binClassifierE.write(outA); });
  writeField(outA, "class type =", kKeyWidth, [&] { outA.write(classTypeE); });
  writeField(outA, "pass color image =", kKeyWidth, [&] { outA.write(passColorImageE); });
  return outA;
}

esm_InStream& vgc_VclClassifier::read(esm_InStream& inA) {
  epi_Module::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  const bool text = inA.ioType() == esm_IO_ASCII;
  if (text) inA.expect("bin classifier =");
  binClassifierE.read(inA);
  if (text) inA.expect("class type =");
  inA.read(classTypeE);
  if (text) inA.expect("pass color image =");
  inA.read(passColorImageE);
  return inA;
}

void vgc_VclClassifier::inProcess() const {
  if (binClassifierE.isNull()) throw ert_Error("%s:\ndetector is missing", kInProcessSig);
  const ebs_Object& held = *binClassifierE.get();
  if (!held.isA(vcl_classIdOf(vcl_CID_BinClassifier))) {
    throw ert_Error("%s:\nincorrect classifier attached (%s); must be vcl_BinClassifier", kInProcessSig,
                    held.classId().name);
  }
  if (dcrE.heldObject(epi_MAIN_SPATIAL_GRAPH) == nullptr) {
    throw ert_Error("%s:\nepi_MAIN_SPATIAL_GRAPH missing in dcr", kInProcessSig);
  }
  // The typed accessors refuse entries of the wrong class.
  const egp_SpatialGraph& graph = dcrE.spatialGraph(epi_MAIN_SPATIAL_GRAPH);
  ebs_ObjectPtr colour;
  eim_Image* image = nullptr;
  if (passColorImageE && dcrE.heldObject(epi_MAIN_UV_IMAGE) != nullptr) {
    // The planes are attached as the carrier holds them: a missing byte
    // image is refused by the attachment, and the carrier gains no entry.
    const ebs_ObjectPtr none;
    const ebs_ObjectPtr& luminance =
        dcrE.heldObject(epi_MAIN_BYTE_IMAGE) != nullptr ? dcrE.set(epi_MAIN_BYTE_IMAGE).ptr() : none;
    colour.create(eim_classIdOf(eim_CID_SegmLCByteImage));
    static_cast<eim_SegmLCByteImage&>(*colour).imagePtr(luminance, dcrE.set(epi_MAIN_UV_IMAGE).ptr());
    image = static_cast<eim_Image*>(colour.get());
  } else {
    // No classifier is run without an image (nor does the carrier gain an
    // empty entry): refused as the graph is.
    if (dcrE.heldObject(epi_MAIN_BYTE_IMAGE) == nullptr) {
      throw ert_Error("%s:\nepi_MAIN_BYTE_IMAGE missing in dcr", kInProcessSig);
    }
    image = &dcrE.image(epi_MAIN_BYTE_IMAGE);
  }
  float score = static_cast<const vcl_BinClassifier&>(held).process(*image, graph);
  if (classTypeE == 2) score = 1.0f - score;
  ebs_ObjectSet& info = static_cast<ebs_ObjectSet&>(dcrE.set(epi_CLASS_INFO, ebs_basicClassId(ebs_CID_ObjectSet)));
  info.add(1, ebs_FloatObj(score));
  info.add(2, ebs_FloatObj(1.0f - score));
}
