/*
 * Copies, stores, reads and runs a chain of normalisers held as plain objects; read and normalize
 * share one element check, which normalize's downcast relies on.
 */
#include "Kernel/common/src/FeatureSpace/simnormerarr.h"

namespace {

// Throws at the first bad element, counting from 0; an array of size 0 passes.
void checkElements(const ebs_ObjectArr& arrA, const char* signatureA) {
  for (int32 i = 0; i < arrA.size(); ++i) {
    ebs_ObjectPtr element = arrA.objectPtr(i);
    // Must come before the cast test, whose error message dereferences the element.
    if (element.isNull()) throw ert_Error("%s:\nelement %i is empty", signatureA, i);
    if (dynamic_cast<const vfs_SimNormer*>(element.get()) == nullptr) {
      throw ert_Error("%s:\nelement %i: class '%s' is no vfs_SimNormer", signatureA, i, element->classId().name);
    }
  }
}

}  // namespace

VFS_COMMON_MEMBERS(vfs_SimNormerArr, vfs_SimNormer, vfs_CID_SimNormerArr)

vfs_SimNormerArr& vfs_SimNormerArr::operator=(const vfs_SimNormerArr& normerA) {
  if (this == &normerA) return *this;
  vfs_SimNormer::operator=(static_cast<const vfs_SimNormer&>(normerA));
  arrE = normerA.arrE;
  return *this;
}

esm_OutStream& vfs_SimNormerArr::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  vfs_internal::writeHead(*this, outA, 100);
  vfs_internal::writeField(outA, "arr = ", [&] { arrE.write(outA); });
  return outA;
}

esm_InStream& vfs_SimNormerArr::read(esm_InStream& inA) {
  esm_InStream::Nesting nesting(inA);
  vfs_internal::readHead(*this, inA, 100);
  // A local takes the input, so a throw before the final assignment leaves arrE untouched.
  ebs_ObjectArr arr;
  vfs_internal::expectKey(inA, "arr =");
  arr.read(inA);
  checkElements(arr, "esm_InStream& vfs_SimNormerArr::read( esm_InStream& inA )");
  arrE = arr;
  return inA;
}

void vfs_SimNormerArr::normalize(ebs_FloatArr& simArrA) const {
  // Checks the whole chain first: with element 2 bad, elements 0 and 1 have not yet changed
  // simArrA.
  checkElements(arrE, "void vfs_SimNormerArr::normalize( ebs_FloatArr& simArrA ) const");
  for (int32 i = 0; i < arrE.size(); ++i) static_cast<const vfs_SimNormer&>(arrE.object(i)).normalize(simArrA);
}
