/*
 * Turns the face in a data carrier into a visual cue or a pre-cue, or unpacks a pre-cue back into
 * image and graph. execute sets processModeE; inProcess reads it, picks the source (the carrier's
 * own image and graph, or the pre-cue decoded into a temporary carrier), runs the optional
 * landmarker where needed and hands the result to the creator the mode calls for. Results go back
 * into dcrE, which inProcess changes although it is const. Creators and landmarker are held as
 * general objects, so their class is checked before they are called.
 */
#include "Kernel/common/src/Converter/convertermodule.h"

#include <cctype>
#include <cstring>
#include <string>

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Converter/converterlib.h"
#include "Kernel/common/src/Converter/cuecreator.h"
#include "Kernel/common/src/Converter/vcv_internal.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"
#include "Kernel/common/src/Image/uvbyteimage.h"
#include "Kernel/common/src/VisualCue/precue.h"
#include "Kernel/common/src/VisualCue/visualcuelib.h"

namespace {

const int32 kVersion = 100;
const char* const kInProcessSig = "void vcv_ConverterModule::inProcess() const";
const char* const kExecuteSig =
    "const void* vcv_ConverterModule::execute( const ebs_String& commandA, const void* argPtrA )";
const char* const kGetTemplateId = "get template id";
const char* const kSetPretemplateMode = "set pretemplate mode";
const float kDefaultLmConf = 0.7f;

// These numbers are written to and read from streams as processModeE, so changing one changes the
// meaning of stored modules.
enum Mode { kOff = 0, kOut = 1, kIn = 2, kRestore = 3 };

// Labels and their blanks as the text form writes them.
const char* const kLmRef = "lm ref =          ";
const char* const kCueCreator = "cue creator =     ";
const char* const kPreCueCreator = "pre cue creator = ";
const char* const kProcessMode = "process mode =    ";

// The creators as their interfaces, null when empty; a held object of
// another kind is refused with signatureA.
const vcv_CueCreator* cueCreatorOf(const ebs_ObjectRef& refA, const char* signatureA) {
  if (refA.isNull()) return nullptr;
  const ebs_Object& held = *refA.get();
  const vcv_CueCreator* creator = dynamic_cast<const vcv_CueCreator*>(&held);
  // Two tests, because isA goes by the class table and dynamic_cast by the C++ type; the call
  // through the interface needs both to agree.
  if (!held.isA(vcv_classIdOf(vcv_CID_CueCreator)) || creator == nullptr) {
    throw ert_Error("%s:\nincorrect cue creator '%s'\n", signatureA, held.classId().name);
  }
  return creator;
}

const evc_PreCueCreator* preCueCreatorOf(const ebs_ObjectRef& refA, const char* signatureA) {
  if (refA.isNull()) return nullptr;
  const ebs_Object& held = *refA.get();
  const evc_PreCueCreator* creator = dynamic_cast<const evc_PreCueCreator*>(&held);
  if (!held.isA(evc_classIdOf(evc_CID_PreCueCreator)) || creator == nullptr) {
    throw ert_Error("%s:\nincorrect precue creator '%s'\n", signatureA, held.classId().name);
  }
  return creator;
}

// Runs the landmarker on dcrA, lets dcrA take over its output and answers
// dcrA's confidence.
float runLandmarker(epi_Module& landmarkerA, epi_CommonDCR& dcrA) {
  landmarkerA.in(dcrA);
  // The output replaces the carrier's contents, so objects looked up before this call may no
  // longer be the current ones; inProcess calls faceOf afterwards.
  dcrA = landmarkerA.out();
  return dcrA.confidence();
}

// The face the module works on: held, so that replacing a carrier entry
// cannot free an object still in use.
struct Face {
  ebs_ObjectPtr image;
  ebs_ObjectPtr uv;  // null when there is no chrominance image
  ebs_ObjectPtr graph;
};

// Image, optional uv image and graph of dcrA. An image or graph of the
// wrong class comes from callers and is refused: it would be cast to the
// class the creators take. The uv entry is held as it stands: only the
// combined image uses it, and that checks its class itself.
Face faceOf(const epi_CommonDCR& dcrA) {
  Face face;
  face.image = dcrA.objectSet().objectRef(epi_MAIN_BYTE_IMAGE).ptr();
  face.graph = dcrA.objectSet().objectRef(epi_MAIN_SPATIAL_GRAPH).ptr();
  if (dcrA.objectSet().contains(epi_MAIN_UV_IMAGE)) face.uv = dcrA.objectSet().objectRef(epi_MAIN_UV_IMAGE).ptr();
  const ebs_Object* image = face.image.get();
  const ebs_Object* graph = face.graph.get();
  if (image == nullptr || graph == nullptr || !image->isA(eim_classIdOf(eim_CID_Image)) ||
      dynamic_cast<const eim_Image*>(image) == nullptr || !graph->isA(egp_classIdOf(egp_CID_SpatialGraph)) ||
      dynamic_cast<const egp_SpatialGraph*>(graph) == nullptr) {
    throw ert_Error("%s:\nimage or graph in dcr of wrong class (%s, %s)", kInProcessSig,
                    image != nullptr ? image->classId().name : "NULL",
                    graph != nullptr ? graph->classId().name : "NULL");
  }
  return face;
}

}  // namespace

