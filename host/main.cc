// media_effects_host: the browser and page around media_effects.
//   media_effects_host script FILE|-   replay a page session (see scriptrunner.h)
//   media_effects_host --help
// Exit status: 0 when every expectation held, 1 when one failed, 2 on a usage
// or start-up error.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "host/browserhost.h"
#include "host/runjob.h"
#include "host/scriptrunner.h"
#include "platform/pp/module.h"

namespace {

const char kUsage[] =
    "usage: media_effects_host script FILE|- [--root DIR] [--timeout MS]\n"
    "       media_effects_host --help\n"
    "\n"
    "script   replays a page session: one page message (JSON) per line, sent\n"
    "         verbatim to the module; lines starting with '#' are comments;\n"
    "         lines starting with '@' are host directives:\n"
    "           @frames N          run until N more frames were put\n"
    "           @run MS            run the browser's main loop for MS ms\n"
    "           @expect JSON       the next non-log reply equals JSON\n"
    "           @expect_text TEXT  the next non-log reply is exactly TEXT\n"
    "           @expect_log TEXT   a log line containing TEXT comes next\n"
    "           @expect_none       no reply other than log lines is waiting\n"
    "           @drain             drop every message received so far\n"
    "           @save SSRC FILE    the last frame put for SSRC, as PNG\n"
    "           @quit              destroy the module and stop\n"
    "         Every message the module posts is printed on standard output.\n"
    "--root   folder for files that sinks and @save write (default .);\n"
    "         paths outside it are refused\n"
    "--timeout  milliseconds that waiting directives allow (default 10000)\n"
    "\n"
    "Video sources: gen:WxH[;frames=N][;fps=F][;format=0|1][;open=CODE]\n"
    "  [;fail_at=K][;fail=CODE][;pad=B], y4m:PATH, mem:NAME, fail:CODE.\n"
    "Video sinks: mem:NAME, null:, png:PATTERN (%d or %0Nd = frame number), y4m:PATH,\n"
    "  fail:CODE. File paths are relative to --root.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::cout << kUsage;
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "run") == 0) return host::RunMain(argc - 1, argv + 1);
  if (argc < 3 || std::strcmp(argv[1], "script") != 0) {
    std::cerr << kUsage;
    return 2;
  }
  std::string file = argv[2];
  std::string root = ".";
  long timeout_ms = 10000;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--root") == 0 && i + 1 < argc) {
      root = argv[++i];
    } else if (std::strcmp(argv[i], "--timeout") == 0 && i + 1 < argc) {
      char* end = nullptr;
      timeout_ms = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || timeout_ms < 0) {
        std::cerr << "bad --timeout\n" << kUsage;
        return 2;
      }
    } else {
      std::cerr << "unknown argument " << argv[i] << "\n" << kUsage;
      return 2;
    }
  }

  std::ifstream in_file;
  std::istream* in = &std::cin;
  if (file != "-") {
    in_file.open(file);
    if (!in_file) {
      std::cerr << "cannot read " << file << "\n";
      return 2;
    }
    in = &in_file;
  }

  host::BrowserHost browser(root);
  if (!browser.StartModule(pp::CreateModule())) {
    std::cerr << "the module did not start\n";
    return 2;
  }
  host::ScriptRunner runner(&browser, &std::cout, &std::cerr);
  runner.set_timeout_ms(timeout_ms);
  int status = runner.Run(*in);
  browser.StopModule();
  return status;
}
