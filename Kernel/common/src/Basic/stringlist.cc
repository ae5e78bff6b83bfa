#include "Kernel/common/src/Basic/stringlist.h"

#include <cstring>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/classcheck_internal.h"
#include "Kernel/common/src/Basic/fstream.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/loadnew_internal.h"
#include "Kernel/common/src/Basic/ptrsort.h"
#include "Kernel/common/src/Basic/stringform_internal.h"

namespace {

bool sameText(const ebs_String& aA, const ebs_String& bA) { return strcmp(aA.cStr(), bA.cStr()) == 0; }

// Each string is read into a local and appended only once it is whole: a read
// that fails (a text block with something other than a quoted string where one
// is due) would otherwise leave an empty string the stream never held behind
// the strings read before.
void readAndAppend(esm_InStream& inA, ebs_StringList& listA) {
  ebs_String value;
  inA >> value;
  listA.append(value);
}

}  // namespace

int32 ebs_compareStrings(const ert_String& aA, const ert_String& bA) {
  int32 n = aA.length < bA.length ? aA.length : bA.length;
  for (int32 i = 0; i < n; ++i) {
    int32 a = static_cast<signed char>(aA.cStr()[i]);
    int32 b = static_cast<signed char>(bA.cStr()[i]);
    if (a != b) return a - b;
  }
  return aA.length < bA.length ? -1 : (aA.length > bA.length ? 1 : 0);
}

void ebs_StringList::size(int32 sizeA) {
  // Below 0 the removal would go on past the last element.
  if (sizeA < 0) throw ert_RangeError("void ebs_StringList::size( int32 sizeA ): negative size %i", sizeA);
  while (count < sizeA) append();
  while (count > sizeA) remove(count - 1);
}

void ebs_StringList::operator+=(const ebs_StringList& listA) {
  int32 n = listA.count;  // taken first: a list may be added to itself
  for (int32 i = 0; i < n; ++i) append(listA.element(i));
}

ebs_StringList& ebs_StringList::assign(const ebs_StringList& listA, int32 startA, int32 endA) {
  // A negative start would walk to elements before the first, which an empty
  // list has none of.
  if (startA < 0) {
    throw ert_RangeError(
        "ebs_StringList& ebs_StringList::assign( const ebs_StringList& listA, int32 startA, int32 endA ): start %i "
        "is negative",
        startA);
  }
  if (&listA == this) {
    ebs_StringList copy(listA);
    return assign(copy, startA, endA);
  }
  clear();
  int32 end = endA < listA.count ? endA : listA.count;
  for (int32 i = startA; i < end; ++i) append(listA.element(i));
  return *this;
}

ebs_StringList& ebs_StringList::assign(const ebs_StringList& listA, const ebs_IntArr& indexArrA) {
  // A position outside the list would walk its circle, or an empty list's
  // missing elements.
  for (int32 i = 0; i < indexArrA.size(); ++i) {
    if (indexArrA[i] < 0 || indexArrA[i] >= listA.count) {
      throw ert_RangeError(
          "ebs_StringList& ebs_StringList::assign( const ebs_StringList& listA, const ebs_IntArr& indexArrA ): "
          "position %i at %i is outside the list of %i strings",
          indexArrA[i], i, listA.count);
    }
  }
  if (&listA == this) {
    ebs_StringList copy(listA);
    return assign(copy, indexArrA);
  }
  clear();
  for (int32 i = 0; i < indexArrA.size(); ++i) append(listA.element(indexArrA[i]));
  return *this;
}

ebs_IntArr ebs_StringList::sortedIndexArr(int32 orderA) const {
  ert_TmplArr<const ebs_String*> pointers;
  pointers.size(count);
  for (int32 i = 0; i < count; ++i) pointers[i] = &element(i);
  return ebs_sortedStringIndices(pointers, orderA);
}

bool ebs_StringList::operator==(const ebs_StringList& listA) const {
  if (count != listA.count) return false;
  for (int32 i = 0; i < count; ++i) {
    if (!sameText(element(i), listA.element(i))) return false;
  }
  return true;
}

