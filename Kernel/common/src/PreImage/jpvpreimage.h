// vpi_JpvPreImage: a whole image stored block-coded: luminance and optional
// chrominance through vpi_Jpv with the parameter sets that decode them. It
// expands on every request (nothing cached). The binary form closes its
// payload with a byte sum tested before any field changes; binary size is
// measured by updateBinarySize once the record is filled and read as stored.
#ifndef KERNEL_COMMON_SRC_PREIMAGE_JPVPREIMAGE_H_
#define KERNEL_COMMON_SRC_PREIMAGE_JPVPREIMAGE_H_

#include "Kernel/common/src/Image/preimage.h"
#include "Kernel/common/src/PreImage/codedplanes.h"

class vpi_JpvPreImage : public vpi_CodedRecord<eim_PreImage, vpi_JpvTraits> {
 public:
  vpi_JpvPreImage() {}
  vpi_JpvPreImage(const vpi_JpvPreImage& srcA);
  explicit vpi_JpvPreImage(const ebs_Object& objectA);
  ~vpi_JpvPreImage() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  // Any pre-image (a pre-cue too) is equal: no field is compared.
  bool operator==(const ebs_Object& objectA) const override { return eim_PreImage::operator==(objectA); }
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  eim_PreImage& operator=(const eim_PreImage& preImageA) override;
  virtual vpi_JpvPreImage& operator=(const vpi_JpvPreImage& srcA);

  virtual bool isCoded() const { return true; }
  virtual int32 binarySize() const { return binarySizeE; }

 private:
  void writeFields(esm_OutStream& outA) const;
  void readFields(esm_InStream& inA);
};

#endif  // KERNEL_COMMON_SRC_PREIMAGE_JPVPREIMAGE_H_
