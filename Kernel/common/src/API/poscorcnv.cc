#include "Kernel/common/src/API/poscorcnv.h"

#include <cmath>
#include <string>

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imageinfo.h"
#include "Kernel/common/src/Image/imagelib.h"

namespace {

const int32 kPosCorVersion = 200;
const uint32 kAllNodes = 0xFFFFFFFFu;

struct IdField {
  const char* key;  // padded to the value column
  epi_DCRID epi_PosCorCnv::*field;
};

const IdField kIdFields[] = {
    {"in image id =           ", &epi_PosCorCnv::inImageIdE},
    {"in image info id =      ", &epi_PosCorCnv::inImageInfoIdE},
    {"in spatial graph id =   ", &epi_PosCorCnv::inSpatialGraphIdE},
    {"out image id =          ", &epi_PosCorCnv::outImageIdE},
    {"out image info id =     ", &epi_PosCorCnv::outImageInfoIdE},
    {"out spatial graph id =  ", &epi_PosCorCnv::outSpatialGraphIdE},
};

// The key without its padding, as readers expect it.
std::string bareKey(const char* keyA) {
  std::string key(keyA);
  while (!key.empty() && key.back() == ' ') key.pop_back();
  return key;
}

// floor( value + 0.5 ) in double; false when that is no int32.
bool roundToInt(float valueA, int32& resultA) {
  double r = std::floor(static_cast<double>(valueA) + 0.5);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return false;
  resultA = static_cast<int32>(r);
  return true;
}

}  // namespace

epi_PosCorCnv::epi_PosCorCnv() { init(); }

epi_PosCorCnv::epi_PosCorCnv(const epi_PosCorCnv& cnvA) : ert_RefCounted(), epi_Module() {
  init();
  operator=(cnvA);
}

epi_PosCorCnv::~epi_PosCorCnv() {}

void epi_PosCorCnv::init() {
  processApprovedOnlyE = false;
  inImageIdE = outImageIdE = epi_MAIN_BYTE_IMAGE;
  inImageInfoIdE = outImageInfoIdE = epi_MAIN_IMAGE_INFO;
  inSpatialGraphIdE = outSpatialGraphIdE = epi_MAIN_SPATIAL_GRAPH;
}

const ebs_ClassId& epi_PosCorCnv::classId() const { return epi_classIdOf(epi_CID_PosCorCnv); }

ebs_Object& epi_PosCorCnv::operator=(const ebs_Object& objectA) {
  return operator=(ebs_assignableAs<epi_PosCorCnv>(objectA, epi_classIdOf(epi_CID_PosCorCnv)));
}

epi_Module& epi_PosCorCnv::operator=(const epi_Module& moduleA) {
  operator=(static_cast<const ebs_Object&>(moduleA));
  return *this;
}

epi_PosCorCnv& epi_PosCorCnv::operator=(const epi_PosCorCnv& cnvA) {
  epi_Module::operator=(cnvA);
  for (const IdField& f : kIdFields) this->*f.field = cnvA.*f.field;
  return *this;
}

void epi_PosCorCnv::mirror(ets_Float3DMat& matA) {
  matA.xz = -matA.xz;
  matA.yz = -matA.yz;
  matA.zx = -matA.zx;
  matA.zy = -matA.zy;
}

void epi_PosCorCnv::inProcess() const {
  // Held before any output is obtained: an output id equal to an input id
  // may replace the entry's object, which must live on until it is read.
  const char kSig[] = "void epi_PosCorCnv::inProcess() const: ";
  ebs_ObjectPtr imageHeld =
      epi_heldInput(dcrE, inImageIdE, (std::string(kSig) + "input image '%s' not found in data carrier").c_str());
  ebs_ObjectPtr infoHeld = epi_heldInput(
      dcrE, inImageInfoIdE, (std::string(kSig) + "input image info '%s' not found in data carrier").c_str());
  ebs_ObjectPtr graphHeld =
      epi_heldInput(dcrE, inSpatialGraphIdE, (std::string(kSig) + "input graph '%s' not found in data carrier").c_str());
  const epi_CommonDCR& in = dcrE;
  const eim_Image& image = in.image(inImageIdE);
  const eim_ImageInfo& info = in.imageInfo(inImageInfoIdE);
  const egp_SpatialGraph& graph = in.spatialGraph(inSpatialGraphIdE);

  ebs_ObjectPtr imageOut, infoOut, graphOut;
  eim_ByteImage& outImage =
      static_cast<eim_ByteImage&>(epi_heldOutput(dcrE, outImageIdE, eim_classIdOf(eim_CID_ByteImage), imageOut));
  eim_ImageInfo& outInfo =
      static_cast<eim_ImageInfo&>(epi_heldOutput(dcrE, outImageInfoIdE, eim_classIdOf(eim_CID_ImageInfo), infoOut));
  egp_SpatialGraph& outGraph = static_cast<egp_SpatialGraph&>(
      epi_heldOutput(dcrE, outSpatialGraphIdE, egp_classIdOf(egp_CID_SpatialGraph), graphOut));
  outInfo = info;

  ets_Float3DVec center = graph.centerOfGravity(kAllNodes);
  int32 cx = 0, cy = 0;
  // A centre beyond the int32 range lies outside every image.
  bool inside = roundToInt(center.x, cx) && roundToInt(center.y, cy) && cx >= 0 && cx < image.width() && cy >= 0 &&
                cy < image.height();
  rotationCenterE = ets_Float3DVec(static_cast<float>(cx), static_cast<float>(cy), center.z);
  float theta = graph.rollAngle();
  if (std::fabs(theta) >= 1e-20f && inside) {
    outImage.rotate(image, theta, ets_Int2DVec(cx, cy));
    outGraph = graph;
    outGraph.rotateZ(-static_cast<double>(theta), rotationCenterE, outGraph, kAllNodes);
  } else {
    outImage = image;
    outGraph = graph;
  }
  outInfo.boundingBoxE = outGraph.boundingBoxXY(kAllNodes);
  outInfo.boundingPolygonE = outGraph.positionArrXY();
  outInfo.principalMatrixE = outGraph.principalMat;
}

esm_OutStream& epi_PosCorCnv::write(esm_OutStream& outA) const {
  epi_Module::write(outA);
  bool text = outA.ioType() == esm_IO_ASCII;
  if (text) {
    outA.write("epi_PosCorCnv version = ");
    ebs_Version(kPosCorVersion).write(outA);
    outA.put('\n');
  } else {
    outA.write(kPosCorVersion);
  }
  for (const IdField& f : kIdFields) {
    if (text) outA.write(f.key);
    outA << this->*f.field;
    if (text) outA.put('\n');
  }
  if (text) epi_writeEndLine(outA, classId());
  return outA;
}

esm_InStream& epi_PosCorCnv::read(esm_InStream& inA) {
  return epi_readWhole(*this, inA, &epi_PosCorCnv::readInPlace);
}

esm_InStream& epi_PosCorCnv::readInPlace(esm_InStream& inA) {
  epi_Module::read(inA);
  bool text = inA.ioType() == esm_IO_ASCII;
  ebs_version(inA, classId(), kPosCorVersion, false);
  for (const IdField& f : kIdFields) {
    if (text) inA.expect(bareKey(f.key).c_str());
    inA >> this->*f.field;
  }
  return inA;
}
