// What the coded-record creators share before coding: the planes of an
// input image, the contrast factor that scales the luminance steps, and
// the coding settings with their stored lines.
#ifndef KERNEL_COMMON_SRC_PREIMAGE_CODINGPLANES_H_
#define KERNEL_COMMON_SRC_PREIMAGE_CODINGPLANES_H_

#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/uvbyteimage.h"
#include "Kernel/common/src/PreImage/checkedform.h"
#include "Kernel/common/src/PreImage/jpv.h"

// A gray image is the luminance alone. A luminance-chrominance image gives
// its Y plane and, when allowColorA, its UV plane, which must have the Y
// plane's size ("<signatureA>:\nLuminance and crominance images differ in
// size.") and no offset ("<signatureA>:\nOffset between luminance and
// crominance image."). False for any other class, nothing set.
bool vpi_codingPlanes(const eim_Image& imageA, bool allowColorA, const char* signatureA,
                      const eim_ByteImage*& lumaA, const eim_UVByteImage*& chromaA);

// d / refContrastA with d the standard deviation of the pixels inside the
// centred ellipse of radiusA percent of the half sides (row coordinates
// with 8 fractional bits); 1 when refContrastA is 0 or less. A plane
// without measured pixels, a plane of height 0 included, gives 0. The
// ellipse's integer formulas are 32-bit and wrap modulo 2^32.
float vpi_contrastFactor(const eim_ByteImage& imageA, int32 radiusA, float refContrastA);

// The settings both creators code with, over one library's codec records.
template <class TraitsA>
class vpi_CodingSettings {
 public:
  bool allowColor = true;
  float uvScale = 1.0f;
  vpi_JpvParamOf<TraitsA> yParam;
  vpi_JpvParamOf<TraitsA> uvParam;
  float yRefContrast = -1.0f;

 protected:
  void assignSettings(const vpi_CodingSettings& srcA) {
    allowColor = srcA.allowColor;
    uvScale = srcA.uvScale;
    yParam = srcA.yParam;
    uvParam = srcA.uvParam;
    yRefContrast = srcA.yRefContrast;
  }
  // The lines from "uv scale" on; "allow color" stands apart in the
  // pre-cue creator's form.
  void writeCodingLines(esm_OutStream& outA) const {
    vpi_writeField(outA, "uv scale = ", uvScale);
    vpi_writeField(outA, "y param =  ", yParam);
    vpi_writeField(outA, "uv param = ", uvParam);
    vpi_writeField(outA, "y ref contrast = ", yRefContrast);
  }
  void readCodingLines(esm_InStream& inA) {
    vpi_readField(inA, "uv scale =", uvScale);
    vpi_readField(inA, "y param =", yParam);
    vpi_readField(inA, "uv param =", uvParam);
    vpi_readField(inA, "y ref contrast =", yRefContrast);
  }
  // yParam with factor and base scaled by lumaA's contrast factor.
  vpi_JpvParamOf<TraitsA> adaptedParam(const eim_ByteImage& lumaA) const {
    float k = vpi_contrastFactor(lumaA, yParam.radius, yRefContrast);
    vpi_JpvParamOf<TraitsA> adapted(yParam);
    adapted.factor = adapted.factor * k;
    adapted.base = adapted.base * k;
    return adapted;
  }
};

#endif  // KERNEL_COMMON_SRC_PREIMAGE_CODINGPLANES_H_
