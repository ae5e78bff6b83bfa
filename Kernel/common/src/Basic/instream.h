// esm_InStream: the abstract input stream every serialisable class reads
// through. One stream is text (esm_IO_ASCII) or binary (every other type); the
// typed reads parse text or copy little-endian bytes accordingly. It owns the
// tokenizer (white space, '#' comments, labels), the number syntax and the
// parse errors ("esm_InStream parse error" with file and line). Concrete
// streams supply the bytes; at the end of data _get/_peek return 0. A text
// number without a digit where it begins (or after its exponent's 'e') and
// short binary reads raise the parse error. One thread at a time.
#ifndef KERNEL_COMMON_SRC_BASIC_INSTREAM_H_
#define KERNEL_COMMON_SRC_BASIC_INSTREAM_H_

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/refcounted.h"
#include "Kernel/common/src/Basic/string.h"
#include "Kernel/common/src/Basic/types.h"

enum esm_IOType : int32 {
  esm_IO_BINARY = 0,
  esm_IO_DETECT = 1,
  esm_IO_ASCII = 2,
  esm_IO_OLD_BINARY1 = 3,
  esm_IO_OLD_BINARY2 = 4,
  esm_IO_OLD_BINARY3 = 5,
  esm_IO_TIFF = 6,
  esm_IO_BMP = 7,
  esm_IO_JPEG = 8,
  esm_IO_GIF = 10,
  esm_IO_PCX = 11,
  esm_IO_TGA = 12,
  esm_IO_PNM = 13,
  esm_IO_PNG = 14,
  esm_IO_PGM = 15,
  esm_IO_PPM = 16,
};

class esm_InStream : public ert_RefCounted {
 public:
  esm_InStream();
  esm_InStream(const esm_InStream& inA);
  ~esm_InStream() override;

  virtual bool eof() = 0;
  virtual uint8 _get() = 0;
  virtual uint8 _peek() = 0;
  virtual void _putBack(uint8 byteA) = 0;
  virtual int64 _read(void* bufA, int64 sizeA);
  virtual int64 _peek(void* bufA, int64 sizeA);
  virtual bool open() const = 0;
  virtual esm_InStream& operator=(const esm_InStream& inA);
  virtual const char* fileName() const;
  virtual const char* directory() const;
  virtual int32 handle() const;
  virtual int64 seek(int64 indexA, int32 seekTypeA) = 0;
  virtual int64 tell() = 0;
  // Bytes left before the end of the data, or -1 when the stream cannot tell.
  virtual int64 remaining();
  // Whether the bytes read come from memory overlapping [blockA, blockA +
  // sizeA): a memory stream opened over a caller's block. A reader whose
  // target owns that block reads aside first (see esm_readsFromArr).
  virtual bool readsFrom(const void* blockA, int64 sizeA) const;

  esm_IOType ioType() const { return ioTypeE; }
  void ioType(esm_IOType ioTypeA);
  bool oldFormat() const { return oldFormatE; }
  esm_IOType detectIOType();
  int32 lineCount() const { return lineCounter; }

  uint8 get();
  void putBack(uint8 byteA);
  int64 read(void* bufA, int64 sizeA, int64 countA);
  int64 peek(void* bufA, int64 sizeA, int64 countA);
  void read(char& charA);

  void skip(const char* skipSetA, const char* commentSetA);
  esm_InStream& skipWhiteSpace();
  esm_InStream& skipBlanks();
  esm_InStream& skipSpaces();
  bool match(const char* textA);
  bool isNext(const char* textA);
  void expect(const char* textA);
  void readUntil(char* bufA, int32 sizeA, const char* delimitersA);
  void readUntil(char* bufA, int32 sizeA, char delimiterA);
  void peekUntil(char* bufA, int32 sizeA, const char* delimitersA);
  void peekUntil(char* bufA, int32 sizeA, char delimiterA);
  void skipUntil(const char* delimitersA);
  void skipUntil(char delimiterA);

