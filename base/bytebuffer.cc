#include "base/bytebuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace base {

namespace {

// Decided at run time from the first byte in memory of the integer 1.
bool IsHostBigEndian() {
  const uint32_t one = 1;
  unsigned char first;
  memcpy(&first, &one, 1);
  return first == 0;
}

void Reverse(unsigned char* bytes, size_t n) { std::reverse(bytes, bytes + n); }

}  // namespace

ByteBuffer::ByteBuffer() {
  Construct(nullptr, kByteBufferDefaultCapacity, ORDER_BIG_ENDIAN);
}

ByteBuffer::ByteBuffer(ByteBufferOrder order) {
  Construct(nullptr, kByteBufferDefaultCapacity, order);
}

ByteBuffer::ByteBuffer(const char* bytes, size_t len) {
  Construct(bytes, len, ORDER_BIG_ENDIAN);
}

ByteBuffer::ByteBuffer(const char* bytes, size_t len, ByteBufferOrder order) {
  Construct(bytes, len, order);
}

ByteBuffer::ByteBuffer(const char* text) {
  Construct(text, strlen(text), ORDER_BIG_ENDIAN);
}

void ByteBuffer::Construct(const char* bytes, size_t len,
                           ByteBufferOrder order) {
  generation_ = 0;
  read_pos_ = 0;
  capacity_ = len;
  order_ = order;
  data_ = new char[capacity_];
  if (bytes != nullptr) {
    if (len > 0) memcpy(data_, bytes, len);
    write_pos_ = len;
  } else {
    write_pos_ = 0;
  }
}

ByteBuffer::~ByteBuffer() { delete[] data_; }

void ByteBuffer::NextGeneration() {
  // Wraps instead of overflowing after 2^31 moves.
  generation_ = static_cast<int32_t>(static_cast<uint32_t>(generation_) + 1u);
}

bool ByteBuffer::ReadInteger(void* host, size_t n) {
  unsigned char bytes[8];
  if (!ReadRaw(reinterpret_cast<char*>(bytes), n)) return false;
  if (order_ == ORDER_BIG_ENDIAN && !IsHostBigEndian()) Reverse(bytes, n);
  memcpy(host, bytes, n);
  return true;
}

void ByteBuffer::WriteInteger(const void* host, size_t n) {
  unsigned char bytes[8];
  memcpy(bytes, host, n);
  if (order_ == ORDER_BIG_ENDIAN && !IsHostBigEndian()) Reverse(bytes, n);
  WriteRaw(reinterpret_cast<const char*>(bytes), n);
}

bool ByteBuffer::ReadU8(uint8_t* val) {
  if (val == nullptr) return false;
  return ReadRaw(reinterpret_cast<char*>(val), 1);
}

bool ByteBuffer::ReadU16(uint16_t* val) {
  if (val == nullptr) return false;
  return ReadInteger(val, 2);
}

bool ByteBuffer::ReadU24(uint32_t* val) {
  if (val == nullptr) return false;
  unsigned char bytes[4] = {0, 0, 0, 0};
  // Big-endian order, or host order on a big-endian host, fills the last
  // three bytes of the value; host order on a little-endian host the first.
  const bool host_big = IsHostBigEndian();
  unsigned char* target =
      (order_ == ORDER_BIG_ENDIAN || host_big) ? bytes + 1 : bytes;
  if (!ReadRaw(reinterpret_cast<char*>(target), 3)) return false;
  if (order_ == ORDER_BIG_ENDIAN) {
    *val = (static_cast<uint32_t>(bytes[1]) << 16) |
           (static_cast<uint32_t>(bytes[2]) << 8) | bytes[3];
  } else {
    memcpy(val, bytes, 4);
  }
  return true;
}

bool ByteBuffer::ReadU32(uint32_t* val) {
  if (val == nullptr) return false;
  return ReadInteger(val, 4);
}

bool ByteBuffer::ReadU64(uint64_t* val) {
  if (val == nullptr) return false;
  return ReadInteger(val, 8);
}

bool ByteBuffer::ReadText(std::string* val, size_t len) {
  if (val == nullptr || len > UnreadLength()) return false;
  val->append(data_ + read_pos_, len);
  read_pos_ += len;
  return true;
}

