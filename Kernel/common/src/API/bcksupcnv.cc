#include "Kernel/common/src/API/bcksupcnv.h"

#include <algorithm>
#include <cstdint>

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Image/imageinfo.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Tensor/intconv.h"
#include "Kernel/common/src/Tensor/intpolygon.h"

namespace {

const int32 kBckSupVersion = 200;

// a + trunc( f ), saturated to int32: f comes from a stored relative
// rectangle, and one far outside (1e9, say) would overflow the int32 sum.
template <typename Real>
int32 shifted(int32 aA, Real fA) {
  int64 sum = static_cast<int64>(aA) + ets_truncToInt32(fA);
  return static_cast<int32>(std::clamp<int64>(sum, INT32_MIN, INT32_MAX));
}

// The shift of a maximum corner, w · (rel − 1), in double precision.
double maxShift(double sizeA, float relA) { return sizeA * (static_cast<double>(relA) - 1.0); }

// r narrowed by the relative rectangle s; the products truncated toward
// zero, those of the minimum corner in single and those of the maximum
// corner in double precision.
ets_IntRect subRectangle(const ets_IntRect& rA, const ets_FloatRect& sA) {
  int32 w = rA.vecMax.x - rA.vecMin.x, h = rA.vecMax.y - rA.vecMin.y;
  return ets_IntRect(shifted(rA.vecMin.x, static_cast<float>(w) * sA.vecMin.x),
                     shifted(rA.vecMin.y, static_cast<float>(h) * sA.vecMin.y),
                     shifted(rA.vecMax.x, maxShift(w, sA.vecMax.x)), shifted(rA.vecMax.y, maxShift(h, sA.vecMax.y)));
}

// The same for a float rectangle; the maximum corner is formed in double
// precision and stored as float.
ets_FloatRect subRectangle(const ets_FloatRect& rA, const ets_FloatRect& sA) {
  float w = rA.vecMax.x - rA.vecMin.x, h = rA.vecMax.y - rA.vecMin.y;
  return ets_FloatRect(rA.vecMin.x + w * sA.vecMin.x, rA.vecMin.y + h * sA.vecMin.y,
                       static_cast<float>(static_cast<double>(rA.vecMax.x) + maxShift(w, sA.vecMax.x)),
                       static_cast<float>(static_cast<double>(rA.vecMax.y) + maxShift(h, sA.vecMax.y)));
}

}  // namespace

epi_BckSupCnv::epi_BckSupCnv()
    : actionTypeE(epi_ENFORCE),
      imageSectionTypeE(epi_BOUNDING_POLYGON),
      inImageIdE(epi_MAIN_BYTE_IMAGE),
      inImageInfoIdE(epi_MAIN_IMAGE_INFO),
      outImageIdE(epi_MAIN_BYTE_IMAGE),
      outImageInfoIdE(epi_MAIN_IMAGE_INFO),
      subBoundingBoxE(0, 0, 1, 1) {
  processApprovedOnlyE = false;
}

epi_BckSupCnv::epi_BckSupCnv(const epi_BckSupCnv& cnvA) : epi_BckSupCnv() { operator=(cnvA); }

epi_BckSupCnv::~epi_BckSupCnv() {}

const ebs_ClassId& epi_BckSupCnv::classId() const { return epi_classIdOf(epi_CID_BckSupCnv); }

ebs_Object& epi_BckSupCnv::operator=(const ebs_Object& objectA) {
  return operator=(ebs_assignableAs<epi_BckSupCnv>(objectA, epi_classIdOf(epi_CID_BckSupCnv)));
}

epi_Module& epi_BckSupCnv::operator=(const epi_Module& moduleA) {
  operator=(static_cast<const ebs_Object&>(moduleA));
  return *this;
}

epi_BckSupCnv& epi_BckSupCnv::operator=(const epi_BckSupCnv& cnvA) {
  epi_Module::operator=(cnvA);
  actionTypeE = cnvA.actionTypeE;
  imageSectionTypeE = cnvA.imageSectionTypeE;
  backgroundSuppressionE = cnvA.backgroundSuppressionE;
  inImageIdE = cnvA.inImageIdE;
  inImageInfoIdE = cnvA.inImageInfoIdE;
  outImageIdE = cnvA.outImageIdE;
  outImageInfoIdE = cnvA.outImageInfoIdE;
  subBoundingBoxE = cnvA.subBoundingBoxE;
  return *this;
}

