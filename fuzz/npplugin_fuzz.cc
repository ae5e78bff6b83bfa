/*
 * Splits each input at its first newline and hands the whole or the halves to the text, URL and
 * decoding helpers; no result is checked, so a finding is a crash, sanitizer report or escaping
 * exception.
 */
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/oneinstance.h"
#include "core/ucrypt.h"
#include "core/ufunction2.h"
#include "core/uhelper.h"
#include "core/ustandalone.h"
#include "core/usitewarden.h"
#include "npplugin/dllsync.h"
#include "npplugin/npplugin.h"
#include "platform/win/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  size_t cut = bytes.find('\n');
  // Without a newline, cut + 1 would wrap to 0 and make b a copy of the whole input.
  std::string a = bytes.substr(0, cut), b = cut == std::string::npos ? "" : bytes.substr(cut + 1);
  std::u16string wa = win::Utf8ToWide(a), wb = win::Utf8ToWide(b);

  cv::UrlUnescape(bytes, true);
  cv::UrlUnescape(cv::UrlEscape(wa, false), false);
  cv::DecryptString(bytes, "k");
  cv::HexToInt64(bytes);
  cv::UnscrambleString(bytes, 0x1234);
  // The cuts bound the matching work, however long the input.
  cv::MatchPattern(wa.substr(0, 64), wb.substr(0, 256));
  cv::MatchAfterStar(wa.substr(0, 64), wb.substr(0, 256));
  cv::UrlDecodeAnsi(bytes);
  cv::ParentUrl(wa);
  cv::CookieDomain(wa);
  cv::TruncateDisplayText(wa, b.size());
  cv::ParamCountOf(wa);
  cv::TextToShortCut(wa);
  cv::DecodeTextFile(bytes);
  npc::OriginOf(bytes);
  npc::CommandLineArgument(wa, 1);
  // ReadBlock is given no length, so shorter input must not reach it.
  if (size >= cv::kInstanceBlockSize)
    cv::TOneInstance::ReadBlock(reinterpret_cast<const uint8_t*>(bytes.data()));
  return 0;
}