  // Whether a text number begins here: a digit after an optional sign; with
  // fractionA also a point before a digit, or the words for a NaN and the
  // infinities. Nothing stays consumed.
  bool numberAhead(bool fractionA);
  // A run of digits (hexadecimal after "0x"), countA the digits it holds.
  // A run past 64 bits is the stream's parse error.
  uint64 readDigits(bool* hexA, int32* countA);
  int32 readSign();
  int32 readExponent();
  int64 readInt64Ascii();
  uint64 readUInt64Ascii();
  double readDoubleAscii();
  bool readBoolAscii(bool& boolA);

  void read(int8& int8A);
  void read(uint8& uint8A);
  void read(bool& boolA);
  void read(int16& int16A);
  void read(uint16& uint16A);
  void read(int32& int32A);
  void read(uint32& uint32A);
  void read(long& longA);
  void read(unsigned long& ulongA);
  void read(int64& int64A);
  void read(uint64& uint64A);
  void read(float& floatA);
  void read(double& doubleA);

  [[noreturn]] void parseError(const char* formatA, ...) ERT_PRINTF(2, 3);

  // Guards against counts read from the data: in binary mode a count of
  // elements that cannot fit into the bytes left (or a negative one) raises a
  // parse error naming sigA before anything is allocated.
  void checkCount(int64 countA, int64 elementSizeA, const char* sigA);

  // Nested object readers hold one of these while they read their children;
  // deeper nesting than kMaxDepth raises a parse error instead of exhausting
  // the stack on hostile data.
  static const int32 kMaxDepth = 200;
  class Nesting {
   public:
    explicit Nesting(esm_InStream& inA);
    ~Nesting();
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

   private:
    esm_InStream& in_;
  };

  ert_MBCSType mbcsType;

 private:
  void readBinary(void* bufA, int64 sizeA, const char* messageA);

  esm_IOType ioTypeE;
  bool oldFormatE;
  int32 lineCounter;
  int32 depth;
};

esm_InStream& operator>>(esm_InStream& inA, bool& boolA);

// Lower-case picture extension (1 to 5 characters) to its io type; false and
// ioTypeA untouched when the extension names no picture format.
bool esm_pictureIOType(const ert_String& extensionA, esm_IOType& ioTypeA);

// Whether inA reads from arrA's block (spare capacity included). Read into
// the array in place, such a stream lost its bytes: resizing freed the block
// under it (a fitted block of another size, a growing array), or the
// elements written overtook bytes not yet read (elements wider in memory
// than in the form, text shorter than the values). Readers then read into a
// fresh array and take it.
template <class T>
bool esm_readsFromArr(const esm_InStream& inA, const ert_TmplArr<T>& arrA) {
  if (arrA.data == nullptr) return false;
  const int64 n = arrA.sizeE > arrA.allocatedSize ? arrA.sizeE : arrA.allocatedSize;
  return n > 0 && inA.readsFrom(arrA.data, n * static_cast<int64>(sizeof(T)));
}

// The same for an array of arrays or strings: its block or an element's.
template <class T>
bool esm_readsFromArrOrElement(const esm_InStream& inA, const ert_TmplArr<T>& arrA) {
  if (esm_readsFromArr(inA, arrA)) return true;
  for (int32 i = 0; i < arrA.sizeE; ++i) {
    if (esm_readsFromArr(inA, arrA.data[i])) return true;
  }
  return false;
}

// Such a read goes into a copy of arrA through readA( copy ), which arrA
// then takes by assignment (its size rule as the read in place would have
// applied it), also as far as a refused read came.
template <class Arr, class Read>
void esm_readArrAside(Arr& arrA, Read readA) {
  Arr aside(arrA);
  try {
    readA(aside);
  } catch (...) {
    arrA = aside;
    throw;
  }
  arrA = aside;
}

#endif  // KERNEL_COMMON_SRC_BASIC_INSTREAM_H_