void epi_BckSupCnv::inProcess() const {
  const char kNotContained[] = "ebs_ObjectRef& ebs_ObjectSet::objectRef( int32 idA ): id '%i' is not contained";
  // Held: the output entry may replace the input object before it is read.
  if (!dcrE.objectSet().contains(static_cast<int32>(inImageIdE))) throw ert_Error(kNotContained, inImageIdE);
  ebs_ObjectPtr imageHeld = dcrE.objectSet().objectRef(static_cast<int32>(inImageIdE)).ptr();
  const epi_CommonDCR& in = dcrE;
  const eim_Image& image = in.image(inImageIdE);
  ebs_ObjectPtr imageOut;
  eim_Image& out =
      static_cast<eim_Image&>(epi_heldOutput(dcrE, outImageIdE, eim_classIdOf(eim_CID_ByteImage), imageOut));

  ebs_ObjectPtr inInfoHeld, outInfoHeld;
  inInfoHeld.create(eim_classIdOf(eim_CID_ImageInfo));
  outInfoHeld.create(eim_classIdOf(eim_CID_ImageInfo));
  if (inImageInfoIdE != epi_UNUSED) {
    if (!dcrE.objectSet().contains(static_cast<int32>(inImageInfoIdE))) {
      throw ert_Error(kNotContained, inImageInfoIdE);
    }
    in.imageInfo(inImageInfoIdE);  // the class check
    inInfoHeld = dcrE.objectSet().objectRef(static_cast<int32>(inImageInfoIdE)).ptr();
  }
  const eim_ImageInfo& inInfo = static_cast<const eim_ImageInfo&>(*inInfoHeld);
  if (outImageInfoIdE != epi_UNUSED) {
    epi_heldOutput(dcrE, outImageInfoIdE, eim_classIdOf(eim_CID_ImageInfo), outInfoHeld);
  }
  eim_ImageInfo& outInfo = static_cast<eim_ImageInfo&>(*outInfoHeld);
  outInfo = inInfo;
  if (actionTypeE != epi_ENFORCE && inInfo.backgroundSuppressionE) return;

  ets_IntPolygon kept;
  if (imageSectionTypeE == epi_WHOLE_IMAGE) {
    kept = subRectangle(ets_IntRect(0, 0, image.width(), image.height()), subBoundingBoxE);
  } else if (imageSectionTypeE == epi_BOUNDING_POLYGON) {
    if (inInfo.boundingPolygonE.size() == 0) {
      throw ert_Error("void epi_BckSupCnv::inProcess() const: no bounding polygon available");
    }
    kept = ets_IntPolygon(inInfo.boundingPolygonE);
  } else if (imageSectionTypeE == epi_BOUNDING_BOX) {
    kept = subRectangle(inInfo.boundingBoxE, subBoundingBoxE);
  } else {
    throw ert_Error("void epi_BckSupCnv::inProcess() const: unhandled image section type %s",
                    epi_name(imageSectionTypeE));
  }
  backgroundSuppressionE.suppress(image, kept, out);
  outInfo.backgroundSuppressionE = true;
}

esm_OutStream& epi_BckSupCnv::write(esm_OutStream& outA) const {
  epi_Module::write(outA);
  if (outA.ioType() != esm_IO_ASCII) {
    outA.write(kBckSupVersion);
    outA << actionTypeE << imageSectionTypeE;
    backgroundSuppressionE.write(outA);
    outA << inImageIdE << inImageInfoIdE << outImageIdE << outImageInfoIdE;
    subBoundingBoxE.writeFields(outA);
    return outA;
  }
  outA.write("epi_BckSupCnv version = ");
  ebs_Version(kBckSupVersion).write(outA);
  outA.write("\naction type =        ");
  outA << actionTypeE;
  outA.write("\nimage section type = ");
  outA << imageSectionTypeE;
  outA.write("\nbackground suppression:\n");
  backgroundSuppressionE.write(outA);
  outA.write("\nin image id =       ");
  outA << inImageIdE;
  outA.write("\nin image info id =  ");
  outA << inImageInfoIdE;
  outA.write("\nout image id =      ");
  outA << outImageIdE;
  outA.write("\nout image info id = ");
  outA << outImageInfoIdE;
  outA.write("\nsub bounding box:\n");
  subBoundingBoxE.writeFields(outA);
  outA.put('\n');
  epi_writeEndLine(outA, classId());
  return outA;
}

esm_InStream& epi_BckSupCnv::read(esm_InStream& inA) {
  return epi_readWhole(*this, inA, &epi_BckSupCnv::readInPlace);
}

esm_InStream& epi_BckSupCnv::readInPlace(esm_InStream& inA) {
  epi_Module::read(inA);
  bool text = inA.ioType() == esm_IO_ASCII;
  ebs_version(inA, classId(), kBckSupVersion, false);
  if (text) inA.expect("action type =");
  inA >> actionTypeE;
  if (text) inA.expect("image section type =");
  inA >> imageSectionTypeE;
  if (text) inA.expect("background suppression:");
  backgroundSuppressionE.read(inA);
  if (text) inA.expect("in image id =");
  inA >> inImageIdE;
  if (text) inA.expect("in image info id =");
  inA >> inImageInfoIdE;
  if (text) inA.expect("out image id =");
  inA >> outImageIdE;
  if (text) inA.expect("out image info id =");
  inA >> outImageInfoIdE;
  if (text) inA.expect("sub bounding box:");
  subBoundingBoxE.readFields(inA);
  return inA;
}
