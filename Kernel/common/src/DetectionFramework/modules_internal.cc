/*
 * Picks the image for a run out of an object set, writes results into a carrier without altering
 * objects shared with others, and turns command texts and untyped arguments into typed values.
 * Entries are shared by reference between sets, so the writers replace an entry with a clone
 * before its content changes.
 */
#include "Kernel/common/src/DetectionFramework/modules_internal.h"

#include <cstring>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Image/image.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"

namespace vde_internal {

eim_ImagePtr frameImage(ebs_ObjectSet& setA, bool colourA, const char* sigA) {
  eim_ImagePtr image;
  if (colourA && setA.contains(epi_MAIN_UV_IMAGE)) {
    image.create(eim_classIdOf(eim_CID_SegmLCByteImage));
    static_cast<eim_SegmLCByteImage&>(*image.get())
        .imagePtr(setA.objectRef(epi_MAIN_BYTE_IMAGE).ptr(), setA.objectRef(epi_MAIN_UV_IMAGE).ptr());
    return image;
  }
  const ebs_ObjectRef& entry = setA.objectRef(epi_MAIN_BYTE_IMAGE);
  // Tested first because the class check below dereferences the object.
  if (entry.isNull()) throw ert_Error("%s:\nepi_MAIN_BYTE_IMAGE holds no object", sigA);
  if (!entry.get()->isA(eim_classIdOf(eim_CID_Image)) || dynamic_cast<eim_Image*>(entry.get()) == nullptr) {
    throw ert_Error("%s:\nepi_MAIN_BYTE_IMAGE holds %s, not an image", sigA, entry.get()->classId().name);
  }
  image = entry.ptr();
  return image;
}

void ownEntries(epi_CommonDCR& dcrA, const ebs_ObjectSet& entriesA) {
  // entriesA may be the carrier's own set: taken aside first.
  ebs_ObjectSet entries;
  entries.shareFrom(entriesA);
  // Freeing comes before sharing, so the old entries are gone and only those set aside are left to
  // be shared in.
  dcrA.free();
  dcrA.objectSet().shareFrom(entries);
}

void setOwnConfidence(epi_CommonDCR& dcrA, float confA) {
  for (uint32 id : {static_cast<uint32>(epi_MAIN_IMAGE_INFO), static_cast<uint32>(epi_CONFIDENCE)}) {
    ebs_ObjectSet& set = dcrA.objectSet();
    if (!set.contains(static_cast<int32>(id))) continue;
    ebs_ObjectRef& entry = set.objectRef(static_cast<int32>(id));
    // setConfidence below then writes into the clones, not into objects that other sets may share.
    // Absent ids and entries without an object are passed over.
    if (!entry.isNull()) entry = entry.get()->clone();
  }
  dcrA.setConfidence(confA);
}

void storeCopy(epi_CommonDCR& dcrA, uint32 idA, const ebs_Object& valueA) {
  // Cloned before the slot is touched, so valueA may be the very object stored under idA.
  ebs_ObjectPtr copy = valueA.clone();
  dcrA.set(idA) = copy;
}

Command commandOf(const ebs_String& commandA) {
  static const struct {
    const char* text;
    Command command;
  } kCommands[] = {
      {"set range", kSetRange},           {"set scale range", kSetScaleRange},  {"set roll", kSetRoll},
      {"set roll range", kSetRollRange},  {"set pan range", kSetPanRange},      {"set tilt range", kSetTiltRange},
      {"set region", kSetRegion},         {"set sensitivity", kSetSensitivity}, {"set max objects", kSetMaxObjects},
      {"set smoothness", kSetSmoothness}, {"set quality", kSetQuality},
  };
  const char* text = commandA.cStr();
  if (text == nullptr) return kNoCommand;
  for (const auto& entry : kCommands) {
    // The length test rejects a text with an embedded null: "set roll", a null and more characters
    // would satisfy strcmp alone.
    if (std::strcmp(text, entry.text) == 0 && static_cast<size_t>(commandA.length) == std::strlen(entry.text)) {
      return entry.command;
    }
  }
  return kNoCommand;
}

// Only null is detected. The caller must supply as many floats as the command reads, for example
// two for a range.
const float* floatArgs(const void* argPtrA, const ebs_String& commandA, const char* sigA) {
  if (argPtrA == nullptr) throw ert_Error("%s:\ncommand '%s' needs values", sigA, commandA.cStr());
  return static_cast<const float*>(argPtrA);
}

const int32* intArgs(const void* argPtrA, const ebs_String& commandA, const char* sigA) {
  if (argPtrA == nullptr) throw ert_Error("%s:\ncommand '%s' needs values", sigA, commandA.cStr());
  return static_cast<const int32*>(argPtrA);
}

}  // namespace vde_internal
