#include "host/signalactionscope.h"

#include <csignal>

namespace host {

std::vector<int> EndingSignals() {
  // SIGQUIT, SIGUSR1 or SIGALRM (`timeout -s ALRM`) left the unfinished
  // files beside the outputs, and so did every signal of this list that was
  // not handled (SIGIO, SIGPWR, SIGXCPU, a real-time signal).
  std::vector<int> signals = {SIGHUP,  SIGINT,    SIGQUIT,   SIGTRAP, SIGABRT, SIGUSR1, SIGUSR2, SIGALRM, SIGTERM,
                              SIGSTKFLT, SIGIO, SIGXCPU, SIGVTALRM, SIGPROF, SIGPWR,  SIGSYS};
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
  return signals;
}

std::vector<int> WriteSignals() { return {SIGPIPE, SIGXFSZ}; }

namespace {

struct sigaction ActionFor(const std::vector<int>& signals, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  for (const int signal : signals) sigaddset(&action.sa_mask, signal);
  return action;
}

}  // namespace

void KeepSignalAction(const std::vector<int>& signals, void (*handler)(int), int flags) {
  const struct sigaction action = ActionFor(signals, handler, flags);
  for (const int signal : signals) (void)::sigaction(signal, &action, nullptr);
}

SignalActionScope::SignalActionScope(const std::vector<int>& signals, void (*handler)(int), int flags) {
  const struct sigaction action = ActionFor(signals, handler, flags);
  for (const int signal : signals) {
    Previous previous;
    previous.signal = signal;
    if (::sigaction(signal, &action, &previous.action) == 0) previous_.push_back(previous);
  }
}

SignalActionScope::~SignalActionScope() {
  for (auto it = previous_.rbegin(); it != previous_.rend(); ++it) ::sigaction(it->signal, &it->action, nullptr);
}

}  // namespace host
