#include "base/sigslot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace base {
namespace {

std::vector<std::string>* g_calls = nullptr;

class Receiver : public has_slots {
 public:
  explicit Receiver(std::string name) : name_(std::move(name)) {}
  void OnZero() { g_calls->push_back(name_); }
  void OnThree(int a, const std::string& b, double c) {
    g_calls->push_back(name_ + ":" + std::to_string(a) + b +
                       std::to_string(static_cast<int>(c)));
  }
  void DisconnectSelf() {
    g_calls->push_back(name_);
    signal_->disconnect(this);
  }
  void ConnectOther() {
    g_calls->push_back(name_);
    if (other_ != nullptr) signal_->connect(other_, &Receiver::OnZero);
    other_ = nullptr;
  }
  std::string name_;
  signal0* signal_ = nullptr;
  Receiver* other_ = nullptr;
};

class SigslotTest : public ::testing::Test {
 protected:
  void SetUp() override { g_calls = &calls_; }
  void TearDown() override { g_calls = nullptr; }
  std::vector<std::string> calls_;
};

TEST_F(SigslotTest, EmitsInConnectionOrderWithArguments) {
  signal3<int, const std::string&, double> sig;
  sig.emit(1, "x", 2.0);  // no connections: nothing happens
  Receiver a("a"), b("b");
  sig.connect(&a, &Receiver::OnThree);
  sig.connect(&b, &Receiver::OnThree);
  sig.emit(7, "y", 3.0);
  sig(8, "z", 4.0);
  EXPECT_EQ((std::vector<std::string>{"a:7y3", "b:7y3", "a:8z4", "b:8z4"}),
            calls_);
}

TEST_F(SigslotTest, HandlerMayDisconnectItselfDuringEmission) {
  signal0 sig;
  Receiver a("a"), b("b");
  a.signal_ = &sig;
  sig.connect(&a, &Receiver::DisconnectSelf);
  sig.connect(&b, &Receiver::OnZero);
  sig.emit();
  sig.emit();
  EXPECT_EQ((std::vector<std::string>{"a", "b", "b"}), calls_);
}

// A handler may end more than its own connection: destroy the receiver
// whose connection comes next, disconnect it, or destroy the signal itself
// (as a receiver that deletes a stream on its close event does). The
// emission goes on with what is left, or stops. Each row in a child process:
// before the mend the emission stepped to a freed connection or read the
// freed signal.
TEST(SigslotDeathTest, HandlerEndsOtherConnectionsOrTheSignal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Ender : public has_slots {
    void On() {
      ++calls;
      if (doomed != nullptr) delete doomed;
      if (unhook != nullptr) signal->disconnect(unhook);
      if (dying != nullptr) delete dying;
      doomed = unhook = nullptr;
      dying = nullptr;
    }
    int calls = 0;
    Ender* doomed = nullptr;
    Ender* unhook = nullptr;
    signal0* signal = nullptr;
    signal0* dying = nullptr;
  };
  struct Row {
    const char* name;
    int what;  // 0: destroy the next receiver, 1: disconnect it, 2: destroy the signal
  };
  static const Row kRows[] = {
      {"destroys the next receiver", 0},
      {"disconnects the next receiver", 1},
      {"destroys the signal", 2},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(
        {
          auto* signal = new signal0;
          Ender first;
          Ender last;
          auto* next = new Ender;
          signal->connect(&first, &Ender::On);
          signal->connect(next, &Ender::On);
          signal->connect(&last, &Ender::On);
          first.signal = signal;
          if (row.what == 0) first.doomed = next;
          if (row.what == 1) first.unhook = next;
          if (row.what == 2) first.dying = signal;
          (*signal)();
          bool ok = first.calls == 1;
          if (row.what == 2) {
            ok = ok && last.calls == 0 && next->calls == 0;
            delete next;
          } else {
            ok = ok && last.calls == 1;
            (*signal)();
            ok = ok && first.calls == 2 && last.calls == 2;
            if (row.what == 1) ok = ok && next->calls == 0;
            if (row.what == 1) delete next;
            delete signal;
          }
          exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

TEST_F(SigslotTest, ConnectionMadeDuringEmission) {
  // Made by a handler that is not last: called in the same emission.
  {
    signal0 sig;
    Receiver a("a"), b("b"), c("c");
    a.signal_ = &sig;
    a.other_ = &c;
    sig.connect(&a, &Receiver::ConnectOther);
    sig.connect(&b, &Receiver::OnZero);
    sig.emit();
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), calls_);
  }
  calls_.clear();
  // Made by the last handler: first called on the next emission.
  {
    signal0 sig;
    Receiver a("a"), c("c");
    a.signal_ = &sig;
    a.other_ = &c;
    sig.connect(&a, &Receiver::ConnectOther);
    sig.emit();
    EXPECT_EQ((std::vector<std::string>{"a"}), calls_);
    sig.emit();
    EXPECT_EQ((std::vector<std::string>{"a", "a", "c"}), calls_);
  }
}

TEST_F(SigslotTest, DestroyedReceiverLeavesEverySignal) {
  signal0 s1, s2, s3;
  Receiver keep("keep");
  {
    Receiver gone("gone");
    for (signal0* s : {&s1, &s2, &s3}) {
      s->connect(&gone, &Receiver::OnZero);
      s->connect(&keep, &Receiver::OnZero);
    }
  }
  s1.emit();
  s2.emit();
  s3.emit();
  EXPECT_EQ((std::vector<std::string>{"keep", "keep", "keep"}), calls_);
}

TEST_F(SigslotTest, DestroyedSignalIsForgottenByReceivers) {
  auto r = std::make_unique<Receiver>("r");
  {
    signal0 s;
    s.connect(r.get(), &Receiver::OnZero);
  }
  // Would touch the destroyed signal if the receiver still recorded it.
  r.reset();
  SUCCEED();
}

TEST_F(SigslotTest, DisconnectOfUnconnectedReceiverChangesNothing) {
  signal0 s;
  Receiver a("a"), b("b");
  s.connect(&a, &Receiver::OnZero);
  s.disconnect(&b);
  b.disconnect_all();
  s.emit();
  EXPECT_EQ((std::vector<std::string>{"a"}), calls_);
}

// Connecting twice: a single disconnect must not make the receiver forget a
// signal that still calls it, or that connection would outlive it.
TEST_F(SigslotTest, ReceiverConnectedTwiceIsDroppedOnDestruction) {
  signal0 s;
  {
    Receiver a("a");
    s.connect(&a, &Receiver::OnZero);
    s.connect(&a, &Receiver::OnZero);
    s.emit();
    EXPECT_EQ(2u, calls_.size());
    s.disconnect(&a);
    EXPECT_TRUE(s.is_connected(&a));
  }
  EXPECT_FALSE(s.is_connected(nullptr));
  EXPECT_TRUE(s.is_empty());
  s.emit();  // ASan would catch a call into the destroyed receiver
  EXPECT_EQ(2u, calls_.size());
}

TEST_F(SigslotTest, CopyReceiverDuplicatesOnlyItsConnections) {
  signal0 s;
  Receiver from("from"), to("to"), none("none");
  s.copy_receiver(&none, &to);
  EXPECT_FALSE(s.is_connected(&to));
  s.connect(&from, &Receiver::OnZero);
  s.copy_receiver(&from, &to);
  s.emit();
  EXPECT_EQ((std::vector<std::string>{"from", "to"}), calls_);
}

// Calls after a handler failed, or after a copy to a receiver the
// connection's handler cannot serve. Each row in a child process: before the
// mends a throwing handler left the signal noting an emission whose frame was
// gone (the next disconnect wrote into it), a copy to a receiver of another
// class (or to null) was called through null and recorded the signal with
// that receiver though no connection named it, so the receiver outliving the
// signal dropped itself from the freed signal, and a null object was
// connected and called through null.
TEST(SigslotDeathTest, LaterCallsAfterAFailedHandlerOrAForeignCopy) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Thrower : public has_slots {
    void On() {
      ++calls;
      if (fail) throw 1;
    }
    int calls = 0;
    bool fail = true;
  };
  struct Other : public has_slots {
    void On() { ++calls; }
    int calls = 0;
  };
  EXPECT_EXIT(
      {
        signal0 s;
        Thrower a;
        Thrower b;
        s.connect(&a, &Thrower::On);
        s.connect(&b, &Thrower::On);
        try {
          s.emit();
        } catch (int) {
        }
        a.fail = false;
        b.fail = false;
        s.disconnect(&b);
        s.emit();
        s.emit();
        exit(a.calls == 3 && b.calls == 0 && !s.is_connected(&b) ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        Other other;
        {
          signal0 s;
          Thrower from;
          from.fail = false;
          s.connect(&from, &Thrower::On);
          s.copy_receiver(&from, &other);
          s.emit();
          s.copy_receiver(&from, nullptr);
          s.connect(static_cast<Thrower*>(nullptr), &Thrower::On);
          s.emit();
          if (from.calls != 2 || other.calls != 0) exit(1);
        }
        exit(0);  // other is destroyed after the signal
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace base
