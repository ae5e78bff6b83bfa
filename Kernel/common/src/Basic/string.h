// ert_TmplString<T>: zero-terminated string on ert_TmplArr (size = capacity,
// terminator included; data is never null after construction). ert_String is
// the char form, the wide form feeds ert_convert. ebs_String is the library's
// string class with a class id. A null text always stands for the empty text.
// Growth by the append rule: doubling with a floor of 32 characters.
#ifndef KERNEL_COMMON_SRC_BASIC_STRING_H_
#define KERNEL_COMMON_SRC_BASIC_STRING_H_

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/refcounted.h"
#include "Kernel/common/src/Basic/tmplarr.h"

class esm_InStream;
class esm_OutStream;
enum esm_IOType : int32;
class ebs_ClassId;

// A string's capacity is an int32 count of characters, terminator included:
// a text, reservation or concatenation that needs more would wrap the count
// (a signed overflow, then a block too small for what is copied into it), so
// it raises the array's allocation error with the count it asked for.
template <class T>
inline void ert_checkStringCapacity(int64 capacityA) {
  if (capacityA > INT32_MAX) {
    throw ert_Error("%s:\nFailed to allocate %lli units of %i bytes\n", "void ert_TmplArr<Type>::size( int32 sizeA )",
                    capacityA, static_cast<int>(sizeof(T)));
  }
}

template <class T>
inline int32 ert_textLength(const T* textA) {
  if (textA == nullptr) return 0;
  const int64 n = static_cast<int64>(std::char_traits<T>::length(textA));
  ert_checkStringCapacity<T>(n + 1);
  return static_cast<int32>(n);
}

template <class T>
class ert_TmplString : public ert_TmplArr<T>, public virtual ert_RefCounted {
 public:
  typedef ert_TmplArr<T> Arr;

  ert_TmplString() : length(0) {
    Arr::size(1);
    this->data[0] = 0;
  }
  ert_TmplString(const T* cStringA) : length(0) {
    int32 n = ert_textLength(cStringA);
    Arr::size(n + 1);
    if (n > 0) memcpy(this->data, cStringA, sizeof(T) * n);
    this->data[n] = 0;
    length = n;
  }
  ert_TmplString(const ert_TmplString& stringA)
      : ert_RefCounted(), ert_TmplArr<T>(), length(0) {
    Arr::size(stringA.length + 1);
    memcpy(this->data, stringA.data, sizeof(T) * (stringA.length + 1));
    length = stringA.length;
  }
  ~ert_TmplString() override {}

  ert_TmplString& operator=(const T* cStringA) {
    int32 n = ert_textLength(cStringA);
    if (cStringA != nullptr && this->data != nullptr && cStringA >= this->data &&
        cStringA < this->data + this->allocatedSize && this->takesNewBlock(n + 1)) {
      // The text lies in our own block, which the size rule would free first
      // (growing, or any other size with fitMemory set: a shorter text of
      // the block was read after its block was freed).
      ert_TmplString copy(cStringA);
      return operator=(copy);
    }
    Arr::size(n + 1);
    if (cStringA == nullptr) {
      this->data[0] = 0;
    } else {
      memmove(this->data, cStringA, sizeof(T) * (n + 1));
    }
    length = n;
    return *this;
  }
  // Every character up to the other's length, as the copy constructor: taken
  // as a text, a zero byte inside (a tag read from a binary line) ended the
  // copy there, and a graph assigned from one read back held another tag.
  ert_TmplString& operator=(const ert_TmplString& stringA) {
    if (this == &stringA) return *this;
    const int32 n = stringA.length;
    if (this->data != nullptr && stringA.data >= this->data && stringA.data < this->data + this->allocatedSize &&
        this->takesNewBlock(n + 1)) {
      ert_TmplString copy(stringA);
      return operator=(copy);
    }
    Arr::size(n + 1);
    memmove(this->data, stringA.data, sizeof(T) * (n + 1));
    length = n;
    return *this;
  }

