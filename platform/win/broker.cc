// The session broker: holds the table of windows that processes of the
// session publish, routes posts and sends to the process that owns the
// target window and carries the answers back. One per session, started by
// the first layer that needs it and ending two seconds after its last
// client went. A client is a connection: when it closes (the process ended
// or was killed) its windows leave the table at once, windows of other
// processes parented to or owned by them are ordered destroyed, and sends
// waiting on it fail. Only connections of the broker's own user are served.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/win/session.h"
#include "platform/win/wire.h"
#include "platform/win/wintypes.h"

namespace win::wire {
namespace {

struct Client {
  int fd;
  uint32_t pid = 0;
  std::string in;
};

struct Entry {
  Record rec;
  int client;
  // Hidden from other processes until the owner has its own record, so no
  // post or send can reach the owner before it knows the window.
  bool published = false;
};

// A received body sent on under another type and sequence number.
std::string Forward(uint16_t type, uint64_t seq, std::string_view body) {
  Header d{static_cast<uint32_t>(body.size()), type, 0, seq};
  std::string frame(reinterpret_cast<const char*>(&d), sizeof d);
  frame.append(body);
  return frame;
}

struct Route {
  int sender;
  uint64_t seq;
  int target;
};

class Broker {
 public:
  explicit Broker(int listen_fd) : listen_fd_(listen_fd) {}
  void Run(const std::string& lock_path, const std::string& sock_path);

 private:
  void Accept();
  bool ReadFrom(int fd);
  void Handle(int fd, const Header& h, std::string_view body);
  void Drop(int fd);
  void Write(int fd, const std::string& frame);
  void Destroy(uint32_t hwnd, int by_client);
  std::vector<uint32_t> List(uint32_t kind, uint32_t parent) const;

