// The bytes are an auto-login file (autologin.dat) as the store finds it on
// disk: loaded, saved when the load allows it, and loaded again, which must
// give as many records and the same lock state.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/ucrypt.h"
#include "core/ufunction2.h"
#include "core/ulogin.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"
#include "platform/win/text.h"

namespace {

constexpr char16_t kFile[] = u"C:\\fuzz\\autologin.dat";
constexpr char16_t kSaved[] = u"C:\\fuzz\\saved.dat";

// Seeds: an unlocked store of two records, a locked one, a marker of
// nothing.
void WriteSeeds() {
  const char* dir = std::getenv("FUZZ_SEED_DIR");
  if (!dir) return;
  std::string a = cv::Tautologin::PassA(), b = cv::Tautologin::PassB();
  std::u16string texts[] = {
      win::AsciiToWide(cv::EncryptString("a.test\tann\tpw\t0\t-1", b)) + u"\r\n" +
          win::AsciiToWide(cv::EncryptString("b.test\tbob\tp2\tTrue\t0\textra", b)) + u"\r\n",
      u"\x02" + win::AsciiToWide(cv::EncryptString("12345678", a)) + u"\r\n" +
          win::AsciiToWide(cv::EncryptString("s\ti\tp\t-1\t0", a)) + u"\r\n",
      u"\x02\r\n" + win::AsciiToWide(cv::EncryptString("s\ti\tp\t0\t0", a)) + u"\r\n",
  };
  int n = 0;
  for (const std::u16string& t : texts) {
    std::string bytes = cv::EncodeTextFile(t);
    std::string path = std::string(dir) + "/seed" + std::to_string(n++);
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static char folder[] = "/tmp/autologinfile_fuzzXXXXXX";
  if (mkdtemp(folder)) win::SetSandboxRoot(folder);
  win::UseMemoryRegistry();
  win::ForceDirectoriesW(u"C:\\fuzz");
  WriteSeeds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!win::WriteFileBytes(kFile, std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
  cv::Tautologin store;
  store.Load(kFile);
  if (!store.Save(kSaved)) return 0;  // a file it could not read is never saved over
  cv::Tautologin again;
  again.Load(kSaved);
  if (again.records.size() != store.records.size() || again.locked != store.locked) std::abort();
  return 0;
}
