// media_effects_host: the browser and page around media_effects. The
// sub-commands and their options are in commandline.h.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>

#include <unistd.h>

#include "host/commandline.h"
#include "host/jobprocess.h"
#include "host/outputfile.h"
#include "host/signalactionscope.h"

int main(int argc, char** argv) {
  // A reader that has gone (`| head`, a closed pipe) makes a write fail with
  // EPIPE, which every output reports with its name, instead of SIGPIPE
  // ending the program with nothing said; a write past the file size limit
  // fails with EFBIG instead of SIGXFSZ ending it: a usage error's line
  // under `ulimit -f 0`, standard error to a file, ended the program with
  // 153 where the line said 2 (WriteSignals).
  for (const int signal : host::WriteSignals()) std::signal(signal, SIG_IGN);
  // A standard stream the caller closed (`>&-`) would be the descriptor
  // the next file opened gets: the summary would then be written into the
  // clip. Each closed one is held (outputfile.h).
  host::HoldClosedStandardStreams();
  // A signal after a job's last file was put in place (or a session's end)
  // ended the program by its default action once the job's handlers were
  // put back: no line, and the raw status of a signal.
  host::JobSignalScope::KeepUntilExit();
  // Standard output through its descriptor, keeping the reason of the first
  // write that fails: C's stdio had lost it by the time it was asked
  // (`effects | head -1` said only "the write failed").
  host::DescriptorBuffer standard_output(STDOUT_FILENO, false);
  std::streambuf* const stdio_output = std::cout.rdbuf(&standard_output);
  int status = 2;
  // No exception ends the program with an abort: the user gets its reason
  // and the status of a job that could not run.
  try {
    status = host::HostMain(argc, argv, std::cin, std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "media_effects_host: " << e.what() << "\n";
    status = 2;
  } catch (...) {
    std::cerr << "media_effects_host: an unexpected error\n";
    status = 2;
  }
  // What went to standard output (a summary, a script's replies) must have
  // arrived for the status to say so; a run whose summary failed has said
  // so already, and exits 2.
  std::cout.flush();
  (void)standard_output.Close();
  std::cout.rdbuf(stdio_output);
  if (standard_output.error() != 0 && (status == 0 || status == 1)) {
    std::cerr << "media_effects_host: cannot write to standard output: " << std::strerror(standard_output.error())
              << "\n";
    status = 2;
  }
  return status;
}
