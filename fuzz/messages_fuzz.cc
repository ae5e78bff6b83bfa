// The bytes of a messages.json: parsed as the container does, then every
// key it holds and a few fixed ones looked up; the language names and
// folders of the first line's text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/testtexts.h"
#include "platform/win/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::u16string line = win::Utf8ToWide(bytes.substr(0, bytes.find('\n')));
  (void)cv::LanguageFolder(line);
  (void)cv::LanguageDisplayName(line);
  auto messages = cv::ParseMessages(bytes);
  if (!messages) return 0;
  std::u16string text;
  for (const std::string& key : messages->getMemberNames()) {
    (void)cv::MessageText(*messages, win::Utf8ToWide(key), &text);
    (void)cv::ReadOptionMember(key, *messages);  // the same file read as extension options
  }
  for (const char16_t* key : {u"ext_name", u"msg_back", u"", u"message"})
    (void)cv::MessageText(*messages, key, &text);
  (void)cv::UnescapeMessage(line);
  return 0;
}
