// Bytes up to the first NUL are an answer value of the extension (UTF-8)
// and a gesture definitions text; the rest is the gesture values text. The
// login lines are parsed into records; the definitions into gesture records,
// each of which must match its own direction codes; every direction text is
// also read on its own from an arbitrary last code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/ugesture.h"
#include "core/ulogin.h"
#include "platform/win/text.h"

namespace {

// Seeds: a login answer, the default gestures with values.
void WriteSeeds() {
  const char* dir = std::getenv("FUZZ_SEED_DIR");
  if (!dir) return;
  const std::string seeds[] = {
      "Bank\tbank.test\tme\tsecret\t1\nMail\tmail.test\tyou\tpw\t0\nshort\tline\n",
      std::string("L:msg_back\r\nR:msg_forward\r\nDR:msg_closecurrenttab\r\nLR:msg_newtabopen") + '\0' +
          "LR:http://a.test/\r\n",
      std::string("X:first\nrx:second\nY::third\n:empty") + '\0' + "rx:v\n",
  };
  int n = 0;
  for (const std::string& s : seeds) {
    std::string path = std::string(dir) + "/seed" + std::to_string(n++);
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(s.data(), 1, s.size(), f);
      std::fclose(f);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  WriteSeeds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  size_t nul = bytes.find('\0');
  std::u16string first = win::Utf8ToWide(bytes.substr(0, nul));
  std::u16string rest = nul == std::string_view::npos ? u"" : win::Utf8ToWide(bytes.substr(nul + 1));

  for (const auto& rec : cv::ParseLoginAnswer(first))
    if (rec->site.find(u'\t') != std::u16string::npos) std::abort();  // a field never holds its separator

  cv::Tgesture gesture;
  gesture.Definitions = first;
  gesture.Values = rest;
  gesture.LoadDefinitions();
  for (const cv::Tgesturerec& r : gesture.Records) {
    if (r.codes.size() != r.directions.size()) std::abort();
    gesture.Directions = r.codes;
    const cv::Tgesturerec* found = gesture.Match();
    if (!found || found->codes != r.codes) std::abort();
    int32_t last = static_cast<int32_t>(r.directions.size() % 4);
    (void)cv::DirectionCodes(r.directions, &last);
  }
  (void)cv::GestureCommandIndex(first);
  return 0;
}
