#include "Kernel/common/src/ColorCascade/image3c.h"

#include <cstring>

#include "Kernel/common/src/ColorCascade/cc_internal.h"
#include "Kernel/common/src/ColorCascade/patch.h"
#include "Kernel/common/src/ColorCascade/patchbuf.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/intimage.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"

using vcf_internal::checkedCount;
using vcf_internal::expectKey;
using vcf_internal::writeField;

namespace {

const int32 kVersion = 100;
const char* const kAssignSignature = "ebs_Object& vcf_Image3C::operator=( const ebs_Object& objectA )";

}  // namespace

vcf_Image3C::vcf_Image3C(const ebs_Object& objectA) { operator=(objectA); }

vcf_Image3C::vcf_Image3C(const vcf_Image3C& imageA) : ert_RefCounted(), ebs_Object(imageA) { operator=(imageA); }

vcf_Image3C& vcf_Image3C::operator=(const vcf_Image3C& imageA) {
  if (this == &imageA) return *this;
  widthE = imageA.widthE;
  heightE = imageA.heightE;
  dataE = imageA.dataE;
  colorFormatE = imageA.colorFormatE;
  return *this;
}

ebs_Object& vcf_Image3C::operator=(const ebs_Object& objectA) {
  if (objectA.isA(classId())) {
    if (const vcf_Image3C* image = dynamic_cast<const vcf_Image3C*>(&objectA)) return operator=(*image);
  }
  if (objectA.isA(eim_classIdOf(eim_CID_RGBByteImage))) {
    const eim_RGBByteImage& rgb = dynamic_cast<const eim_RGBByteImage&>(objectA);
    int32 w = rgb.width(), h = rgb.height();
    int32 pixels = checkedCount(static_cast<int64>(w) * h, 3);
    // Pixels that lie in this image's own array (a view borrowing its
    // block): the resize freed them before they were read. Read from a copy.
    if (vcf_internal::meetsBlock(dataE, rgb.data, 3 * static_cast<int64>(pixels))) {
      const eim_RGBByteImage aside(rgb);
      return operator=(static_cast<const ebs_Object&>(aside));
    }
    dataE.size(checkedCount(3 * static_cast<int64>(pixels), 1));
    for (int32 i = 0; i < pixels; ++i) {
      const ebs_RGB& p = rgb.data[i];
      dataE[3 * i] = p.r;
      dataE[3 * i + 1] = p.g;
      dataE[3 * i + 2] = p.b;
    }
    widthE = w;
    heightE = h;
    return *this;
  }
  if (objectA.isA(eim_classIdOf(eim_CID_SegmLCByteImage))) {
    const eim_SegmLCByteImage& lc = dynamic_cast<const eim_SegmLCByteImage&>(objectA);
    // Chroma is read at luminance resolution: a subsampled plane would be
    // read past its end.
    if (lc.log2SizeRatio() != 0) throw ert_Error("%s:\neim_SegmLCByteImage::log2SizeRatio != 0", kAssignSignature);
    int32 w = lc.width(), h = lc.height();
    int64 pixels = static_cast<int64>(w) * h;
    if (lc.uvImage().size() < pixels) throw ert_Error("%s:\nUV plane holds fewer pixels than the image", kAssignSignature);
    // The same for planes in this image's array, which the interleaving
    // also overwrote while still to be read.
    if (vcf_internal::planesMeetBlock(dataE, lc)) {
      const eim_SegmLCByteImage aside(lc);
      return operator=(static_cast<const ebs_Object&>(aside));
    }
    dataE.size(checkedCount(3 * pixels, 1));
    const uint8* y = lc.yImage().data;
    const ebs_UV* uv = lc.uvImage().data;
    for (int64 i = 0; i < pixels; ++i) {
      dataE[3 * i] = y[i];
      dataE[3 * i + 1] = uv[i].u;
      dataE[3 * i + 2] = uv[i].v;
    }
    widthE = w;
    heightE = h;
    return *this;
  }
  throw ert_Error("%s:\ncannot convert class '%s&' into '%s&'", kAssignSignature, objectA.classId().name,
                  classId().name);
}

bool vcf_Image3C::operator==(const ebs_Object& objectA) const { return objectA.isA(classId()); }

const ebs_ClassId& vcf_Image3C::classId() const { return vcf_classIdOf(vcf_CID_Image3C); }

void vcf_Image3C::clear() {
  widthE = 0;
  heightE = 0;
  colorFormatE = vcf_UNDEFINED_FORMAT;
}

void vcf_Image3C::free() {
  dataE.free();
  widthE = 0;
  heightE = 0;
}

bool vcf_Image3C::pixelsIn(const ert_TmplArr<int32>& arrA) const {
  return vcf_internal::meetsBlock(arrA, dataE.data, 3 * static_cast<int64>(widthE) * heightE);
}

void vcf_Image3C::checkPixels(const char* signatureA) const {
  if (widthE < 0 || heightE < 0 || dataE.size() < 3 * static_cast<int64>(widthE) * heightE) {
    throw ert_Error("%s:\nimage of %i x %i pixels holds %i bytes", signatureA, widthE, heightE, dataE.size());
  }
}

// The integral images of an image without pixels (no rows or no columns)
// are sized by its other side alone: a stored image of no rows and a width
// of 2^24 built 256 MiB of zeros. Such an extent is held to 65536, the
// bound the picture files keep for one.
void vcf_Image3C::checkExtent(const char* signatureA) const {
  const int32 kMaxPixellessExtent = 65536;
  if ((widthE == 0 || heightE == 0) && (widthE > kMaxPixellessExtent || heightE > kMaxPixellessExtent)) {
    throw ert_Error("%s:\nimage of %i x %i pixels has an extent without pixels beyond %i", signatureA, widthE, heightE,
                    kMaxPixellessExtent);
  }
}

