#include "Kernel/common/src/Basic/memstream.h"

#include <cstdint>
#include <cstring>

#include "Kernel/common/src/Basic/seektarget.h"
#include "Kernel/common/src/Basic/streamerror.h"

esm_InMemStream::esm_InMemStream() : block(nullptr), sizeE(0), position(0) {}

esm_InMemStream::esm_InMemStream(const void* blockA, int64 sizeA, esm_IOType ioTypeA) : esm_InMemStream() {
  open(blockA, sizeA, ioTypeA);
}

esm_InMemStream::esm_InMemStream(const esm_InMemStream& inA) : esm_InStream(), block(nullptr), sizeE(0), position(0) {
  operator=(inA);
}

esm_InMemStream::~esm_InMemStream() { close(); }

bool esm_InMemStream::eof() { return position >= sizeE; }

uint8 esm_InMemStream::_get() {
  if (position < sizeE) return block[position++];
  if (block == nullptr) throw ert_Error("uint8 esm_InMemStream::_get(): stream is closed");
  return 0;
}

uint8 esm_InMemStream::_peek() {
  if (position < sizeE) return block[position];
  if (block == nullptr) throw ert_Error("uint8 esm_InMemStream::_peek(): stream is closed");
  return 0;
}

// One byte back, as seek( position - 1, 0 ) goes (never before the start);
// the text readers put a byte back after nearly every byte they look at.
void esm_InMemStream::_putBack(uint8) {
  position = position > 0 ? position - 1 : 0;
}

int64 esm_InMemStream::_read(void* bufA, int64 sizeA) {
  int64 k = _peek(bufA, sizeA);
  position += k;
  return k;
}

int64 esm_InMemStream::_peek(void* bufA, int64 sizeA) {
  // Past the end there is nothing to copy; testing that first keeps the
  // difference below from overflowing for a far position over a block whose
  // stored size is negative.
  if (position >= sizeE) return 0;
  int64 left = sizeE - position;
  int64 k = sizeA < left ? sizeA : left;
  if (k < 1) return 0;
  // The caller's buffer may be part of the block read (decoding in place):
  // overlapping ranges are copied as they stood.
  memmove(bufA, block + position, static_cast<size_t>(k));
  return k;
}

bool esm_InMemStream::open() const { return block != nullptr; }

int64 esm_InMemStream::seek(int64 indexA, int32 seekTypeA) {
  int64 target;
  if (!esm_seekTarget(indexA, seekTypeA, [this] { return position; }, [this] { return sizeE; },
                      &target)) {
    return position;
  }
  position = target < 0 ? 0 : target;
  return position;
}

int64 esm_InMemStream::tell() { return position; }

int64 esm_InMemStream::remaining() { return position < sizeE ? sizeE - position : 0; }

bool esm_InMemStream::readsFrom(const void* blockA, int64 sizeA) const {
  if (block == nullptr || blockA == nullptr || sizeE <= 0 || sizeA <= 0) return false;
  const uintptr_t begin = reinterpret_cast<uintptr_t>(block);
  const uintptr_t other = reinterpret_cast<uintptr_t>(blockA);
  return other < begin + static_cast<uintptr_t>(sizeE) && begin < other + static_cast<uintptr_t>(sizeA);
}

esm_InMemStream& esm_InMemStream::operator=(const esm_InMemStream& inA) {
  esm_InStream::operator=(inA);
  return *this;
}

bool esm_InMemStream::open(const void* blockA, int64 sizeA, esm_IOType ioTypeA) {
  close();
  if (blockA == nullptr) {
    throw ert_Error("bool esm_InMemStream::open( const void* blockA, int64 sizeA, esm_IOType ioTypeA  ): blockA is NULL");
  }
  block = static_cast<const uint8*>(blockA);
  sizeE = sizeA;
  position = 0;
  ioType(ioTypeA);
  return true;
}

void esm_InMemStream::close() {
  if (block == nullptr) return;
  block = nullptr;
  sizeE = 0;
  position = 0;
}

esm_OutMemStream::esm_OutMemStream() : block(nullptr), blockSize(0), position(0) {}

esm_OutMemStream::esm_OutMemStream(void* blockA, int64 sizeA, esm_IOType ioTypeA) : esm_OutMemStream() {
  open(blockA, sizeA, ioTypeA);
}

esm_OutMemStream::esm_OutMemStream(esm_IOType ioTypeA) : esm_OutMemStream() { open(ioTypeA); }

esm_OutMemStream::esm_OutMemStream(const esm_OutMemStream& outA) : esm_OutMemStream() { operator=(outA); }

esm_OutMemStream::~esm_OutMemStream() { close(); }

void esm_OutMemStream::sync() {}

void esm_OutMemStream::appendBlock() {
  ert_TmplArr<uint8> empty;
  ert_TmplListElement<ert_TmplArr<uint8> >* element = blocks.append(empty);
  element->value.size(static_cast<int32>(kBlockSize));
  block = element->value.data;
  blockSize = kBlockSize;
  position = 0;
}

bool esm_OutMemStream::_put(uint8 byteA) {
  if (position < blockSize) {
    block[position++] = byteA;
    return true;
  }
  if (block == nullptr) throw ert_Error("bool esm_OutMemStream::_put( uint8 byteA ): stream is closed");
  if (blocks.size() > 0) {
    appendBlock();
    block[position++] = byteA;
    return true;
  }
  throw esm_BoundsError("bool esm_OutMemStream::_put( uint8 byteA ): attempt to write beyond end of stream");
}

