#include "Kernel/common/src/Operator/linsclmap.h"

#include "Kernel/common/src/Basic/dot.h"
#include "Kernel/common/src/Operator/op_internal.h"

using vop_internal::isText;
using vop_internal::readHead;
using vop_internal::writeHead;

namespace {

const int32 kVersion = 100;

}  // namespace

VOP_COMMON_MEMBERS(vop_LinSclMap, ets_ScalarMap, vop_CID_LinSclMap)

vop_LinSclMap& vop_LinSclMap::operator=(const vop_LinSclMap& mapA) {
  if (this == &mapA) return *this;
  ets_ScalarMap::operator=(static_cast<const ets_ScalarMap&>(mapA));
  vecE = mapA.vecE;
  offsE = mapA.offsE;
  return *this;
}

esm_OutStream& vop_LinSclMap::write(esm_OutStream& outA) const {
  writeHead(*this, outA, kVersion);
  if (!isText(outA)) {
    vecE.write(outA);
    outA.write(offsE);
    return outA;
  }
  outA.write("{");
  outA.newLine();
  outA.indent();
  outA.write("vec =  ");
  vecE.write(outA);
  outA.newLine();
  outA.write("offs = ");
  outA.write(offsE);
  outA.newLine();
  outA.unindent();
  outA.write("}");
  outA.newLine();
  return outA;
}

esm_InStream& vop_LinSclMap::read(esm_InStream& inA) {
  readHead(*this, inA, kVersion);
  if (!isText(inA)) {
    vecE.read(inA);
    inA.read(offsE);
    return inA;
  }
  inA.expect("{");
  while (!inA.match("}")) {
    if (inA.match("vec")) {
      inA.expect("=");
      vecE.read(inA);
    } else if (inA.match("offs")) {
      inA.expect("=");
      inA.read(offsE);
    } else {
      inA.parseError("'}' expected");
    }
  }
  return inA;
}

float vop_LinSclMap::map(const ets_FloatVec& vecA) const {
  if (vecA.size() != vecE.size()) {
    throw ert_Error("%s:\ninput vector size (%i) deviates from expected size (%i)\n",
                    "float vop_LinSclMap::map( const ets_FloatVec& vecA ) const", vecA.size(), vecE.size());
  }
  return ebs_dot(vecE.data, vecA.data, vecE.size()) + offsE;
}
