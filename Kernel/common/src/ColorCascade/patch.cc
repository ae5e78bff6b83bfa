#include "Kernel/common/src/ColorCascade/patch.h"

#include <algorithm>
#include <cmath>

#include "Kernel/common/src/ColorCascade/cc_internal.h"
#include "Kernel/common/src/ColorCascade/patchbuf.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"

using vcf_internal::expectKey;
using vcf_internal::writeField;

namespace {

const int32 kVersion = 100;
const char* const kCreateSignature =
    "void vcf_Patch::create( const eim_Image& patchA, vcf_ColorFormat formatA, vcf_PatchBuf& bufA )";

// The four channel values of one RGB pixel in the chosen format; `>>` on the
// signed sums rounds toward minus infinity, as the colour model defines.
void channels(const ebs_RGB& pA, bool yuvA, uint32 outA[4]) {
  int32 r = pA.r, g = pA.g, b = pA.b;
  outA[0] = static_cast<uint32>((19596 * r + 38469 * g + 7471 * b + 32768) >> 16);
  if (!yuvA) {
    outA[1] = static_cast<uint32>(r);
    outA[2] = static_cast<uint32>(g);
    outA[3] = static_cast<uint32>(b);
    return;
  }
  outA[1] = static_cast<uint32>(((-9568 * r - 18874 * g + 28443 * b + 32768) >> 16) + 128);
  int32 v = ((40436 * r - 33883 * g - 6554 * b + 32768) >> 16) + 128;
  outA[2] = static_cast<uint32>(std::clamp(v, 0, 255));
  outA[3] = 0;
}

}  // namespace

VCF_COMMON_MEMBERS(vcf_Patch, vcf_CID_Patch)

vcf_Patch& vcf_Patch::operator=(const vcf_Patch& patchA) {
  widthE = patchA.widthE;
  heightE = patchA.heightE;
  imgWidthE = patchA.imgWidthE;
  imgHeightE = patchA.imgHeightE;
  intWidthE = patchA.intWidthE;
  xE = patchA.xE;
  yE = patchA.yE;
  linE = patchA.linE;
  sqrE = patchA.sqrE;
  return *this;
}

void vcf_Patch::init() { *this = vcf_Patch(); }

void vcf_Patch::create(const eim_Image& patchA, vcf_ColorFormat formatA, vcf_PatchBuf& bufA) {
  // An image whose pixels lie in bufA's own arrays (a view borrowing their
  // block): the resize below freed them before they were read, or the sums
  // overwrote them while still to be read. Such pixels are read from a copy.
  if (patchA.isA(eim_classIdOf(eim_CID_RGBByteImage))) {
    const eim_RGBByteImage& image = static_cast<const eim_RGBByteImage&>(patchA);
    const int64 pixels = image.width() > 0 && image.height() > 0
                             ? std::min<int64>(static_cast<int64>(image.width()) * image.height(), INT32_MAX)
                             : 0;
    const int64 bytes = pixels * static_cast<int64>(sizeof(ebs_RGB));
    if (vcf_internal::meetsBlock(bufA.linE, image.data, bytes) ||
        vcf_internal::meetsBlock(bufA.sqrE, image.data, bytes)) {
      const eim_RGBByteImage aside(image);
      create(aside, formatA, bufA);
      return;
    }
  }
  // The sizes change, and the buffers may move, before the image and the
  // format are checked: a refused create kept the pointers into the block
  // the buffers released (or into sums of another size), and the sums were
  // read there. They are set again once the sums are built.
  linE = nullptr;
  sqrE = nullptr;
  widthE = imgWidthE = patchA.width();
  heightE = imgHeightE = patchA.height();
  int64 rowInts = 4 * (static_cast<int64>(widthE) + 1);
  // An image reporting sides near INT32_MAX made the corner count overflow
  // int64 before the allocation bound saw it: held at the largest count.
  const int64 rows = static_cast<int64>(heightE) + 1;
  int64 count = rows > 0 && rowInts > INT64_MAX / rows ? INT64_MAX : rowInts * rows;
  bufA.linE.size(vcf_internal::checkedCount(count, 4));
  bufA.sqrE.size(vcf_internal::checkedCount(count, 4));
  if (!patchA.isA(eim_classIdOf(eim_CID_RGBByteImage))) {
    throw ert_Error("%s:\nunsupported image type %s", kCreateSignature, patchA.classId().name);
  }
  if (formatA != vcf_YRGB && formatA != vcf_YUV0) {
    throw ert_Error("%s:\nunsupported destination format '%i'", kCreateSignature, static_cast<int>(formatA));
  }
  const eim_RGBByteImage& image = static_cast<const eim_RGBByteImage&>(patchA);
  bool yuv = formatA == vcf_YUV0;
  uint32* lin = reinterpret_cast<uint32*>(bufA.linE.data);
  uint32* sqr = reinterpret_cast<uint32*>(bufA.sqrE.data);
  std::fill(lin, lin + rowInts, 0u);
  std::fill(sqr, sqr + rowInts, 0u);
  for (int32 r = 0; r < heightE; ++r) {
    const ebs_RGB* pixels = image.row(r);
    uint32* linAbove = lin + r * rowInts;
    uint32* sqrAbove = sqr + r * rowInts;
    uint32* linRow = linAbove + rowInts;
    uint32* sqrRow = sqrAbove + rowInts;
    std::fill(linRow, linRow + 4, 0u);
    std::fill(sqrRow, sqrRow + 4, 0u);
    uint32 linSums[4] = {0, 0, 0, 0};
    uint32 sqrSums[4] = {0, 0, 0, 0};
    for (int32 i = 0; i < widthE; ++i) {
      uint32 values[4];
      channels(pixels[i], yuv, values);
      int64 at = 4 * (static_cast<int64>(i) + 1);
      for (int32 c = 0; c < 4; ++c) {
        linSums[c] += values[c];
        sqrSums[c] += values[c] * values[c];
        linRow[at + c] = linSums[c] + linAbove[at + c];
        sqrRow[at + c] = sqrSums[c] + sqrAbove[at + c];
      }
    }
  }
  xE = 0;
  yE = 0;
  intWidthE = static_cast<int32>(rowInts);
  linE = bufA.linE.data;
  sqrE = bufA.sqrE.data;
}

