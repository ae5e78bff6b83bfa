// vpi_JpvPreImageCreator: codes a gray, luminance-chrominance or colour
// image into a vpi_JpvPreImage: the luminance unchanged in size, its steps
// scaled by its contrast in the central ellipse against a reference
// contrast, the chrominance (unless colour is not allowed) reduced by the
// uv scale when that is below 1. Colour images are coded through their
// luminance-chrominance form; a file holding a luminance-chrominance image
// is read and coded. The working chrominance plane is rewritten by every
// call: one thread at a time per creator.
#ifndef KERNEL_COMMON_SRC_PREIMAGE_JPVPREIMAGECREATOR_H_
#define KERNEL_COMMON_SRC_PREIMAGE_JPVPREIMAGECREATOR_H_

#include "Kernel/common/src/Image/preimage.h"
#include "Kernel/common/src/PreImage/codingplanes.h"

class vpi_JpvPreImageCreator : public eim_PreImageCreator, public vpi_CodingSettings<vpi_JpvTraits> {
 public:
  vpi_JpvPreImageCreator() {}
  vpi_JpvPreImageCreator(const vpi_JpvPreImageCreator& creatorA);
  explicit vpi_JpvPreImageCreator(const ebs_Object& objectA);
  ~vpi_JpvPreImageCreator() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  // Any pre-image creator is equal: no field is compared.
  bool operator==(const ebs_Object& objectA) const override { return eim_PreImageCreator::operator==(objectA); }
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  eim_PreImageCreator& operator=(const eim_PreImageCreator& creatorA) override;
  // The settings; the working plane is not copied.
  virtual vpi_JpvPreImageCreator& operator=(const vpi_JpvPreImageCreator& creatorA);

  using eim_PreImageCreator::createPreImage;
  const ebs_ClassId& preImageClassId() const override;
  void createPreImage(const eim_Image& imageA, eim_PreImage& preImageA) const override;
  void createPreImage(const char* fileA, eim_PreImage& preImageA) const override;

  // The last reduced chrominance plane.
  mutable eim_UVByteImage uvWorkImage;
};

#endif  // KERNEL_COMMON_SRC_PREIMAGE_JPVPREIMAGECREATOR_H_
