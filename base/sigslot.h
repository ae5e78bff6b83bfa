// Signals and slots. A signal is a member object that holds connections, each
// naming a receiver (a class derived from has_slots) and one of its member
// functions; emit calls them in connection order. Either side may be destroyed
// first: a dying receiver drops its connections from every signal it is
// connected to, and a dying signal makes every receiver forget it. There is no
// locking: a signal and its receivers must not be used from two threads at
// once. Receivers and signals are not copyable.
#ifndef BASE_SIGSLOT_H_
#define BASE_SIGSLOT_H_

#include <iterator>
#include <list>
#include <set>

namespace base {

// The only lock policy of the system: locking does nothing.
class nolock_policy {
 public:
  virtual ~nolock_policy() = default;
  virtual void acquire() {}
  virtual void release() {}
};

class signal_interface;

class receiver_interface {
 public:
  virtual void signal_connect(signal_interface* sender) = 0;
  virtual void signal_disconnect(signal_interface* sender) = 0;
  virtual ~receiver_interface() = default;
  virtual void disconnect_all() = 0;
};

class signal_interface {
 public:
  virtual void drop_receiver(receiver_interface* receiver) = 0;
  virtual void copy_receiver(const receiver_interface* from,
                             receiver_interface* to) = 0;

 protected:
  ~signal_interface() = default;
};

namespace sigslot_internal {

// Holds the policy for the extent of a block.
class lock_block {
 public:
  explicit lock_block(nolock_policy* policy) : policy_(policy) {
    policy_->acquire();
  }
  ~lock_block() { policy_->release(); }
  lock_block(const lock_block&) = delete;
  lock_block& operator=(const lock_block&) = delete;

 private:
  nolock_policy* policy_;
};

}  // namespace sigslot_internal

class has_slots : public receiver_interface, public nolock_policy {
 public:
  has_slots() = default;
  has_slots(const has_slots&) = delete;
  has_slots& operator=(const has_slots&) = delete;
  ~has_slots() override { disconnect_all(); }

  void signal_connect(signal_interface* sender) override {
    sigslot_internal::lock_block lock(this);
    senders_.insert(sender);
  }
  void signal_disconnect(signal_interface* sender) override {
    sigslot_internal::lock_block lock(this);
    senders_.erase(sender);
  }
  void disconnect_all() override {
    sigslot_internal::lock_block lock(this);
    for (signal_interface* sender : senders_) sender->drop_receiver(this);
    senders_.clear();
  }

 private:
  std::set<signal_interface*> senders_;
};

template <class... Args>
class connection_interface {
 public:
  virtual ~connection_interface() = default;
  virtual has_slots* destination() const = 0;
  virtual void emit(Args... args) = 0;
  virtual connection_interface* clone() = 0;
  virtual connection_interface* duplicate(has_slots* receiver) = 0;
};

template <class Dest, class... Args>
class member_connection : public connection_interface<Args...> {
 public:
  using Handler = void (Dest::*)(Args...);
  member_connection(Dest* object, Handler handler)
      : object_(object), receiver_(object), handler_(handler) {}

  // Kept from construction: converting object_ while the receiver is being
  // torn down would look at a half-destroyed object.
  has_slots* destination() const override { return receiver_; }
  void emit(Args... args) override {
    (object_->*handler_)(static_cast<Args>(args)...);
  }
  connection_interface<Args...>* clone() override {
    return new member_connection(object_, handler_);
  }
  connection_interface<Args...>* duplicate(has_slots* receiver) override {
    return new member_connection(dynamic_cast<Dest*>(receiver), handler_);
  }

 private:
  Dest* object_;
  has_slots* receiver_;
  Handler handler_;
};

class signal_root : public signal_interface, public nolock_policy {
 public:
  ~signal_root() override = default;
};

template <class... Args>
class signal_store : public signal_root {
 public:
  using connection = connection_interface<Args...>;

  signal_store() = default;
  signal_store(const signal_store&) = delete;
  signal_store& operator=(const signal_store&) = delete;
  ~signal_store() override {
    disconnect_all();
    // An emission in progress (a handler is destroying this signal) must
    // not touch it again.
    for (emission* e = emitting_; e != nullptr; e = e->outer) e->alive = false;
  }
  void disconnect_all() {
    sigslot_internal::lock_block lock(this);
    for (connection* c : connections_) {
      if (has_slots* receiver = c->destination())
        receiver->signal_disconnect(this);
      delete c;
    }
    connections_.clear();
    for (emission* e = emitting_; e != nullptr; e = e->outer)
      e->next = connections_.end();
  }

