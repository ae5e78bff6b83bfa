/*
 * Runs histogram equalisation as one stage of a processing chain, and copies, stores and reads
 * back the settings of that stage. epi_Module::in puts the carrier into dcrE and calls inProcess,
 * which finds its inputs there, obtains the output entries and leaves the pixel work to
 * histEqualizationE. Assignment, writing and reading walk the four carrier ids through one table,
 * so the three stay in step.
 */
#include "Kernel/common/src/API/hstequcnv.h"

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imageinfo.h"
#include "Kernel/common/src/Image/imagelib.h"

namespace {

// Appears as 2.00 in the text form; a stored 2.01 is refused on reading.
const int32 kHstEquVersion = 200;

struct IdField {
  // Used for writing, while bare is what readInPlace expects, so both texts must agree up to the
  // equals sign.
  const char* key;  // padded to the value column
  const char* bare;
  epi_DCRID epi_HstEquCnv::*field;
};

// Row order is storage order. The binary form has no keys, so swapping two rows would load stored
// ids into the wrong fields.
const IdField kIdFields[] = {
    {"in image id =           ", "in image id =", &epi_HstEquCnv::inImageIdE},
    {"in image info id =      ", "in image info id =", &epi_HstEquCnv::inImageInfoIdE},
    {"out image id =          ", "out image id =", &epi_HstEquCnv::outImageIdE},
    {"out image info id =     ", "out image info id =", &epi_HstEquCnv::outImageInfoIdE},
};

}  // namespace

epi_HstEquCnv::epi_HstEquCnv()
    : actionTypeE(epi_ENFORCE),
      imageSectionTypeE(epi_BOUNDING_BOX),
      inImageIdE(epi_MAIN_BYTE_IMAGE),
      inImageInfoIdE(epi_MAIN_IMAGE_INFO),
      outImageIdE(epi_MAIN_BYTE_IMAGE),
      outImageInfoIdE(epi_MAIN_IMAGE_INFO) {
  // The base constructor has just set this to true.
  processApprovedOnlyE = false;
}

// Starting from the default constructor gives the copy its own carrier and no parent; the
// assignment then brings in the settings.
epi_HstEquCnv::epi_HstEquCnv(const epi_HstEquCnv& cnvA) : epi_HstEquCnv() { operator=(cnvA); }

epi_HstEquCnv::~epi_HstEquCnv() {}

const ebs_ClassId& epi_HstEquCnv::classId() const { return epi_classIdOf(epi_CID_HstEquCnv); }

ebs_Object& epi_HstEquCnv::operator=(const ebs_Object& objectA) {
  return operator=(ebs_assignableAs<epi_HstEquCnv>(objectA, epi_classIdOf(epi_CID_HstEquCnv)));
}

epi_Module& epi_HstEquCnv::operator=(const epi_Module& moduleA) {
  // Without the cast this call would pick the epi_Module overload again and recurse without end.
  // The ebs_Object form also refuses a module of another class.
  operator=(static_cast<const ebs_Object&>(moduleA));
  return *this;
}

epi_HstEquCnv& epi_HstEquCnv::operator=(const epi_HstEquCnv& cnvA) {
  // The qualified name bypasses virtual dispatch, which would lead back to the override above.
  epi_Module::operator=(cnvA);
  actionTypeE = cnvA.actionTypeE;
  imageSectionTypeE = cnvA.imageSectionTypeE;
  for (const IdField& f : kIdFields) this->*f.field = cnvA.*f.field;
  histEqualizationE = cnvA.histEqualizationE;
  return *this;
}

