/*
 * Chooses the source of the face, either the carrier's own image and graph or its pre-cue unpacked
 * into a temporary carrier, and makes one result from it: a template, a pre-cue or the restored
 * image and graph. execute sets the mode that inProcess goes by, and write and read keep the mode
 * and the references as keyed text. Results go into the carrier dcrE, which inProcess changes
 * although it is const. The references can hold objects of other classes, so their classes are
 * checked when the module runs.
 */
#include "Kernel/common/src/QuantizedCue/converter.h"

#include <cctype>
#include <cstring>
#include <string>

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Converter/featurevectorcreator.h"
#include "Kernel/common/src/FaceRecognition/facefunctions.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"
#include "Kernel/common/src/Image/uvbyteimage.h"
#include "Kernel/common/src/LearnedFeature/mastergraph.h"
#include "Kernel/common/src/PreCue/precuelib.h"
#include "Kernel/common/src/PreCue/sclprecuecreator.h"
#include "Kernel/common/src/QuantizedCue/cuecreator.h"
#include "Kernel/common/src/QuantizedCue/quantizer.h"
#include "Kernel/common/src/QuantizedCue/relator.h"
#include "Kernel/common/src/VisualCue/precue.h"
#include "Kernel/common/src/VisualCue/visualcuelib.h"

namespace {

// Stored as 1.02 in the text form. read goes by this number to tell which fields a text has, so a
// new field needs a higher number and its own test there.
const int32 kVersion = 102;
// The tests compare these texts letter by letter, so the const pointers in kExecuteSig must stay
// although execute itself takes and returns plain ones.
const char kInProcessSig[] = "void vqc_Converter::inProcess() const";
const char kExecuteSig[] = "const void* vqc_Converter::execute( const ebs_String& commandA, const void* argPtrA )";
const char kGetTemplateId[] = "get template id";
const char kSetPretemplateMode[] = "set pretemplate mode";

enum Mode { kOff = 0, kOut = 1, kIn = 2, kRestore = 3 };

// The landmarker as a module, null when the reference holds none: the
// carrier passes through it only when it holds a module (an object of
// another class is passed over, never cast).
epi_Module* landmarkerOf(const ebs_ObjectRef& refA) {
  if (refA.isNull()) return nullptr;
  ebs_Object& held = *refA.get();
  epi_Module* module = dynamic_cast<epi_Module*>(&held);
  if (module == nullptr || !held.isA(epi_classIdOf(epi_CID_Module))) return nullptr;
  return module;
}

// Passes dcrA through the landmarker; dcrA then shares its result.
void runLandmarker(epi_Module& landmarkerA, epi_CommonDCR& dcrA) {
  landmarkerA.in(dcrA);
  dcrA = landmarkerA.out();
}

// Image, optional uv image and graph of a carrier, held so that replacing a
// carrier entry cannot free them while in use; an image or graph of another
// class is refused rather than cast, and so is a uv image of another class
// where it is read as one (usesUvA: the pre-cue's image in mode out; the
// template never reads it and restore copies it as it is).
struct Face {
  ebs_ObjectPtr image;
  ebs_ObjectPtr uv;
  ebs_ObjectPtr graph;
  const eim_ByteImage& byteImage() const { return static_cast<const eim_ByteImage&>(*image); }
  const egp_SpatialGraph& spatialGraph() const { return static_cast<const egp_SpatialGraph&>(*graph); }
};

Face faceOf(const epi_CommonDCR& dcrA, bool usesUvA) {
  const ebs_ObjectSet& set = dcrA.objectSet();
  Face face;
  face.image = set.objectRef(epi_MAIN_BYTE_IMAGE).ptr();
  face.graph = set.objectRef(epi_MAIN_SPATIAL_GRAPH).ptr();
  if (set.contains(epi_MAIN_UV_IMAGE)) face.uv = set.objectRef(epi_MAIN_UV_IMAGE).ptr();
  // dynamic_cast of a null pointer gives null, so an empty image or graph is refused here too and
  // shows as NULL in the text. A missing uv image is allowed; one of the wrong class raises the
  // same text, which lists just the classes of image and graph.
  if (dynamic_cast<const eim_ByteImage*>(face.image.get()) == nullptr ||
      dynamic_cast<const egp_SpatialGraph*>(face.graph.get()) == nullptr ||
      (usesUvA && !face.uv.isNull() && dynamic_cast<const eim_UVByteImage*>(face.uv.get()) == nullptr)) {
    throw ert_Error("%s:\nimage or graph in dcr of wrong class (%s, %s)", kInProcessSig,
                    face.image.isNull() ? "NULL" : face.image->classId().name,
                    face.graph.isNull() ? "NULL" : face.graph->classId().name);
  }
  return face;
}

// Keys padded to the longest key and one blank, as the text form writes them.
const char* const kKeys[8] = {
    "lm ref =                     ", "feature vector creator ref = ", "qtz ref =                    ",
    "cue format id =              ", "norm relator ref =           ", "set confidence =             ",
    "pre cue mode =               ", "pre cue creator =            ",
};

}  // namespace

