/*
 * Copies and stores tracking results, and supplies the defaults of the abstract tracker. An array
 * writes its count and then each record in full, and a record writes its graph nested, followed by
 * id and confidence; reading takes the same order. Both read methods fill temporary storage first
 * and replace the object's contents only once everything has been read. Assignment from a general
 * object goes through a class check and then the typed assignment.
 */
#include "Kernel/common/src/DetectionFramework/tracker.h"

#include <vector>

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/dt_internal.h"

namespace {

// The write and read methods use the same constant, so a change of layout has to be made on both
// sides together. Records and arrays are versioned separately because each record carries its own
// header inside an array.
const int32 kTrackInfoVersion = 100;
const int32 kTrackInfoArrVersion = 100;
// A record's binary form: its header (10), a graph's header and counts, id
// and confidence: never fewer bytes than this.
const int64 kMinTrackInfoBytes = 24;

}  // namespace

// ---- vde_TrackInfo ----

vde_TrackInfo::vde_TrackInfo(const vde_TrackInfo& infoA) : ert_RefCounted(), ebs_Object(infoA) { operator=(infoA); }

vde_TrackInfo::vde_TrackInfo(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vde_TrackInfo::operator=(const ebs_Object& objectA) {
  // The checked reference has the static type vde_TrackInfo, so this call picks the typed overload
  // below and does not recurse.
  return operator=(vde_internal::assignable<vde_TrackInfo>(objectA, vde_CID_TrackInfo));
}

vde_TrackInfo& vde_TrackInfo::operator=(const vde_TrackInfo& infoA) {
  if (this == &infoA) return *this;
  graph = infoA.graph;
  id = infoA.id;
  conf = infoA.conf;
  return *this;
}

// Ids, graphs and confidences are not compared: records with ids 1 and 7 are equal, so this cannot
// tell whether a track changed.
bool vde_TrackInfo::operator==(const ebs_Object& objectA) const {
  return objectA.isA(vde_classIdOf(vde_CID_TrackInfo));
}

const ebs_ClassId& vde_TrackInfo::classId() const { return vde_classIdOf(vde_CID_TrackInfo); }

esm_OutStream& vde_TrackInfo::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kTrackInfoVersion, true);
  bool text = vde_internal::isText(outA);
  if (text) outA.write("graph = ");
  outA.writeNested(graph);
  if (text) outA.newLine();
  vde_internal::writeField(outA, "id =    ", id);
  vde_internal::writeField(outA, "conf = ", conf);
  return outA;
}

esm_InStream& vde_TrackInfo::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kTrackInfoVersion, true);
  // Read into a copy: a form cut or refused after its graph left the new
  // graph with the former id and confidence, a record of neither.
  vde_TrackInfo stored(*this);
  if (vde_internal::isText(inA)) inA.expect("graph =");
  {
    // Counterpart of writeNested in write. The inner block ends the nesting before id is read,
    // since id and conf belong to the record and not to the graph.
    esm_InStream::Nesting nesting(inA);
    stored.graph.read(inA);
  }
  vde_internal::readField(inA, "id =", stored.id);
  vde_internal::readField(inA, "conf =", stored.conf);
  *this = stored;
  return inA;
}

// ---- vde_TrackInfoArr ----

vde_TrackInfoArr::vde_TrackInfoArr(const vde_TrackInfoArr& arrA) : ert_RefCounted(), ebs_Object(arrA), Arr() {
  operator=(arrA);
}

vde_TrackInfoArr::vde_TrackInfoArr(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vde_TrackInfoArr::operator=(const ebs_Object& objectA) {
  return operator=(vde_internal::assignable<vde_TrackInfoArr>(objectA, vde_CID_TrackInfoArr));
}

vde_TrackInfoArr& vde_TrackInfoArr::operator=(const vde_TrackInfoArr& arrA) {
  if (this == &arrA) return *this;
  Arr::operator=(arrA);
  return *this;
}

bool vde_TrackInfoArr::operator==(const ebs_Object& objectA) const {
  return objectA.isA(vde_classIdOf(vde_CID_TrackInfoArr));
}

const ebs_ClassId& vde_TrackInfoArr::classId() const { return vde_classIdOf(vde_CID_TrackInfoArr); }

esm_OutStream& vde_TrackInfoArr::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kTrackInfoArrVersion, true);
  bool text = vde_internal::isText(outA);
  if (text) outA.write("size = ");
  outA.write(sizeE);
  if (text) outA.write("\n");
  for (int32 i = 0; i < sizeE; ++i) {
    // Each element repeats the full record form with its own header, which is why the minimum size
    // per record includes one.
    data[i].write(outA);
    if (text) outA.write("\n");
  }
  return outA;
}

esm_InStream& vde_TrackInfoArr::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kTrackInfoArrVersion, true);
  if (vde_internal::isText(inA)) inA.expect("size =");
  int32 n = 0;
  inA.read(n);
  // Has to come before the vector is sized: a negative n cast to size_t would become a huge
  // length. A count of 1000, for example, needs at least 1000 * 24 = 24000 bytes of input.
  inA.checkCount(n, kMinTrackInfoBytes, "esm_InStream& vde_TrackInfoArr::read( esm_InStream& inA )");
  // Read aside first: a form cut or refused inside a later record left the
  // array resized, its first records replaced and the rest default.
  std::vector<vde_TrackInfo> stored(static_cast<size_t>(n));
  for (vde_TrackInfo& info : stored) info.read(inA);
  // Reached only when all n records were read, since an error in the loop above leaves the method
  // first. A stored count of 0 is valid and leaves an empty array.
  Arr::size(n);
  for (int32 i = 0; i < n; ++i) data[i] = stored[static_cast<size_t>(i)];
  return inA;
}

// ---- vde_Tracker ----

ebs_Object& vde_Tracker::operator=(const ebs_Object& objectA) {
  return operator=(vde_internal::assignable<vde_Tracker>(objectA, vde_CID_Tracker));
}

// The base class has no fields of its own to copy, so a concrete tracker has to copy its state in
// its own assignment.
vde_Tracker& vde_Tracker::operator=(const vde_Tracker&) { return *this; }

bool vde_Tracker::operator==(const ebs_Object& objectA) const { return objectA.isA(vde_classIdOf(vde_CID_Tracker)); }

const ebs_ClassId& vde_Tracker::classId() const { return vde_classIdOf(vde_CID_Tracker); }

// The default setters ignore their arguments and report false for not supported; a tracker
// overrides those it can honour and returns true from them.
bool vde_Tracker::setRegion(const ets_IntRect&) { return false; }
bool vde_Tracker::setScaleRange(float, float) { return false; }
bool vde_Tracker::setRollRange(float, float) { return false; }
bool vde_Tracker::setPanRange(float, float) { return false; }
bool vde_Tracker::setTiltRange(float, float) { return false; }
bool vde_Tracker::setSensitivity(float) { return false; }
bool vde_Tracker::setSmoothness(float) { return false; }
bool vde_Tracker::setQuality(float) { return false; }
