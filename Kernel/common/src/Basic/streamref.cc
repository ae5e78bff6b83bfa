/*
 * Lets a stream object exist before the stream it stands for. Operations reach the attached stream
 * through stream(), which raises esm_Error when there is none, while a few queries test the
 * pointer themselves and answer null or false. Attaching goes through attachChecked, which refuses
 * a stream whose chain of references returns to the caller, so forwarding cannot circle back.
 * Until esm_initStdStreams or an attach fills them, the four global references raise on input and
 * output.
 */
#include "Kernel/common/src/Basic/streamref.h"

#include "Kernel/common/src/Basic/fstream.h"
#include "Kernel/common/src/Basic/streamerror.h"

// Defined in this order so that they are built in it and destroyed in the
// reverse one.
esm_OutStreamRef esm_stdOut;
esm_OutStreamRef esm_stdErr;
esm_OutStreamRef esm_stdLog;
esm_InStreamRef esm_stdIn;

namespace {
bool g_stdStreamsReady = false;

// Whether streamA is refA or a reference whose chain of attached streams
// reaches refA. Chains end: no cycle is ever let in.
template <class Ref, class Stream>
bool leadsTo(const Stream* streamA, const Ref* refA) {
  // With a attached to b and b to c, c.attach(&a) walks a, b, c and finds c, so it is refused. A
  // stream that is not a Ref fails the cast and ends the walk; a null streamA gives false at once.
  for (const Stream* s = streamA; s != nullptr;) {
    if (s == refA) return true;
    const Ref* ref = dynamic_cast<const Ref*>(s);
    s = ref == nullptr ? nullptr : ref->attached();
  }
  return false;
}

[[noreturn]] void refuseCycle(const char* signatureA) {
  throw esm_Error("%s: the stream leads back to this reference", signatureA);
}

// Holds streamA in ptrA (adopting a new stream when newA), unless it leads
// back to refA; a refused new stream is released.
template <class Ptr, class Ref, class Stream>
void attachChecked(Ptr& ptrA, const Ref* refA, Stream* streamA, bool newA, const char* signatureA) {
  // held owns the stream during the check, so the throw releases it on the way out. ptrA changes
  // only after the check has passed: a refused stream leaves the earlier attachment in place.
  Ptr held;
  if (newA) {
    held.adopt(streamA);
  } else {
    held.take(streamA);
  }
  if (leadsTo(streamA, refA)) refuseCycle(signatureA);
  ptrA = held;
}

}  // namespace

esm_OutStreamRef::esm_OutStreamRef(const esm_OutStreamRef& refA) : esm_OutStream() { operator=(refA); }

esm_OutStreamRef& esm_OutStreamRef::operator=(const esm_OutStreamRef& refA) {
  if (this == &refA) return *this;
  // The check starts at the stream refA holds, since that is what gets shared. If a is attached to
  // b, then b = a would attach b to itself: a's pointer is already b, and the assignment is
  // refused.
  if (leadsTo(refA.ptr.get(), this)) {
    refuseCycle("esm_OutStreamRef& esm_OutStreamRef::operator=( const esm_OutStreamRef& refA )");
  }
  // Only the attachment is shared. The inherited stream state, such as mbcsType, stays as it was
  // in this reference.
  ptr.take(refA.ptr.get());
  return *this;
}

void esm_OutStreamRef::attach(esm_OutStream* streamA) {
  attachChecked(ptr, this, streamA, false, "void esm_OutStreamRef::attach( esm_OutStream* streamA )");
}

void esm_OutStreamRef::attachNew(esm_OutStream* streamA) {
  attachChecked(ptr, this, streamA, true, "void esm_OutStreamRef::attachNew( esm_OutStream* streamA )");
}

esm_OutStream& esm_OutStreamRef::stream(const char* signatureA) const {
  if (ptr.isNull()) throw esm_Error("%s: no output stream attached (forgot to initialize library ?)", signatureA);
  return *ptr;
}

void esm_OutStreamRef::sync() { stream("void esm_OutStreamRef::sync()").sync(); }

bool esm_OutStreamRef::_put(uint8 byteA) {
  return stream("bool esm_OutStreamRef::_put( uint8 byteA )").put(static_cast<char>(byteA));
}

int64 esm_OutStreamRef::_write(const void* bufA, int64 sizeA) {
  return stream("int64 esm_OutStreamRef::_write( const void* bufA, int64 sizeA )")._write(bufA, sizeA);
}

int64 esm_OutStreamRef::_write(const void* bufA, int64 typeSizeA, int64 sizeA) {
  return stream("int64 esm_OutStreamRef::_write( const void* bufA, int64 typeSizeA, int64 sizeA )")
      ._write(bufA, typeSizeA, sizeA);
}

