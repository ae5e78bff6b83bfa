// Guards for file references found in stored data. Every file that an object
// stream names (a quoted reference, a written file reference, a list's
// "load") is entered on one chain while it is read: at most kMaxFiles files
// deep, no file twice (a cycle), regular files only (a FIFO or a device would
// block or never end). Refusals are parse errors of the referring stream when
// there is one.
//
// Within one top-level read (from the outermost object reader on a thread,
// or the outermost file entered, until it returns) a file is read once for
// each kind of reader: a later reference to it is given its own copy of what
// the first read gave. Eight files of group cues whose four members each
// named the next file were read 21,845 times (the last one 16,384 times),
// and the sixteen files a chain allows about 10^9 times. The copies count as
// well: one top-level read resolves at most kMaxReferences file references,
// a reference recalled counting as many as it took to resolve the first
// time, so a chain that would build more objects than that is refused
// before it builds them. Their bytes are bounded too: the copies of one
// top-level read take at most kMaxCopiedBytes (256 MiB, far above what any
// real model copies), a copy counted at the length of the files its first
// resolution read and the bytes of the copies made inside it (one file of
// 1 MB named 262,144 times built 262 GB of copies). ebs_excerpt reads a
// bounded piece of the data that could not be understood, with
// non-printable bytes escaped, for error messages.
#ifndef KERNEL_COMMON_SRC_BASIC_FILECHAIN_H_
#define KERNEL_COMMON_SRC_BASIC_FILECHAIN_H_

#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/string.h"

class ebs_FileChain {
 public:
  static const int32 kMaxFiles = 16;
  static const int64 kMaxReferences = int64(1) << 18;
  static const int64 kMaxCopiedBytes = int64(1) << 28;

  // Raises before anything is opened; fromA may be null. kindA names what
  // the caller makes of the file (its reader, and the class where the reader
  // does not choose it): with one, what the file gave is recalled for later
  // references of the same kind in this top-level read; without, the file is
  // counted only.
  ebs_FileChain(const char* pathA, esm_InStream* fromA, const char* kindA = nullptr);
  ~ebs_FileChain();
  ebs_FileChain(const ebs_FileChain&) = delete;
  ebs_FileChain& operator=(const ebs_FileChain&) = delete;

  // True when this top-level read has read the file for the same kind: then
  // *objectA is what it gave (null for no object), for the caller to copy,
  // and the file is not to be read again.
  bool recall(const ebs_Object** objectA) const;
  // recall(), the copy put into ptrA (emptied for no object). Type is the
  // class of what the caller's own read of the file makes.
  template <class Type>
  bool recallInto(ert_TmplPtr<Type>& ptrA) const {
    const ebs_Object* earlier = nullptr;
    if (!recall(&earlier)) return false;
    if (earlier == nullptr) {
      ptrA.release();
    } else {
      ptrA.take(static_cast<Type*>(earlier->clone().get()));
    }
    return true;
  }
  // What reading the file gave (null for no object); a copy is kept for the
  // references to it that follow.
  void remember(const ebs_Object* objectA);

  // The same refusals for a file that is only peeked at (nothing entered).
  static void check(const char* pathA, esm_InStream* fromA);

  // The object readers' count of readers running on this thread
  // (esm_InStream::Nesting): when the outermost one returns, and no file is
  // being read, the top-level read has ended and what it recalled is freed.
  static void readerEntered();
  static void readerLeft();

 private:
  ert_String key_;
  // The references resolved in this top-level read before this file.
  int64 start_;
  // The bytes read and copied in this top-level read before this file.
  int64 startBytes_;
  const ebs_Object* recalled_;
  bool found_;
};

// Up to maxA bytes (stopping before a line feed when lineA), consumed, with
// bytes outside the printable ASCII range written as \xHH; with rawA set
// the bytes stay as they are (a zero byte ends the text, as in a C string).
ert_String ebs_excerpt(esm_InStream& inA, int32 maxA, bool lineA, bool rawA = false);

#endif  // KERNEL_COMMON_SRC_BASIC_FILECHAIN_H_
