// An import text as the user pastes it: the program paths it would set,
// then the import itself into the memory registry and a scratch folder.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/utransferdata.h"
#include "platform/win/dialogs.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static char folder[] = "/tmp/transferdata_fuzzXXXXXX";
  if (mkdtemp(folder)) win::SetSandboxRoot(folder);
  win::UseMemoryRegistry();
  // The import's error boxes are answered at once.
  win::SetUnexpectedBoxHandler([](const win::ShownBox&) { return win::IDOK; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)cv::Ttransferdata::ProgramPathsIn(text);
  std::u16string extension_data;
  (void)cv::Ttransferdata::ImportAll(text, &extension_data);
  win::ResetMessageBoxes();
  return 0;
}
