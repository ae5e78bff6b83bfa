/*
 * Codes an image into a record of planes and the parameters that expand them, and copies and
 * streams the settings that steer this. The main path checks the target, picks the planes, adapts
 * the luminance steps, codes into local arrays and only then fills the record. Colour images and
 * files are first brought into luminance-chrominance form and then take that same path.
 */
#include "Kernel/common/src/PreImage/jpvpreimagecreator.h"

#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Image/filterwarp.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"
#include "Kernel/common/src/PreImage/codingplanes.h"
#include "Kernel/common/src/PreImage/jpvpreimage.h"
#include "Kernel/common/src/PreImage/preimagelib.h"

namespace {

const int32 kVersion = 100;
const char* const kCreateSignature =
    "void vpi_JpvPreImageCreator::createPreImage( const eim_Image& imageA, eim_PreImage& preImageA ) const";

// The reduced plane's side: the float product rounded to even, refused
// when it is no int32.
int32 reducedSide(int32 sideA, float scaleA) {
  // With the default rounding mode ties go to the even side: 101 * 0.5 = 50.5 gives 50, while 51 *
  // 0.5 = 25.5 gives 26.
  float side = std::nearbyint(static_cast<float>(sideA) * scaleA);
  // Written as a negated range so that a NaN, which fails both comparisons, is refused too. The
  // conversion below is undefined for values outside int32. A negative side such as -64 is in
  // range and passes here.
  if (!(side > -2147483649.0f && side < 2147483648.0f)) {
    throw ert_Error("%s:\ninvalid uv scale", kCreateSignature);
  }
  return static_cast<int32>(side);
}

}  // namespace

vpi_JpvPreImageCreator::vpi_JpvPreImageCreator(const vpi_JpvPreImageCreator& creatorA)
    : ert_RefCounted(), eim_PreImageCreator(), vpi_CodingSettings<vpi_JpvTraits>() {
  operator=(creatorA);
}

vpi_JpvPreImageCreator::vpi_JpvPreImageCreator(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vpi_JpvPreImageCreator::operator=(const ebs_Object& objectA) {
  if (objectA.isA(classId())) {
    if (const vpi_JpvPreImageCreator* source = dynamic_cast<const vpi_JpvPreImageCreator*>(&objectA)) {
      return operator=(*source);
    }
  }
  throw ert_Error("ebs_Object& vpi_JpvPreImageCreator::operator=( const ebs_Object& objectA ) : cannot convert class "
                  "'%s&' into '%s&'",
                  objectA.classId().name, classId().name);
}

eim_PreImageCreator& vpi_JpvPreImageCreator::operator=(const eim_PreImageCreator& creatorA) {
  // The cast leads to the overload that checks the class; a plain call would select this function
  // again without end.
  operator=(static_cast<const ebs_Object&>(creatorA));
  return *this;
}

vpi_JpvPreImageCreator& vpi_JpvPreImageCreator::operator=(const vpi_JpvPreImageCreator& creatorA) {
  if (this == &creatorA) return *this;
  eim_PreImageCreator::operator=(static_cast<const eim_PreImageCreator&>(creatorA));
  assignSettings(creatorA);
  return *this;
}

const ebs_ClassId& vpi_JpvPreImageCreator::classId() const { return vpi_classIdOf(vpi_CID_JpvPreImageCreator); }

const ebs_ClassId& vpi_JpvPreImageCreator::preImageClassId() const { return vpi_classIdOf(vpi_CID_JpvPreImage); }

esm_OutStream& vpi_JpvPreImageCreator::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  // The color flag comes before the coding lines, and read takes them in the same order.
  vpi_writeField(outA, "allow color =  ", allowColor);
  writeCodingLines(outA);
  return outA;
}

esm_InStream& vpi_JpvPreImageCreator::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  vpi_readField(inA, "allow color =", allowColor);
  readCodingLines(inA);
  return inA;
}

void vpi_JpvPreImageCreator::createPreImage(const eim_Image& imageA, eim_PreImage& preImageA) const {
  vpi_JpvPreImage* record = dynamic_cast<vpi_JpvPreImage*>(&preImageA);
  // Both the registered class and the C++ type must match: the first is what the error reports,
  // the second gives access to the record's fields.
  if (!preImageA.isA(vpi_classIdOf(vpi_CID_JpvPreImage)) || record == nullptr) {
    throw ert_Error("%s:\nincorrect preImageA (%s)", kCreateSignature, preImageA.classId().name);
  }
  const eim_ByteImage* luma = nullptr;
  // Stays null for a gray image or when color is not allowed, and the chrominance step below is
  // then skipped.
  const eim_UVByteImage* chroma = nullptr;
  if (!vpi_codingPlanes(imageA, allowColor, kCreateSignature, luma, chroma)) {
    if (const eim_RGBByteImage* rgb = dynamic_cast<const eim_RGBByteImage*>(&imageA)) {
      eim_SegmLCByteImage converted(*rgb);
      // This nests only once, because the converted image is of a kind the plane selection
      // accepts. The record is filled before the converted image goes out of scope.
      createPreImage(converted, preImageA);
      return;
    }
    throw ert_Error("%s:\nunsupported imageA (%s)", kCreateSignature, imageA.classId().name);
  }
  // A separate set is returned and the creator's own settings stay as they are, so one call's
  // contrast does not build up in the next. With a contrast factor k, a factor of 7 and a base of
  // 40 become 7k and 40k.
  vpi_JpvParam adapted = adaptedParam(*luma);

  // Both planes are coded aside and the record takes them only when both
  // are done: a stored uv param out of range, or a uv scale below 0, failed
  // after the luminance was coded into the record, which was left with its
  // old sizes over the new luminance.
  ebs_ByteArr yData;
  ebs_ByteArr uvData;
  vpi_Jpv codec(adapted);
  codec.encode(*luma, yData);
  if (chroma != nullptr) {
    const eim_UVByteImage* coded = chroma;
    // A scale of 1 or more, or a NaN, skips the reduction and codes the plane at full size. The
    // scale stored in the record below follows the same split and becomes 1 in those cases.
    if (uvScale < 1.0f) {
      ets_Float2DAlt reduce;
      reduce.setScale(uvScale, ets_Float2DVec(0.0f, 0.0f));
      ebs_ByteArr scratch;
      eim_filterWarp(uvWorkImage, *chroma, reduce, reducedSide(chroma->width(), uvScale),
                     reducedSide(chroma->height(), uvScale), 3.0f, scratch, true);
      coded = &uvWorkImage;
    }
    // The codec is shared by both planes, so its parameters may change only after the luminance is
    // coded.
    codec.param = uvParam;
    codec.encode(*coded, uvData);
  }
  record->yData = yData;
  // Without chrominance this array is empty, which clears any plane a reused record kept from an
  // earlier call.
  record->uvData = uvData;
  // The record keeps the luminance size even when the chrominance was reduced: a 50 x 30 plane
  // from a 101 x 60 image expands back to 101 x 60.
  record->widthE = luma->width();
  record->heightE = luma->height();
  record->uvScale = uvScale <= 1.0f ? uvScale : 1.0f;
  // The adapted set is stored, not the creator's setting, because decoding needs the steps the
  // data was coded with.
  record->yParam = adapted;
  record->uvParam = uvParam;
  record->updateBinarySize();
}

void vpi_JpvPreImageCreator::createPreImage(const char* fileA, eim_PreImage& preImageA) const {
  eim_SegmLCByteImage image;
  // Loading comes first, so the record is not touched until the image has been read.
  image.load(fileA);
  createPreImage(image, preImageA);
}
