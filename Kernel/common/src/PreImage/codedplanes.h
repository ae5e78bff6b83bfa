// The coded planes the block-coded records share (vpi_JpvPreImage and the
// pre-cue library's vpt_JpvPreCue): luminance and optional chrominance coded
// with the block image codec of one library (TraitsA, see jpv.h), the sizes,
// the record's binary size, the chrominance's scale and the two parameter
// sets that coded the planes. Decoding builds a codec each time; nothing is
// cached.
#ifndef KERNEL_COMMON_SRC_PREIMAGE_CODEDPLANES_H_
#define KERNEL_COMMON_SRC_PREIMAGE_CODEDPLANES_H_

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Image/filterwarp.h"
#include "Kernel/common/src/Image/preimage.h"
#include "Kernel/common/src/PreImage/checkedform.h"
#include "Kernel/common/src/PreImage/jpv.h"

template <class TraitsA>
class vpi_CodedPlanes {
 public:
  // The luminance at the size recorded in yData.
  void decodeLuminance(eim_ByteImage& imageA) const {
    vpi_JpvOf<TraitsA> codec(yParam);
    codec.decode(yData, imageA);
  }
  // At the size recorded in uvData when uvScale is exactly 1; otherwise
  // magnified by 1 / uvScale into widthE x heightE, a size the luminance
  // data must be able to hold ("invalid stream" otherwise).
  void decodeChroma(eim_UVByteImage& imageA) const {
    vpi_JpvOf<TraitsA> codec(uvParam);
    if (uvScale == 1.0f) {
      codec.decode(uvData, imageA);
      return;
    }
    // The expansion takes the luminance's size, which the luminance stream
    // must be able to describe (at most 8 coded bytes per stored byte, 2 per
    // block of 64 pixels): a stored size beyond that is corrupt data, not
    // an allocation to make.
    if (static_cast<int64>(widthE) * heightE > 256 * static_cast<int64>(yData.size())) {
      throw ert_Error("%s:\ninvalid stream", "void vpi_CodedPlanes::decodeChroma( eim_UVByteImage& imageA ) const");
    }
    eim_UVByteImage coded;
    codec.decode(uvData, coded);
    ets_Float2DAlt scale;
    scale.setScale(1.0f / uvScale, ets_Float2DVec(0.0f, 0.0f));
    eim_filterWarp(imageA, coded, scale, widthE, heightE, 3.0f, true);
  }

  int32 widthE = 0;
  int32 heightE = 0;
  int32 binarySizeE = 0;
  ebs_ByteArr yData;
  ebs_ByteArr uvData;
  float uvScale = 1.0f;
  vpi_JpvParamOf<TraitsA> yParam;
  vpi_JpvParamOf<TraitsA> uvParam;

 protected:
  void assignPlanes(const vpi_CodedPlanes& srcA) {
    widthE = srcA.widthE;
    heightE = srcA.heightE;
    binarySizeE = srcA.binarySizeE;
    yData = srcA.yData;
    uvData = srcA.uvData;
    uvScale = srcA.uvScale;
    yParam = srcA.yParam;
    uvParam = srcA.uvParam;
  }
  // Sizes, binary size and the two planes; the pre-cue puts its graph
  // between these and the tail.
  void writeHead(esm_OutStream& outA) const {
    vpi_writeField(outA, "width =       ", widthE);
    vpi_writeField(outA, "height =      ", heightE);
    vpi_writeField(outA, "binary size = ", binarySizeE);
    vpi_writeField(outA, "y data =      ", yData);
    vpi_writeField(outA, "uv data =     ", uvData);
  }
  void writeTail(esm_OutStream& outA) const {
    vpi_writeField(outA, "uv scale =    ", uvScale);
    vpi_writeField(outA, "y param =     ", yParam);
    vpi_writeField(outA, "uv param =    ", uvParam);
  }
  void readHead(esm_InStream& inA) {
    vpi_readField(inA, "width =", widthE);
    vpi_readField(inA, "height =", heightE);
    vpi_readField(inA, "binary size =", binarySizeE);
    vpi_readField(inA, "y data =", yData);
    vpi_readField(inA, "uv data =", uvData);
  }
  void readTail(esm_InStream& inA) {
    vpi_readField(inA, "uv scale =", uvScale);
    vpi_readField(inA, "y param =", yParam);
    vpi_readField(inA, "uv param =", uvParam);
  }
};

// The pre-image operations of a coded record over BaseA (eim_PreImage or a
// pre-image base derived from it): sizes as stored, the planes decoded on
// every request, chrominance when there are coded bytes of it.
template <class BaseA, class TraitsA>
class vpi_CodedRecord : public BaseA, public vpi_CodedPlanes<TraitsA> {
 public:
  void free() override {}
  int32 width() const override { return this->widthE; }
  int32 height() const override { return this->heightE; }
  bool hasByteImage() const override { return true; }
  void getByteImage(eim_ByteImage& imageA) const override { this->decodeLuminance(imageA); }
  bool hasUVByteImage() const override { return this->uvData.size() > 0; }
  void getUVByteImage(eim_UVByteImage& imageA) const override { this->decodeChroma(imageA); }

  // The length of the record's complete binary form.
  void updateBinarySize() {
    this->binarySizeE = 0;
    ebs_ByteArr bytes;
    vpi_binaryForm(*this, bytes);
    this->binarySizeE = bytes.size();
  }
};

#endif  // KERNEL_COMMON_SRC_PREIMAGE_CODEDPLANES_H_
