#include "Kernel/common/src/API/statuscnv.h"

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/version.h"

namespace {

const int32 kStatusVersion = 200;

}  // namespace

epi_StatusCnv::epi_StatusCnv() : statusAndE(0xFFFFFFFFu), statusXorE(0u) { processApprovedOnlyE = false; }

epi_StatusCnv::epi_StatusCnv(const epi_StatusCnv& cnvA)
    : ert_RefCounted(), epi_Module(), statusAndE(cnvA.statusAndE), statusXorE(cnvA.statusXorE) {
  processApprovedOnlyE = false;
}

epi_StatusCnv::~epi_StatusCnv() {}

const ebs_ClassId& epi_StatusCnv::classId() const { return epi_classIdOf(epi_CID_StatusCnv); }

ebs_Object& epi_StatusCnv::operator=(const ebs_Object& objectA) {
  return operator=(ebs_assignableAs<epi_StatusCnv>(objectA, epi_classIdOf(epi_CID_StatusCnv)));
}

epi_Module& epi_StatusCnv::operator=(const epi_Module& moduleA) {
  operator=(static_cast<const ebs_Object&>(moduleA));
  return *this;
}

epi_StatusCnv& epi_StatusCnv::operator=(const epi_StatusCnv& cnvA) {
  statusAndE = cnvA.statusAndE;
  statusXorE = cnvA.statusXorE;
  return *this;
}

void epi_StatusCnv::inProcess() const {
  ebs_BitField& status = dcrE.storedStatus();
  status.word = (status.word & statusAndE.word) ^ statusXorE.word;
}

esm_OutStream& epi_StatusCnv::write(esm_OutStream& outA) const {
  epi_Module::write(outA);
  if (outA.ioType() != esm_IO_ASCII) {
    outA.write(kStatusVersion);
    statusAndE.write(outA);
    statusXorE.write(outA);
    return outA;
  }
  outA.write("epi_StatusCnv version = ");
  ebs_Version(kStatusVersion).write(outA);
  outA.write("\n#new status = ( (old status) & (status and) ) ^ (status xor)\n");
  outA.write("status AND = ");
  statusAndE.write(outA);
  outA.write("\nstatus XOR = ");
  statusXorE.write(outA);
  outA.put('\n');
  epi_writeEndLine(outA, classId());
  return outA;
}

esm_InStream& epi_StatusCnv::read(esm_InStream& inA) {
  return epi_readWhole(*this, inA, &epi_StatusCnv::readInPlace);
}

esm_InStream& epi_StatusCnv::readInPlace(esm_InStream& inA) {
  epi_Module::read(inA);
  bool text = inA.ioType() == esm_IO_ASCII;
  ebs_version(inA, classId(), kStatusVersion, false);
  if (text) inA.expect("status AND =");
  statusAndE.read(inA);
  if (text) inA.expect("status XOR =");
  statusXorE.read(inA);
  return inA;
}
