/*
 * Supplies the defaults a concrete searcher inherits: assign and search throw, the cluster-data
 * steps do nothing, and the forms that take a file name open a stream and hand it to the virtual
 * stream forms.
 */
#include "Kernel/common/src/VisualCue/searcher.h"

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/fstream.h"
#include "Kernel/common/src/VisualCue/classcheck_internal.h"

// ert_RefCounted is a virtual base, named here to be default-constructed rather than copied from
// the source.
evc_Searcher::evc_Searcher(const evc_Searcher& searcherA) : ert_RefCounted(), ebs_Object() { operator=(searcherA); }

evc_Searcher::evc_Searcher(const ebs_Object& objectA) : ert_RefCounted(), ebs_Object() { operator=(objectA); }

// The check throws for an object that is not a searcher, so it must come before the static_cast.
ebs_Object& evc_Searcher::operator=(const ebs_Object& objectA) {
  evc_internal::checkAssignable(objectA, evc_CID_Searcher);
  return operator=(static_cast<const evc_Searcher&>(objectA));
}

bool evc_Searcher::operator==(const ebs_Object& objectA) const {
  return objectA.isA(evc_classIdOf(evc_CID_Searcher));
}

const ebs_ClassId& evc_Searcher::classId() const { return evc_classIdOf(evc_CID_Searcher); }

evc_Searcher& evc_Searcher::operator=(const evc_Searcher&) { return *this; }

// classId() is virtual, so the message names the derived class that lacks the override.
void evc_Searcher::assign(const ebs_ObjectCollection&, const evc_Relator&) {
  throw ert_Error("%s:\nfunction is not implemented in %s",
                  "void evc_Searcher::assign( const ebs_ObjectCollection& cueArrA, const evc_Relator& relatorA )",
                  classId().name);
}

// Answering 0 at once lets a caller that loops until 0 finish after one call.
int32 evc_Searcher::clusterStep(float* progressA) {
  if (progressA != nullptr) *progressA = 1.0f;
  return 0;
}

void evc_Searcher::saveClusterData(esm_OutStream&) const {}

void evc_Searcher::loadClusterData(esm_InStream&) {}

int32 evc_Searcher::search(const evc_Cue&, int32, ebs_IntArr&, ebs_FloatArr&) const {
  throw ert_Error("%s:\nfunction is not implemented in %s",
                  "int32 evc_Searcher::search( const evc_Cue& probeA, int32 sizeA,\tebs_IntArr& idxArrA, "
                  "ebs_FloatArr& simArrA ) const",
                  classId().name);
}

// The inner call is virtual, so a derived class's override does the reading.
void evc_Searcher::loadClusterData(const char* fileNameA) {
  esm_InFStream in(ert_String(fileNameA != nullptr ? fileNameA : ""), esm_IO_DETECT);
  loadClusterData(in);
}

void evc_Searcher::saveClusterData(const char* fileNameA, esm_IOType ioTypeA) const {
  esm_SaveFStream out(ert_String(fileNameA != nullptr ? fileNameA : ""), ioTypeA);
  saveClusterData(out);
  // Closed here so that a failing last write is reported, not dropped.
  out.close();
}
