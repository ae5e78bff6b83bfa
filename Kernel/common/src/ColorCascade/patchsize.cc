#include "Kernel/common/src/ColorCascade/patchsize.h"

#include "Kernel/common/src/ColorCascade/cc_internal.h"

using vcf_internal::expectKey;
using vcf_internal::writeField;

namespace {
const int32 kVersion = 100;
const int32 kKeyWidth = 9;
}  // namespace

VCF_COMMON_MEMBERS(vcf_PatchSize, vcf_CID_PatchSize)

vcf_PatchSize& vcf_PatchSize::operator=(const vcf_PatchSize& sizeA) {
  widthE = sizeA.widthE;
  heightE = sizeA.heightE;
  return *this;
}

void vcf_PatchSize::init() {
  widthE = 0;
  heightE = 0;
}

esm_OutStream& vcf_PatchSize::write(esm_OutStream& outA) const {
  vcf_internal::writeHead(*this, outA, kVersion);
  writeField(outA, "width =", kKeyWidth, [&] { outA.write(widthE); });
  writeField(outA, "height =", kKeyWidth, [&] { outA.write(heightE); });
  return outA;
}

esm_InStream& vcf_PatchSize::read(esm_InStream& inA) {
  // Hand-written models give a size as "( w, h )" in place of the object.
  if (vcf_internal::isText(inA) && inA.match("(")) {
    inA.read(widthE);
    inA.expect(",");
    inA.read(heightE);
    inA.expect(")");
    return inA;
  }
  vcf_internal::readHead(*this, inA, kVersion);
  expectKey(inA, "width =");
  inA.read(widthE);
  expectKey(inA, "height =");
  inA.read(heightE);
  return inA;
}
