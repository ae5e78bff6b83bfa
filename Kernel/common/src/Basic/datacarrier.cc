/*
 * Gives carriers their status word, its assignment and its stream form. Reading mirrors writing:
 * the object's own part first, then the status, labelled only in ASCII streams.
 */
#include "Kernel/common/src/Basic/datacarrier.h"

#include "Kernel/common/src/Basic/basiclib.h"

ebs_DataCarrier::ebs_DataCarrier(const ebs_DataCarrier&) : ert_RefCounted(), ebs_Object(), statusE(0) {
  throw ert_Error("ebs_DataCarrier::ebs_DataCarrier( const ebs_DataCarrier& )  : should not be called expicitely");
}

ebs_Object& ebs_DataCarrier::operator=(const ebs_Object& objectA) {
  if (!objectA.classId().isA(ebs_basicClassId(ebs_CID_DataCarrier))) {
    throw ert_Error("ebs_Object& ebs_DataCarrier::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' into '%s&'",
                    objectA.classId().name, "ebs_DataCarrier");
  }
  // The cast picks the virtual carrier overload, so a subclass's override runs; without it this
  // operator would call itself endlessly.
  return operator=(static_cast<const ebs_DataCarrier&>(objectA));
}

ebs_DataCarrier& ebs_DataCarrier::operator=(const ebs_DataCarrier& carrierA) {
  statusE = carrierA.statusE;
  return *this;
}

const ebs_ClassId& ebs_DataCarrier::classId() const { return ebs_basicClassId(ebs_CID_DataCarrier); }

bool ebs_DataCarrier::approved() const { return (statusE.word & 0x80000000u) != 0; }

// Works on a copy, so bit 30, the inverse of approved(), is never stored: a stored word of 0
// reports 0x40000000 unless a subclass overrides approved().
ebs_BitField ebs_DataCarrier::status() const {
  ebs_BitField result(statusE.word);
  result.bit(30, !approved());
  return result;
}

esm_OutStream& ebs_DataCarrier::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  if (outA.ioType() == esm_IO_ASCII) {
    outA.write("status = ");
    statusE.write(outA);
    outA.put('\n');
    return outA;
  }
  statusE.write(outA);
  return outA;
}

esm_InStream& ebs_DataCarrier::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  // Must match the label that write() puts out.
  if (inA.ioType() == esm_IO_ASCII) inA.expect("status =");
  statusE.read(inA);
  return inA;
}
