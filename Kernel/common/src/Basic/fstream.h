// File streams over POSIX descriptors. esm_InFStream reads through one window
// of at most 16,384 bytes; esm_OutFStream writes through a 16,384-byte buffer
// (files created with mode 0600). Opening by name turns '\' into '/' and
// raises esm_AccessError / esm_HandleError / esm_NotFoundError / esm_Error by
// errno, naming the file as the caller passed it. A stream opened on a
// descriptor never closes it. A write the platform does not take completely
// is retried, and a failing one raises esm_Error: data is never lost silently.
// close() raises esm_Error when the platform's close fails.
//
// An output stream opened by name writes in place: with truncation the file
// is cut at the open, and what sync() hands on is at the name at once.
//
// A save (openToSave, esm_SaveFStream: the library's functions that write a
// whole object or value to a name) keeps the old file when it fails: it
// writes a new file beside its target, which close() puts in place only when
// every write and the platform's close succeeded; a failed close, or the
// stream's destruction while an error unwinds, removes the new file and
// leaves the old one as it was. The existing name is first opened for
// writing, without truncating it: where the caller may not write it (a
// read-only file, a link the kernel will not follow) the save raises the
// error the in-place open raised, and the file stays. The new file takes the
// target's owner and mode, and replaces it only while the name still leads
// to the file that open reached.
//
// Where a rename would lose what the file carries (a second hard link,
// which would keep the old bytes; extended attributes or an ACL; an owner
// the new file cannot take), and for a chain of links, the save writes in
// place, by one step: the old bytes are first copied to
// ".<name>.old-XXXXXX" beside it, the file is truncated and written, and
// that copy is removed once the new bytes are closed. On any failure the
// old bytes are written back; where even that fails the error names the
// copy, which is left. A save killed on the way leaves the file partly
// written and the copy beside it (no later save removes it). Where there is
// no room for the copy (a full disk or quota: it cannot be made, or it
// fails) the save raises, giving the reason, and changes nothing; so does a
// save of any file that no new file can be made beside for want of room.
// Where the old bytes cannot be read or no file can be made beside (a
// read-only folder), a file with links or attributes is written beside, as
// above; one whose owner the new file cannot take, and a chain of links, in
// place with no copy, as below.
//
// Written in place with no copy (truncated first, as the plain open does):
// devices, FIFOs, terminals, a link that stands for a descriptor
// (/dev/stdout, /proc/self/fd/N, or a link to one of them), a file in a
// folder that takes no new file, and the files just named. A name that
// stands for a descriptor open to append (standard output appended to a
// file, `>> app.txt`) is not truncated: the save is written at its end.
//
// A target the rename cannot replace (EBUSY: a file mounted on its own, as
// into a container; EXDEV) is written in place at close(), from the new
// file, by the same step. Where its old bytes cannot be kept aside (they
// cannot be read, no file can be made beside, no room for the copy)
// nothing is written and the target stays as it was; where the copy in
// place fails (a full file system) the old bytes are written back. Either
// way the save raises, and the new file, the only whole copy of the new
// bytes, is kept as ".<name>.new-XXXXXX", which the error names with the
// reason (and the copy of the old bytes, where they could not be written
// back). Written, the new file is removed.
//
// A failed write raises esm_Error naming the call that flushed the buffer
// (sync(), close(), or the write that filled the buffer). The rule these
// saves share with the host's outputs: docs/saves.md.
//
// The new file is named ".<name>.saving0" to ".<name>.saving7" in the
// target's folder (".<name>.XXXXXX", a random suffix, past eight saves of
// one name running at once), and a save holds a lock on it until the
// rename. A save killed on the way leaves its new file, partly written;
// the next save of the same name removes those that no running save holds
// (where the folder lets it) and takes their name. Left behind, then: the
// new file of the last save of a name that was killed, until that name is
// saved again, and a random-suffix one.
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
  // Opens a save of a whole object or value to fileA (above), truncating.
  void openToSave(const ert_String& fileA, esm_IOType ioTypeA);
  void close();
  int64 length();
  int64 seek(int64 indexA, int32 seekTypeA);

 private:
  void openByName(const ert_String& fileA, esm_IOType ioTypeA, bool truncateA, bool saveA);
  // Raises naming callerA when a write fails.
  void flushBuffer(const char* callerA);
  void setBuffer(int64 indexA);
  // Closes without putting a new file in place, which is removed; a save
  // written in place gets its old bytes back. False where they could not be
  // put back, with the name of the file that keeps them in keptA.
  bool discard(ert_String& keptA);
  // close() of a save written in place, its old bytes kept aside.
  void closeInPlace();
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
  // A save's target, open (not truncated) while the new file is written;
  // and the mode the new file takes at the rename. -1 when none.
  int32 heldDescriptor;
  // A save written in place: the file that keeps the target's old bytes
  // until the new ones are closed, and its descriptor (heldDescriptor then
  // writes them back); empty and -1 otherwise.
  ert_String keptName;
  int32 keptDescriptor;
  int32 saveMode;
  bool ownsDescriptor;
  // Errors unwinding when the stream was opened: more at destruction means a
  // failing save.
  int uncaughtAtOpen;
  // The errno of the last write the platform refused, 0 when none.
  int writeError;
};

// The stream of a save: an output stream opened with openToSave.
class esm_SaveFStream : public esm_OutFStream {
 public:
  esm_SaveFStream(const ert_String& fileA, esm_IOType ioTypeA) { openToSave(fileA, ioTypeA); }
};

// The directory part of a '/'-separated name: up to its last '/' (a drive
// root such as C:/ keeps its slash) or through a drive's ':'; empty if none.
ert_String esm_directoryPart(const ert_String& nameA);
// The length of the directory part of the first lengthA characters of nameA.
int32 esm_directoryLength(const char* nameA, int32 lengthA);

#endif  // KERNEL_COMMON_SRC_BASIC_FSTREAM_H_