void epi_HstEquCnv::inProcess() const {
  // Held first: the output entries may be the input entries.
  ebs_ObjectPtr imageHeld = epi_heldInput(dcrE, inImageIdE, "input image '%s' not found in data carrier");
  ebs_ObjectPtr infoHeld = epi_heldInput(dcrE, inImageInfoIdE, "input image info '%s' not found in data carrier");
  const epi_CommonDCR& in = dcrE;
  const eim_Image& image = in.image(inImageIdE);
  const eim_ImageInfo& info = in.imageInfo(inImageInfoIdE);

  ebs_ObjectPtr imageOut, infoOut;
  eim_Image& outImage =
      static_cast<eim_Image&>(epi_heldOutput(dcrE, outImageIdE, eim_classIdOf(eim_CID_ByteImage), imageOut));
  eim_ImageInfo& outInfo =
      static_cast<eim_ImageInfo&>(epi_heldOutput(dcrE, outImageInfoIdE, eim_classIdOf(eim_CID_ImageInfo), infoOut));
  // Copied before the skip test, so a skipped image still gets a complete output info.
  outInfo = info;
  // By now the output image entry exists. Under an id that was unused before, it stays an empty
  // image when the stage is skipped.
  if (actionTypeE != epi_ENFORCE && info.histogramEqualizationE) return;

  switch (imageSectionTypeE) {
    case epi_WHOLE_IMAGE:
      // Every pixel counts: the equaliser's rectangle form leaves out the
      // last column and row, which the whole image must not lose. An image
      // it cannot take is refused by the rectangle form all the same, with
      // the text of the other rectangle section.
      if (image.imageType() != eim_BYTE_IMAGE) {
        histEqualizationE.equalize(image, ets_IntRect(0, 0, image.width(), image.height()), outImage);
      }
      histEqualizationE.equalize(image, outImage);
      break;
    case epi_BOUNDING_BOX:
      // The conversion truncates the float corners: (1.9, 1.5)-(3.99, 2.2) becomes (1, 1)-(3, 2),
      // which counts columns 1 and 2 of row 1.
      histEqualizationE.equalize(image, ets_IntRect(info.boundingBoxE), outImage);
      break;
    case epi_BOUNDING_POLYGON:
      if (info.boundingPolygonE.size() == 0) {
        throw ert_Error("void epi_HstEquCnv::inProcess() const: no bounding polygon available");
      }
      histEqualizationE.equalize(image, info.boundingPolygonE, outImage);
      break;
    default:
      throw ert_Error("void epi_HstEquCnv::inProcess() const: unhandled image section type %s",
                      epi_name(imageSectionTypeE));
  }
  // Set last, so a refusal by the equaliser leaves the flag as it was copied.
  outInfo.histogramEqualizationE = true;
}

esm_OutStream& epi_HstEquCnv::write(esm_OutStream& outA) const {
  epi_Module::write(outA);
  // Binary form: seven bare values (version, action, section, four ids), then the equaliser's own
  // form.
  if (outA.ioType() != esm_IO_ASCII) {
    outA.write(kHstEquVersion);
    outA << actionTypeE << imageSectionTypeE;
    for (const IdField& f : kIdFields) outA << this->*f.field;
    histEqualizationE.write(outA);
    return outA;
  }
  outA.write("epi_HstEquCnv version = ");
  ebs_Version(kHstEquVersion).write(outA);
  outA.write("\naction type =           ");
  outA << actionTypeE;
  outA.write("\nimage section type =    ");
  outA << imageSectionTypeE;
  outA.put('\n');
  for (const IdField& f : kIdFields) {
    outA.write(f.key);
    outA << this->*f.field;
    outA.put('\n');
  }
  outA.write("histogram equalization:\n");
  histEqualizationE.write(outA);
  outA.put('\n');
  epi_writeEndLine(outA, classId());
  return outA;
}

esm_InStream& epi_HstEquCnv::read(esm_InStream& inA) {
  return epi_readWhole(*this, inA, &epi_HstEquCnv::readInPlace);
}

// Must take the fields in exactly the order write puts them. A failure halfway leaves this object
// partly filled, which is why read calls it on a copy.
esm_InStream& epi_HstEquCnv::readInPlace(esm_InStream& inA) {
  epi_Module::read(inA);
  bool text = inA.ioType() == esm_IO_ASCII;
  ebs_version(inA, classId(), kHstEquVersion, false);
  if (text) inA.expect("action type =");
  inA >> actionTypeE;
  if (text) inA.expect("image section type =");
  inA >> imageSectionTypeE;
  for (const IdField& f : kIdFields) {
    if (text) inA.expect(f.bare);
    inA >> this->*f.field;
  }
  if (text) inA.expect("histogram equalization:");
  histEqualizationE.read(inA);
  return inA;
}