  // Makes room for extraA more characters (the append rule).
  void reserve(int32 extraA) {
    const int64 needed = static_cast<int64>(length) + extraA + 1;
    if (this->sizeE >= needed) return;
    ert_checkStringCapacity<T>(needed);
    ert_TmplString temp(*this);
    int64 capacity = 2 * static_cast<int64>(this->sizeE);
    if (capacity < 32) capacity = 32;
    if (capacity < needed) capacity = needed;
    if (capacity > INT32_MAX) capacity = INT32_MAX;  // doubling past the count: as much as fits
    Arr::size(static_cast<int32>(capacity));
    memcpy(this->data, temp.data, sizeof(T) * (temp.length + 1));
  }

  ert_TmplString& append(const T* textA, int32 countA) {
    if (countA <= 0) return *this;
    if (textA >= this->data && textA < this->data + this->allocatedSize) {
      ert_TmplString copy(*this);
      return append(copy.data + (textA - this->data), countA);
    }
    reserve(countA);
    memmove(this->data + length, textA, sizeof(T) * countA);
    length += countA;
    this->data[length] = 0;
    return *this;
  }

  ert_TmplString& operator+=(const ert_TmplString& stringA) {
    return append(stringA.data, stringA.length);
  }
  ert_TmplString& operator+=(const T* textA) { return append(textA, ert_textLength(textA)); }
  ert_TmplString& operator+=(T charA) { return append(&charA, 1); }

  ert_TmplString subString(int32 positionA, int32 sizeA) const {
    ert_TmplString result;
    if (positionA < 0) positionA = 0;
    if (sizeA < 0) sizeA = 0;
    if (positionA > length) return result;
    int32 n = (static_cast<int64>(positionA) + sizeA >= length) ? length - positionA : sizeA;
    result.append(this->data + positionA, n);
    return result;
  }

  // Every occurrence of fromA replaced by toA, in place, left to right; the
  // scan goes on behind each inserted text, so that text is never searched
  // again and overlapping occurrences are taken leftmost first. An empty
  // fromA matches nothing (it would match everywhere, endlessly).
  ert_TmplString& substitute(const ert_TmplString& fromA, const ert_TmplString& toA) {
    const int32 n = fromA.length;
    if (n == 0) return *this;
    ert_TmplString result;
    bool found = false;
    int32 copied = 0;  // characters before this position are in result
    for (int32 i = 0; i <= length - n;) {
      if (memcmp(this->data + i, fromA.data, sizeof(T) * n) != 0) {
        ++i;
        continue;
      }
      result.append(this->data + copied, i - copied);
      result.append(toA.data, toA.length);
      i += n;
      copied = i;
      found = true;
    }
    if (!found) return *this;
    result.append(this->data + copied, length - copied);
    return operator=(result);
  }

  const T* cStr() const { return this->data; }

  bool operator==(const ert_TmplString& stringA) const {
    return length == stringA.length &&
           memcmp(this->data, stringA.data, sizeof(T) * length) == 0;
  }
  bool operator!=(const ert_TmplString& stringA) const { return !operator==(stringA); }

  // Character form only: printf into a scratch that doubles from 1,024.
  ert_TmplString& format(const char* formatA, ...) ERT_PRINTF(2, 3);
  // Character form only: made absolute, "/./" dropped, "x/../" cut back (a
  // warning and a stop where nothing is left to climb); final "/." and "/.."
  // and repeated slashes stay.
  ert_TmplString& normalizePath();
  // Character form only: the rest of the line (line feed consumed, carriage
  // returns dropped). With terminatedA the line ends at its line feed only:
  // the end of the data before it raises the stream's parse error.
  esm_InStream& readLine(esm_InStream& inA, bool terminatedA = false);
  // Character form only: up to a zero byte (consumed) or the end of the stream.
  esm_InStream& readZeroTerminated(esm_InStream& inA);
  // Character form only: the text alone in a file (plain form; the file is
  // created or emptied), and every byte of a file up to its first zero byte.
  void save(const char* fileNameA, esm_IOType ioTypeA) const;
  void load(const char* fileNameA);

  int32 length;
};

