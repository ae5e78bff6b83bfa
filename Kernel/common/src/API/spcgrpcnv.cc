#include "Kernel/common/src/API/spcgrpcnv.h"

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/imageinfo.h"

namespace {

const int32 kSpcGrpVersion = 201;
const uint32 kAllNodes = 0xFFFFFFFFu;

}  // namespace

epi_SpcGrpCnv::epi_SpcGrpCnv()
    : inSpatialGraphIdE(epi_MAIN_SPATIAL_GRAPH),
      outSpatialGraphIdE(epi_MAIN_SPATIAL_GRAPH),
      outImageInfoIdE(epi_MAIN_IMAGE_INFO) {
  processApprovedOnlyE = false;
}

epi_SpcGrpCnv::epi_SpcGrpCnv(const epi_SpcGrpCnv& cnvA) : epi_SpcGrpCnv() { operator=(cnvA); }

epi_SpcGrpCnv::~epi_SpcGrpCnv() {}

const ebs_ClassId& epi_SpcGrpCnv::classId() const { return epi_classIdOf(epi_CID_SpcGrpCnv); }

ebs_Object& epi_SpcGrpCnv::operator=(const ebs_Object& objectA) {
  return operator=(ebs_assignableAs<epi_SpcGrpCnv>(objectA, epi_classIdOf(epi_CID_SpcGrpCnv)));
}

epi_Module& epi_SpcGrpCnv::operator=(const epi_Module& moduleA) {
  operator=(static_cast<const ebs_Object&>(moduleA));
  return *this;
}

epi_SpcGrpCnv& epi_SpcGrpCnv::operator=(const epi_SpcGrpCnv& cnvA) {
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerOutputGraph = outputGraphE.ptr().objectPtr();
  const ebs_ObjectPtr formerInputReferenceGraph = inputReferenceGraphE.ptr().objectPtr();
  epi_Module::operator=(cnvA);
  outputGraphE = cnvA.outputGraphE;
  inputReferenceGraphE = cnvA.inputReferenceGraphE;
  inSpatialGraphIdE = cnvA.inSpatialGraphIdE;
  outSpatialGraphIdE = cnvA.outSpatialGraphIdE;
  outImageInfoIdE = cnvA.outImageInfoIdE;
  return *this;
}

void epi_SpcGrpCnv::collectivate() {
  outputGraphE.ptr().collectivate();
  inputReferenceGraphE.ptr().collectivate();
}

const egp_SpatialGraph& epi_SpcGrpCnv::graphOf(const ebs_ObjectFRef& refA, const char* whatA) const {
  const ebs_Object* object = epi_accessibleObject(refA);
  if (object == nullptr && !refA.ptr().loaded()) {
    throw ert_Error("void epi_SpcGrpCnv::inProcess() const: cannot access %s", whatA);
  }
  if (object == nullptr || object->classId().number != egp_CID_SpatialGraph) {
    throw ert_Error("void epi_SpcGrpCnv::inProcess() const: %s ( type '%s' ) has to be a spatial graph", whatA,
                    object != nullptr ? object->classId().name : "NULL");
  }
  return static_cast<const egp_SpatialGraph&>(*object);
}

void epi_SpcGrpCnv::inProcess() const {
  ebs_ObjectPtr inputHeld =
      epi_heldInput(dcrE, inSpatialGraphIdE, "void epi_SpcGrpCnv::inProcess() const: input graph '%s' not found in "
                                              "data carrier");
  const egp_SpatialGraph& output = graphOf(outputGraphE, "output graph");
  const egp_SpatialGraph& reference = graphOf(inputReferenceGraphE, "input reference graph");
  const epi_CommonDCR& in = dcrE;
  const egp_SpatialGraph& input = in.spatialGraph(inSpatialGraphIdE);
  egp_SpatialGraph& result =
      static_cast<egp_SpatialGraph&>(dcrE.set(outSpatialGraphIdE, egp_classIdOf(egp_CID_SpatialGraph)));
  ets_Float3DMat principal = input.principalMat;
  result.warpSimilar(output, reference, input, kAllNodes);
  result.principalMat = principal;
  if (!dcrE.objectSet().contains(static_cast<int32>(outImageInfoIdE))) return;
  eim_ImageInfo& info = dcrE.imageInfo(outImageInfoIdE);
  info.boundingBoxE = result.boundingBoxXY(kAllNodes);
  info.boundingPolygonE = result.positionArrXY();
}

esm_OutStream& epi_SpcGrpCnv::write(esm_OutStream& outA) const {
  epi_Module::write(outA);
  if (outA.ioType() != esm_IO_ASCII) {
    outA.write(kSpcGrpVersion);
    outA << inSpatialGraphIdE << outSpatialGraphIdE << outImageInfoIdE;
    inputReferenceGraphE.write(outA);
    outputGraphE.write(outA);
    return outA;
  }
  outA.write("epi_SpcGrpCnv version = ");
  ebs_Version(kSpcGrpVersion).write(outA);
  outA.write("\nin spatial graph id =   ");
  outA << inSpatialGraphIdE;
  outA.write("\nout spatial graph id =  ");
  outA << outSpatialGraphIdE;
  outA.write("\nout image info id =     ");
  outA << outImageInfoIdE;
  outA.write("\ninput reference graph = ");
  inputReferenceGraphE.write(outA);
  outA.write("\noutput graph =          ");
  outputGraphE.write(outA);
  outA.put('\n');
  epi_writeEndLine(outA, classId());
  return outA;
}

esm_InStream& epi_SpcGrpCnv::read(esm_InStream& inA) {
  return epi_readWhole(*this, inA, &epi_SpcGrpCnv::readInPlace);
}

esm_InStream& epi_SpcGrpCnv::readInPlace(esm_InStream& inA) {
  epi_Module::read(inA);
  bool text = inA.ioType() == esm_IO_ASCII;
  int32 version = ebs_version(inA, classId(), kSpcGrpVersion, false);
  if (text) inA.expect("in spatial graph id =");
  inA >> inSpatialGraphIdE;
  if (text) inA.expect("out spatial graph id =");
  inA >> outSpatialGraphIdE;
  if (text) inA.expect("out image info id =");
  inA >> outImageInfoIdE;
  if (version > 200) {
    if (text) inA.expect("input reference graph =");
    inputReferenceGraphE.read(inA);
    if (text) inA.expect("output graph =");
    outputGraphE.read(inA);
    return inA;
  }
  // The older file-pointer form: a file name or the graph inline.
  ebs_ObjectFRPtr reference, output;
  if (text) inA.expect("input reference graph");
  inA >> reference;
  if (text) inA.expect("output graph");
  inA >> output;
  inputReferenceGraphE.ptr() = reference;
  outputGraphE.ptr() = output;
  return inA;
}
