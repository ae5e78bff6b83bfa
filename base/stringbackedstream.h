// Two always-open streams. StringBackedStream reads from, and appends to, a
// string that the caller owns and keeps alive (and no shorter than the read
// position) while the stream uses it; over a constant string it is read-only
// and refuses writes with error -1. DiscardStream swallows every write and
// refuses every read with error -1. No locks: one thread at a time.
#ifndef BASE_STRINGBACKEDSTREAM_H_
#define BASE_STRINGBACKEDSTREAM_H_

#include <cstddef>
#include <string>

#include "base/stream.h"

namespace base {

class StringBackedStream : public StreamInterface {
 public:
  explicit StringBackedStream(std::string* str);
  explicit StringBackedStream(const std::string& str);

  StreamState GetState() const override;
  // SR_EOS when nothing is left or buffer_len is 0.
  StreamResult Read(void* buffer, size_t buffer_len, size_t* read,
                    int* error) override;
  // Appends at the end of the string, wherever the read position is;
  // SR_ERROR with 12 in *error when the string cannot grow so far.
  StreamResult Write(const void* data, size_t data_len, size_t* written,
                     int* error) override;
  void Close() override;
  // Moves only the read position; false beyond the string's length.
  bool SetPosition(size_t position) override;
  bool GetPosition(size_t* position) const override;
  bool GetSize(size_t* size) const override;
  bool GetReadableBytes(size_t* size) const override;
  bool Reserve(size_t size) override;

 private:
  const std::string* str_;  // not owned
  std::string* writable_;   // the same string, null when read_only_
  size_t read_position_;
  bool read_only_;
};

class DiscardStream : public StreamInterface {
 public:
  StreamState GetState() const override;
  StreamResult Read(void* buffer, size_t buffer_len, size_t* read,
                    int* error) override;
  StreamResult Write(const void* data, size_t data_len, size_t* written,
                     int* error) override;
  void Close() override;
};

}  // namespace base

#endif  // BASE_STRINGBACKEDSTREAM_H_
