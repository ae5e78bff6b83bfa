#include "Kernel/common/src/Basic/testobject.h"

#include <climits>
#include <cstdarg>
#include <cstdio>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/classcheck_internal.h"
#include "Kernel/common/src/Basic/streamref.h"
#include "Kernel/common/src/Basic/version.h"

namespace {

const int32 kTestVersion = 100;

}  // namespace

ebs_Test::ebs_Test() : reportStream(&esm_stdOut) {}

ebs_Test::ebs_Test(const ebs_Object& objectA) : reportStream(&esm_stdOut) { operator=(objectA); }

ebs_Test::ebs_Test(const ebs_Test& testA) : ert_RefCounted(), ebs_Object(), reportStream(&esm_stdOut) {
  operator=(testA);
}

ebs_Object& ebs_Test::operator=(const ebs_Object& objectA) {
  ebs_checkAssignable(objectA, ebs_CID_Test, "ebs_Object& ebs_Test::operator=( const ebs_Object& objectA ) ");
  return operator=(static_cast<const ebs_Test&>(objectA));
}

ebs_Test& ebs_Test::operator=(const ebs_Test&) { return *this; }

bool ebs_Test::operator==(const ebs_Object& objectA) const {
  return objectA.classId().isA(ebs_basicClassId(ebs_CID_Test));
}

const ebs_ClassId& ebs_Test::classId() const { return ebs_basicClassId(ebs_CID_Test); }

esm_OutStream& ebs_Test::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, ebs_basicClassId(ebs_CID_Test), kTestVersion, true);
  return outA;
}

esm_InStream& ebs_Test::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, ebs_basicClassId(ebs_CID_Test), kTestVersion, true);
  return inA;
}

void ebs_Test::print(const char* formatA, ...) const {
  // A null format prints nothing, as a null text writes nothing: the C
  // library dereferenced it.
  if (reportStream == nullptr || formatA == nullptr) return;
  va_list args;
  va_start(args, formatA);
  va_list again;
  va_copy(again, args);
  int needed = vsnprintf(nullptr, 0, formatA, args);
  va_end(args);
  // The C library reports the length a message needs, so a failure here is
  // not a short buffer: formatting again in doubled buffers would only grow
  // them without end. A message of INT_MAX characters (a width of INT_MAX)
  // leaves no room for its terminating zero in an int32-sized buffer:
  // needed + 1 overflowed.
  if (needed < 0 || needed == INT_MAX) {
    va_end(again);
    throw ert_Error("void ebs_Test::print( const char* formatA, ... ) const: could not format '%s'", formatA);
  }
  ert_TmplArr<char> message;
  try {
    message.size(needed + 1);
  } catch (...) {
    va_end(again);
    throw;
  }
  vsnprintf(message.data, static_cast<size_t>(needed) + 1, formatA, again);
  va_end(again);
  reportStream->write(message.data);
  reportStream->flush();
}

void ebs_Test::resetReportStream() { reportStream = &esm_stdOut; }
