#include "Kernel/common/src/Graph/edge.h"

#include "Kernel/common/src/Basic/fstream.h"
#include "Kernel/common/src/Basic/valuefile_internal.h"
#include "Kernel/common/src/Graph/graphlib.h"

const ebs_ClassId& egp_Edge::classId() const { return egp_classIdOf(egp_CID_Edge); }

esm_OutStream& egp_Edge::write(esm_OutStream& outA) const {
  if (outA.ioType() == esm_IO_ASCII) outA.write("connection ");
  outA.write(index1);
  if (outA.ioType() == esm_IO_ASCII) outA.write(", ");
  outA.write(index2);
  return outA;
}

esm_InStream& egp_Edge::read(esm_InStream& inA) {
  if (inA.ioType() == esm_IO_ASCII) {
    inA.expect("connection ");
    inA.read(index1);
    inA.expect(",");
    inA.read(index2);
  } else {
    inA.read(index1);
    inA.read(index2);
  }
  return inA;
}

void egp_Edge::save(const char* fileA, esm_IOType ioTypeA) const {
  ebs_saveFixedValue(*this, fileA, ioTypeA, "void egp_Edge::save( const char* fileA, esm_IOType ioTypeA ) const");
}

// Two int32 in binary: 8 bytes, while the text form ("connection a, b") is
// longer (the form detected from the first byte alone took most binary saves
// for text: an edge from node 5 starts with 0x05).
void egp_Edge::load(const char* fileA) { ebs_loadFixedValue(*this, fileA, 8); }
