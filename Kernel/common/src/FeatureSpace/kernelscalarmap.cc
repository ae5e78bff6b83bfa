#include "Kernel/common/src/FeatureSpace/kernelscalarmap.h"

VFS_COMMON_MEMBERS(vfs_KernelScalarMap, ets_ScalarMap, vfs_CID_KernelScalarMap)

vfs_KernelScalarMap& vfs_KernelScalarMap::operator=(const vfs_KernelScalarMap& mapA) {
  if (this == &mapA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerKernel = kernelE.ptr();
  ets_ScalarMap::operator=(static_cast<const ets_ScalarMap&>(mapA));
  kernelE = mapA.kernelE;
  vecE = mapA.vecE;
  return *this;
}

esm_OutStream& vfs_KernelScalarMap::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  vfs_internal::writeHead(*this, outA, 100);
  vfs_internal::writeField(outA, "kernel = ", [&] { kernelE.write(outA); });
  vfs_internal::writeField(outA, "vec =    ", [&] { vecE.write(outA); });
  return outA;
}

esm_InStream& vfs_KernelScalarMap::read(esm_InStream& inA) {
  esm_InStream::Nesting nesting(inA);
  vfs_internal::readHead(*this, inA, 100);
  // The reference is taken whatever it holds (map refuses anything but a
  // kernel before it would downcast it); each field is set as it is read, so
  // a stream that breaks at the vector keeps the kernel read before it.
  ebs_ObjectRef kernel;
  vfs_internal::expectKey(inA, "kernel =");
  kernel.read(inA);
  kernelE = kernel;
  vfs_internal::expectKey(inA, "vec =");
  vecE.read(inA);
  return inA;
}

float vfs_KernelScalarMap::map(const ets_FloatVec& vecA) const {
  static const char* const kSignature = "float vfs_KernelScalarMap::map( const ets_FloatVec& vecA ) const";
  // Reading and assignment take any object into the reference, which would
  // be downcast here: only a kernel relates.
  const ets_ScalarRelation* kernel = dynamic_cast<const ets_ScalarRelation*>(kernelE.get());
  if (kernel == nullptr) {
    if (kernelE.isNull()) throw ert_Error("%s:\nno kernel", kSignature);
    throw ert_Error("%s:\nclass '%s' is no ets_ScalarRelation", kSignature, kernelE.get()->classId().name);
  }
  return kernel->relation(vecA, vecE);
}
