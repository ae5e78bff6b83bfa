/*
 * Builds a face template in one pass: the image is warped into a square work image by a rigid fit
 * of the landmarks to the reference graph, Gabor jets are taken at the refitted nodes, and the
 * flags and the cue mapper pick the form put into the carrier. inProcess drives the run and leaves
 * its stages in mutable working members that later stages read; projection, for one, needs workE
 * and refE finished. The cue builders work from the vector they are given and the settings.
 * Assignment, write and readInPlace each list the stored fields, so a new field has to enter all
 * three.
 */
#include "Kernel/common/src/FaceRecognition/converter.h"

#include <algorithm>

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/collection.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/dt_internal.h"
#include "Kernel/common/src/FaceRecognition/featurevectorcreator.h"
#include "Kernel/common/src/DetectionFramework/modules_internal.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FaceRecognition/finder_internal.h"
#include "Kernel/common/src/FeatureSpace/featurespacelib.h"
#include "Kernel/common/src/FeatureSpace/imageprojector.h"
#include "Kernel/common/src/Geometry/rbftype.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Tensor/intconv.h"
#include "Kernel/common/src/Tensor/tensorlib.h"
#include "Kernel/common/src/Tensor/vectormap.h"
#include "Kernel/common/src/VisualCue/compactcue.h"
#include "Kernel/common/src/VisualCue/floatcue.h"
#include "Kernel/common/src/VisualCue/idcue.h"
#include "Kernel/common/src/VisualCue/visualcuelib.h"

using vde_internal::readField;
using vde_internal::writeField;
using vfr_internal::readRef;
using vfr_internal::writeRef;

namespace {

// Written ahead of this class's own fields. readInPlace compares the stored number with the one at
// which a field came in, so a new field takes a higher number here and a guard of its own there.
const int32 kConverterVersion = 109;
const char* const kInSig = "void vfr_Converter::inProcess() const";

bool isText(const esm_OutStream& outA) { return outA.ioType() == esm_IO_ASCII; }
bool isText(const esm_InStream& inA) { return inA.ioType() == esm_IO_ASCII; }

// A boxed value of the mapper set, refused when of another class.
template <class Type>
const Type& boxed(const ebs_ObjectSet& setA, int32 idA, int32 cidA) {
  const ebs_Object& held = setA.object(idA);
  if (!held.isA(ebs_basicClassId(cidA))) {
    throw ert_Error("%s:\ncue mapper entry %i of class '%s' is not a %s", kInSig, idA, held.classId().name,
                    ebs_basicClassId(cidA).name);
  }
  // The cast is unchecked; the isA test above is what makes it valid.
  return static_cast<const Type&>(held);
}

// Null stands both for an empty reference and for an object of another class. templateId treats
// the two alike, while inProcess tests for the empty reference first, so that null then means a
// wrong class.
const ebs_ObjectSet* mapperSet(const ebs_ObjectRef& refA) {
  if (refA.isNull() || !refA.get()->isA(ebs_basicClassId(ebs_CID_ObjectSet))) return nullptr;
  return dynamic_cast<const ebs_ObjectSet*>(refA.get());
}

}  // namespace

// The bases are default built and the members start from their in-class defaults; the assignment
// then copies the stored fields, so construction and assignment share one field list.
vfr_Converter::vfr_Converter(const vfr_Converter& converterA) : ert_RefCounted(), epi_Module() {
  operator=(converterA);
}

