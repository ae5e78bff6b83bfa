#include "Kernel/common/src/API/visualcuecnv.h"

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/VisualCue/cuecollection.h"
#include "Kernel/common/src/VisualCue/idcue.h"
#include "Kernel/common/src/VisualCue/visualcuelib.h"

namespace {

const int32 kVisualCueVersion = 102;

// An out cue reference holds a cue or nothing.
void checkOutCue(const ebs_ObjectRef& refA, const char* sigA) {
  if (!refA.isNull() && !refA.get()->isA(evc_classIdOf(evc_CID_Cue))) {
    throw ert_Error("%s: out cue of class '%s' is not a cue", sigA, refA.get()->classId().name);
  }
}

}  // namespace

epi_VisualCueCnv::epi_VisualCueCnv() { byteImageE.create(eim_classIdOf(eim_CID_ByteImage)); }

epi_VisualCueCnv::epi_VisualCueCnv(const epi_VisualCueCnv& cnvA) : epi_VisualCueCnv() { operator=(cnvA); }

epi_VisualCueCnv::~epi_VisualCueCnv() {}

const ebs_ClassId& epi_VisualCueCnv::classId() const { return epi_classIdOf(epi_CID_VisualCueCnv); }

ebs_Object& epi_VisualCueCnv::operator=(const ebs_Object& objectA) {
  return operator=(ebs_assignableAs<epi_VisualCueCnv>(objectA, epi_classIdOf(epi_CID_VisualCueCnv)));
}

epi_Module& epi_VisualCueCnv::operator=(const epi_Module& moduleA) {
  operator=(static_cast<const ebs_Object&>(moduleA));
  return *this;
}

epi_VisualCueCnv& epi_VisualCueCnv::operator=(const epi_VisualCueCnv& cnvA) {
  if (this == &cnvA) return *this;
  // The source may be the object this member holds (outer = *outer.member),
  // or a member of it, which assigning the member released while the rest of
  // the source was still to be read: what it holds is kept until the end.
  const ebs_ObjectPtr formerTrafoRef = trafoRefE.ptr();
  epi_Module::operator=(cnvA);
  trafoRefE = cnvA.trafoRefE;
  outCueRefE = cnvA.outCueRefE;
  return *this;
}

void epi_VisualCueCnv::init() const {
  const evc_Trafo& trafo =
      static_cast<const evc_Trafo&>(static_cast<const ebs_ObjectRef&>(trafoRefE).object(evc_classIdOf(evc_CID_Trafo)));
  if (trafoE.get() != &trafo) trafoE = ebs_ObjectPtr(const_cast<evc_Trafo*>(&trafo));
  const ebs_ClassId& cueImageClass = trafo.cueImageClassId();
  bool keep = !cueImageE.isNull() && cueImageE->classId().number == cueImageClass.number;
  if (!keep) {
    cueImageE.create(cueImageClass);
    idCueE.release();
  }
  if (idCueE.isNull()) {
    // Checked before the id cue exists: an id cue left without its cue by
    // a refused out cue was kept, and the next frame dereferenced its
    // empty cue reference.
    checkOutCue(outCueRefE, "void epi_VisualCueCnv::init() const");
    idCueE.create(evc_classIdOf(evc_CID_IdCue));
    collectionE.create(cueImageE->collectionClassId());
    evc_IdCue& idCue = static_cast<evc_IdCue&>(*idCueE);
    idCue.cueE.assign(!outCueRefE.isNull() ? *outCueRefE.get() : static_cast<const ebs_Object&>(*collectionE));
  }
  if (!dcrE.objectSet().contains(epi_MAIN_BYTE_IMAGE)) {
    throw ert_Error("void epi_VisualCueCnv::init() const:main byte image missing in data carrier");
  }
  const eim_Image& image = static_cast<const epi_CommonDCR&>(dcrE).image(epi_MAIN_BYTE_IMAGE);
  if (!image.isA(eim_classIdOf(eim_CID_ByteImage))) {
    throw ert_Error("void epi_VisualCueCnv::init() const:main byte image of class '%s' is no byte image",
                    image.classId().name);
  }
  byteImageE = dcrE.objectSet().objectRef(epi_MAIN_BYTE_IMAGE).ptr();
  if (!dcrE.objectSet().contains(epi_MAIN_SPATIAL_GRAPH)) {
    throw ert_Error("void epi_VisualCueCnv::init() const:main spatial graph missing in data carrier");
  }
  const egp_Graph& graph = static_cast<const epi_CommonDCR&>(dcrE).graph(epi_MAIN_SPATIAL_GRAPH);
  if (!graph.isA(egp_classIdOf(egp_CID_SpatialGraph))) {
    throw ert_Error("void epi_VisualCueCnv::init() const:main spatial graph of class '%s' is no spatial graph",
                    graph.classId().name);
  }
  clusterE = static_cast<const egp_SpatialGraph&>(graph).cluster2D(0xFFFFFFFFu);
}

void epi_VisualCueCnv::inProcess() const {
  init();
  trafoE->transform(static_cast<const eim_Image&>(*byteImageE), *cueImageE);
  cueImageE->extractCues(clusterE, static_cast<evc_CueCollection&>(*collectionE));
  evc_IdCue& idCue = static_cast<evc_IdCue&>(*idCueE);
  static_cast<evc_Cue&>(*idCue.cueE.get()) = static_cast<const evc_Cue&>(*collectionE);
  idCue.idE = dcrE.imageID();
  dcrE.set(epi_MAIN_VISUAL_CUE, idCueE->classId()) = idCue;
}

esm_OutStream& epi_VisualCueCnv::write(esm_OutStream& outA) const {
  epi_Module::write(outA);
  ebs_writeVersion(outA, classId(), kVisualCueVersion, false);
  bool text = outA.ioType() == esm_IO_ASCII;
  if (text) outA.write("trafo ref = ");
  trafoRefE.write(outA);
  if (text) outA.write("\nout cue ref = ");
  outCueRefE.write(outA);
  if (text) outA.put('\n');
  return outA;
}

esm_InStream& epi_VisualCueCnv::read(esm_InStream& inA) {
  return epi_readWhole(*this, inA, &epi_VisualCueCnv::readInPlace);
}

esm_InStream& epi_VisualCueCnv::readInPlace(esm_InStream& inA) {
  epi_Module::read(inA);
  bool text = inA.ioType() == esm_IO_ASCII;
  int32 version = ebs_version(inA, classId(), kVisualCueVersion, false);
  if (text) inA.expect("trafo ref =");
  trafoRefE.read(inA);
  if (version == 101) {
    if (text) inA.expect("out cue name =");
    ebs_String name;
    inA >> name;
    // Any class is taken, as a reference of 1.02 takes any object: the run
    // refuses one that is no cue before it would be assigned as a cue, and
    // a converter holding one reads back what it wrote.
    ebs_ObjectRef made;
    made.ptr().create(ebs_ClassId(name.cStr()));
    outCueRefE = made;
  } else if (version > 101) {
    if (text) inA.expect("out cue ref =");
    ebs_ObjectRef read;
    read.read(inA);
    outCueRefE = read;
  }
  return inA;
}