// Raises when nothing is attached, where the input reference's open() answers false.
bool esm_OutStreamRef::open() const { return stream("bool esm_OutStreamRef::open() const;").open(); }

// Null when nothing is attached, so a caller must test the result before using it as text;
// directory() does the same.
const char* esm_OutStreamRef::fileName() const {
  return ptr.isNull() ? nullptr : ptr->fileName();
}

const char* esm_OutStreamRef::directory() const {
  return ptr.isNull() ? nullptr : ptr->directory();
}

int64 esm_OutStreamRef::seekp(int64 indexA, int32 seekTypeA) {
  return stream("int64 esm_OutStreamRef::seekp( int64 indexA, int32 seekTypeA )").seekp(indexA, seekTypeA);
}

int64 esm_OutStreamRef::tell() { return stream("int64 esm_OutStreamRef::tell()").tell(); }

esm_InStreamRef::esm_InStreamRef(const esm_InStreamRef& refA) : esm_InStream() { operator=(refA); }

esm_InStreamRef& esm_InStreamRef::operator=(const esm_InStreamRef& refA) {
  esm_InStream::operator=(refA);
  return *this;
}

// The library never uses an unattached input reference; a caller that does
// gets the library's error rather than a null dereference.
esm_InStream& esm_InStreamRef::stream(const char* signatureA) const {
  if (ptr.isNull()) throw esm_Error("%s: no input stream attached (forgot to initialize library ?)", signatureA);
  return *ptr;
}

void esm_InStreamRef::attach(esm_InStream* streamA) {
  attachChecked(ptr, this, streamA, false, "void esm_InStreamRef::attach( esm_InStream* streamA )");
}

void esm_InStreamRef::attachNew(esm_InStream* streamA) {
  attachChecked(ptr, this, streamA, true, "void esm_InStreamRef::attachNew( esm_InStream* streamA )");
}

bool esm_InStreamRef::eof() { return stream("bool esm_InStreamRef::eof()").eof(); }
uint8 esm_InStreamRef::_get() { return stream("uint8 esm_InStreamRef::_get()").get(); }
uint8 esm_InStreamRef::_peek() { return stream("uint8 esm_InStreamRef::_peek()")._peek(); }
void esm_InStreamRef::_putBack(uint8 byteA) { stream("void esm_InStreamRef::_putBack( uint8 byteA )").putBack(byteA); }

int64 esm_InStreamRef::_read(void* bufA, int64 sizeA) {
  return stream("int64 esm_InStreamRef::_read( void* bufA, int64 sizeA )")._read(bufA, sizeA);
}

int64 esm_InStreamRef::_peek(void* bufA, int64 sizeA) {
  return stream("int64 esm_InStreamRef::_peek( void* bufA, int64 sizeA )")._peek(bufA, sizeA);
}

bool esm_InStreamRef::open() const { return !ptr.isNull() && ptr->open(); }

// Passed on so that a reference gives the same answer as the stream behind it; an unattached one
// reads from no block.
bool esm_InStreamRef::readsFrom(const void* blockA, int64 sizeA) const {
  return !ptr.isNull() && ptr->readsFrom(blockA, sizeA);
}

int64 esm_InStreamRef::seek(int64 indexA, int32 seekTypeA) {
  return stream("int64 esm_InStreamRef::seek( int64 indexA, int32 seekTypeA )").seek(indexA, seekTypeA);
}

int64 esm_InStreamRef::tell() { return stream("int64 esm_InStreamRef::tell()").tell(); }

// The first call replaces whatever the output, error and input references held before; later calls
// return at once and leave newer attachments alone.
void esm_initStdStreams() {
  if (g_stdStreamsReady) return;
  g_stdStreamsReady = true;
  esm_stdOut.attachNew(new esm_OutFStream(1, esm_IO_ASCII));
  esm_stdErr.attachNew(new esm_OutFStream(2, esm_IO_ASCII));
  // Has to follow the attachment of esm_stdOut, whose current stream it shares. Attaching another
  // stream to esm_stdOut later does not redirect esm_stdLog.
  esm_stdLog = esm_stdOut;
  esm_stdIn.attachNew(new esm_InFStream(0, esm_IO_ASCII));
  esm_stdOut.mbcsType = 0;
  esm_stdErr.mbcsType = 0;
  esm_stdLog.mbcsType = 0;
  esm_stdIn.mbcsType = 0;
  // A reference and its attached stream each carry their own mbcsType, so both are set. esm_stdLog
  // needs no line here because its stream is the one esm_stdOut holds.
  esm_stdOut.attached()->mbcsType = 0;
  esm_stdErr.attached()->mbcsType = 0;
  esm_stdIn.attached()->mbcsType = 0;
}
