// ert_TmplList<Type>: a circular doubly linked list with a cursor. The list
// owns its elements; an element in no list links to itself. Every access by
// index walks from the cursor or from the first element, whichever is
// nearer, so a pass over 0, 1, 2 ... costs one step per element. An index
// outside the list raises ert_RangeError (count itself names the first
// element again, except for remove).
#ifndef KERNEL_COMMON_SRC_BASIC_TMPLLIST_H_
#define KERNEL_COMMON_SRC_BASIC_TMPLLIST_H_

#include <cstdint>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/types.h"

template <class Type>
class ert_TmplListElement {
 public:
  ert_TmplListElement() : value(), prev(this), next(this) {}
  explicit ert_TmplListElement(const Type& valueA) : value(valueA), prev(this), next(this) {}
  ert_TmplListElement(const ert_TmplListElement&) = delete;
  ert_TmplListElement& operator=(const ert_TmplListElement&) = delete;

  void linkFront(ert_TmplListElement<Type>& listElementA) {
    if (listElementA.prev != &listElementA || listElementA.next != &listElementA) {
      throw ert_Error(
          "void ert_TmplListElement<Type>::linkFront( ert_TmplListElement<Type>& listElementA ): "
          "listElementA is already part of a list");
    }
    prev->next = &listElementA;
    listElementA.next = this;
    listElementA.prev = prev;
    prev = &listElementA;
  }

  void unlink() {
    prev->next = next;
    next->prev = prev;
    prev = this;
    next = this;
  }

  Type value;
  ert_TmplListElement* prev;
  ert_TmplListElement* next;
};

template <class Type>
class ert_TmplList {
 public:
  ert_TmplList() : first(nullptr), current(nullptr), currentIndex(0), count(0) {}
  ert_TmplList(const ert_TmplList&) = delete;
  ~ert_TmplList() { clear(); }

  int32 size() const { return count; }

  // Moves the cursor to indexA (0 to count; count names first again). The
  // walk starts at the first element, going either way round the ring,
  // where that is shorter than from the cursor: from the cursor alone, a
  // list shrunk from its end (whose cursor wraps to index 0 at each removal
  // of the last element) walked its whole length for every element removed.
  // An index outside 0 to count, or any index of an empty list, is refused:
  // INT32_MIN overflowed the distances below, INT32_MAX walked the ring 2^31
  // steps, and an empty list's walk went through its missing elements.
  void moveTo(int32 indexA) const {
    if (first == nullptr || indexA < 0 || indexA > count) {
      throw outside("void ert_TmplList<Type>::moveTo( int32 indexA )", indexA);
    }
    const int32 fromCursor = indexA > currentIndex ? indexA - currentIndex : currentIndex - indexA;
    if (first != nullptr && count - indexA < fromCursor) {
      current = first;
      currentIndex = count;
    } else if (first != nullptr && indexA < fromCursor) {
      current = first;
      currentIndex = 0;
    }
    while (currentIndex < indexA) {
      current = current->next;
      ++currentIndex;
    }
    while (currentIndex > indexA) {
      current = current->prev;
      --currentIndex;
    }
  }

  Type& element(int32 indexA) {
    moveTo(indexA);
    return current->value;
  }
  const Type& element(int32 indexA) const {
    moveTo(indexA);
    return current->value;
  }

  // A new default value at indexA (count appends); the cursor rests on it.
  Type& insert(int32 indexA) {
    checkRoomForOne();
    // Checked before the element is made, which a refused walk would leak.
    if (indexA < 0 || indexA > count) throw outside("Type& ert_TmplList<Type>::insert( int32 indexA )", indexA);
    return link(new ert_TmplListElement<Type>(), indexA)->value;
  }
  Type& append() { return insert(count); }

  ert_TmplListElement<Type>* append(const Type& valueA) {
    checkRoomForOne();
    return link(new ert_TmplListElement<Type>(valueA), count);
  }

  // The cursor rests on the element that followed, under the removed index
  // (index 0 when the last one went).
  void remove(int32 indexA) {
    if (count == 0) return;
    // Index count names the first element again: removed under that index,
    // it left first pointing at the freed element.
    if (indexA == count) throw outside("void ert_TmplList<Type>::remove( int32 indexA )", indexA);
    moveTo(indexA);
    current = current->next;
    ert_TmplListElement<Type>* old = current->prev;
    old->unlink();
    delete old;
    --count;
    if (count == 0) {
      first = nullptr;
      current = nullptr;
      currentIndex = 0;
      return;
    }
    if (indexA == 0) first = current;
    if (count == currentIndex) currentIndex = 0;
  }

  void removeFirst() { remove(0); }

  void clear() {
    while (count > 0) remove(0);
  }

  // This list's elements removed, then listA's taken (their values neither
  // copied nor moved); listA is left empty.
  void take(ert_TmplList& listA) {
    if (this == &listA) return;
    clear();
    first = listA.first;
    current = listA.current;
    currentIndex = listA.currentIndex;
    count = listA.count;
    listA.first = nullptr;
    listA.current = nullptr;
    listA.currentIndex = 0;
    listA.count = 0;
  }

  // listA's elements moved behind this list's (their values neither copied
  // nor moved, nothing allocated); listA is left empty.
  void appendAll(ert_TmplList& listA) {
    if (this == &listA || listA.count == 0) return;
    if (count == 0) {
      take(listA);
      return;
    }
    ert_TmplListElement<Type>* last = first->prev;
    ert_TmplListElement<Type>* tailLast = listA.first->prev;
    last->next = listA.first;
    listA.first->prev = last;
    tailLast->next = first;
    first->prev = tailLast;
    count += listA.count;
    listA.first = nullptr;
    listA.current = nullptr;
    listA.currentIndex = 0;
    listA.count = 0;
  }

  // Values assigned in place over the common length, the rest appended or
  // removed from the end.
  ert_TmplList& operator=(const ert_TmplList& listA) {
    if (this == &listA) return *this;
    int32 n = count < listA.count ? count : listA.count;
    for (int32 i = 0; i < n; ++i) element(i) = listA.element(i);
    while (count < listA.count) {
      const Type& source = listA.element(count);
      append(source);
    }
    while (count > listA.count) remove(count - 1);
    return *this;
  }

  ert_TmplListElement<Type>* first;
  mutable ert_TmplListElement<Type>* current;
  mutable int32 currentIndex;
  int32 count;

 private:
  ert_RangeError outside(const char* signatureA, int32 indexA) const {
    return ert_RangeError("%s: index %i is outside the list of %i elements", signatureA, indexA, count);
  }

  // A list of 2^31 - 1 elements takes no more: its count overflowed.
  void checkRoomForOne() const {
    if (count == INT32_MAX) {
      throw ert_Error("Type& ert_TmplList<Type>::insert( int32 indexA ):\nthe list holds %i elements, the most its count takes",
                      count);
    }
  }

  ert_TmplListElement<Type>* link(ert_TmplListElement<Type>* elementA, int32 indexA) {
    if (count == 0) {
      first = elementA;
      current = elementA;
      currentIndex = 0;
      count = 1;
      return elementA;
    }
    moveTo(indexA);
    current->linkFront(*elementA);
    current = elementA;
    if (indexA == 0) first = elementA;
    ++count;
    return elementA;
  }
};

#endif  // KERNEL_COMMON_SRC_BASIC_TMPLLIST_H_
