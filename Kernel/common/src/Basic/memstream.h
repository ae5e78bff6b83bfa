// Memory streams. esm_InMemStream reads a caller's block in place (never
// copied, freed or written; it must outlive the open stream). esm_OutMemStream
// writes into a caller's block (refusing to pass its end with esm_BoundsError)
// or, growing, into its own 4,096-byte blocks that data() joins on request.
#ifndef KERNEL_COMMON_SRC_BASIC_MEMSTREAM_H_
#define KERNEL_COMMON_SRC_BASIC_MEMSTREAM_H_

#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/outstream.h"
#include "Kernel/common/src/Basic/tmpllist.h"

class esm_InMemStream : public esm_InStream {
 public:
  esm_InMemStream();
  esm_InMemStream(const void* blockA, int64 sizeA, esm_IOType ioTypeA);
  esm_InMemStream(const esm_InMemStream& inA);
  ~esm_InMemStream() override;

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
  int64 remaining() override;
  bool readsFrom(const void* blockA, int64 sizeA) const override;
  virtual esm_InMemStream& operator=(const esm_InMemStream& inA);

  bool open(const void* blockA, int64 sizeA, esm_IOType ioTypeA);
  void close();

 private:
  const uint8* block;
  int64 sizeE;
  int64 position;
};

class esm_OutMemStream : public esm_OutStream {
 public:
  static const int64 kBlockSize = 4096;

  esm_OutMemStream();
  esm_OutMemStream(void* blockA, int64 sizeA, esm_IOType ioTypeA);
  explicit esm_OutMemStream(esm_IOType ioTypeA);
  esm_OutMemStream(const esm_OutMemStream& outA);
  ~esm_OutMemStream() override;

  void sync() override;
  bool _put(uint8 byteA) override;
  int64 _write(const void* bufA, int64 sizeA) override;
  int64 _write(const void* bufA, int64 typeSizeA, int64 sizeA) override;
  bool open() const override;
  using esm_OutStream::operator=;
  int64 seekp(int64 indexA, int32 seekTypeA) override;
  int64 tell() override;
  virtual esm_OutMemStream& operator=(const esm_OutMemStream& outA);

  bool open(void* blockA, int64 sizeA, esm_IOType ioTypeA);
  bool open(esm_IOType ioTypeA);
  void close();
  int64 size();
  int64 capacity();
  void* data();

 private:
  void appendBlock();

  uint8* block;
  int64 blockSize;
  int64 position;
  ert_TmplList<ert_TmplArr<uint8> > blocks;
};

#endif  // KERNEL_COMMON_SRC_BASIC_MEMSTREAM_H_