int32 vcf_Patch::borderDistance() const {
  // In 64 bits: a stored image size or position near the int32 ends (an
  // image width of INT32_MIN, a column of INT32_MAX) overflowed
  // width - 1 - x. A distance below the int32 range is held at its end.
  const int64 nearest = std::min({int64{xE}, int64{yE}, int64{imgWidthE} - 1 - xE, int64{imgHeightE} - 1 - yE});
  return static_cast<int32>(std::max<int64>(nearest, INT32_MIN));
}

float vcf_Patch::invDev(int32 channelA) const {
  if (linE == nullptr || sqrE == nullptr) {
    throw ert_Error("float vcf_Patch::invDev( int32 channelA ) const:\npatch has no integral images");
  }
  // A corner holds four channels: another index read the corners beside
  // the window's, before the sums or past their end.
  if (channelA < 0 || channelA > 3) {
    throw ert_Error("float vcf_Patch::invDev( int32 channelA ) const:\nchannel %i is not 0 to 3", channelA);
  }
  float n = static_cast<float>(static_cast<int32>(static_cast<uint32>(widthE) * static_cast<uint32>(heightE)));
  float s = static_cast<float>(linSum(0, 0, widthE, heightE, channelA));
  float q = static_cast<float>(sqrSum(0, 0, widthE, heightE, channelA));
  float v = n * q - s * s;
  if (!(v > 0.0f)) return 0.0f;
  return static_cast<float>(static_cast<double>(n) / std::sqrt(static_cast<double>(v)));
}

esm_OutStream& vcf_Patch::write(esm_OutStream& outA) const {
  vcf_internal::writeHead(*this, outA, kVersion);
  writeField(outA, "width =     ", 0, [&] { outA.write(widthE); });
  writeField(outA, "height =    ", 0, [&] { outA.write(heightE); });
  writeField(outA, "img width = ", 0, [&] { outA.write(imgWidthE); });
  writeField(outA, "img height = ", 0, [&] { outA.write(imgHeightE); });
  writeField(outA, "int width = ", 0, [&] { outA.write(intWidthE); });
  writeField(outA, "x =         ", 0, [&] { outA.write(xE); });
  writeField(outA, "y =         ", 0, [&] { outA.write(yE); });
  return outA;
}

esm_InStream& vcf_Patch::read(esm_InStream& inA) {
  vcf_internal::readHead(*this, inA, kVersion);
  // The pointers go before the first field: a read failing after the window
  // grew kept them into the sums of the window before, and the sums of the
  // grown window were read past them.
  linE = nullptr;
  sqrE = nullptr;
  expectKey(inA, "width =");
  inA.read(widthE);
  expectKey(inA, "height =");
  inA.read(heightE);
  expectKey(inA, "img width =");
  inA.read(imgWidthE);
  expectKey(inA, "img height =");
  inA.read(imgHeightE);
  expectKey(inA, "int width =");
  inA.read(intWidthE);
  expectKey(inA, "x =");
  inA.read(xE);
  expectKey(inA, "y =");
  inA.read(yE);
  linE = nullptr;
  sqrE = nullptr;
  return inA;
}
