// Random-access streams over a byte array in memory: one position serves
// reads and writes, and writing past the data's end extends it.
// FixedMemoryStream works over the caller's array and never grows (a write
// at a full position ends the stream); GrowableMemoryStream owns a 16-byte
// aligned array and grows it at least by doubling, to a multiple of 256. A
// growth that cannot be had (allocation failure or a size beyond the address
// space) answers SR_ERROR with error 12 and leaves the stream unchanged.
// No locks: one thread at a time. Close changes nothing.
#ifndef BASE_MEMORYSTREAM_H_
#define BASE_MEMORYSTREAM_H_

#include <cstddef>
#include <memory>

#include "base/stream.h"

namespace base {

class MemoryBackedStream : public StreamInterface {
 public:
  StreamState GetState() const override;
  StreamResult Read(void* buffer, size_t buffer_len, size_t* read,
                    int* error) override;
  StreamResult Write(const void* data, size_t data_len, size_t* written,
                     int* error) override;
  void Close() override;
  // false beyond the data's size; the end itself is a valid position.
  bool SetPosition(size_t position) override;
  bool GetPosition(size_t* position) const override;
  bool GetSize(size_t* size) const override;
  bool GetReadableBytes(size_t* size) const override;
  bool Reserve(size_t size) override;

  // Makes the capacity at least size. This version only checks: SR_EOS when
  // the array is too small.
  virtual StreamResult GrowStorage(size_t size, int* error);

 protected:
  MemoryBackedStream();

  char* buffer_;  // not owned here
  size_t capacity_;
  size_t size_;
  size_t position_;
};

class FixedMemoryStream : public MemoryBackedStream {
 public:
  FixedMemoryStream();
  // The whole array counts as data; the caller keeps it alive and owns it.
  FixedMemoryStream(void* data, size_t length);
  void SetBuffer(void* data, size_t length);
};

class GrowableMemoryStream : public MemoryBackedStream {
 public:
  GrowableMemoryStream();
  GrowableMemoryStream(const void* data, size_t length);
  // The text without its terminating zero.
  explicit GrowableMemoryStream(const char* text);
  ~GrowableMemoryStream() override;

  // Replaces the contents with a copy of data and rewinds.
  void SetContents(const void* data, size_t length);

  StreamResult GrowStorage(size_t size, int* error) override;

 private:
  std::unique_ptr<char[]> allocation_;
};

}  // namespace base

#endif  // BASE_MEMORYSTREAM_H_