vcv_ConverterModule::vcv_ConverterModule(const vcv_ConverterModule& moduleA) : ert_RefCounted(), epi_Module() {
  operator=(moduleA);
}

vcv_ConverterModule::vcv_ConverterModule(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vcv_ConverterModule::operator=(const ebs_Object& objectA) {
  return operator=(vcv_internal::checkedSource<vcv_ConverterModule>(
      objectA, vcv_CID_ConverterModule, "ebs_Object& vcv_ConverterModule::operator=( const ebs_Object& objectA )"));
}

epi_Module& vcv_ConverterModule::operator=(const epi_Module& moduleA) {
  operator=(static_cast<const ebs_Object&>(moduleA));
  return *this;
}

vcv_ConverterModule& vcv_ConverterModule::operator=(const vcv_ConverterModule& moduleA) {
  if (this == &moduleA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerLmRef = lmRefE.ptr();
  const ebs_ObjectPtr formerCueCreator = cueCreatorE.ptr();
  const ebs_ObjectPtr formerPreCueCreator = preCueCreatorE.ptr();
  epi_Module::operator=(static_cast<const epi_Module&>(moduleA));
  lmRefE = moduleA.lmRefE;  // clones: copies never share
  cueCreatorE = moduleA.cueCreatorE;
  preCueCreatorE = moduleA.preCueCreatorE;
  processModeE = moduleA.processModeE;
  return *this;
}

const ebs_ClassId& vcv_ConverterModule::classId() const { return vcv_classIdOf(vcv_CID_ConverterModule); }

esm_OutStream& vcv_ConverterModule::write(esm_OutStream& outA) const {
  epi_Module::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  // Labels belong to the text form only; the other form is the bare values in the same order,
  // which read repeats.
  const bool text = outA.ioType() == esm_IO_ASCII;
  if (text) outA.write(kLmRef);
  lmRefE.write(outA);
  if (text) outA.newLine().write(kCueCreator);
  cueCreatorE.write(outA);
  if (text) outA.newLine().write(kPreCueCreator);
  preCueCreatorE.write(outA);
  if (text) outA.newLine().write(kProcessMode);
  outA.write(processModeE);
  if (text) outA.newLine();
  return outA;
}

esm_InStream& vcv_ConverterModule::read(esm_InStream& inA) {
  epi_Module::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  const bool text = inA.ioType() == esm_IO_ASCII;
  if (text) inA.expect("lm ref =");
  lmRefE.read(inA);
  if (text) inA.expect("cue creator =");
  cueCreatorE.read(inA);
  if (text) inA.expect("pre cue creator =");
  preCueCreatorE.read(inA);
  if (text) inA.expect("process mode =");
  inA.read(processModeE);
  return inA;
}

bool vcv_ConverterModule::canExecute(const ebs_String& commandA) const {
  return strcmp(commandA.cStr(), kGetTemplateId) == 0 || strcmp(commandA.cStr(), kSetPretemplateMode) == 0;
}

void* vcv_ConverterModule::execute(const ebs_String& commandA, void* argPtrA) {
  if (strcmp(commandA.cStr(), kGetTemplateId) == 0) {
    // Called only for its refusal: a wrong pre-cue creator stops the command even though the id
    // comes from the cue creator.
    preCueCreatorOf(preCueCreatorE, kExecuteSig);
    // A held object that is no cue creator is refused, not asked: asking
    // it would call through a cast to a class it does not have.
    if (const vcv_CueCreator* creator = cueCreatorOf(cueCreatorE, kExecuteSig)) templateIdE = creator->cueFormatId();
    // Points into this module, so it is valid only while the module lives, and a later call may
    // overwrite the value. With no cue creator held, the previous value stands.
    return &templateIdE;
  }
  if (strcmp(commandA.cStr(), kSetPretemplateMode) != 0) return epi_Module::execute(commandA, argPtrA);
  // The argument's text is read: a null one would be dereferenced.
  if (argPtrA == nullptr) throw ert_Error("%s:\ncommand '%s' needs an argument", kExecuteSig, kSetPretemplateMode);
  // At most 7 characters are looked at, the length of "restore", the longest mode word, so
  // argument text of that length needs no terminator.
  std::string mode(static_cast<const char*>(argPtrA), strnlen(static_cast<const char*>(argPtrA), 7));
  for (char& c : mode) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (mode == "off") {
    processModeE = kOff;
  } else if (mode == "out") {
    processModeE = kOut;
    if (preCueCreatorE.isNull()) {
      throw ert_Error("%s:\ncommand = %s\nThis mode is not supported by this converter module.", kExecuteSig,
                      mode.c_str());
    }
  } else if (mode == "in") {
    processModeE = kIn;
  } else if (mode == "restore") {
    processModeE = kRestore;
  } else {
    throw ert_Error("%s:\ncommand = %s\nInvalid argument (%s), \"in\"|\"out\"|\"off\" expected.", kExecuteSig,
                    kSetPretemplateMode, mode.c_str());
  }
  return nullptr;
}

// Works in a fixed order: look at what the carrier holds, refuse wrong helpers, choose the source,
// landmark it, then branch by mode. Restore and out return early, so the last part serves off and
// in.
void vcv_ConverterModule::inProcess() const {
  const ebs_ObjectSet& set = dcrE.objectSet();
  const bool hasGraph = set.contains(epi_MAIN_SPATIAL_GRAPH);
  const bool hasImage = set.contains(epi_MAIN_BYTE_IMAGE);
  const bool hasPreCue = set.contains(epi_PRE_CUE);

  const vcv_CueCreator* cueCreator = cueCreatorOf(cueCreatorE, kInProcessSig);
  const evc_PreCueCreator* preCueCreator = preCueCreatorOf(preCueCreatorE, kInProcessSig);
  // The landmarker is run as a module: anything else is refused before the
  // carrier changes.
  epi_Module* landmarker = nullptr;
  if (!lmRefE.isNull()) {
    ebs_Object& held = *lmRefE.get();
    landmarker = dynamic_cast<epi_Module*>(&held);
    if (!held.isA(epi_classIdOf(epi_CID_Module)) || landmarker == nullptr) {
      throw ert_Error("%s:\nincorrect landmarker '%s'\n", kInProcessSig, held.classId().name);
    }
  }
  // Identifies the cue format; 0 stands in when there is no cue creator, and is then what a
  // pre-cue's id is compared with.
  const int32 formatId = cueCreator != nullptr ? cueCreator->cueFormatId() : 0;

  // processModeE can hold a number read from a stream, so one outside 0 to 3, such as 7, counts as
  // off.
  const int32 mode = processModeE >= kOff && processModeE <= kRestore ? processModeE : kOff;
  bool fromPreCue;
  // In and restore insist on a pre-cue. Off and out prefer the carrier's own graph and image, even
  // beside a pre-cue, and fall back to the pre-cue only when both are absent; a pre-cue with an
  // image but no graph is refused.
  if (mode == kIn || mode == kRestore) {
    if (!hasPreCue) throw ert_Error("%s:\npretemplate expected", kInProcessSig);
    fromPreCue = true;
  } else if (hasGraph && hasImage) {
    fromPreCue = false;
  } else if (hasPreCue && !hasGraph && !hasImage) {
    fromPreCue = true;
  } else {
    throw ert_Error("%s:\ndata carrier contains no useful information for this module", kInProcessSig);
  }

  epi_CommonDCR temporary;
  float lmConf = kDefaultLmConf;
  Face face;
  if (!fromPreCue) {
    if (landmarker != nullptr) lmConf = runLandmarker(*landmarker, dcrE);
    face = faceOf(dcrE);
  } else {
    const evc_PreCue& preCue = dcrE.preCue(epi_PRE_CUE);
    // Decoded into the temporary carrier, so dcrE keeps its entries until a mode branch below
    // changes them. The cast relies on set answering an object of the class id it is given.
    preCue.getByteImage(
        static_cast<eim_ByteImage&>(temporary.set(epi_MAIN_BYTE_IMAGE, eim_classIdOf(eim_CID_ByteImage))));
    if (preCue.hasUVByteImage()) {
      preCue.getUVByteImage(
          static_cast<eim_UVByteImage&>(temporary.set(epi_MAIN_UV_IMAGE, eim_classIdOf(eim_CID_UVByteImage))));
    }
    preCue.getGraph(
        static_cast<egp_SpatialGraph&>(temporary.set(epi_MAIN_SPATIAL_GRAPH, egp_classIdOf(egp_CID_SpatialGraph))));
    // A pre-cue whose id equals formatId keeps its stored graph and the default 0.7; with formatId
    // 5, an id of 4 runs the landmarker, if there is one, and takes its confidence instead.
    if (preCue.id() != formatId && landmarker != nullptr) lmConf = runLandmarker(*landmarker, temporary);
    face = faceOf(temporary);
  }
  // faceOf has checked both classes by dynamic_cast, so these casts hold, and face keeps the
  // objects alive to the end of the function.
  const eim_Image& image = static_cast<const eim_Image&>(*face.image);
  const egp_SpatialGraph& graph = static_cast<const egp_SpatialGraph&>(*face.graph);

  if (mode == kRestore) {
    // Restore always starts from a pre-cue, so the face comes from the temporary carrier and
    // writing these entries does not disturb their source. The visual cue and pre-cue are then
    // dropped, and lmConf is not stored.
    dcrE.set(epi_MAIN_BYTE_IMAGE, image.classId()) = image;
    if (!face.uv.isNull()) dcrE.set(epi_MAIN_UV_IMAGE, face.uv->classId()) = *face.uv;
    dcrE.set(epi_MAIN_SPATIAL_GRAPH, graph.classId()) = graph;
    dcrE.objectSet().remove(epi_MAIN_VISUAL_CUE);
    dcrE.objectSet().remove(epi_PRE_CUE);
    return;
  }

  // The luminance-chrominance image shares the two planes.
  eim_SegmLCByteImage combined;
  // Built only when a branch asks for it; the answer refers to combined, which therefore has to
  // outlive the creator call.
  auto combine = [&]() -> const eim_Image& {
    combined.imagePtr(face.image, face.uv);
    return combined;
  };

  if (mode == kOut) {
    // execute refuses out mode without this creator, but the mode can also come from a stream, so
    // it is tested again.
    if (preCueCreator == nullptr) throw ert_Error("%s:\npre cue creator missing", kInProcessSig);
    dcrE.objectSet().remove(epi_MAIN_VISUAL_CUE);
    // Out mode uses the chrominance plane whenever there is one, without asking the creator,
    // unlike the cue path below.
    const eim_Image& input = face.uv.isNull() ? image : combine();
    const ebs_ClassId& preCueClass = preCueCreator->preCueClassId();
    if (!preCueClass.isA(evc_classIdOf(evc_CID_PreCue))) {
      throw ert_Error("%s:\npre-cue class '%s' is no evc_PreCue", kInProcessSig, preCueClass.name);
    }
    ebs_Object& entry = dcrE.set(epi_PRE_CUE, preCueClass);
    evc_PreCue* preCue = dynamic_cast<evc_PreCue*>(&entry);
    if (preCue == nullptr) {
      throw ert_Error("%s:\npre-cue class '%s' is no evc_PreCue", kInProcessSig, preCueClass.name);
    }
    preCueCreator->createPreCue(input, graph, formatId, *preCue);
    return;
  }

  if (cueCreator == nullptr) throw ert_Error("%s:\ncue creator missing", kInProcessSig);
  // An exact match of class number: a creator naming another class gets the plain image, as does
  // one that wants the combined image when there is no chrominance plane.
  const bool wantsCombined = cueCreator->imageClassId().number == static_cast<uint32>(eim_CID_SegmLCByteImage);
  const eim_Image& input = !face.uv.isNull() && wantsCombined ? combine() : image;
  dcrE.objectSet().remove(epi_PRE_CUE);
  ebs_ObjectRef cue = cueCreator->createCue(input, graph, lmConf);
  // The entry is made with the cue's own class, so that assigning through ebs_Object copies
  // between equal classes.
  dcrE.set(epi_MAIN_VISUAL_CUE, cue.get()->classId()) = *cue.get();
  // The landmarker's confidence, or 0.7 when none ran; the restore and out branches return without
  // writing it.
  static_cast<ebs_FloatObj&>(dcrE.set(epi_CONFIDENCE, ebs_basicClassId(ebs_CID_FloatObj))).value = lmConf;
}