bool ByteBuffer::ReadRaw(char* val, size_t len) {
  if (len > UnreadLength()) return false;
  if (len == 0) return true;
  // Copying len bytes through a null pointer would crash.
  if (val == nullptr) return false;
  // val may be bytes this buffer reserved, overlapping the unread ones.
  memmove(val, data_ + read_pos_, len);
  read_pos_ += len;
  return true;
}

void ByteBuffer::WriteU8(uint8_t val) {
  WriteRaw(reinterpret_cast<const char*>(&val), 1);
}

void ByteBuffer::WriteU16(uint16_t val) { WriteInteger(&val, 2); }

void ByteBuffer::WriteU24(uint32_t val) {
  if (order_ == ORDER_BIG_ENDIAN) {
    const char bytes[3] = {static_cast<char>((val >> 16) & 0xFF),
                           static_cast<char>((val >> 8) & 0xFF),
                           static_cast<char>(val & 0xFF)};
    WriteRaw(bytes, 3);
    return;
  }
  unsigned char host[4];
  memcpy(host, &val, 4);
  const unsigned char* low24 = IsHostBigEndian() ? host + 1 : host;
  WriteRaw(reinterpret_cast<const char*>(low24), 3);
}

void ByteBuffer::WriteU32(uint32_t val) { WriteInteger(&val, 4); }

void ByteBuffer::WriteU64(uint64_t val) { WriteInteger(&val, 8); }

void ByteBuffer::WriteText(const std::string& val) {
  WriteRaw(val.data(), val.size());
}

void ByteBuffer::WriteRaw(const char* val, size_t len) {
  if (len == 0) return;
  // Bytes of this buffer's own array (its ReadPointer, say) are taken aside
  // first: the reservation may move or free them, and copied from where
  // they were they came from the freed array or were other bytes.
  const auto at = reinterpret_cast<uintptr_t>(val);
  const auto begin = reinterpret_cast<uintptr_t>(data_);
  if (at >= begin && at - begin < capacity_) {
    const std::string own(val, len);
    memcpy(ReserveForWrite(len), own.data(), len);
    return;
  }
  char* dest = ReserveForWrite(len);
  memcpy(dest, val, len);
}

char* ByteBuffer::ReserveForWrite(size_t len) {
  // An end past the largest size asks for the largest array, which the
  // platform cannot give: the wrapped sum asked for a small one, and the
  // write position went past the array.
  if (len > SIZE_MAX - UnreadLength()) Rebase(SIZE_MAX);
  if (UnreadLength() + len > Room()) Rebase(UnreadLength() + len);
  char* start = data_ + write_pos_;
  write_pos_ += len;
  return start;
}

bool ByteBuffer::Skip(size_t size) {
  if (size > UnreadLength()) return false;
  read_pos_ += size;
  return true;
}

ByteBuffer::ReadCursor ByteBuffer::SaveReadCursor() const {
  return ReadCursor{read_pos_, generation_};
}

bool ByteBuffer::RestoreReadCursor(const ReadCursor& cursor) {
  // A cursor is a plain pair, maybe of another buffer: past the written
  // bytes, the unread length would wrap.
  if (cursor.generation != generation_ || cursor.position > write_pos_)
    return false;
  read_pos_ = cursor.position;
  return true;
}

void ByteBuffer::Reset() {
  if (capacity_ > 0) memset(data_, 0, capacity_);
  read_pos_ = 0;
  write_pos_ = 0;
  NextGeneration();
}

void ByteBuffer::Rebase(size_t size) {
  const size_t keep = std::min(size, UnreadLength());
  if (size <= capacity_) {
    if (keep > 0) memmove(data_, data_ + read_pos_, keep);
  } else {
    const size_t new_capacity = std::max(size, capacity_ * 3 / 2);
    char* new_data = new char[new_capacity];
    if (keep > 0) memcpy(new_data, data_ + read_pos_, keep);
    delete[] data_;
    data_ = new_data;
    capacity_ = new_capacity;
  }
  read_pos_ = 0;
  write_pos_ = keep;
  NextGeneration();
}

}  // namespace base