// Both integral images row by row: each corner is the corner above plus the
// running sum of its row, in wrapping 32-bit arithmetic; row 0, column 0
// and channel 3 stay 0.
void vcf_Image3C::fillIntegrals(int32* linA, int32* sqrA) const {
  int64 rowInts = 4 * (static_cast<int64>(widthE) + 1);
  uint32* lin = reinterpret_cast<uint32*>(linA);
  uint32* sqr = reinterpret_cast<uint32*>(sqrA);
  std::memset(lin, 0, sizeof(uint32) * rowInts);
  std::memset(sqr, 0, sizeof(uint32) * rowInts);
  const uint8* pixel = dataE.data;
  for (int32 cy = 1; cy <= heightE; ++cy) {
    uint32* linRow = lin + cy * rowInts;
    uint32* sqrRow = sqr + cy * rowInts;
    std::memset(linRow, 0, 4 * sizeof(uint32));
    std::memset(sqrRow, 0, 4 * sizeof(uint32));
    uint32 linSums[3] = {0, 0, 0};
    uint32 sqrSums[3] = {0, 0, 0};
    for (int64 at = 4; at < rowInts; at += 4, pixel += 3) {
      for (int32 c = 0; c < 3; ++c) {
        uint32 v = pixel[c];
        linSums[c] += v;
        sqrSums[c] += v * v;
        linRow[at + c] = linRow[at + c - rowInts] + linSums[c];
        sqrRow[at + c] = sqrRow[at + c - rowInts] + sqrSums[c];
      }
      linRow[at + 3] = 0;
      sqrRow[at + 3] = 0;
    }
  }
}

void vcf_Image3C::integralImages(eim_IntImage& linA, eim_IntImage& sqrA) const {
  checkPixels("void vcf_Image3C::integralImages( eim_IntImage& linA, eim_IntImage& sqrA ) const");
  checkExtent("void vcf_Image3C::integralImages( eim_IntImage& linA, eim_IntImage& sqrA ) const");
  // Pixels in the outputs' own blocks (a pixel array borrowing them): the
  // sums overwrote them while still to be read, or the resize freed them.
  // Such pixels are read from a copy.
  if (pixelsIn(linA) || pixelsIn(sqrA)) {
    const vcf_Image3C aside(*this);
    aside.integralImages(linA, sqrA);
    return;
  }
  int32 w = checkedCount(4 * (static_cast<int64>(widthE) + 1), 4);
  checkedCount(static_cast<int64>(w) * (heightE + 1LL), 4);
  linA.size(w, heightE + 1);
  sqrA.size(w, heightE + 1);
  fillIntegrals(linA.data, sqrA.data);
}

void vcf_Image3C::toPatch(vcf_Patch& patchA, vcf_PatchBuf& bufA) const {
  checkPixels("void vcf_Image3C::toPatch( vcf_Patch& patchA, vcf_PatchBuf& bufA ) const");
  checkExtent("void vcf_Image3C::toPatch( vcf_Patch& patchA, vcf_PatchBuf& bufA ) const");
  // The same for pixels in bufA's arrays.
  if (pixelsIn(bufA.linE) || pixelsIn(bufA.sqrE)) {
    const vcf_Image3C aside(*this);
    aside.toPatch(patchA, bufA);
    return;
  }
  int32 rowInts = checkedCount(4 * (static_cast<int64>(widthE) + 1), 4);
  int32 count = checkedCount(static_cast<int64>(rowInts) * (heightE + 1LL), 4);
  bufA.linE.size(count);
  bufA.sqrE.size(count);
  fillIntegrals(bufA.linE.data, bufA.sqrE.data);
  patchA.widthE = patchA.imgWidthE = widthE;
  patchA.heightE = patchA.imgHeightE = heightE;
  patchA.intWidthE = rowInts;
  patchA.xE = 0;
  patchA.yE = 0;
  patchA.linE = bufA.linE.data;
  patchA.sqrE = bufA.sqrE.data;
}

void vcf_Image3C::saveAsSegmLCImage(const char* fileA, esm_IOType ioTypeA) const {
  checkPixels("void vcf_Image3C::saveAsSegmLCImage( const char* fileA, esm_IOType ioTypeA ) const");
  eim_SegmLCByteImage image(widthE, heightE, 0, false);
  uint8* y = image.yImage().data;
  ebs_UV* uv = image.uvImage().data;
  int64 pixels = static_cast<int64>(widthE) * heightE;
  for (int64 i = 0; i < pixels; ++i) {
    y[i] = dataE[3 * i];
    uv[i] = ebs_UV(dataE[3 * i + 1], dataE[3 * i + 2]);
  }
  image.save(fileA, ioTypeA);
}

esm_OutStream& vcf_Image3C::write(esm_OutStream& outA) const {
  vcf_internal::writeHead(*this, outA, kVersion);
  writeField(outA, "width =  ", 0, [&] { outA.write(widthE); });
  writeField(outA, "height = ", 0, [&] { outA.write(heightE); });
  writeField(outA, "data =   ", 0, [&] { dataE.write(outA); });
  writeField(outA, "color format = ", 0, [&] { outA.write(colorFormatE); });
  return outA;
}

esm_InStream& vcf_Image3C::read(esm_InStream& inA) {
  vcf_internal::readHead(*this, inA, kVersion);
  expectKey(inA, "width =");
  inA.read(widthE);
  expectKey(inA, "height =");
  inA.read(heightE);
  expectKey(inA, "data =");
  dataE.read(inA);
  expectKey(inA, "color format =");
  inA.read(colorFormatE);
  return inA;
}