VQC_COMMON_MEMBERS(vqc_Converter, epi_Module, vqc_CID_Converter)

vqc_Converter& vqc_Converter::operator=(const vqc_Converter& moduleA) {
  if (this == &moduleA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerLmRef = lmRefE.ptr();
  const ebs_ObjectPtr formerFeatureVectorCreator = featureVectorCreatorE.ptr();
  const ebs_ObjectPtr formerQtzRef = qtzRefE.ptr();
  const ebs_ObjectPtr formerNormRelatorRef = normRelatorRefE.ptr();
  epi_Module::operator=(static_cast<const epi_Module&>(moduleA));
  lmRefE = moduleA.lmRefE;
  featureVectorCreatorE = moduleA.featureVectorCreatorE;
  qtzRefE = moduleA.qtzRefE;
  cueFormatIdE = moduleA.cueFormatIdE;
  normRelatorRefE = moduleA.normRelatorRefE;
  setConfidenceE = moduleA.setConfidenceE;
  preCueModeE = moduleA.preCueModeE;
  // No former copy is held for this member because nothing is read from moduleA after it. A
  // reference assigned below this line would make one necessary.
  preCueCreatorE = moduleA.preCueCreatorE;
  return *this;
}

// The order of the keys must match read, which expects them one after the other.
esm_OutStream& vqc_Converter::write(esm_OutStream& outA) const {
  epi_Module::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  vqc_internal::writeField(outA, kKeys[0], [&] { lmRefE.write(outA); });
  vqc_internal::writeField(outA, kKeys[1], [&] { featureVectorCreatorE.write(outA); });
  vqc_internal::writeField(outA, kKeys[2], [&] { qtzRefE.write(outA); });
  vqc_internal::writeField(outA, kKeys[3], [&] { outA.write(cueFormatIdE); });
  vqc_internal::writeField(outA, kKeys[4], [&] { normRelatorRefE.write(outA); });
  vqc_internal::writeField(outA, kKeys[5], [&] { outA.write(setConfidenceE); });
  vqc_internal::writeField(outA, kKeys[6], [&] { outA.write(preCueModeE); });
  vqc_internal::writeField(outA, kKeys[7], [&] { preCueCreatorE.write(outA); });
  return outA;
}

// A field that an older text lacks keeps the value the object had; it is not reset to its default.
// The mode is taken unchecked, since inProcess treats numbers outside 0 to 3 as off.
esm_InStream& vqc_Converter::read(esm_InStream& inA) {
  epi_Module::read(inA);
  const int32 version = ebs_version(inA, classId(), kVersion, true);
  vqc_internal::expectKey(inA, "lm ref =");
  lmRefE.read(inA);
  vqc_internal::expectKey(inA, "feature vector creator ref =");
  featureVectorCreatorE.read(inA);
  vqc_internal::expectKey(inA, "qtz ref =");
  qtzRefE.read(inA);
  vqc_internal::expectKey(inA, "cue format id =");
  inA.read(cueFormatIdE);
  vqc_internal::expectKey(inA, "norm relator ref =");
  normRelatorRefE.read(inA);
  // The confidence flag needs 102 but stands before the two fields that need 101, so the tests
  // follow the order of the text. A 1.01 text skips this block and reads the next; a 1.00 text
  // skips both.
  if (version >= 102) {
    vqc_internal::expectKey(inA, "set confidence =");
    inA.read(setConfidenceE);
  }
  if (version >= 101) {
    vqc_internal::expectKey(inA, "pre cue mode =");
    inA.read(preCueModeE);
    vqc_internal::expectKey(inA, "pre cue creator =");
    preCueCreatorE.read(inA);
  }
  return inA;
}

bool vqc_Converter::canExecute(const ebs_String& commandA) const {
  return std::strcmp(commandA.cStr(), kGetTemplateId) == 0 || std::strcmp(commandA.cStr(), kSetPretemplateMode) == 0;
}

void* vqc_Converter::execute(const ebs_String& commandA, void* argPtrA) {
  // The caller gets the address of the member, not a copy: it shows later changes of the id and is
  // valid only as long as the module lives.
  if (std::strcmp(commandA.cStr(), kGetTemplateId) == 0) return &cueFormatIdE;
  if (std::strcmp(commandA.cStr(), kSetPretemplateMode) != 0) return epi_Module::execute(commandA, argPtrA);
  const char* const invalid = "%s:\ncommand = %s\nInvalid argument (%s), \"in\"|\"out\"|\"off\" expected.";
  if (argPtrA == nullptr) throw ert_Error(invalid, kExecuteSig, kSetPretemplateMode, "NULL");
  // Takes seven characters at most, the length of "restore", so a longer argument is cut before it
  // is compared: "RESTORED" passes as "restore", while "offline" has just seven letters, stays
  // whole and is refused.
  std::string mode(static_cast<const char*>(argPtrA), strnlen(static_cast<const char*>(argPtrA), 7));
  for (char& c : mode) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (mode == "off") {
    preCueModeE = kOff;
  } else if (mode == "out") {
    preCueModeE = kOut;
    // A creator already set or read from a stored module is kept; one is made only for an empty
    // reference.
    if (preCueCreatorE.isNull()) {
      vpt_SclPreCueCreator creator;
      creator.refGraph.assign(vlf_masterGraph());
      creator.refDistance = 60.0f;
      creator.refCenter = ets_Float3DVec(0.0f, -24.0f, 12.0f);
      creator.refWidth = 200.0f;
      creator.refHeight = 240.0f;
      creator.sclThr = 1.2f;
      preCueCreatorE.assign(creator);
    }
  } else if (mode == "in") {
    preCueModeE = kIn;
  } else if (mode == "restore") {
    preCueModeE = kRestore;
  } else {
    // Nothing was assigned on the way here, so the module keeps its former mode.
    throw ert_Error(invalid, kExecuteSig, kSetPretemplateMode, mode.c_str());
  }
  return nullptr;
}

void vqc_Converter::inProcess() const {
  const ebs_ObjectSet& set = dcrE.objectSet();
  const bool hasGraph = set.contains(epi_MAIN_SPATIAL_GRAPH);
  const bool hasImage = set.contains(epi_MAIN_BYTE_IMAGE);
  const bool hasPreCue = set.contains(epi_PRE_CUE);
  // A mode outside the range, such as 7, runs as off; the member itself stays as it is.
  const int32 mode = preCueModeE >= kOff && preCueModeE <= kRestore ? preCueModeE : kOff;
  bool fromPreCue;
  if (mode == kIn || mode == kRestore) {
    if (!hasPreCue) throw ert_Error("%s:\npretemplate expected", kInProcessSig);
    fromPreCue = true;
  } else if (hasGraph && hasImage) {
    fromPreCue = false;
  } else if (hasPreCue && !hasGraph && !hasImage) {
    // A pre-cue beside both image and graph is passed over by the branch above; beside just one of
    // them the carrier is refused.
    fromPreCue = true;
  } else {
    throw ert_Error("%s:\ndata carrier contains no useful information for this module", kInProcessSig);
  }
  epi_Module* landmarker = landmarkerOf(lmRefE);

  // The pre-cue is unpacked here and not into dcrE, so the carrier's own image and graph stay
  // untouched unless the mode is restore.
  epi_CommonDCR temporary;
  Face face;
  if (!fromPreCue) {
    // The landmarker's result becomes the carrier itself, so the face must be taken after this
    // call, not before.
    if (landmarker != nullptr) runLandmarker(*landmarker, dcrE);
    face = faceOf(dcrE, mode == kOut);
  } else {
    const evc_PreCue& preCue = dcrE.preCue(epi_PRE_CUE);
    preCue.getByteImage(
        static_cast<eim_ByteImage&>(temporary.set(epi_MAIN_BYTE_IMAGE, eim_classIdOf(eim_CID_ByteImage))));
    if (preCue.hasUVByteImage()) {
      preCue.getUVByteImage(
          static_cast<eim_UVByteImage&>(temporary.set(epi_MAIN_UV_IMAGE, eim_classIdOf(eim_CID_UVByteImage))));
    }
    preCue.getGraph(
        static_cast<egp_SpatialGraph&>(temporary.set(epi_MAIN_SPATIAL_GRAPH, egp_classIdOf(egp_CID_SpatialGraph))));
    // A pre-cue with this module's format id is used with its stored graph as it stands. With id 5
    // in the pre-cue and 6 in cueFormatIdE, the landmarker runs on the unpacked image first.
    if (preCue.id() != cueFormatIdE && landmarker != nullptr) runLandmarker(*landmarker, temporary);
    face = faceOf(temporary, mode == kOut);
  }
  const eim_ByteImage& image = face.byteImage();
  const egp_SpatialGraph& graph = face.spatialGraph();

  if (mode == kRestore) {
    // face holds the sources while entries are written and removed here. The pre-cue goes too, so
    // a second restore on the same carrier raises "pretemplate expected".
    dcrE.set(epi_MAIN_BYTE_IMAGE, image.classId()) = image;
    if (!face.uv.isNull()) dcrE.set(epi_MAIN_UV_IMAGE, face.uv->classId()) = *face.uv;
    dcrE.set(epi_MAIN_SPATIAL_GRAPH, graph.classId()) = graph;
    dcrE.objectSet().remove(epi_MAIN_VISUAL_CUE);
    dcrE.objectSet().remove(epi_PRE_CUE);
    return;
  }

  if (mode == kOut) {
    dcrE.objectSet().remove(epi_MAIN_VISUAL_CUE);
    // The luminance-chrominance image shares the two planes.
    eim_SegmLCByteImage combined;
    // combined is declared outside this test because input may refer to it until createPreCue
    // returns. faceOf has checked the uv class, as it does in this mode.
    if (!face.uv.isNull()) combined.imagePtr(face.image, face.uv);
    const eim_Image& input = face.uv.isNull() ? static_cast<const eim_Image&>(image) : combined;
    if (preCueCreatorE.isNull()) throw ert_Error("%s:\npre cue creator missing", kInProcessSig);
    const evc_PreCueCreator* creator = dynamic_cast<const evc_PreCueCreator*>(preCueCreatorE.get());
    if (creator == nullptr) {
      throw ert_Error("%s:\npre cue creator (%s) is not evc_PreCueCreator", kInProcessSig,
                      preCueCreatorE.get()->classId().name);
    }
    // Checked before dcrE.set puts an object of this class into the carrier, so a refused class
    // leaves the pre-cue entry alone.
    const ebs_ClassId& preCueClass = creator->preCueClassId();
    if (!preCueClass.isA(evc_classIdOf(evc_CID_PreCue))) {
      throw ert_Error("%s:\npre-cue class '%s' is no evc_PreCue", kInProcessSig, preCueClass.name);
    }
    evc_PreCue* preCue = dynamic_cast<evc_PreCue*>(&dcrE.set(epi_PRE_CUE, preCueClass));
    if (preCue == nullptr) throw ert_Error("%s:\npre-cue class '%s' is no evc_PreCue", kInProcessSig, preCueClass.name);
    creator->createPreCue(input, graph, cueFormatIdE, *preCue);
    return;
  }

  // Modes off and in end here. An empty reference fails the cast like one of the wrong class.
  // Creator, quantiser and relator are checked in this order, which decides the error seen when
  // several are wrong.
  const vcv_FeatureVectorCreator* fvc = dynamic_cast<const vcv_FeatureVectorCreator*>(featureVectorCreatorE.get());
  if (fvc == nullptr) throw ert_Error("%s:\nwrong or missing feature vector creator", kInProcessSig);
  const vqc_Quantizer* qtz = dynamic_cast<const vqc_Quantizer*>(qtzRefE.get());
  if (qtz == nullptr) throw ert_Error("%s:\nwrong or missing vector quantizer", kInProcessSig);
  ets_FloatVec vec;
  const float confidence = fvc->process(image, graph, vec);
  vqc_Cue cue;
  qtz->map(vec, cue);
  cue.formatIdE = cueFormatIdE;
  cue.imageStampE = vfr_imageStamp(image, 32000);
  // An empty relator reference is allowed and hands a null pointer to vqc_invNorm; an object of
  // another class is refused, not ignored.
  const vqc_Relator* relator = nullptr;
  if (!normRelatorRefE.isNull()) {
    relator = dynamic_cast<const vqc_Relator*>(normRelatorRefE.get());
    if (relator == nullptr) throw ert_Error("%s:\nnormRelatorRefE must be NULL or vqc_Relator", kInProcessSig);
  }
  cue.invNormE = vqc_invNorm(relator, cue);
  // Up to here only the landmarker can have changed the carrier, so the refusals above do not
  // themselves remove its pre-cue or former template.
  dcrE.objectSet().remove(epi_PRE_CUE);
  dcrE.set(epi_MAIN_VISUAL_CUE, cue.classId()) = cue;
  // With the flag off, a confidence entry already in the carrier is neither updated nor removed.
  if (setConfidenceE) static_cast<ebs_FloatObj&>(dcrE.set(epi_CONFIDENCE, ebs_basicClassId(ebs_CID_FloatObj))).value = confidence;
}
