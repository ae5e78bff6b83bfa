// ert_TmplList<Type>: a circular doubly linked list with a cursor. The list
// owns its elements; an element in no list links to itself. Moving the cursor
// walks from the current index, never around the ring the short way.
#ifndef KERNEL_COMMON_SRC_BASIC_TMPLLIST_H_
#define KERNEL_COMMON_SRC_BASIC_TMPLLIST_H_

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/types.h"

template <class Type>
class ert_TmplListElement {
 public:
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
  ert_TmplList() : first(nullptr), current(nullptr), currentIndex(0), size(0) {}
  ert_TmplList(const ert_TmplList&) = delete;
  ert_TmplList& operator=(const ert_TmplList&) = delete;
  ~ert_TmplList() { clear(); }

  // Moves the cursor to indexA (0 to size; size names first again).
  void moveTo(int32 indexA) {
    while (currentIndex < indexA) {
      current = current->next;
      ++currentIndex;
    }
    while (currentIndex > indexA) {
      current = current->prev;
      --currentIndex;
    }
  }

  ert_TmplListElement<Type>* append(const Type& valueA) {
    if (size == 0) {
      first = new ert_TmplListElement<Type>(valueA);
      current = first;
      currentIndex = 0;
      size = 1;
      return first;
    }
    moveTo(size);
    ert_TmplListElement<Type>* element = new ert_TmplListElement<Type>(valueA);
    current->linkFront(*element);
    current = element;
    currentIndex = size;
    ++size;
    return element;
  }

  // Unlinks and destroys the element at index 0.
  void removeFirst() {
    if (size == 0) return;
    moveTo(0);
    ert_TmplListElement<Type>* old = current;
    current = current->next;
    old->unlink();
    delete old;
    --size;
    if (size == 0) {
      first = nullptr;
      current = nullptr;
      currentIndex = 0;
      return;
    }
    first = current;
    if (size == currentIndex) currentIndex = 0;
  }

  void clear() {
    while (size > 0) removeFirst();
  }

  ert_TmplListElement<Type>* first;
  ert_TmplListElement<Type>* current;
  int32 currentIndex;
  int32 size;
};

#endif  // KERNEL_COMMON_SRC_BASIC_TMPLLIST_H_
