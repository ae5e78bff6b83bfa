#include "Kernel/common/src/Graph/edge.h"

#include "Kernel/common/src/Basic/fstream.h"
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
  esm_SaveFStream out(ert_String(fileA), ioTypeA);
  write(out);
  out.close();
}

void egp_Edge::load(const char* fileA) {
  esm_InFStream in(ert_String(fileA), esm_IO_DETECT);
  read(in);
}
