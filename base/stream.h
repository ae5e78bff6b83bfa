// The base runtime's non-blocking byte stream. Reads and writes answer
// SR_SUCCESS (with a count that may be short), SR_BLOCK (an SE_READ or
// SE_WRITE event follows when data can move), SR_EOS or SR_ERROR (cause in
// *error). Every out-parameter may be null. Events are announced on
// event_signal_, directly or posted to a thread's queue with PostStreamEvent
// so that they are emitted on that thread. Destroying a stream withdraws its
// queued events from every queue. Each stream class says which operations
// may be called from several threads; the interface itself locks nothing.
#ifndef BASE_STREAM_H_
#define BASE_STREAM_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/messagequeue.h"
#include "base/sigslot.h"

namespace base {

class Thread;

enum StreamResult { SR_ERROR = 0, SR_SUCCESS = 1, SR_BLOCK = 2, SR_EOS = 3 };
enum StreamState { SS_CLOSED = 0, SS_OPENING = 1, SS_OPEN = 2 };
enum StreamEvent { SE_OPEN = 1, SE_READ = 2, SE_WRITE = 4, SE_CLOSE = 8 };

// The id under which a stream posts an event to itself.
constexpr uint32_t MSG_STREAM_EVENT = 0xF1F1;

struct StreamEventPayload : public MessageData {
  StreamEventPayload(int32_t ev, int32_t er) : events(ev), error(er) {}
  int32_t events;
  int32_t error;
};

class StreamInterface : public MessageHandler {
 public:
  StreamInterface() = default;
  StreamInterface(const StreamInterface&) = delete;
  StreamInterface& operator=(const StreamInterface&) = delete;

  // Emits a posted event (id MSG_STREAM_EVENT with its payload); other
  // messages signal nothing. The message's data is deleted either way.
  void OnMessage(Message* msg) override;
  ~StreamInterface() override = default;

  virtual StreamState GetState() const = 0;
  virtual StreamResult Read(void* buffer, size_t buffer_len, size_t* read,
                            int* error) = 0;
  virtual StreamResult Write(const void* data, size_t data_len,
                             size_t* written, int* error) = 0;
  // Never fails; may be called more than once.
  virtual void Close() = 0;

  virtual const void* PeekReadBlock(size_t* length);
  virtual void ConsumeReadBlock(size_t used);
  virtual void* PeekWriteBlock(size_t* length);
  virtual void CommitWriteBlock(size_t used);
  virtual bool SetPosition(size_t position);
  virtual bool GetPosition(size_t* position) const;
  virtual bool GetSize(size_t* size) const;
  virtual bool GetReadableBytes(size_t* size) const;
  virtual bool GetWritableBytes(size_t* size) const;
  virtual bool Flush();
  virtual bool Reserve(size_t size);

  // Posts the event to the thread's queue; it is emitted there. The thread
  // must exist (the one-argument form uses the calling thread's Thread).
  void PostStreamEvent(Thread* thread, int32_t events, int32_t error);
  void PostStreamEvent(int32_t events, int32_t error);

  // Repeated Write until all is written or a result other than SR_SUCCESS;
  // *written gets the total either way.
  StreamResult WriteFully(const void* data, size_t data_len, size_t* written,
                          int* error);
  StreamResult ReadFully(void* buffer, size_t buffer_len, size_t* read,
                         int* error);
  // One line without its line feed (a carriage return stays).
  StreamResult ReadTextLine(std::string* line);

  // Receivers learn of events: (stream, event bits, error).
  signal3<StreamInterface*, int, int> event_signal_;
};

// Copies source to sink through the caller's buffer. *data_len (may be null)
// carries bytes read but not yet written between calls; on SR_BLOCK call
// again with the same buffer and data_len when the blocked stream signals.
// SR_ERROR, with nothing moved, for an empty buffer or a *data_len above
// buffer_len.
StreamResult PumpStream(StreamInterface* source, char* buffer,
                        size_t buffer_len, StreamInterface* sink,
                        size_t* data_len);

}  // namespace base

#endif  // BASE_STREAM_H_
