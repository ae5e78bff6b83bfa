// A growable byte array with a read position and a write position. Writers
// append and grow the array on demand (never failing); readers take bytes
// from the read position and, when too few are unread, fail without consuming
// anything. Integers are big-endian or in host order, chosen per buffer. Not
// thread-safe; not copyable.
#ifndef BASE_BYTEBUFFER_H_
#define BASE_BYTEBUFFER_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace base {

enum ByteBufferOrder : int32_t { ORDER_BIG_ENDIAN = 0, ORDER_HOST = 1 };

constexpr size_t kByteBufferDefaultCapacity = 4096;

class ByteBuffer {
 public:
  // A read position together with the generation it was taken in.
  struct ReadCursor {
    size_t position;
    int32_t generation;
  };

  ByteBuffer();
  explicit ByteBuffer(ByteBufferOrder order);
  // A copy of len bytes (empty, with capacity len, for null bytes).
  ByteBuffer(const char* bytes, size_t len);
  ByteBuffer(const char* bytes, size_t len, ByteBufferOrder order);
  // A copy of a NUL-terminated text, without its NUL.
  explicit ByteBuffer(const char* text);
  ~ByteBuffer();
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;

  const char* ReadPointer() const { return data_ + read_pos_; }
  size_t UnreadLength() const { return write_pos_ - read_pos_; }
  size_t Room() const { return capacity_ - read_pos_; }
  size_t Capacity() const { return capacity_; }
  ByteBufferOrder GetByteOrder() const { return order_; }

  [[nodiscard]] bool ReadU8(uint8_t* val);
  [[nodiscard]] bool ReadU16(uint16_t* val);
  // The top 8 bits of the result are always zero.
  [[nodiscard]] bool ReadU24(uint32_t* val);
  [[nodiscard]] bool ReadU32(uint32_t* val);
  [[nodiscard]] bool ReadU64(uint64_t* val);
  // Appends to val; it is not cleared first.
  [[nodiscard]] bool ReadText(std::string* val, size_t len);
  // val must hold len bytes; a null val with len > 0 fails.
  [[nodiscard]] bool ReadRaw(char* val, size_t len);

  void WriteU8(uint8_t val);
  void WriteU16(uint16_t val);
  // The low 24 bits.
  void WriteU24(uint32_t val);
  void WriteU32(uint32_t val);
  void WriteU64(uint64_t val);
  void WriteText(const std::string& val);
  void WriteRaw(const char* val, size_t len);
  // Leaves len bytes for the caller to fill; the pointer is valid until the
  // next operation that can move the unread bytes.
  char* ReserveForWrite(size_t len);

  [[nodiscard]] bool Skip(size_t size);
  ReadCursor SaveReadCursor() const;
  // false for a cursor taken before the unread bytes moved.
  [[nodiscard]] bool RestoreReadCursor(const ReadCursor& cursor);
  // Zeroes the array and empties the buffer.
  void Reset();
  // Moves the unread bytes to the start and makes the array hold at least
  // size bytes; a size below the unread length drops the bytes beyond it.
  void Rebase(size_t size);

 private:
  void Construct(const char* bytes, size_t len, ByteBufferOrder order);
  void NextGeneration();
  // Bytes in buffer order from a value of n bytes in host memory order.
  void WriteInteger(const void* host, size_t n);
  [[nodiscard]] bool ReadInteger(void* host, size_t n);

  char* data_;
  size_t capacity_;
  size_t read_pos_;
  size_t write_pos_;
  int32_t generation_;
  ByteBufferOrder order_;
};

}  // namespace base

#endif  // BASE_BYTEBUFFER_H_
