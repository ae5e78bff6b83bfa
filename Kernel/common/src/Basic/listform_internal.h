// The stored form shared by the object list and the file list after their
// class tag: in text one element a line and "end_of_list" (the object list
// also takes "{ ... }"), or load "<name>" handing the whole list to that file
// (found along ORN_PATH, entered on the file chain); in binary an int32 count
// and the elements. Elements read before an error stay in the list.
#ifndef KERNEL_COMMON_SRC_BASIC_LISTFORM_INTERNAL_H_
#define KERNEL_COMMON_SRC_BASIC_LISTFORM_INTERNAL_H_

#include "Kernel/common/src/Basic/filechain.h"
#include "Kernel/common/src/Basic/filesearch.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/objectfrptr.h"
#include "Kernel/common/src/Basic/tmpllist.h"

template <class Element>
esm_OutStream& ebs_writeListForm(esm_OutStream& outA, const ert_TmplList<Element>& listA) {
  int32 n = listA.size();
  if (outA.ioType() == esm_IO_ASCII) {
    for (int32 i = 0; i < n; ++i) {
      outA.put('\n');
      listA.element(i).write(outA);
    }
    outA.write("\nend_of_list\n");
    return outA;
  }
  outA.write(n);
  for (int32 i = 0; i < n; ++i) listA.element(i).write(outA);
  return outA;
}

// Whether a list reader takes the rest of the stream as lines of file names
// rather than a stored form: the peeked tag names no class. In a binary
// stream the end of the data, or a zero byte (a binary tag begins with one,
// no file name holds one), goes to the tag's reader instead, which raises:
// taken as lines, a form cut just before or inside its list's tag (a shared
// item manager cut after its version) read without an error as another
// object, the list empty or a made-up file name.
inline bool ebs_readsFileNames(esm_InStream& inA, const ebs_ClassId& peekedA) {
  if (peekedA.number != 0) return false;
  if (inA.ioType() == esm_IO_ASCII) return true;
  return !inA.eof() && inA._peek() != 0;
}

// listA (of selfA) is empty and the tag read; a "load" file is read by selfA.
template <class Element>
void ebs_readListForm(esm_InStream& inA, ebs_Object& selfA, ert_TmplList<Element>& listA, bool bracesA,
                      const char* sigA) {
  const int64 kMinElementBytes = 6;  // every stored element begins with a 6-byte class tag
  if (inA.ioType() == esm_IO_ASCII) {
    if (inA.isNext("load")) {
      inA.expect("load");
      ebs_String name;
      inA >> name;
      ebs_checkReadName(inA, name, sigA);
      ebs_String path = ebs_findFile(name.cStr(), "ORN_PATH", 4, nullptr);
      ebs_FileChain chain(path.cStr(), &inA, selfA.classId().name);
      const ebs_Object* earlier = nullptr;
      if (chain.recall(&earlier) && earlier != nullptr) {
        selfA = *earlier;
        return;
      }
      selfA.load(path.cStr());
      chain.remember(&selfA);
      return;
    }
    const char* end = bracesA && inA.match("{") ? "}" : "end_of_list";
    // The list ends at its end word only: ended by the end of the data too,
    // a form cut after an element (or before the first) read without an
    // error as a shorter list.
    while (!inA.match(end)) {
      if (inA.eof()) inA.expect(end);
      listA.append().read(inA);
    }
    return;
  }
  int32 n = 0;
  inA.read(n);
  if (n > 0) inA.checkCount(n, kMinElementBytes, sigA);
  for (int32 i = 0; i < n; ++i) listA.append().read(inA);
}

#endif  // KERNEL_COMMON_SRC_BASIC_LISTFORM_INTERNAL_H_
