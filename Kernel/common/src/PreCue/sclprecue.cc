/*
 * Implements a pre-cue that keeps its gray image and graph uncoded and streams them with a
 * measured size and hash. Writing and reading go through one pair of field functions, framed with
 * a checksum in the current binary version and bare in the older one. Assignments from a base type
 * pass a class check before they reach the typed copy.
 */
#include "Kernel/common/src/PreCue/sclprecue.h"

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/dt_internal.h"
#include "Kernel/common/src/PreCue/precue_internal.h"
#include "Kernel/common/src/PreImage/checkedform.h"

namespace {

const int32 kVersion = 101;
const char* const kReadSignature = "esm_InStream& vpt_SclPreCue::read( esm_InStream& inA )";

}  // namespace

vpt_SclPreCue::vpt_SclPreCue(const vpt_SclPreCue& srcA) : ert_RefCounted(), evc_PreCue() { operator=(srcA); }

vpt_SclPreCue::vpt_SclPreCue(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vpt_SclPreCue::operator=(const ebs_Object& objectA) {
  return operator=(vpt_internal::assignable<vpt_SclPreCue>(objectA, vpt_CID_SclPreCue));
}

evc_PreCue& vpt_SclPreCue::operator=(const evc_PreCue& preCueA) {
  // Going through the ebs_Object overload adds the class check: another kind of pre-cue throws
  // instead of being copied in part.
  operator=(static_cast<const ebs_Object&>(preCueA));
  return *this;
}

vpt_SclPreCue& vpt_SclPreCue::operator=(const vpt_SclPreCue& srcA) {
  if (this == &srcA) return *this;
  evc_PreCue::operator=(static_cast<const evc_PreCue&>(srcA));
  idE = srcA.idE;
  image = static_cast<const ebs_Object&>(srcA.image);
  graph = srcA.graph;
  binarySizeE = srcA.binarySizeE;
  hashE = srcA.hashE;
  return *this;
}

const ebs_ClassId& vpt_SclPreCue::classId() const { return vpt_classIdOf(vpt_CID_SclPreCue); }

void vpt_SclPreCue::getByteImage(eim_ByteImage& imageA) const { imageA = static_cast<const ebs_Object&>(image); }

void vpt_SclPreCue::getGraph(egp_SpatialGraph& graphA) const { graphA = graph; }

void vpt_SclPreCue::init() {
  idE = 0;
  binarySizeE = 0;
  hashE = 0;
}

// The fields are public and nothing refreshes these two values on a change, so call this again
// after altering the id, image or graph.
void vpt_SclPreCue::updateBinarySizeAndHash() {
  // Both values are part of the form being measured. Without the reset a second call would hash
  // the earlier results and give a different hash for the same content.
  binarySizeE = 0;
  hashE = 0;
  ebs_ByteArr bytes;
  vpi_binaryForm(*this, bytes);
  uint32 hash = 0;
  // Bytes 1, 2, 3, 4, 5 give 1 + 4 + 12 + 32 + 5 = 54; the sum wraps modulo 2^32.
  for (int32 i = 0; i < bytes.size(); ++i) hash += static_cast<uint32>(bytes[i]) << (i & 3);
  binarySizeE = bytes.size();
  hashE = hash;
}

void vpt_SclPreCue::writeFields(esm_OutStream& outA) const {
  vde_internal::writeField(outA, "id =    ", idE);
  vde_internal::writeField(outA, "image = ", image);
  vde_internal::writeField(outA, "graph = ", graph);
  vde_internal::writeField(outA, "binary size = ", binarySizeE);
  // Unsigned: "%u" in text.
  bool text = vde_internal::isText(outA);
  if (text) outA.write("hash =        ");
  outA.write(hashE);
  if (text) outA.newLine();
}

// Must take the fields in the order writeFields puts them, since the binary form carries no
// labels. Both versions are read through here, so a new field would need a version test.
void vpt_SclPreCue::readFields(esm_InStream& inA) {
  vde_internal::readField(inA, "id =", idE);
  vde_internal::readField(inA, "image =", image);
  vde_internal::readField(inA, "graph =", graph);
  vde_internal::readField(inA, "binary size =", binarySizeE);
  if (vde_internal::isText(inA)) inA.expect("hash =");
  inA.read(hashE);
}

esm_OutStream& vpt_SclPreCue::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  vpi_writeFramed(outA, [this](esm_OutStream& fieldsA) { writeFields(fieldsA); });
  return outA;
}

esm_InStream& vpt_SclPreCue::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  int32 version = ebs_version(inA, classId(), kVersion, true);
  // Version 1.00 kept its fields unframed.
  if (version <= 100) {
    readFields(inA);
    return inA;
  }
  vpi_readFramed(inA, kReadSignature, [this](esm_InStream& fieldsA) { readFields(fieldsA); });
  return inA;
}
