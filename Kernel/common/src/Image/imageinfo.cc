#include "Kernel/common/src/Image/imageinfo.h"

#include <cmath>
#include <cstring>

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Image/imagelib.h"

namespace {

const int32 kVersion = 200;

// The tag is the rest of its line, ended by a line feed or by a carriage
// return, whichever comes first (that character is consumed; the LF of a
// CR LF pair is skipped before the next label). The shared line reader
// drops a lone CR instead, which ran the tag of a file with CR line ends
// into the labels after it.
void readTagLine(esm_InStream& inA, ebs_String& tagA) {
  tagA = ebs_String();
  while (!inA.eof()) {
    char c = static_cast<char>(inA.get());
    if (c == '\n' || c == '\r') break;
    tagA += c;
  }
}

}  // namespace

eim_ImageInfo::eim_ImageInfo()
    : idE(0),
      sequenceNumberE(-1),
      sequenceCounterE(0),
      imageNumberE(0),
      principalMatrixE(1, 0, 0, 0, 1, 0, 0, 0, 1),
      confidenceE(0.0),
      backgroundSuppressionE(false),
      histogramEqualizationE(false) {}

eim_ImageInfo::eim_ImageInfo(const eim_ImageInfo& infoA) : eim_ImageInfo() { operator=(infoA); }

eim_ImageInfo::eim_ImageInfo(const ebs_Object& objectA) : eim_ImageInfo() { operator=(objectA); }

eim_ImageInfo& eim_ImageInfo::operator=(const eim_ImageInfo& infoA) {
  idE = infoA.idE;
  sequenceNumberE = infoA.sequenceNumberE;
  sequenceCounterE = infoA.sequenceCounterE;
  imageNumberE = infoA.imageNumberE;
  boundingBoxE = infoA.boundingBoxE;
  boundingPolygonE = infoA.boundingPolygonE;
  cameraParamE = infoA.cameraParamE;
  if (&infoA != this) imageTagE = infoA.imageTagE;
  principalMatrixE = infoA.principalMatrixE;
  acquisitionTimeE = infoA.acquisitionTimeE;
  confidenceE = infoA.confidenceE;
  backgroundSuppressionE = infoA.backgroundSuppressionE;
  histogramEqualizationE = infoA.histogramEqualizationE;
  return *this;
}

ebs_Object& eim_ImageInfo::operator=(const ebs_Object& objectA) {
  if (!objectA.isA(eim_classIdOf(eim_CID_ImageInfo))) {
    throw ert_Error("ebs_Object& eim_ImageInfo::operator=( const ebs_Object& objectA ): cannot convert class '%s&' into "
                    "'%s&'",
                    objectA.classId().name, "eim_ImageInfo");
  }
  return operator=(static_cast<const eim_ImageInfo&>(objectA));
}

bool eim_ImageInfo::operator==(const ebs_Object& objectA) const {
  if (!objectA.isA(eim_classIdOf(eim_CID_ImageInfo))) return false;
  const eim_ImageInfo& b = static_cast<const eim_ImageInfo&>(objectA);
  if (acquisitionTimeE.seconds != b.acquisitionTimeE.seconds) return false;
  if (idE != b.idE || sequenceNumberE != b.sequenceNumberE || sequenceCounterE != b.sequenceCounterE ||
      imageNumberE != b.imageNumberE) {
    return false;
  }
  if (!(boundingBoxE == b.boundingBoxE) || !(boundingPolygonE == b.boundingPolygonE) ||
      !(cameraParamE == b.cameraParamE)) {
    return false;
  }
  if (std::strcmp(imageTagE.cStr(), b.imageTagE.cStr()) != 0) return false;
  if (!(principalMatrixE == b.principalMatrixE)) return false;
  // The relative tolerance says nothing beyond the finite numbers: an
  // infinite difference is not above 1e-4 times an infinite magnitude and a
  // NaN is above nothing, so an infinite or NaN confidence compared equal to
  // every other. There the two must be the same value (two NaNs included).
  if (!std::isfinite(confidenceE) || !std::isfinite(b.confidenceE)) {
    if (!(confidenceE == b.confidenceE || (std::isnan(confidenceE) && std::isnan(b.confidenceE)))) return false;
  } else if (std::fabs(confidenceE - b.confidenceE) >
             1e-4 * std::max(std::fabs(confidenceE), std::fabs(b.confidenceE))) {
    return false;
  }
  return backgroundSuppressionE == b.backgroundSuppressionE && histogramEqualizationE == b.histogramEqualizationE;
}

const ebs_ClassId& eim_ImageInfo::classId() const { return eim_classIdOf(eim_CID_ImageInfo); }

