#include "Kernel/common/src/ColorCascade/patchbuf.h"

#include "Kernel/common/src/ColorCascade/cc_internal.h"

using vcf_internal::expectKey;
using vcf_internal::writeField;

namespace {
const int32 kVersion = 100;
}  // namespace

VCF_COMMON_MEMBERS(vcf_PatchBuf, vcf_CID_PatchBuf)

vcf_PatchBuf& vcf_PatchBuf::operator=(const vcf_PatchBuf& bufA) {
  if (this == &bufA) return *this;
  linE = bufA.linE;
  sqrE = bufA.sqrE;
  return *this;
}

esm_OutStream& vcf_PatchBuf::write(esm_OutStream& outA) const {
  vcf_internal::writeHead(*this, outA, kVersion);
  writeField(outA, "lin = ", 0, [&] { linE.write(outA); });
  writeField(outA, "sqr = ", 0, [&] { sqrE.write(outA); });
  return outA;
}

esm_InStream& vcf_PatchBuf::read(esm_InStream& inA) {
  vcf_internal::readHead(*this, inA, kVersion);
  expectKey(inA, "lin =");
  linE.read(inA);
  expectKey(inA, "sqr =");
  sqrE.read(inA);
  return inA;
}
