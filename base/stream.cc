#include "base/stream.h"

#include <cstring>

#include "base/thread.h"

namespace base {

void StreamInterface::OnMessage(Message* msg) {
  // Anyone may post to a stream: only a payload of our own is an event. The
  // data is ours either way; an unchecked cast read a missing or foreign
  // payload as one, and the data of other messages leaked.
  if (msg->id == MSG_STREAM_EVENT) {
    if (auto* payload = dynamic_cast<StreamEventPayload*>(msg->data))
      event_signal_(this, payload->events, payload->error);
  }
  delete msg->data;
  msg->data = nullptr;
}

const void* StreamInterface::PeekReadBlock(size_t* /*length*/) {
  return nullptr;
}
void StreamInterface::ConsumeReadBlock(size_t /*used*/) {}
void* StreamInterface::PeekWriteBlock(size_t* /*length*/) { return nullptr; }
void StreamInterface::CommitWriteBlock(size_t /*used*/) {}
bool StreamInterface::SetPosition(size_t /*position*/) { return false; }
bool StreamInterface::GetPosition(size_t* /*position*/) const { return false; }
bool StreamInterface::GetSize(size_t* /*size*/) const { return false; }
bool StreamInterface::GetReadableBytes(size_t* /*size*/) const {
  return false;
}
bool StreamInterface::GetWritableBytes(size_t* /*size*/) const {
  return false;
}
bool StreamInterface::Flush() { return false; }
bool StreamInterface::Reserve(size_t /*size*/) { return true; }

void StreamInterface::PostStreamEvent(Thread* thread, int32_t events,
                                      int32_t error) {
  thread->Post(this, MSG_STREAM_EVENT, new StreamEventPayload(events, error));
}

void StreamInterface::PostStreamEvent(int32_t events, int32_t error) {
  PostStreamEvent(Thread::Current(), events, error);
}

StreamResult StreamInterface::WriteFully(const void* data, size_t data_len,
                                         size_t* written, int* error) {
  StreamResult result = SR_SUCCESS;
  size_t total = 0;
  const char* bytes = static_cast<const char*>(data);
  while (total < data_len) {
    size_t count = 0;
    result = Write(bytes + total, data_len - total, &count, error);
    if (result != SR_SUCCESS) break;
    total += count;
  }
  if (written != nullptr) *written = total;
  return result;
}

StreamResult StreamInterface::ReadFully(void* buffer, size_t buffer_len,
                                        size_t* read, int* error) {
  StreamResult result = SR_SUCCESS;
  size_t total = 0;
  char* bytes = static_cast<char*>(buffer);
  while (total < buffer_len) {
    size_t count = 0;
    result = Read(bytes + total, buffer_len - total, &count, error);
    if (result != SR_SUCCESS) break;
    total += count;
  }
  if (read != nullptr) *read = total;
  return result;
}

StreamResult StreamInterface::ReadTextLine(std::string* line) {
  line->clear();
  StreamResult result = SR_SUCCESS;
  while (true) {
    char ch;
    size_t count = 0;
    result = Read(&ch, 1, &count, nullptr);
    if (result != SR_SUCCESS) break;
    // A ring file moving to its next read phase succeeds with no byte; taken
    // as one, the line got whatever ch held.
    if (count == 0) continue;
    if (ch == '\n') break;
    line->push_back(ch);
  }
  if (!line->empty()) result = SR_SUCCESS;
  return result;
}

StreamResult PumpStream(StreamInterface* source, char* buffer,
                        size_t buffer_len, StreamInterface* sink,
                        size_t* data_len) {
  size_t fill = data_len != nullptr ? *data_len : 0;
  // An empty buffer moved nothing and looped for ever; more carried over
  // than the buffer holds was written from past its end.
  if (buffer_len == 0 || fill > buffer_len) return SR_ERROR;
  bool end_of_source = false;
  while (true) {
    while (fill < buffer_len) {
      size_t count = 0;
      StreamResult result =
          source->Read(buffer + fill, buffer_len - fill, &count, nullptr);
      if (result == SR_EOS) {
        end_of_source = true;
        break;
      }
      if (result != SR_SUCCESS) {
        if (data_len != nullptr) *data_len = fill;
        return result;
      }
      fill += count;
    }
    size_t done = 0;
    while (done < fill) {
      size_t count = 0;
      StreamResult result =
          sink->Write(buffer + done, fill - done, &count, nullptr);
      if (result != SR_SUCCESS) {
        if (data_len != nullptr) *data_len = fill - done;
        if (done > 0) memmove(buffer, buffer + done, fill - done);
        return result;
      }
      done += count;
    }
    if (end_of_source) {
      if (data_len != nullptr) *data_len = 0;
      return SR_SUCCESS;
    }
    fill = 0;
  }
}

}  // namespace base
