// Feeds arbitrary bytes to the module as page messages. One module lives for
// the whole run, as in the browser, so state left by one input (streams,
// effects) meets the next; replies are drained after each input, and the
// frames that the browser stand-in keeps for tests (every frame a mem: sink
// was put, the last frame of each destination URL) are dropped, or the run
// would grow with every frame instead of with what the module holds.
#include <cstddef>
#include <cstdint>
#include <string>

#include <stdlib.h>

#include "host/browserhost.h"
#include "platform/pp/module.h"

namespace {

host::BrowserHost* Browser() {
  static host::BrowserHost* browser = [] {
    // Sinks named by the input may write files: keep them in a scratch folder.
    char folder[] = "/tmp/page_message_fuzz.XXXXXX";
    const char* root = mkdtemp(folder);
    auto* b = new host::BrowserHost(root ? root : "/tmp");
    b->StartModule(pp::CreateModule());
    return b;
  }();
  return browser;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  host::BrowserHost* browser = Browser();
  browser->SendPageMessage(pp::Var(std::string(reinterpret_cast<const char*>(data), size)));
  browser->loop().RunReady();
  browser->page().TakeAll();
  browser->ForgetKeptFrames();
  return 0;
}