template <class T>
ert_TmplString<T> operator+(const ert_TmplString<T>& leftA, const T* rightA) {
  ert_TmplString<T> result;
  int32 n = ert_textLength(rightA);
  ert_checkStringCapacity<T>(static_cast<int64>(leftA.length) + n + 1);
  result.ert_TmplArr<T>::size(leftA.length + n + 1);
  result.data[0] = 0;
  result.append(leftA.data, leftA.length);
  result.append(rightA, n);
  return result;
}

template <class T>
ert_TmplString<T> operator+(const ert_TmplString<T>& leftA, const ert_TmplString<T>& rightA) {
  return leftA + rightA.data;
}

typedef ert_TmplString<char> ert_String;
typedef ert_TmplString<wchar_t> ert_WString;

template <>
ert_TmplString<char>& ert_TmplString<char>::format(const char* formatA, ...) ERT_PRINTF(2, 3);
template <>
ert_TmplString<char>& ert_TmplString<char>::normalizePath();
template <>
esm_InStream& ert_TmplString<char>::readLine(esm_InStream& inA, bool terminatedA);
template <>
esm_InStream& ert_TmplString<char>::readZeroTerminated(esm_InStream& inA);
template <>
void ert_TmplString<char>::save(const char* fileNameA, esm_IOType ioTypeA) const;
template <>
void ert_TmplString<char>::load(const char* fileNameA);

class ebs_String : public ert_String {
 public:
  ebs_String() : ert_String() {}
  ebs_String(const char* cStringA) : ert_String(cStringA) {}
  ebs_String(const ebs_String& stringA) : ert_RefCounted(), ert_String(stringA) {}
  ebs_String(const ert_String& stringA) : ert_RefCounted(), ert_String(stringA) {}
  // printf-style: the whole formatted text, however long; a format the
  // formatter rejects raises ert_Error. (A template, so that a text alone
  // still copies: an empty "..." could not be told from the copy.)
  template <class First, class... Rest>
  ebs_String(const char* formatA, First firstA, Rest... restA) : ebs_String(formatted(formatA, firstA, restA...)) {}
  ebs_String(const char* formatA, va_list argsA);
  ~ebs_String() override {}
  ebs_String& operator=(const char* cStringA) {
    ert_String::operator=(cStringA);
    return *this;
  }
  ebs_String& operator=(const ert_String& stringA) {
    ert_String::operator=(stringA);
    return *this;
  }
  ebs_String& operator=(const ebs_String& stringA) {
    ert_String::operator=(stringA);
    return *this;
  }
  virtual const ebs_ClassId& classId() const;

 private:
  static ebs_String formatted(const char* formatA, ...);
};

// Selector of the multibyte conversion: 0 the C library's conversion of the
// current locale; 1 wide-to-narrow not yet implemented; others unknown.
typedef int32 ert_MBCSType;

void ert_convert(const ert_TmplString<char>& srcA, ert_TmplString<wchar_t>& dstA, ert_MBCSType typeA);
void ert_convert(const ert_TmplString<wchar_t>& srcA, ert_TmplString<char>& dstA, ert_MBCSType typeA);

// Stream forms of the strings. ert_String: a bare token (read) or the raw
// characters (write). ebs_String: quoted in text, zero-terminated in binary.
esm_OutStream& operator<<(esm_OutStream& outA, const ert_String& stringA);
esm_InStream& operator>>(esm_InStream& inA, ert_String& stringA);
esm_OutStream& operator<<(esm_OutStream& outA, const ebs_String& stringA);
esm_InStream& operator>>(esm_InStream& inA, ebs_String& stringA);

// A bare token as a name to look up: the token reader keeps a zero byte
// inside a token, and a lookup by its C text matched the name in front of
// it, so a damaged form ("Gauss", a zero byte, "x") read as that name. The
// zero bytes are shown as \0, so such a token names nothing and the
// lookup's parse error quotes all of it; a token without one is returned as
// it is.
ert_String ert_wholeToken(const ert_String& tokenA);

#endif  // KERNEL_COMMON_SRC_BASIC_STRING_H_
