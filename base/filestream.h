// Streams over files of the buffered C file interface. StdioFileStream is a
// plain file stream: failures answer SR_ERROR or false with errno in the
// error out-parameter, the end of the file SR_EOS, and every operation
// without an open file SR_EOS or false. RingFileStream never lets its file
// grow beyond a maximum size: it keeps the first half for good, overwrites
// the second half circularly, and, reopened for reading by the object that
// wrote it, returns the bytes in the order they were written. The read order
// comes from the object's own record of where its writing ended (reads do
// not move it; opening for writing, which empties the file, starts it over
// at 0): an object that has not written the file (its record is 0) reads a
// file longer than the head as the head, the whole file, then the circular
// half. No locks: one thread at a time.
#ifndef BASE_FILESTREAM_H_
#define BASE_FILESTREAM_H_

#include <cstddef>
#include <cstdio>
#include <string>

#include "base/stream.h"

namespace base {

class StdioFileStream : public StreamInterface {
 public:
  StdioFileStream();
  ~StdioFileStream() override;

  StreamState GetState() const override;
  StreamResult Read(void* buffer, size_t buffer_len, size_t* read,
                    int* error) override;
  StreamResult Write(const void* data, size_t data_len, size_t* written,
                     int* error) override;
  void Close() override;
  bool SetPosition(size_t position) override;
  bool GetPosition(size_t* position) const override;
  bool GetSize(size_t* size) const override;
  bool GetReadableBytes(size_t* size) const override;
  bool Flush() override;
  bool Reserve(size_t size) override;

  // Closes any open file first; on failure errno goes to *error (EINVAL for
  // a name holding a zero byte, which the platform would cut there).
  virtual bool Open(const std::string& filename, const char* mode,
                    int* error);
  // share_flags mean nothing on this platform.
  virtual bool OpenShared(const std::string& filename, const char* mode,
                          int share_flags, int* error);
  virtual bool DisableBuffering();

  // size must not be null.
  static bool GetFileSize(const std::string& filename, size_t* size);

 protected:
  virtual void CloseFile();

  FILE* file_;
};

class RingFileStream : public StdioFileStream {
 public:
  // A maximum size of 0 takes nothing: every write ends the stream.
  explicit RingFileStream(size_t max_size);

  StreamResult Read(void* buffer, size_t buffer_len, size_t* read,
                    int* error) override;
  StreamResult Write(const void* data, size_t data_len, size_t* written,
                     int* error) override;
  bool Open(const std::string& filename, const char* mode,
            int* error) override;

 private:
  enum RingReadPhase { PHASE_HEAD = 0, PHASE_OLDEST = 1, PHASE_NEWEST = 2 };

  size_t max_size_;
  size_t position_;
  size_t wrap_position_;
  size_t last_write_end_;
  // Where the writing ended (position_ after the last write); reads move
  // position_ but not this.
  size_t write_end_ = 0;
  RingReadPhase read_phase_;
  size_t phase_remaining_;
};

}  // namespace base

#endif  // BASE_FILESTREAM_H_