vfr_Converter::vfr_Converter(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vfr_Converter::operator=(const ebs_Object& objectA) {
  return operator=(vfr_internal::assignable<vfr_Converter>(objectA, vfr_CID_Converter));
}

epi_Module& vfr_Converter::operator=(const epi_Module& moduleA) {
  // The cast picks the ebs_Object overload, which goes through assignable. Without it the call
  // would resolve to this same function and never end.
  operator=(static_cast<const ebs_Object&>(moduleA));
  return *this;
}

vfr_Converter& vfr_Converter::operator=(const vfr_Converter& converterA) {
  if (this == &converterA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerLmRef = lmRefE.ptr();
  const ebs_ObjectPtr formerRefGraph = refGraphE.ptr();
  const ebs_ObjectPtr formerCueMapperRef = cueMapperRefE.ptr();
  const ebs_ObjectPtr formerImageProjectorRef = imageProjectorRefE.ptr();
  // The mutable working members are not copied: a run refills them from the settings and the
  // carrier before it reads them, and templateIdE is set by the command that returns it.
  epi_Module::operator=(converterA);
  lmRefE = converterA.lmRefE;
  refGraphE = converterA.refGraphE;
  scaleFactorE = converterA.scaleFactorE;
  workWidthE = converterA.workWidthE;
  histEqualizationE = converterA.histEqualizationE;
  gaborParamE = converterA.gaborParamE;
  createAbsFloatCueE = converterA.createAbsFloatCueE;
  createCplFloatCueE = converterA.createCplFloatCueE;
  subSpaceDimE = converterA.subSpaceDimE;
  cueBitsE = converterA.cueBitsE;
  cueFormatIdOverlayE = converterA.cueFormatIdOverlayE;
  cueMapperRefE = converterA.cueMapperRefE;
  centerGraphE = converterA.centerGraphE;
  imageProjectorRefE = converterA.imageProjectorRefE;
  ipjSubDimE = converterA.ipjSubDimE;
  return *this;
}

const ebs_ClassId& vfr_Converter::classId() const { return vfr_classIdOf(vfr_CID_Converter); }

// Passed on to the reference graph and the cue mapper; an empty reference has no object to call
// and is skipped.
void vfr_Converter::collectivate() {
  if (!refGraphE.isNull()) refGraphE.get()->collectivate();
  if (!cueMapperRefE.isNull()) cueMapperRefE.get()->collectivate();
}

// The order of the fields is part of the stored form: readInPlace takes them in the same order,
// and in binary form this function writes no label for the Gabor parameters that could show a
// shift.
esm_OutStream& vfr_Converter::write(esm_OutStream& outA) const {
  epi_Module::write(outA);
  ebs_writeVersion(outA, classId(), kConverterVersion, true);
  writeRef(outA, "lm ref =            ", lmRefE);
  writeRef(outA, "ref graph =         ", refGraphE);
  writeField(outA, "scale factor =      ", scaleFactorE);
  writeField(outA, "work width =        ", workWidthE);
  writeField(outA, "hist equalization = ", histEqualizationE);
  // The nested object writes itself, so its label and line end are added here, and just in text
  // form; the reader expects the label under the same condition.
  if (isText(outA)) outA.write("gabor param =       ");
  outA.writeNested(gaborParamE);
  if (isText(outA)) outA.newLine();
  writeField(outA, "create abs float cue = ", createAbsFloatCueE);
  writeField(outA, "create cpl float cue = ", createCplFloatCueE);
  writeField(outA, "sub space dim = ", subSpaceDimE);
  writeField(outA, "cue bits = ", cueBitsE);
  writeField(outA, "cue format id overlay = ", cueFormatIdOverlayE);
  writeRef(outA, "cue mapper ref = ", cueMapperRefE);
  writeField(outA, "center graph = ", centerGraphE);
  writeRef(outA, "image projector ref = ", imageProjectorRefE);
  writeField(outA, "ipj sub dim = ", ipjSubDimE);
  return outA;
}

// Read into a copy and taken whole: read in place, a refused or cut form
// left the module part and the fields read before the refusal taken.
esm_InStream& vfr_Converter::read(esm_InStream& inA) { return epi_readWhole(*this, inA, &vfr_Converter::readInPlace); }

// A field newer than the stored version keeps the value this object already has. The guards follow
// the order in the stream, not the version numbers: a form of version 103 yields the two cue
// flags, the sub space dimension and the cue mapper, while the landmarker, cue bits, format
// overlay, centring and both projector fields stay as they were.
esm_InStream& vfr_Converter::readInPlace(esm_InStream& inA) {
  epi_Module::read(inA);
  const int32 v = ebs_version(inA, classId(), kConverterVersion, true);
  if (v >= 108) readRef(inA, "lm ref =", lmRefE);
  readRef(inA, "ref graph =", refGraphE);
  readField(inA, "scale factor =", scaleFactorE);
  int32 width;
  // Taken as stored: the conversion refuses a width it cannot allocate.
  readField(inA, "work width =", width);
  workWidthE = width;
  readField(inA, "hist equalization =", histEqualizationE);
  if (isText(inA)) inA.expect("gabor param =");
  {
    // The inner braces end the nesting before the fields after the Gabor parameters are read.
    esm_InStream::Nesting nesting(inA);
    gaborParamE.read(inA);
  }
  if (v >= 101) {
    readField(inA, "create abs float cue =", createAbsFloatCueE);
    readField(inA, "create cpl float cue =", createCplFloatCueE);
  }
  if (v >= 102) readField(inA, "sub space dim =", subSpaceDimE);
  if (v >= 104) readField(inA, "cue bits =", cueBitsE);
  if (v >= 105) readField(inA, "cue format id overlay =", cueFormatIdOverlayE);
  if (v >= 103) readRef(inA, "cue mapper ref =", cueMapperRefE);
  if (v >= 106) readField(inA, "center graph =", centerGraphE);
  if (v >= 107) readRef(inA, "image projector ref =", imageProjectorRefE);
  if (v >= 109) readField(inA, "ipj sub dim =", ipjSubDimE);
  return inA;
}

// The overlay and mapper entry 4 are joined bit by bit, not added: 3 and 256 give 259, but 3 and 1
// give 3. Without a mapper set or an entry 4 the overlay stands alone; an entry 4 that is not an
// ebs_IntObj throws.
int32 vfr_Converter::templateId() const {
  const ebs_ObjectSet* mapper = mapperSet(cueMapperRefE);
  int32 extra = 0;
  if (mapper != nullptr && mapper->contains(4)) extra = boxed<ebs_IntObj>(*mapper, 4, ebs_CID_IntObj).value;
  return cueFormatIdOverlayE | extra;
}

bool vfr_Converter::canExecute(const ebs_String& commandA) const {
  return vfr_internal::isCommand(commandA, "get template id");
}

ebs_ObjectPtr vfr_Converter::execute(const ebs_String& commandA, const ebs_ObjectList& objectListA) {
  if (!vfr_internal::isCommand(commandA, "get template id")) return epi_Module::execute(commandA, objectListA);
  ebs_ObjectPtr id;
  id.adopt(new ebs_IntObj(templateId()));
  return id;
}

// The result points at a member of this converter, so it is valid as long as the converter lives
// and the next call overwrites the value. The argument is not used for this command.
void* vfr_Converter::execute(const ebs_String& commandA, void* argPtrA) {
  if (!vfr_internal::isCommand(commandA, "get template id")) return epi_Module::execute(commandA, argPtrA);
  templateIdE = templateId();
  return &templateIdE;
}

// Sets nothing but the unit vector; the format id and the fermi values keep the defaults of
// evc_FloatCue. templateId enters a cue through createMappedCue.
ebs_ObjectRef vfr_Converter::createFloatCue(const ets_FloatVec& vecA) const {
  evc_FloatCue cue;
  cue.vecE = vecA;
  cue.vecE.normalize();
  return ebs_ObjectRef(cue);
}

// The order is map, cut, normalise, so that the kept part has length 1. With (3, 4, 12) after
// mapping and a sub space of 2 the result is (0.6, 0.8); normalising before the cut would leave a
// vector of length 5/13. The caller's vector is untouched, as the mapper works on the copy v.
ebs_ObjectRef vfr_Converter::createMappedCue(const ebs_ObjectSet& mapperA, const ets_FloatVec& vecA) const {
  evc_FloatCue cue;
  ets_FloatVec v(vecA);
  vfr_internal::applyCueMapper(mapperA, v, cue.fermiCenterE, cue.fermiFactorE, kInSig);
  vfr_internal::keepFirst(v, subSpaceDimE);
  v.normalize();
  cue.formatIdE = templateId();
  cue.vecE = v;
  // 32 bits means the float cue as it is; any other value goes to the compact form, which is made
  // from the finished cue.
  if (cueBitsE == 32) return ebs_ObjectRef(cue);
  evc_CompactCue compact;
  compact.create(cue, cueBitsE);
  return ebs_ObjectRef(compact);
}

// Still reached from inProcess when mapper entry 8 is a collection and entry 9 is 2, so such a
// mapper ends in this error and not in a cue of another form.
ebs_ObjectRef vfr_Converter::createCscCue(const ebs_ObjectCollection&, const ets_FloatVec&) const {
  throw ert_Error("%s:\nfunction is no longer supported",
                  "ebs_ObjectRef vfr_Converter::createCscCue( const ebs_ObjectCollection& mapArrA, const "
                  "ets_FloatVec& vecA ) const");
}

ebs_ObjectRef vfr_Converter::createCpsCue(const ebs_ObjectCollection&, const ets_FloatVec&) const {
  throw ert_Error("%s:\nfunction is no longer supported",
                  "ebs_ObjectRef vfr_Converter::createCpsCue( const ebs_ObjectCollection& mapArrA, const "
                  "ets_FloatVec& vecA ) const");
}

// Leaves outA empty when no projector is held, and the cue then consists of amplitudes alone.
// Reads workE and refE, so it may run only after inProcess has warped, and where asked equalised,
// the work image and moved refE onto the landmarks.
void vfr_Converter::projection(ets_FloatVec& outA) const {
  outA.size(0);
  if (imageProjectorRefE.isNull()) return;
  const ebs_Object& held = *imageProjectorRefE.get();
  const ebs_ClassId& projectorClass = vfs_classIdOf(vfs_CID_ImageProjector);
  if (held.isA(projectorClass)) {
    static_cast<const vfs_ImageProjector&>(held).project(workE, refE, outA);
    outA.normalize();
  } else if (held.isA(ebs_basicClassId(ebs_CID_ObjectCollection))) {
    const ebs_ObjectCollection& projectors = dynamic_cast<const ebs_ObjectCollection&>(held);
    std::vector<float> all;
    for (int32 i = 0; i < projectors.size(); ++i) {
      ebs_ObjectPtr element = projectors.objectPtr(i);
      if (element.isNull() || !element->isA(projectorClass)) {
        throw ert_Error("%s:\nimage projector %i of class '%s' is not a vfs_ImageProjector", kInSig, i,
                        element.isNull() ? "NULL" : element->classId().name);
      }
      ets_FloatVec part;
      static_cast<const vfs_ImageProjector&>(*element).project(workE, refE, part);
      // Each part is brought to unit length before joining, so a projector with large output
      // values does not outweigh the others.
      part.normalize();
      all.insert(all.end(), part.data, part.data + part.size());
    }
    outA.size(static_cast<int32>(all.size()));
    for (int32 i = 0; i < outA.size(); ++i) outA[i] = all[static_cast<size_t>(i)];
  } else {
    return;
  }
  // The cut counts over the joined vector, not per projector: with two parts of 100 values and a
  // limit of 120, the first stays whole and 20 values of the second remain.
  vfr_internal::keepFirst(outA, ipjSubDimE);
}

void vfr_Converter::inProcess() const {
  // Runs before the image and graph are looked up, since the references taken below must be to
  // what the carrier holds after the landmarker is done.
  vfr_internal::runLandmarker(lmRefE, dcrE, kInSig);
  // Everything the conversion reads is checked before it starts.
  const eim_ByteImage& image = vfr_internal::mainByteImage(dcrE, kInSig);
  const egp_SpatialGraph& graph = vfr_internal::mainSpatialGraph(dcrE, kInSig);
  const egp_SpatialGraph& ref = vfr_internal::heldGraph(refGraphE, "ref graph", kInSig);
  if (workWidthE < 1) throw ert_Error("%s:\nwork width %i is below 1", kInSig, workWidthE);
  vfr_checkWorkWidth(workWidthE, kInSig);

  const ebs_BitField all(0xffffffffu);
  // Both graphs are copied because the steps below move their nodes; the carrier's graph and the
  // held reference graph stay as they are.
  landmarksE = graph;
  refE = ref;
  refE.interpolate(refE.centerOfGravity(all), refE, all, scaleFactorE);
  if (centerGraphE) {
    // The half width is a whole number: 128 gives 64 and 65 gives 32. A centre of gravity at (60,
    // 70, 5) in a work width of 128 is shifted by (4, -6, -5). This has to come before the fit,
    // which takes its target positions from refE.
    const float h = static_cast<float>(workWidthE >> 1);
    const ets_Float3DVec c = refE.centerOfGravity(all);
    refE.translate(ets_Float3DVec(h - c.x, h - c.y, 0.0f - c.z), all);
  }
  // Fitted from the landmarks in image coordinates, so it must be computed before mapXY moves
  // them. The same transform warps the image and the landmarks, which keeps the two aligned.
  const ets_Float2DAlt toWork = egp_alt2D(landmarksE, refE, ets_RIGID_MIRROR);
  workE.warp(image, toWork, workWidthE, workWidthE);
  landmarksE.mapXY(toWork, all);
  // Both graphs are now in work image coordinates. The rigid fit leaves differences between them,
  // and this map carries the reference nodes over to the landmarks; from the next line on, refE
  // holds the positions where the jets are taken.
  egp_rbfMap2D(refE, landmarksE, mapE, ets_RIGID_MIRROR, ege_RBF_LINEAR);
  refE.mapXY(mapE, all);
  if (histEqualizationE) {
    const ets_FloatRect box = refE.boundingBoxXY(all);
    // A landmark that is not a finite number (NaN or infinite, from the
    // carrier's graph or the landmarker) spreads through the fit and the map
    // into this box, whose plain conversion to int32 would then be
    // undefined; the saturating one gives the limits for infinities and 0
    // for NaN, and finite boxes convert as before.
    const ets_IntRect rect(ets_truncToInt32(box.vecMin.x), ets_truncToInt32(box.vecMin.y),
                           ets_truncToInt32(box.vecMax.x), ets_truncToInt32(box.vecMax.y));
    // The equaliser writes into workE, so it reads from a copy.
    eim_ByteImage source(workE);
    equalizerE.equalize(source, rect, workE);
  }
  ets_FloatVec projected;
  // Runs whichever cue form is chosen, so a wrong projector entry is refused even when jets are
  // kept; the values themselves go into the amplitude vector alone.
  projection(projected);
  vfr_checkGaborWork(workE.width(), workE.height(), gaborParamE.size(), kInSig);
  cueImageE.image(workE, gaborParamE);
  const ets_Float2DVecArr positions = refE.positionsXY();
  ege_Cluster2D nodes;
  nodes = positions;
  cueImageE.extractCues(nodes, jetsE);

  // Asked for once the jets exist, so an error in the steps above is thrown before a new holder is
  // requested.
  evc_IdCue& holder = vfr_internal::freshIdCue(dcrE);
  const ebs_AbsPhaseArr& jets = jetsE.storeE;
  if (createAbsFloatCueE) {
    ets_FloatVec v;
    // Amplitudes come first, projection values after them: with 60 jets and 20 projected values,
    // projected[0] lands in v[60]. A mapper has to match this layout. One normalisation covers the
    // joined vector.
    v.size(jets.size() + projected.size());
    for (int32 i = 0; i < jets.size(); ++i) v[i] = jets[i].abs;
    for (int32 i = 0; i < projected.size(); ++i) v[jets.size() + i] = projected[i];
    v.normalize();
    if (cueMapperRefE.isNull()) {
      holder.cueE = createFloatCue(v);
      return;
    }
    const ebs_ObjectSet* mapper = mapperSet(cueMapperRefE);
    if (mapper == nullptr) throw ert_Error("%s:\nWrong cue mapper", kInSig);
    // Entry 8 decides ahead of the ordinary mapping, so a set that has it never reaches
    // createMappedCue.
    if (mapper->contains(8)) {
      const ebs_Object& held = mapper->object(8);
      const ebs_ObjectCollection* maps = held.isA(ebs_basicClassId(ebs_CID_ObjectCollection))
                                             ? dynamic_cast<const ebs_ObjectCollection*>(&held)
                                             : nullptr;
      if (maps == nullptr) {
        throw ert_Error("%s:\ncue mapper entry 8 of class '%s' is not a ebs_ObjectCollection", kInSig,
                        held.classId().name);
      }
      // A missing entry 9 counts like any value other than 2 and leads to createCpsCue.
      const bool csc = mapper->contains(9) && boxed<ebs_IntObj>(*mapper, 9, ebs_CID_IntObj).value == 2;
      holder.cueE = csc ? createCscCue(*maps, v) : createCpsCue(*maps, v);
      return;
    }
    holder.cueE = createMappedCue(*mapper, v);
  } else if (createCplFloatCueE) {
    // Real and imaginary parts alternate, so jet 3 fills places 6 and 7. The mapper, projection
    // values, sub space dimension and cue bits have no effect on this form.
    evc_FloatCue cue;
    cue.vecE.size(2 * jets.size());
    for (int32 i = 0; i < jets.size(); ++i) {
      const ebs_Complex z(jets[i]);
      cue.vecE[2 * i] = z.re;
      cue.vecE[2 * i + 1] = z.im;
    }
    cue.vecE.normalize();
    holder.cueE.assign(cue);
  } else {
    // With neither flag set the jets are stored as extracted, phases included and without
    // normalisation.
    holder.cueE.assign(jetsE);
  }
}
