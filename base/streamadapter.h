// Streams that stand in front of another stream, the attached stream: they
// pass the stream operations on (never the in-place block operations, which
// answer "no block"), relay its events with themselves as the source, and
// may own it. With no stream attached an operation answers as a closed
// stream does (SS_CLOSED, SR_EOS, false). No locks beyond the attached
// stream's; the event relay runs on whichever thread the stream emits on.
//   LoggingStreamAdapter  writes the traffic and open/close to the log.
//   SharedStreamRef       one of several owners; the last deletes the stream.
//   SegmentAdapter        a stretch of the stream from where it stood.
//   TapAdapter            copies every byte that passes to a second stream.
#ifndef BASE_STREAMADAPTER_H_
#define BASE_STREAMADAPTER_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/criticalsection.h"
#include "base/logging.h"
#include "base/sigslot.h"
#include "base/stream.h"

namespace base {

// A size or position that a stream cannot tell.
constexpr size_t kUnknownSize = SIZE_MAX;

class StreamAdapter : public StreamInterface, public has_slots {
 public:
  StreamAdapter(StreamInterface* stream, bool owned);
  // Deletes the attached stream when owned.
  ~StreamAdapter() override;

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
  bool GetWritableBytes(size_t* size) const override;
  bool Flush() override;
  bool Reserve(size_t size) override;

  // Relays the attached stream's event as this adapter's own.
  virtual void OnStreamEvent(StreamInterface* stream, int events, int error);

  // Lets go of the current stream (deleting it when owned) and attaches the
  // given one; the stream already attached, and a stream that passes its
  // traffic back to this adapter, change nothing.
  void Attach(StreamInterface* stream, bool owned = true);
  // The attached stream (or null), no longer attached and not deleted.
  StreamInterface* Detach();

 protected:
  // Whether from is target or passes its traffic on to target through the
  // streams and taps of adapters.
  static bool Reaches(const StreamInterface* from,
                      const StreamInterface* target);

  StreamInterface* stream_;
  bool owned_;
};

class LoggingStreamAdapter : public StreamAdapter {
 public:
  // Owns stream. Everything is logged at level, tagged "[label]".
  LoggingStreamAdapter(StreamInterface* stream, LoggingSeverity level,
                       const std::string& label, bool hex_mode = false);
  ~LoggingStreamAdapter() override;

  void SetLabel(const std::string& label);

  StreamResult Read(void* buffer, size_t buffer_len, size_t* read,
                    int* error) override;
  StreamResult Write(const void* data, size_t data_len, size_t* written,
                     int* error) override;
  void Close() override;
  void OnStreamEvent(StreamInterface* stream, int events, int error) override;

 private:
  void FlushUnprintable();

  LoggingSeverity level_;
  std::string label_;
  bool hex_mode_;
  MultilineLogState log_state_;
};

// The record that the references of one stream share.
struct SharedStreamCount {
  explicit SharedStreamCount(StreamInterface* stream)
      : stream_(stream), count_(1) {}
  StreamInterface* stream_;  // owned
  int32_t count_;            // guarded by lock_
  CriticalSection lock_;
};

// References may be made and destroyed on different threads as far as the
// count goes; the stream's events and the references' connections to them
// stay on one thread at a time. A reference cannot be re-attached or
// detached: the record keeps the stream.
class SharedStreamRef : public StreamAdapter {
 public:
  // The first reference of a stream, which it then shares.
  explicit SharedStreamRef(StreamInterface* stream);
  // The last reference deletes the stream.
  ~SharedStreamRef() override;

  // A new reference to the same stream, owned by the caller.
  StreamInterface* CreateReference();

  void Attach(StreamInterface* stream, bool owned = true) = delete;
  StreamInterface* Detach() = delete;

 private:
  explicit SharedStreamRef(SharedStreamCount* shared);

  SharedStreamCount* shared_;
};

// Reads stop at the end of the stretch; positions and sizes are told from
// its start. Writes pass on unchanged and unlimited. Owns the stream.
class SegmentAdapter : public StreamAdapter {
 public:
  explicit SegmentAdapter(StreamInterface* stream);
  SegmentAdapter(StreamInterface* stream, size_t length);

  StreamResult Read(void* buffer, size_t buffer_len, size_t* read,
                    int* error) override;
  bool SetPosition(size_t position) override;
  bool GetPosition(size_t* position) const override;
  bool GetSize(size_t* size) const override;
  bool GetReadableBytes(size_t* size) const override;

 private:
  size_t start_;
  size_t position_;
  size_t length_;
};

// The tap only listens: its failures never change what the adapter returns.
// The first result other than SR_SUCCESS from the tap switches the copying
// off for good (also for a later tap). Owns the stream and the tap.
class TapAdapter : public StreamAdapter {
  friend class StreamAdapter;  // follows the tap in Reaches

 public:
  TapAdapter(StreamInterface* stream, StreamInterface* tap);
  ~TapAdapter() override;

  StreamResult Read(void* buffer, size_t buffer_len, size_t* read,
                    int* error) override;
  StreamResult Write(const void* data, size_t data_len, size_t* written,
                     int* error) override;

  // Deletes the current tap and takes the given one (or none); the current
  // tap itself, and a tap that passes its traffic back to this adapter,
  // change nothing.
  void SetTap(StreamInterface* tap);
  // The caller owns the returned tap.
  StreamInterface* ReleaseTap();
  StreamResult TapResult(int* error) const;

  // As the adapter's own, for a stream that is also the tap: attaching
  // another keeps it as the tap, detaching it hands it over and ends the tap.
  void Attach(StreamInterface* stream, bool owned = true);
  StreamInterface* Detach();

 private:
  void CopyToTap(const void* data, size_t length);
  // False while the tap is the attached stream, owned as that.
  bool OwnsTapAlone() const { return tap_ != stream_ || !owned_; }

  StreamInterface* tap_;  // owned
  StreamResult tap_result_;
  int tap_error_;
};

}  // namespace base

#endif  // BASE_STREAMADAPTER_H_