int32 ebs_StringList::index(const ebs_String& stringA) const {
  for (int32 i = 0; i < count; ++i) {
    if (sameText(element(i), stringA)) return i;
  }
  return count;
}

void ebs_StringList::remove(const ebs_String& stringA) {
  ebs_String target(stringA);  // the string may be one of ours
  for (int32 i = 0; i < count;) {
    if (sameText(element(i), target)) {
      remove(i);
    } else {
      ++i;
    }
  }
}

ebs_StringList& ebs_StringList::remove(const ebs_StringList& listA) {
  if (&listA == this) {
    clear();
    return *this;
  }
  for (int32 i = 0; i < count;) {
    if (listA.index(element(i)) < listA.count) {
      remove(i);
    } else {
      ++i;
    }
  }
  return *this;
}

void ebs_StringList::swapWithNext(int32 indexA) {
  // Relinks: the element at indexA + 1 moves in front of the one at indexA;
  // no string is copied.
  moveTo(indexA + 1);
  ert_TmplListElement<ebs_String>* later = current;
  ert_TmplListElement<ebs_String>* earlier = later->prev;
  later->unlink();
  earlier->linkFront(*later);
  if (indexA == 0) first = later;
  current = later;
  currentIndex = indexA;
}

ebs_StringList& ebs_StringList::sort(int32 orderA) {
  if (orderA != 0 && orderA != 1) return *this;
  for (int32 pass = 1; pass < count; ++pass) {
    bool swapped = false;
    for (int32 k = count - 2; k >= 0; --k) {
      int32 order = ebs_compareStrings(element(k), element(k + 1));
      if (orderA == 0 ? order > 0 : order < 0) {
        swapWithNext(k);
        swapped = true;
      }
    }
    if (!swapped) break;
  }
  return *this;
}

esm_InStream& ebs_StringList::readBlock(esm_InStream& inA) {
  const char* sig = "esm_InStream& ebs_StringList::readBlock( esm_InStream& inA )";
  // The list is emptied, its strings held until the read is done: a stream
  // over one of them (a memory stream over a string the list holds) read
  // those bytes after clearing had freed them.
  ebs_StringList held;
  held.take(*this);
  // A negative count reads no strings. In binary a count beyond the bytes
  // left is refused: every string past the end reads as an empty one, so it
  // would append empty strings without bound. In text every string needs its
  // quotes: a count too large ends in the parse error at the stream's end.
  if (inA.ioType() == esm_IO_ASCII) {
    if (inA.match("size =")) {
      int32 n = 0;
      inA.read(n);
      for (int32 i = 0; i < n; ++i) readAndAppend(inA, *this);
      return inA;
    }
    // The block ends at its "end_of_list" only: ended by the end of the data
    // too, a block cut after a string read without an error as a shorter list.
    while (!inA.match("end_of_list")) {
      if (inA.eof()) inA.expect("end_of_list");
      readAndAppend(inA, *this);
    }
    return inA;
  }
  int32 marker = 0;
  inA.read(marker);
  if (marker != 0) throw ert_Error("%s: binary detection failed", sig);
  int32 n = 0;
  inA.read(n);
  if (n > 0) inA.checkCount(n, 1, sig);
  for (int32 i = 0; i < n; ++i) readAndAppend(inA, *this);
  return inA;
}

esm_OutStream& ebs_StringList::writeBlock(esm_OutStream& outA) const {
  // Each string in its stream form: text, up to its first zero between double
  // quotes; binary, its characters and a zero byte. A double quote in text and
  // a zero byte inside the string in binary are refused: either would read
  // back as other strings.
  const char* sig = "esm_OutStream& ebs_StringList::writeBlock( esm_OutStream& outA ) const";
  if (outA.ioType() != esm_IO_ASCII) {
    outA.write(static_cast<int32>(0));
    outA.write(count);
    for (int32 i = 0; i < count; ++i) ebs_writeQuotedString(outA, element(i), sig);
    return outA;
  }
  outA.newLine();
  for (int32 i = 0; i < count; ++i) {
    ebs_writeQuotedString(outA, element(i), sig);
    outA.newLine();
  }
  outA.write("end_of_list");
  outA.newLine();
  return outA;
}

