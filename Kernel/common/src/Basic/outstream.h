// esm_OutStream: the abstract output stream. Text mode (esm_IO_ASCII) writes
// printf forms with tab indentation at the start of each non-empty line;
// every other io type writes raw little-endian bytes. No write adds a
// separator. Failures raise ert_Error with the operation's signature;
// errors of the concrete sink pass through. One thread at a time.
#ifndef KERNEL_COMMON_SRC_BASIC_OUTSTREAM_H_
#define KERNEL_COMMON_SRC_BASIC_OUTSTREAM_H_

#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/refcounted.h"
#include "Kernel/common/src/Basic/string.h"
#include "Kernel/common/src/Basic/tmplarr.h"

class esm_OutStream : public ert_RefCounted {
 public:
  esm_OutStream();
  esm_OutStream(const esm_OutStream& outA);
  ~esm_OutStream() override;

  virtual void sync();
  virtual bool _put(uint8 byteA) = 0;
  virtual int64 _write(const void* bufA, int64 sizeA);
  virtual int64 _write(const void* bufA, int64 typeSizeA, int64 sizeA);
  virtual bool open() const = 0;
  virtual esm_OutStream& operator=(const esm_OutStream& outA);
  virtual const char* fileName() const;
  virtual const char* directory() const;
  virtual int32 handle() const;
  virtual int64 seekp(int64 indexA, int32 seekTypeA) = 0;
  virtual int64 tell() = 0;

  esm_IOType ioType() const { return ioTypeE; }
  void ioType(esm_IOType ioTypeA);
  esm_OutStream& indent();
  esm_OutStream& unindent();
  int32 indentLevel() const { return indentLevelE; }
  // The levels of nesting held while an object is written.
  int32 depth() const { return depthE; }

  bool put(char charA);
  void write(char charA);
  void write(const char* stringA);
  void write(const wchar_t* stringA);
  void write(bool boolA);
  void write(int8 int8A);
  void write(uint8 uint8A);
  void write(int16 int16A);
  void write(uint16 uint16A);
  void write(int32 int32A);
  void write(uint32 uint32A);
  void write(long longA);
  void write(unsigned long ulongA);
  void write(int64 int64A);
  void write(uint64 uint64A);
  void write(float floatA);
  void write(double doubleA);
  void writeHex(uint32 uint32A);
  void writeHex(uint64 uint64A);

  void writeAscii(bool boolA);
  void writeAscii(int8 int8A);
  void writeAscii(uint8 uint8A);
  void writeAscii(int16 int16A);
  void writeAscii(uint16 uint16A);
  void writeAscii(int32 int32A);
  void writeAscii(uint32 uint32A);
  void writeAscii(long longA);
  void writeAscii(unsigned long ulongA);
  void writeAscii(int64 int64A);
  void writeAscii(uint64 uint64A);
  void writeAscii(float floatA);
  void writeAscii(double doubleA);
  void writeHexAscii(uint32 uint32A);
  void writeHexAscii(uint64 uint64A);

  esm_OutStream& newLine();
  esm_OutStream& flush();
  esm_OutStream& endString();

  // Writers of nested objects hold one of these where their readers hold an
  // esm_InStream::Nesting (and one more around a child the reader loads as
  // any object), so that a structure nested deeper than the reader takes is
  // refused with an ert_Error when written instead of written and refused
  // when read back. One of the reader's esm_InStream::kMaxDepth levels is
  // left for the load that reads a stored object back (a file, a reference).
  class Nesting {
   public:
    explicit Nesting(esm_OutStream& outA);
    ~Nesting() { --out_.depthE; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

   private:
    esm_OutStream& out_;
  };

  // Writes objectA one level deeper: the mirror of a reader that holds an
  // esm_InStream::Nesting around reading it.
  template <class Object>
  esm_OutStream& writeNested(const Object& objectA) {
    Nesting nesting(*this);
    objectA.write(*this);
    return *this;
  }

  ert_MBCSType mbcsType;

 private:
  // The text output rule: indentation tabs before the first character of a
  // line, then the character through _put.
  bool putText(uint8 byteA);
  void formatted(const char* formatA, ...) ERT_PRINTF(2, 3);
  void binary(const void* valueA, int64 sizeA, const char* messageA);

  esm_IOType ioTypeE;
  ert_TmplArr<char> formatBuffer;
  int32 indentLevelE;
  bool atLineStart;
  int32 depthE;
};

#endif  // KERNEL_COMMON_SRC_BASIC_OUTSTREAM_H_
