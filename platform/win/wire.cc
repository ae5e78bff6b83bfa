/*
 * Turns integers, strings and window records into framed bytes and back, and moves frames over a
 * socket. A Writer appends fields to a body, Frame puts the header in front, and WriteAll sends
 * the result. ReadFrame fetches the header and then the body it announces, which a Reader consumes
 * from the front. Fields carry no tags, so both sides must agree on their order and types; the two
 * Rec methods have to change together.
 */
#include "platform/win/wire.h"

#include <errno.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace win::wire {

Writer& Writer::U32(uint32_t v) {
  // Low byte first whatever the host's order: 0x01020304 goes out as 04 03 02 01.
  for (int i = 0; i < 4; ++i) body_.push_back(static_cast<char>(v >> (8 * i)));
  return *this;
}

Writer& Writer::U64(uint64_t v) {
  for (int i = 0; i < 8; ++i) body_.push_back(static_cast<char>(v >> (8 * i)));
  return *this;
}

Writer& Writer::Bytes(std::string_view b) {
  U32(static_cast<uint32_t>(b.size()));
  body_.append(b);
  return *this;
}

Writer& Writer::Wide(std::u16string_view s) {
  // The prefix counts UTF-16 units, not bytes: "ab" gives a count of 2 followed by four bytes.
  U32(static_cast<uint32_t>(s.size()));
  for (char16_t c : s) {
    body_.push_back(static_cast<char>(c & 0xFF));
    body_.push_back(static_cast<char>(c >> 8));
  }
  return *this;
}

Writer& Writer::Rec(const Record& r) {
  U32(r.hwnd).U32(r.pid).U32(r.thread).Wide(r.cls).Wide(r.text).U32(r.parent).U32(r.owner);
  U32(r.style).U32(r.ex_style);
  for (int32_t v : r.rect) U32(static_cast<uint32_t>(v));
  return *this;
}

std::string Writer::Frame(uint16_t type, uint64_t seq) const {
  Header h{static_cast<uint32_t>(body_.size()), type, 0, seq};
  std::string out(reinterpret_cast<const char*>(&h), sizeof h);
  out += body_;
  return out;
}

bool Reader::Take(size_t n, const char** at) {
  // Failure is sticky: with 3 bytes left, a 4-byte read fails, and so does a later 1-byte read.
  if (!ok_ || p_.size() < n) {
    ok_ = false;
    return false;
  }
  *at = p_.data();
  p_.remove_prefix(n);
  return true;
}

bool Reader::U32(uint32_t* v) {
  const char* at;
  if (!Take(4, &at)) return false;
  uint32_t r = 0;
  // Without the unsigned cast, a byte such as 0xFF could sign-extend and overwrite the higher
  // bytes already gathered in r.
  for (int i = 3; i >= 0; --i) r = (r << 8) | static_cast<unsigned char>(at[i]);
  *v = r;
  return true;
}

bool Reader::U64(uint64_t* v) {
  const char* at;
  if (!Take(8, &at)) return false;
  uint64_t r = 0;
  for (int i = 7; i >= 0; --i) r = (r << 8) | static_cast<unsigned char>(at[i]);
  *v = r;
  return true;
}

bool Reader::Bytes(std::string* b) {
  uint32_t n;
  const char* at;
  if (!U32(&n) || !Take(n, &at)) return false;
  b->assign(at, n);
  return true;
}

bool Reader::Wide(std::u16string* s) {
  uint32_t n;
  const char* at;
  if (!U32(&n)) return false;
  if (n > p_.size() / 2) {  // before multiplying, so a huge count cannot wrap
    ok_ = false;
    return false;
  }
  if (!Take(size_t{n} * 2, &at)) return false;
  s->resize(n);
  for (uint32_t i = 0; i < n; ++i)
    (*s)[i] = static_cast<char16_t>(static_cast<unsigned char>(at[2 * i]) |
                                    (static_cast<unsigned char>(at[2 * i + 1]) << 8));
  return true;
}

bool Reader::Rec(Record* r) {
  // Results can be ignored here because a failed read makes the later ones fail too; ok_ tells at
  // the end. On false the record may be partly filled.
  U32(&r->hwnd), U32(&r->pid), U32(&r->thread), Wide(&r->cls), Wide(&r->text);
  U32(&r->parent), U32(&r->owner), U32(&r->style), U32(&r->ex_style);
  for (int32_t& v : r->rect) {
    uint32_t u = 0;
    U32(&u);
    v = static_cast<int32_t>(u);
  }
  return ok_;
}

bool HeaderValid(const Header& h) { return h.size <= kMaxBody; }

namespace {
bool ReadAll(int fd, char* at, size_t n) {
  while (n) {
    ssize_t got = ::recv(fd, at, n, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    at += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}
}  // namespace

bool ReadFrame(int fd, Header* h, std::string* body) {
  // The size is checked before the resize, so a header cannot demand more than kMaxBody bytes of
  // memory.
  if (!ReadAll(fd, reinterpret_cast<char*>(h), sizeof *h) || !HeaderValid(*h)) return false;
  body->resize(h->size);
  return h->size == 0 || ReadAll(fd, body->data(), h->size);
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL makes a closed peer show up as an error return instead of a SIGPIPE that could
    // end the process. A short send just loops with the rest.
    ssize_t put = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(put));
  }
  return true;
}

}  // namespace win::wire