esm_InStream& ebs_StringList::readLines(esm_InStream& inA) {
  // Emptied with its strings held until the read is done, as readBlock: a
  // stream over one of them read freed bytes.
  ebs_StringList held;
  held.take(*this);
  while (!inA.eof()) {
    ebs_String line;
    line.readLine(inA);
    if (line.length > 0 || !inA.eof()) append(line);
  }
  return inA;
}

esm_OutStream& ebs_StringList::writeLines(esm_OutStream& outA) const {
  // A line feed inside a string would read back as two strings, a carriage
  // return would be dropped: such a list is refused before anything is written.
  // So is a zero byte (the line was written up to it, the rest dropped
  // without an error) and an empty last string: its line is the empty
  // remainder the reader takes for the end of the text, so ["a", ""] read back
  // as ["a"] and [""] as no string at all.
  const char* sig = "esm_OutStream& ebs_StringList::writeLines( esm_OutStream& outA ) const";
  for (int32 i = 0; i < count; ++i) {
    const ebs_String& line = element(i);
    size_t n = static_cast<size_t>(line.length);
    if (memchr(line.cStr(), '\n', n) != nullptr || memchr(line.cStr(), '\r', n) != nullptr) {
      throw ert_Error("%s: line %i holds a line end, which the line form cannot carry", sig, i);
    }
    if (memchr(line.cStr(), 0, n) != nullptr) {
      throw ert_Error("%s: line %i holds a zero byte, which the line form cannot carry", sig, i);
    }
  }
  if (count > 0 && element(count - 1).length == 0) {
    throw ert_Error("%s: the last line (%i) is empty, which the line form cannot carry", sig, count - 1);
  }
  for (int32 i = 0; i < count; ++i) {
    // The characters as they are, past the stream's indentation: in an
    // indented text stream its tabs began every line and read back as part
    // of the string.
    const ebs_String& line = element(i);
    const int64 n = static_cast<int64>(line.length);
    if (n > 0 && outA._write(line.cStr(), n) != n) {
      throw ert_Error("void esm_OutStream::write( const char* stringA ): could not write string '%s'", line.cStr());
    }
    outA.newLine();
  }
  return outA;
}

void ebs_StringList::loadLines(const char* fileA) {
  esm_InFStream in(ert_String(fileA), esm_IO_DETECT);
  readLines(in);
}

void ebs_StringList::saveLines(const char* fileA, esm_IOType ioTypeA) const {
  esm_SaveFStream out(ert_String(fileA), ioTypeA);
  writeLines(out);
  out.close();
}

ebs_Object& ebs_StringListObj::operator=(const ebs_Object& objectA) {
  ebs_checkAssignable(objectA, ebs_CID_StringListObj, "ebs_Object& ebs_StringListObj::operator=( const ebs_Object& objectA ) ");
  list = static_cast<const ebs_StringListObj&>(objectA).list;
  return *this;
}

bool ebs_StringListObj::operator==(const ebs_Object& objectA) const {
  return objectA.classId().number == classId().number && list == static_cast<const ebs_StringListObj&>(objectA).list;
}

const ebs_ClassId& ebs_StringListObj::classId() const { return ebs_basicClassId(ebs_CID_StringListObj); }

esm_OutStream& ebs_StringListObj::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  return list.writeBlock(outA);
}

esm_InStream& ebs_StringListObj::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  return list.readBlock(inA);
}

esm_InStream& ebs_StringListObj::load(ebs_ObjectPtr& ptrA, esm_InStream& inA) {
  return ebs_loadNew<ebs_StringListObj>(ptrA, inA);
}

void ebs_StringListObj::load(ebs_ObjectPtr& ptrA, const char* fileA) { ebs_loadNew<ebs_StringListObj>(ptrA, fileA); }
