// The signals that end the program, in one list for media_effects_host's
// run and script and for media_effects_faceclip, and a scope that gives a
// few signals one action.
#ifndef HOST_SIGNALACTIONSCOPE_H_
#define HOST_SIGNALACTIONSCOPE_H_

#include <signal.h>

#include <vector>

namespace host {

// Every signal whose default action ends the program (signal(7)'s Term and
// Core) and that another process can send: SIGHUP, SIGINT, SIGQUIT,
// SIGTRAP, SIGABRT, SIGUSR1, SIGUSR2, SIGALRM, SIGTERM, SIGSTKFLT, SIGIO,
// SIGXCPU, SIGVTALRM, SIGPROF, SIGPWR, SIGSYS and the real-time signals
// SIGRTMIN to SIGRTMAX. Each ends a job after its partial files are
// removed. Not among them: SIGKILL, which no program can catch; signal 32,
// which the C library keeps for itself (its sigaction refuses it, so no
// handler can be set): sent by another process it ends the program at once,
// as SIGKILL does, its partial files and made folders left (33, kept too,
// meets the library's own handler and ends nothing; SIGRTMIN is 34);
// SIGPIPE and SIGXFSZ, which a write raises (WriteSignals); and the faults
// the program itself raises, SIGSEGV, SIGBUS, SIGFPE and SIGILL, which keep
// their default (the sanitizers' report, a core file).
std::vector<int> EndingSignals();
// The signals a failed write raises, ignored while files are written so
// that the write fails instead (EPIPE for a reader that has gone, EFBIG,
// "File too large", past the file size limit) and is reported as any
// other: SIGPIPE and SIGXFSZ.
std::vector<int> WriteSignals();

// One action for some signals for the rest of the program's life (each
// blocked while the action runs), never put back: a scope held in a static
// went back to the defaults as the statics were destroyed after main
// returned, and a signal then ended the program by its default action with
// no line.
void KeepSignalAction(const std::vector<int>& signals, void (*handler)(int), int flags);

// One action for some signals while it lives (each blocked while the
// action runs); the previous actions come back at its end.
class SignalActionScope {
 public:
  SignalActionScope(const std::vector<int>& signals, void (*handler)(int), int flags);
  ~SignalActionScope();
  SignalActionScope(const SignalActionScope&) = delete;
  SignalActionScope& operator=(const SignalActionScope&) = delete;

 private:
  struct Previous {
    int signal = 0;
    struct sigaction action {};
  };
  std::vector<Previous> previous_;  // the signals whose action was set
};

}  // namespace host

#endif  // HOST_SIGNALACTIONSCOPE_H_
