// Test tools that Python cross-checks call once per case pay a full process
// start each time, which under the sanitizers costs far more than the case
// itself. A tool whose main goes through serveOrRun can instead be started
// once with "--serve": it then reads requests from standard input and forks a
// child per request, so every case still runs in a fresh copy of the
// just-started process (no state leaks between cases, a crash fails only its
// case) without paying the start again; what a served case does not get is
// the sanitizers' leak check at exit. testing/toolproc.py is the other end.
//
// Request:  u32 argument count, then per argument u32 length + bytes,
//           then u32 length + bytes of what the case reads on standard input.
// Answer:   i32 status (exit code, or minus the signal that ended the case),
//           then u32 length + bytes for standard output and for standard error.
// All numbers little-endian. Without "--serve" the tool runs once, as before.
#ifndef ME_TESTING_TOOLSERVER_H_
#define ME_TESTING_TOOLSERVER_H_

namespace me_testing {

using ToolMain = int (*)(int argc, char** argv);
using ToolInit = void (*)();

// toolInit, when given, runs once before serving (or before the single run):
// work every case needs, such as registering the library's classes, is then
// done once and inherited by every forked case.
int serveOrRun(int argc, char** argv, ToolMain toolMain, ToolInit toolInit = nullptr);

}  // namespace me_testing

#endif  // ME_TESTING_TOOLSERVER_H_
