// Test helper: writes COUNT values named PREFIX<n> under HKCU\Software\Shared
// of the file registry at PATH, one call at a time, so that several such
// processes race on the same file.
#include <cstdlib>
#include <string>

#include "platform/win/registry.h"
#include "platform/win/text.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  win::UseFileRegistry(argv[1]);
  int count = std::atoi(argv[3]);
  for (int i = 0; i < count; ++i) {
    win::HKEY k;
    if (win::RegCreateKeyExW(win::HKEY_CURRENT_USER, u"Software\\Shared", win::KEY_WRITE, &k) !=
        win::ERROR_SUCCESS)
      return 3;
    win::DWORD v = static_cast<win::DWORD>(i);
    std::u16string name = win::Utf8ToWide(std::string(argv[2]) + std::to_string(i));
    if (win::RegSetValueExW(k, name, win::REG_DWORD, reinterpret_cast<win::BYTE*>(&v), 4) !=
        win::ERROR_SUCCESS)
      return 4;
    win::RegCloseKey(k);
  }
  return 0;
}
