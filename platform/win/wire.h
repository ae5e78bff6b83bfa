// The frames that carry the session-wide window table between the layer in
// each process and the session broker: a fixed header (body size, type,
// sequence number) and a body of little-endian integers and length-prefixed
// byte strings. Frames come from other processes, so every read is checked
// against what is left of the body; a short or oversized frame is refused,
// never read past. Plain data, no threads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace win::wire {

// WM_COPYDATA carries at most this many bytes; a larger block fails.
constexpr uint32_t kMaxCopyData = 16u << 20;
constexpr uint32_t kMaxBody = kMaxCopyData + 4096;

enum Type : uint16_t {
  // layer -> broker
  kHello = 1,     // pid
  kCreate,        // thread, class, text, parent, owner, style, exstyle, rect; answered kHandle
  kDestroy,       // hwnd
  kSet,           // hwnd, op, a, b, c, d, text (also sent broker -> owner)
  kQuery,         // hwnd; answered kRecord
  kList,          // kind, parent; answered kHandles
  kPost,          // hwnd, msg, wparam, lparam; answered kStatus
  kSend,          // hwnd, msg, wparam, lparam, flags, has block, dwData, bytes; answered kResult
  kSendDone,      // route id, ok, result (owner -> broker)
  kForeground,    // set: hwnd; answered kStatus
  kGetForeground, // answered kHandle
  kPublish,       // hwnd: the owner's record exists, others may now see it
  // broker -> layer
  kHandle = 32,   // hwnd
  kRecord,        // found, record
  kHandles,       // count, hwnds
  kStatus,        // ok
  kResult,        // ok, result
  kDeliverPost,   // hwnd, msg, wparam, lparam
  kDeliverSend,   // route id, hwnd, msg, wparam, lparam, flags, has block, dwData, bytes
  kDestroyOrder,  // hwnd: the window's parent or owner died or was destroyed
};

// kSetStyle/kSetExStyle: a = bits set, b = bits cleared (so changes from two
// processes commute); kSetParent/kSetOwner: a; kSetRect: a..d = the rectangle.
enum SetOp : uint32_t { kSetText = 1, kSetStyle, kSetExStyle, kSetParent, kSetOwner, kSetRect };
enum ListKind : uint32_t { kTopLevel = 0, kDescendants, kChildren };

#pragma pack(push, 1)
struct Header {
  uint32_t size;  // body bytes
  uint16_t type;
  uint16_t reserved;
  uint64_t seq;
};
#pragma pack(pop)

// A published window as the broker keeps it.
struct Record {
  uint32_t hwnd = 0;
  uint32_t pid = 0;
  uint32_t thread = 0;
  std::u16string cls;
  std::u16string text;
  uint32_t parent = 0;
  uint32_t owner = 0;
  uint32_t style = 0;
  uint32_t ex_style = 0;
  int32_t rect[4] = {0, 0, 0, 0};
};

class Writer {
 public:
  Writer& U32(uint32_t v);
  Writer& U64(uint64_t v);
  Writer& Bytes(std::string_view b);
  Writer& Wide(std::u16string_view s);
  Writer& Rec(const Record& r);
  // Header + body, ready to write to the socket.
  std::string Frame(uint16_t type, uint64_t seq) const;
  const std::string& Body() const { return body_; }

 private:
  std::string body_;
};

class Reader {
 public:
  explicit Reader(std::string_view body) : p_(body) {}
  // Each answers false (and stays failed) when the body ends too soon.
  bool U32(uint32_t* v);
  bool U64(uint64_t* v);
  bool Bytes(std::string* b);
  bool Wide(std::u16string* s);
  bool Rec(Record* r);
  bool ok() const { return ok_; }

 private:
  bool Take(size_t n, const char** at);
  std::string_view p_;
  bool ok_ = true;
};

// Header checks of a frame as received: the size is within kMaxBody.
bool HeaderValid(const Header& h);

// Blocking frame I/O on a stream socket; false on error, end of stream or an
// invalid header.
bool ReadFrame(int fd, Header* h, std::string* body);
bool WriteAll(int fd, std::string_view bytes);

}  // namespace win::wire