esm_OutStream& eim_ImageInfo::write(esm_OutStream& outA) const {
  // The binary reader takes the tag up to its first zero byte, the text
  // reader up to the end of its line: a tag holding a zero byte (binary) or a
  // line end (text) read back cut, and every field after it from the wrong
  // place. Such a tag is refused before anything is written.
  const bool binary = outA.ioType() != esm_IO_ASCII;
  if (binary ? std::memchr(imageTagE.cStr(), 0, static_cast<size_t>(imageTagE.length)) != nullptr
             : std::strpbrk(imageTagE.cStr(), "\r\n") != nullptr) {
    throw ert_Error("esm_OutStream& eim_ImageInfo::write( esm_OutStream& outA ) const: the image tag holds a %s, which "
                    "the %s form cannot carry",
                    binary ? "zero byte" : "line end", binary ? "binary" : "text");
  }
  // The text reader skips the blanks after the label, and a tag that starts
  // with one read back without it.
  if (!binary && (imageTagE.cStr()[0] == ' ' || imageTagE.cStr()[0] == '\t')) {
    throw ert_Error("esm_OutStream& eim_ImageInfo::write( esm_OutStream& outA ) const: the image tag starts with a "
                    "blank, which the text form cannot carry");
  }
  ebs_Object::write(outA);
  if (binary) {
    ebs_Version(kVersion).write(outA);
    for (int32 i = 0; i < imageTagE.length; ++i) outA.write(imageTagE.cStr()[i]);
    outA.write('\0');
    outA.write(acquisitionTimeE.seconds);
    outA.write(idE);
    outA.write(sequenceNumberE);
    outA.write(sequenceCounterE);
    outA.write(imageNumberE);
    outA.write(boundingBoxE.vecMin.x);
    outA.write(boundingBoxE.vecMin.y);
    outA.write(boundingBoxE.vecMax.x);
    outA.write(boundingBoxE.vecMax.y);
    boundingPolygonE.write(outA);
    cameraParamE.write(outA);
    principalMatrixE.write(outA);
    outA.write(confidenceE);
    outA.write(backgroundSuppressionE);
    outA.write(histogramEqualizationE);
    return outA;
  }
  outA.write("version = ");
  ebs_Version(kVersion).write(outA);
  outA.put('\n');
  outA.write("acquisition time = ");
  acquisitionTimeE.write(outA);  // ends its own line
  outA.write("image tag =        ");
  // The whole tag, a zero byte in it included: written as a C string it was
  // cut at that byte and read back shorter, though the write reported done
  // (the text reader keeps every byte up to the line end).
  for (int32 i = 0; i < imageTagE.length; ++i) outA.put(imageTagE.cStr()[i]);
  outA.put('\n');
  outA.write("id =               ");
  outA.write(idE);
  outA.put('\n');
  outA.write("sequence number =  ");
  outA.write(sequenceNumberE);
  outA.put('\n');
  outA.write("sequence counter = ");
  outA.write(sequenceCounterE);
  outA.put('\n');
  outA.write("image number =     ");
  outA.write(imageNumberE);
  outA.put('\n');
  outA.write("bounding box:\n");
  boundingBoxE.writeFields(outA);
  outA.put('\n');
  outA.write("bounding polygon =\n");
  boundingPolygonE.write(outA);
  outA.put('\n');
  outA.write("camera param:\n");
  cameraParamE.write(outA);
  outA.put('\n');
  outA.write("principal matrix:\n");
  principalMatrixE.write(outA);
  outA.put('\n');
  outA.write("confidence =  ");
  outA.write(confidenceE);
  outA.put('\n');
  outA.write("background suppression =  ");
  outA.write(backgroundSuppressionE);
  outA.put('\n');
  outA.write("histogram equalization =  ");
  outA.write(histogramEqualizationE);
  outA.put('\n');
  return outA;
}

esm_InStream& eim_ImageInfo::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  bool text = inA.ioType() == esm_IO_ASCII;
  if (text) inA.expect("version =");
  ebs_Version stored;
  stored.read(inA);
  ebs_Version(kVersion).checkNewer(stored, classId());
  if (!text) {
    imageTagE.readZeroTerminated(inA);
    inA.read(acquisitionTimeE.seconds);
    inA.read(idE);
    inA.read(sequenceNumberE);
    inA.read(sequenceCounterE);
    inA.read(imageNumberE);
    inA.read(boundingBoxE.vecMin.x);
    inA.read(boundingBoxE.vecMin.y);
    inA.read(boundingBoxE.vecMax.x);
    inA.read(boundingBoxE.vecMax.y);
    boundingPolygonE.read(inA);
    cameraParamE.read(inA);
    principalMatrixE.read(inA);
    inA.read(confidenceE);
    inA.read(backgroundSuppressionE);
    inA.read(histogramEqualizationE);
    return inA;
  }
  inA.expect("acquisition time =");
  inA.skipBlanks();
  acquisitionTimeE.read(inA);
  inA.expect("image tag =");
  inA.skipBlanks();
  readTagLine(inA, imageTagE);
  inA.expect("id =");
  inA.read(idE);
  inA.expect("sequence number =");
  inA.read(sequenceNumberE);
  inA.expect("sequence counter =");
  inA.read(sequenceCounterE);
  inA.expect("image number =");
  inA.read(imageNumberE);
  inA.expect("bounding box:");
  boundingBoxE.readFields(inA);
  inA.expect("bounding polygon =");
  boundingPolygonE.read(inA);
  inA.expect("camera param:");
  cameraParamE.read(inA);
  inA.expect("principal matrix:");
  principalMatrixE.read(inA);
  inA.expect("confidence =");
  inA.read(confidenceE);
  inA.expect("background suppression =");
  inA.read(backgroundSuppressionE);
  inA.expect("histogram equalization =");
  inA.read(histogramEqualizationE);
  return inA;
}

void eim_ImageInfo::free() {
  imageTagE = ebs_String();
  boundingPolygonE.free();
}
