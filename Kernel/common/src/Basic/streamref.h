// Stream references: streams that forward to an attached stream held by a
// counted pointer, so the library's standard streams can exist from program
// start. Output through an unattached reference raises esm_Error "... no
// output stream attached (forgot to initialize library ?)"; the input
// reference answers open() false and raises the same kind of error on any
// other use instead of dereferencing nothing.
#ifndef KERNEL_COMMON_SRC_BASIC_STREAMREF_H_
#define KERNEL_COMMON_SRC_BASIC_STREAMREF_H_

#include "Kernel/common/src/Basic/object.h"

class esm_OutStreamRef : public esm_OutStream {
 public:
  esm_OutStreamRef() {}
  esm_OutStreamRef(const esm_OutStreamRef& refA);
  ~esm_OutStreamRef() override {}

  void sync() override;
  bool _put(uint8 byteA) override;
  int64 _write(const void* bufA, int64 sizeA) override;
  int64 _write(const void* bufA, int64 typeSizeA, int64 sizeA) override;
  bool open() const override;
  using esm_OutStream::operator=;
  const char* fileName() const override;
  const char* directory() const override;
  int64 seekp(int64 indexA, int32 seekTypeA) override;
  int64 tell() override;
  virtual esm_OutStreamRef& operator=(const esm_OutStreamRef& refA);

  esm_OutStream& stream(const char* signatureA) const;
  // A stream that leads back to this reference (itself, or a reference
  // attached to it) is refused with esm_Error: every forwarded operation
  // would call itself until the stack ran out. attachNew releases it then.
  void attach(esm_OutStream* streamA);
  void attachNew(esm_OutStream* streamA);
  esm_OutStream* attached() const { return ptr.get(); }

 private:
  esm_OutStreamPtr ptr;
};

class esm_InStreamRef : public esm_InStream {
 public:
  esm_InStreamRef() {}
  esm_InStreamRef(const esm_InStreamRef& refA);
  ~esm_InStreamRef() override {}

  bool eof() override;
  uint8 _get() override;
  uint8 _peek() override;
  void _putBack(uint8 byteA) override;
  int64 _read(void* bufA, int64 sizeA) override;
  int64 _peek(void* bufA, int64 sizeA) override;
  bool open() const override;
  using esm_InStream::operator=;
  int64 seek(int64 indexA, int32 seekTypeA) override;
  int64 tell() override;
  bool readsFrom(const void* blockA, int64 sizeA) const override;
  virtual esm_InStreamRef& operator=(const esm_InStreamRef& refA);

  // Refused as the output reference refuses it.
  void attach(esm_InStream* streamA);
  void attachNew(esm_InStream* streamA);
  esm_InStream* attached() const { return ptr.get(); }

 private:
  esm_InStream& stream(const char* signatureA) const;
  esm_InStreamPtr ptr;
};

extern esm_OutStreamRef esm_stdOut;
extern esm_OutStreamRef esm_stdErr;
extern esm_OutStreamRef esm_stdLog;
extern esm_InStreamRef esm_stdIn;

void esm_initStdStreams();

#endif  // KERNEL_COMMON_SRC_BASIC_STREAMREF_H_