int64 esm_OutMemStream::_write(const void* bufA, int64 sizeA) {
  const uint8* src = static_cast<const uint8*>(bufA);
  if (sizeA <= 0) return 0;
  // Compared as a difference: the position plus a size near the int64 limit
  // overflowed (undefined behaviour; wrapped, the copy below ran past the
  // block).
  // The bytes may come from the block written, a caller's block holding
  // them: overlapping ranges are copied as they stood (memcpy's are
  // undefined).
  if (sizeA <= blockSize - position) {
    memmove(block + position, src, static_cast<size_t>(sizeA));
    position += sizeA;
    return sizeA;
  }
  if (block == nullptr) throw ert_Error("int64 esm_OutMemStream::_write( const void* bufA, int64 sizeA ): stream is closed");
  int64 done = 0;
  for (;;) {
    int64 room = blockSize - position;
    int64 n = sizeA - done < room ? sizeA - done : room;
    if (n > 0) memmove(block + position, src + done, static_cast<size_t>(n));
    position += n;
    done += n;
    if (done == sizeA) return sizeA;
    if (blocks.size() == 0) {
      throw esm_BoundsError(
          "int64 esm_OutMemStream::_write( const void* bufA, int64 sizeA ): attempt to write beyond end of stream");
    }
    appendBlock();
  }
}

int64 esm_OutMemStream::_write(const void* bufA, int64 typeSizeA, int64 sizeA) {
  return _write(bufA, esm_saturatedProduct(typeSizeA, sizeA));
}

bool esm_OutMemStream::open() const { return block != nullptr; }

int64 esm_OutMemStream::seekp(int64, int32) {
  throw ert_NotImplementedError(
      "int64 esm_OutMemStream::seekp( int64, int32 ): the function is not available for output memory stream");
}

int64 esm_OutMemStream::tell() { return size(); }

esm_OutMemStream& esm_OutMemStream::operator=(const esm_OutMemStream& outA) {
  esm_OutStream::operator=(outA);
  return *this;
}

bool esm_OutMemStream::open(void* blockA, int64 sizeA, esm_IOType ioTypeA) {
  // A block that lies in this stream's own blocks (the one data() handed
  // out) went with them in the close below, and the next write copied into
  // freed memory: it is refused while the stream is still as it was.
  if (blockA != nullptr && sizeA > 0) {
    const uintptr_t from = reinterpret_cast<uintptr_t>(blockA);
    const uint64 length = static_cast<uint64>(sizeA);
    const uintptr_t to = length > UINTPTR_MAX - from ? UINTPTR_MAX : from + length;
    ert_TmplListElement<ert_TmplArr<uint8> >* element = blocks.first;
    for (int32 i = 0; i < blocks.size(); ++i, element = element->next) {
      const uintptr_t own = reinterpret_cast<uintptr_t>(element->value.data);
      if (from < own + static_cast<uint64>(element->value.size()) && own < to) {
        throw ert_Error(
            "bool esm_OutMemStream::open( void* blockA, int64 sizeA, esm_IOType ioTypeA ): blockA lies in the stream's "
            "own blocks");
      }
    }
  }
  close();
  if (sizeA != 0 && blockA == nullptr) {
    throw ert_Error("bool esm_OutMemStream::open( void* blockA, int64 sizeA, esm_IOType ioTypeA ): blockA is NULL");
  }
  block = static_cast<uint8*>(blockA);
  blockSize = block == nullptr ? 0 : (sizeA < 0 ? 0 : sizeA);
  position = 0;
  ioType(ioTypeA);
  return true;
}

bool esm_OutMemStream::open(esm_IOType ioTypeA) {
  close();
  appendBlock();
  ioType(ioTypeA);
  return true;
}

void esm_OutMemStream::close() {
  if (block == nullptr) return;
  block = nullptr;
  blockSize = 0;
  position = 0;
  blocks.clear();
}

int64 esm_OutMemStream::size() {
  if (blocks.size() <= 1) return position;
  int64 total = 0;
  ert_TmplListElement<ert_TmplArr<uint8> >* element = blocks.first;
  for (int32 i = 0; i < blocks.size() - 1; ++i, element = element->next) total += element->value.size();
  return total + position;
}

int64 esm_OutMemStream::capacity() {
  if (blocks.size() == 0) return blockSize;
  int64 total = 0;
  ert_TmplListElement<ert_TmplArr<uint8> >* element = blocks.first;
  for (int32 i = 0; i < blocks.size(); ++i, element = element->next) total += element->value.size();
  return total;
}

void* esm_OutMemStream::data() {
  if (block == nullptr) return nullptr;
  if (blocks.size() > 1) {
    int64 total = capacity();
    int64 written = size();
    if (total > 0x7fffffff) {
      throw ert_Error("%s:\nFailed to allocate %i units of %i bytes\n", "void ert_TmplArr<Type>::size( int32 sizeA )",
                      static_cast<int>(total), 1);
    }
    int32 oldCount = blocks.size();
    ert_TmplArr<uint8> empty;
    ert_TmplListElement<ert_TmplArr<uint8> >* joined = blocks.append(empty);
    joined->value.size(static_cast<int32>(total));
    int64 offset = 0;
    for (int32 i = 0; i < oldCount; ++i) {
      ert_TmplArr<uint8>& old = blocks.first->value;
      memcpy(joined->value.data + offset, old.data, static_cast<size_t>(old.size()));
      offset += old.size();
      blocks.removeFirst();
    }
    block = joined->value.data;
    blockSize = total;
    position = written;
  }
  return block;
}
