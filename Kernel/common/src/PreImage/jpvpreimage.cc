/*
 * Copies, identifies and streams a block-coded image record. The copy constructors and the
 * assignments from a base reference all end in the typed assignment, which copies the base part
 * and then the planes, after a class check where the source type is open. Writing and reading
 * mirror each other: object part, version, then a frame around the head and tail fields, so a
 * change on one side needs the same change on the other.
 */
#include "Kernel/common/src/PreImage/jpvpreimage.h"

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/PreImage/preimagelib.h"

namespace {

const int32 kVersion = 100;

}  // namespace

vpi_JpvPreImage::vpi_JpvPreImage(const vpi_JpvPreImage& srcA)
    : ert_RefCounted(), vpi_CodedRecord<eim_PreImage, vpi_JpvTraits>() {
  operator=(srcA);
}

vpi_JpvPreImage::vpi_JpvPreImage(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vpi_JpvPreImage::operator=(const ebs_Object& objectA) {
  if (objectA.isA(classId())) {
    if (const vpi_JpvPreImage* source = dynamic_cast<const vpi_JpvPreImage*>(&objectA)) return operator=(*source);
  }
  throw ert_Error("ebs_Object& vpi_JpvPreImage::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' "
                  "into '%s&'",
                  objectA.classId().name, classId().name);
}

eim_PreImage& vpi_JpvPreImage::operator=(const eim_PreImage& preImageA) {
  // The cast picks the overload that checks the class; without it this call would choose this same
  // function again and never end.
  operator=(static_cast<const ebs_Object&>(preImageA));
  return *this;
}

vpi_JpvPreImage& vpi_JpvPreImage::operator=(const vpi_JpvPreImage& srcA) {
  if (this == &srcA) return *this;
  eim_PreImage::operator=(static_cast<const eim_PreImage&>(srcA));
  assignPlanes(srcA);
  return *this;
}

const ebs_ClassId& vpi_JpvPreImage::classId() const { return vpi_classIdOf(vpi_CID_JpvPreImage); }

void vpi_JpvPreImage::writeFields(esm_OutStream& outA) const {
  writeHead(outA);
  writeTail(outA);
}

void vpi_JpvPreImage::readFields(esm_InStream& inA) {
  readHead(inA);
  readTail(inA);
}

esm_OutStream& vpi_JpvPreImage::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  vpi_writeFramed(outA, [this](esm_OutStream& fieldsA) { writeFields(fieldsA); });
  return outA;
}

esm_InStream& vpi_JpvPreImage::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  // The signature passed here opens the error text when the frame is refused, as in "checksum test
  // failed".
  vpi_readFramed(inA, "esm_InStream& vpi_JpvPreImage::read( esm_InStream& inA )",
                 [this](esm_InStream& fieldsA) { readFields(fieldsA); });
  return inA;
}