  int listen_fd_;
  std::map<int, Client> clients_;
  std::map<uint32_t, Entry> windows_;  // by handle = creation order
  std::map<uint64_t, Route> routes_;
  uint32_t next_hwnd_ = 0x20000;
  uint64_t next_route_ = 1;
  uint32_t foreground_ = 0;
  std::vector<int> dead_;
};

// Client sockets are non-blocking for reading; a write waits for room up to
// 5 s, after which the client counts as gone.
void Broker::Write(int fd, const std::string& frame) {
  if (!clients_.count(fd)) return;
  std::string_view rest(frame);
  while (!rest.empty()) {
    ssize_t put = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (put > 0) {
      rest.remove_prefix(static_cast<size_t>(put));
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    pollfd p{fd, POLLOUT, 0};
    if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && ::poll(&p, 1, 5000) > 0) continue;
    dead_.push_back(fd);
    return;
  }
}

void Broker::Accept() {
  int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return;
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::geteuid()) {
    ::close(fd);
    return;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  clients_[fd] = Client{fd, static_cast<uint32_t>(cred.pid), {}};
}

// Non-blocking: a client that sends half a frame cannot stall the others.
bool Broker::ReadFrom(int fd) {
  Client& c = clients_[fd];
  char buf[65536];
  for (;;) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n > 0) {
      c.in.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    return false;
  }
  size_t at = 0;
  while (c.in.size() - at >= sizeof(Header)) {
    Header h;
    std::memcpy(&h, c.in.data() + at, sizeof h);
    if (!HeaderValid(h)) return false;
    if (c.in.size() - at - sizeof h < h.size) break;
    std::string body = c.in.substr(at + sizeof h, h.size);
    at += sizeof h + h.size;
    Handle(fd, h, body);
    if (!clients_.count(fd)) return true;
  }
  clients_[fd].in.erase(0, at);
  return true;
}

std::vector<uint32_t> Broker::List(uint32_t kind, uint32_t parent) const {
  std::vector<uint32_t> out;
  if (kind == kTopLevel) {
    for (auto& [h, e] : windows_)
      if (e.published && !(e.rec.style & WS_CHILD)) out.push_back(h);
  } else {
    std::function<void(uint32_t)> walk = [&](uint32_t p) {
      for (auto& [h, e] : windows_)
        if (e.published && (e.rec.style & WS_CHILD) && e.rec.parent == p) {
          out.push_back(h);
          if (kind == kDescendants) walk(h);
        }
    };
    walk(parent);
  }
  return out;
}

void Broker::Destroy(uint32_t hwnd, int by_client) {
  auto it = windows_.find(hwnd);
  if (it == windows_.end() || it->second.client != by_client) return;
  windows_.erase(it);
  if (foreground_ == hwnd) foreground_ = 0;
  for (auto& [h, e] : windows_)
    if (e.client != by_client && (e.rec.parent == hwnd || e.rec.owner == hwnd))
      Write(e.client, Writer().U32(h).Frame(kDestroyOrder, 0));
}

void Broker::Drop(int fd) {
  auto c = clients_.find(fd);
  if (c == clients_.end()) return;
  clients_.erase(c);
  ::close(fd);
  std::vector<uint32_t> own;
  for (auto& [h, e] : windows_)
    if (e.client == fd) own.push_back(h);
  for (uint32_t h : own) Destroy(h, fd);
  for (auto it = routes_.begin(); it != routes_.end();) {
    if (it->second.target == fd) {
      Write(it->second.sender, Writer().U32(0).U64(0).Frame(kResult, it->second.seq));
      it = routes_.erase(it);
    } else if (it->second.sender == fd) {
      it = routes_.erase(it);
    } else {
      ++it;
    }
  }
}

void Broker::Handle(int fd, const Header& h, std::string_view body) {
  Reader r(body);
  switch (h.type) {
    case kHello:
      break;
    case kCreate: {
      Entry e{{}, fd};
      uint32_t thread = 0;
      r.U32(&thread), r.Wide(&e.rec.cls), r.Wide(&e.rec.text), r.U32(&e.rec.parent);
      r.U32(&e.rec.owner), r.U32(&e.rec.style), r.U32(&e.rec.ex_style);
      for (int32_t& v : e.rec.rect) {
        uint32_t u = 0;
        r.U32(&u);
        v = static_cast<int32_t>(u);
      }
      if (!r.ok() || next_hwnd_ >= 0xFFFFFFF0u) {
        Write(fd, Writer().U32(0).Frame(kHandle, h.seq));
        break;
      }
      e.rec.hwnd = next_hwnd_;
      next_hwnd_ += 2;
      e.rec.pid = clients_[fd].pid;
      e.rec.thread = thread;
      windows_[e.rec.hwnd] = e;
      Write(fd, Writer().U32(e.rec.hwnd).Frame(kHandle, h.seq));
      break;
    }
    case kDestroy: {
      uint32_t hwnd;
      if (r.U32(&hwnd)) Destroy(hwnd, fd);
      break;
    }
    case kPublish: {
      uint32_t hwnd;
      auto it = r.U32(&hwnd) ? windows_.find(hwnd) : windows_.end();
      if (it != windows_.end() && it->second.client == fd) it->second.published = true;
      break;
    }
    case kSet: {
      uint32_t hwnd, op, a, b, c, d;
      std::u16string text;
      if (!(r.U32(&hwnd) && r.U32(&op) && r.U32(&a) && r.U32(&b) && r.U32(&c) && r.U32(&d) &&
            r.Wide(&text)))
        break;
      auto it = windows_.find(hwnd);
      if (it == windows_.end()) break;
      Record& rec = it->second.rec;
      switch (op) {
        case kSetText: rec.text = text; break;
        case kSetStyle: rec.style = (rec.style | a) & ~b; break;
        case kSetExStyle: rec.ex_style = (rec.ex_style | a) & ~b; break;
        case kSetParent: rec.parent = a; break;
        case kSetOwner: rec.owner = a; break;
        case kSetRect: {
          int32_t v[4] = {static_cast<int32_t>(a), static_cast<int32_t>(b), static_cast<int32_t>(c),
                          static_cast<int32_t>(d)};
          std::memcpy(rec.rect, v, sizeof v);
          break;
        }
        default: break;
      }
      // A change made by another process reaches the owner's own record too.
      if (it->second.client != fd) Write(it->second.client, Forward(kSet, 0, body));
      break;
    }
    case kQuery: {
      uint32_t hwnd;
      if (!r.U32(&hwnd)) break;
      auto it = windows_.find(hwnd);
      if (it != windows_.end() && !it->second.published) it = windows_.end();
      Writer w;
      if (it == windows_.end())
        w.U32(0);
      else
        w.U32(1).Rec(it->second.rec);
      Write(fd, w.Frame(kRecord, h.seq));
      break;
    }
    case kList: {
      uint32_t kind, parent;
      if (!(r.U32(&kind) && r.U32(&parent))) break;
      auto list = List(kind, parent);
      Writer w;
      w.U32(static_cast<uint32_t>(list.size()));
      for (uint32_t x : list) w.U32(x);
      Write(fd, w.Frame(kHandles, h.seq));
      break;
    }
    case kPost: {
      uint32_t hwnd;
      if (!r.U32(&hwnd)) break;
      auto it = windows_.find(hwnd);
      if (it == windows_.end() || !it->second.published) {
        Write(fd, Writer().U32(0).Frame(kStatus, h.seq));
        break;
      }
      Write(it->second.client, Forward(kDeliverPost, 0, body));
      Write(fd, Writer().U32(1).Frame(kStatus, h.seq));
      break;
    }
    case kSend: {
      uint32_t hwnd;
      if (!r.U32(&hwnd)) break;
      auto it = windows_.find(hwnd);
      if (it == windows_.end() || !it->second.published) {
        Write(fd, Writer().U32(0).U64(0).Frame(kResult, h.seq));
        break;
      }
      uint64_t route = next_route_++;
      routes_[route] = Route{fd, h.seq, it->second.client};
      // The body travels unchanged; the route id replaces the sequence number.
      Write(it->second.client, Forward(kDeliverSend, route, body));
      break;
    }
    case kSendDone: {
      uint32_t ok;
      uint64_t result;
      if (!(r.U32(&ok) && r.U64(&result))) break;
      auto it = routes_.find(h.seq);
      if (it == routes_.end() || it->second.target != fd) break;
      Write(it->second.sender, Writer().U32(ok).U64(result).Frame(kResult, it->second.seq));
      routes_.erase(it);
      break;
    }
    case kForeground: {
      uint32_t hwnd;
      if (!r.U32(&hwnd)) break;
      bool ok = hwnd == 0 || windows_.count(hwnd);
      if (ok) foreground_ = hwnd;
      Write(fd, Writer().U32(ok ? 1 : 0).Frame(kStatus, h.seq));
      break;
    }
    case kGetForeground:
      Write(fd, Writer().U32(foreground_).Frame(kHandle, h.seq));
      break;
    default:
      break;
  }
}

void Broker::Run(const std::string& lock_path, const std::string& sock_path) {
  using Clock = std::chrono::steady_clock;
  auto idle_since = Clock::now();
  for (;;) {
    std::vector<pollfd> fds{{listen_fd_, POLLIN, 0}};
    for (auto& [fd, c] : clients_) fds.push_back({fd, POLLIN, 0});
    ::poll(fds.data(), fds.size(), 200);
    if (fds[0].revents & POLLIN) Accept();
    for (size_t i = 1; i < fds.size(); ++i)
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR))
        if (!ReadFrom(fds[i].fd)) dead_.push_back(fds[i].fd);
    while (!dead_.empty()) {
      int fd = dead_.back();
      dead_.pop_back();
      Drop(fd);
    }
    if (!clients_.empty()) {
      idle_since = Clock::now();
      continue;
    }
    if (Clock::now() - idle_since < std::chrono::milliseconds(2000)) continue;
    // Leave under the start lock, so a layer that is connecting either got
    // in before (and is served) or starts a new broker after.
    int lock = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock >= 0) ::flock(lock, LOCK_EX);
    pollfd p{listen_fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) > 0) {
      if (lock >= 0) ::close(lock);
      continue;
    }
    ::unlink(sock_path.c_str());
    if (lock >= 0) ::close(lock);
    return;
  }
}

}  // namespace
}  // namespace win::wire

int main(int argc, char** argv) {
  using namespace win;
  std::string dir = SessionDir();
  std::string sock_path = dir + "/broker.sock";
  std::string lock_path = dir + "/broker.lock";
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (fd < 0 || sock_path.size() >= sizeof addr.sun_path) return 1;
  std::memcpy(addr.sun_path, sock_path.c_str(), sock_path.size() + 1);
  ::unlink(sock_path.c_str());
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0) {
    std::perror("pf_win_broker");
    return 1;
  }
  ::chmod(sock_path.c_str(), 0600);
  // Detached, the broker outlives the process that started it and is no
  // child of it to reap.
  if (argc > 1 && std::strcmp(argv[1], "--detach") == 0) {
    pid_t pid = ::fork();
    if (pid < 0) return 1;
    if (pid > 0) _exit(0);
  }
  // Tell the starter that the socket is ready.
  if (::write(1, "R", 1) != 1) return 1;
  ::close(1);
  wire::Broker(fd).Run(lock_path, sock_path);
  return 0;
}