  // Removes the receiver's first connection. The receiver forgets this signal
  // only when no other connection to it is left, so a receiver connected
  // twice is still found and dropped when it is destroyed.
  void disconnect(has_slots* receiver) {
    sigslot_internal::lock_block lock(this);
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
      if ((*it)->destination() != receiver) continue;
      skip(it);
      delete *it;
      connections_.erase(it);
      if (!is_connected(receiver)) receiver->signal_disconnect(this);
      return;
    }
  }

  bool is_connected(const has_slots* receiver) const {
    for (connection* c : connections_) {
      if (c->destination() == receiver) return true;
    }
    return false;
  }

  bool is_empty() const { return connections_.empty(); }

  void drop_receiver(receiver_interface* receiver) override {
    sigslot_internal::lock_block lock(this);
    for (auto it = connections_.begin(); it != connections_.end();) {
      if ((*it)->destination() == receiver) {
        skip(it);
        delete *it;
        it = connections_.erase(it);
      } else {
        ++it;
      }
    }
  }

  void copy_receiver(const receiver_interface* from,
                     receiver_interface* to) override {
    sigslot_internal::lock_block lock(this);
    has_slots* target = dynamic_cast<has_slots*>(to);
    // Appending while walking: stop at the connections that existed before.
    size_t count = connections_.size();
    auto it = connections_.begin();
    for (size_t i = 0; i < count; ++i, ++it) {
      if ((*it)->destination() != from) continue;
      // A target that is not of the handler's class (or null) gives a copy
      // that names nobody: kept, it called through null on the next emission
      // and left the target recording this signal with no connection that
      // would make it forget a destroyed signal.
      connection* copy = (*it)->duplicate(target);
      if (copy->destination() == nullptr) {
        delete copy;
        continue;
      }
      connections_.push_back(copy);
      copy->destination()->signal_connect(this);
    }
  }

 protected:
  using iterator = typename std::list<connection*>::iterator;
  // One emission in progress: the connection it calls next, and whether
  // the signal still exists. Emissions nest when a handler emits again.
  struct emission {
    iterator next;
    emission* outer;
    bool alive;
  };
  // A connection about to be removed may be the one an emission calls next:
  // that emission then goes on with the one after it.
  void skip(iterator it) {
    for (emission* e = emitting_; e != nullptr; e = e->outer) {
      if (e->next == it) ++e->next;
    }
  }
  std::list<connection*> connections_;
  emission* emitting_ = nullptr;
};

// A signal of 0 to 3 (or more) arguments.
template <class... Args>
class signal : public signal_store<Args...> {
 public:
  template <class Dest>
  void connect(Dest* object, void (Dest::*handler)(Args...)) {
    // A null object has nothing to receive with: connected, it was called
    // through null (and crashed recording the signal).
    if (object == nullptr) return;
    sigslot_internal::lock_block lock(this);
    this->connections_.push_back(
        new member_connection<Dest, Args...>(object, handler));
    static_cast<has_slots*>(object)->signal_connect(this);
  }

  // The successor is taken before each call, so a handler may remove its own
  // connection (or destroy its own receiver) during the emission. Removing
  // others moves the noted successor on, and destroying the signal ends the
  // emission: noted as a bare iterator, either had the emission step to a
  // freed connection or read the freed signal.
  void emit(Args... args) {
    this->acquire();
    typename signal_store<Args...>::emission frame{
        this->connections_.begin(), this->emitting_, true};
    this->emitting_ = &frame;
    // Also when a handler throws: a frame left noted after unwinding was
    // written by the next disconnect and walked by the next emission.
    struct end_of_emission {
      signal* self;
      typename signal_store<Args...>::emission* frame;
      ~end_of_emission() {
        if (!frame->alive) return;  // the signal is gone: nothing to release
        self->emitting_ = frame->outer;
        self->release();
      }
    } end{this, &frame};
    while (frame.next != this->connections_.end()) {
      auto it = frame.next++;
      (*it)->emit(static_cast<Args>(args)...);
      if (!frame.alive) return;
    }
  }
  void operator()(Args... args) { emit(static_cast<Args>(args)...); }
};

using signal0 = signal<>;
template <class A1> using signal1 = signal<A1>;
template <class A1, class A2> using signal2 = signal<A1, A2>;
template <class A1, class A2, class A3> using signal3 = signal<A1, A2, A3>;

}  // namespace base

#endif  // BASE_SIGSLOT_H_
