// File streams over POSIX descriptors. esm_InFStream reads through one window
// of at most 16,384 bytes; esm_OutFStream writes through a 16,384-byte buffer
// (files created with mode 0600). Opening by name turns '\' into '/' and
// raises esm_AccessError / esm_HandleError / esm_NotFoundError / esm_Error by
// errno, naming the file as the caller passed it. A stream opened on a
// descriptor never closes it. A write the platform does not take completely
// is retried, and a failing one raises esm_Error: data is never lost silently.
// An output stream opened by name with truncation on a regular file (or a
// name not there yet) writes a new file beside it, which close() puts in
// place only when every write and the platform's close succeeded; a failed
// close, or the stream's destruction while an error unwinds, removes the new
// file and leaves the old one as it was. Other names (devices, FIFOs) are
// written in place. close() raises esm_Error when the platform's close fails.
#ifndef KERNEL_COMMON_SRC_BASIC_FSTREAM_H_
#define KERNEL_COMMON_SRC_BASIC_FSTREAM_H_

#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/outstream.h"

class esm_InFStream : public esm_InStream {
 public:
  static const int64 kWindowSize = 16384;

  esm_InFStream();
  esm_InFStream(const ert_String& fileA, esm_IOType ioTypeA);
  esm_InFStream(const ert_WString& fileA, esm_IOType ioTypeA);
  esm_InFStream(int32 handleA, esm_IOType ioTypeA);
  esm_InFStream(const esm_InFStream& inA);
  ~esm_InFStream() override;

  bool eof() override;
  uint8 _get() override;
  uint8 _peek() override;
  void _putBack(uint8 byteA) override;
  int64 _read(void* bufA, int64 sizeA) override;
  int64 _peek(void* bufA, int64 sizeA) override;
  bool open() const override;
  using esm_InStream::operator=;
  const char* fileName() const override;
  const char* directory() const override;
  int32 handle() const override;
  int64 seek(int64 indexA, int32 seekTypeA) override;
  int64 tell() override;
  int64 remaining() override;
  virtual esm_InFStream& operator=(const esm_InFStream& inA);

  void open(const ert_String& fileA, esm_IOType ioTypeA);
  void open(const ert_WString& fileA, esm_IOType ioTypeA);
  void open(int32 handleA, esm_IOType ioTypeA);
  void close();
  int64 length();
  bool setBuffer(int64 bufOffsetA, int64 bufIndexA, int64 bufSizeA);

 private:
  ert_String nameString;
  ert_String dirString;
  ert_TmplArr<uint8> buffer;
  int64 bufOffset;
  int64 bufIndex;
  int64 fileLength;
  int32 descriptor;
  bool ownsDescriptor;
};

class esm_OutFStream : public esm_OutStream {
 public:
  static const int64 kBufferSize = 16384;

  esm_OutFStream();
  esm_OutFStream(const ert_String& fileA, esm_IOType ioTypeA);
  esm_OutFStream(const ert_WString& fileA, esm_IOType ioTypeA);
  esm_OutFStream(int32 handleA, esm_IOType ioTypeA);
  esm_OutFStream(const esm_OutFStream& outA);
  ~esm_OutFStream() override;

  void sync() override;
  bool _put(uint8 byteA) override;
  int64 _write(const void* bufA, int64 sizeA) override;
  int64 _write(const void* bufA, int64 typeSizeA, int64 sizeA) override;
  bool open() const override;
  using esm_OutStream::operator=;
  const char* fileName() const override;
  const char* directory() const override;
  int32 handle() const override;
  int64 seekp(int64 indexA, int32 seekTypeA) override;
  int64 tell() override;
  virtual esm_OutFStream& operator=(const esm_OutFStream& outA);

  void open(const ert_String& fileA, esm_IOType ioTypeA, bool truncateA);
  void open(const ert_WString& fileA, esm_IOType ioTypeA, bool truncateA);
  void open(int32 handleA, esm_IOType ioTypeA);
  void close();
  int64 length();
  int64 seek(int64 indexA, int32 seekTypeA);

 private:
  void flushBuffer();
  void setBuffer(int64 indexA);
  // Closes without putting a new file in place, which is removed.
  void discard();
  // The closed state's fields.
  void reset();
  // The file's name in error messages.
  const char* shownName() const;

  ert_String nameString;
  // The new file written beside the target, and the name it replaces at
  // close(); both empty when the stream writes in place.
  ert_String tempName;
  ert_String replaceName;
  mutable ert_String dirString;
  ert_TmplArr<uint8> buffer;
  int64 knownLength;
  int64 position;
  int64 fill;
  int32 descriptor;
  bool ownsDescriptor;
  // Errors unwinding when the stream was opened: more at destruction means a
  // failing save.
  int uncaughtAtOpen;
  // The errno of the last write the platform refused, 0 when none.
  int writeError;
};

// The directory part of a '/'-separated name: up to its last '/' (a drive
// root such as C:/ keeps its slash) or through a drive's ':'; empty if none.
ert_String esm_directoryPart(const ert_String& nameA);

#endif  // KERNEL_COMMON_SRC_BASIC_FSTREAM_H_
