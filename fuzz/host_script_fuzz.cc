// Feeds arbitrary text to the host's script reader as a page session's
// script: its lines (byte-order marks, comments, the length bound), the
// directives and their arguments (counts, JSON with text after it, paths
// under the root) and the messages sent on. One module lives while no
// @quit stops it, as page_message_fuzz's does; the waiting directives wait
// not at all, and an input with @run (which runs the loop as long as it
// says) is skipped. Sinks and @save write into a scratch folder.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include <stdlib.h>

#include "host/browserhost.h"
#include "host/scriptrunner.h"
#include "platform/pp/module.h"

namespace {

host::BrowserHost* Browser() {
  static host::BrowserHost* browser = [] {
    char folder[] = "/tmp/host_script_fuzz.XXXXXX";
    const char* root = mkdtemp(folder);
    return new host::BrowserHost(root ? root : "/tmp");
  }();
  return browser;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (text.find("@run") != std::string::npos) return 0;
  host::BrowserHost* browser = Browser();
  if (browser->instance() == nullptr && !browser->StartModule(pp::CreateModule())) abort();
  std::istringstream script(text);
  std::ostringstream out, err;
  host::ScriptRunner runner(browser, &out, &err);
  runner.set_timeout_ms(0);
  const int status = runner.Run(script);
  if (status < 0 || status > 2) abort();
  browser->page().TakeAll();
  browser->ForgetKeptFrames();
  return 0;
}
