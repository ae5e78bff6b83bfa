// The texts of the tab form: the extension's messages.json (one parsed
// object for the whole process), the lookup with its two escapes, the
// language folder and the names shown in the language menu. The form's own
// members (LoadLocalization, Localize, the language menu, CommandCaption)
// live in testtexts.cc beside these.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace cv {

// A messages file above this size is not read.
constexpr uint64_t kMaxMessagesFileSize = 4u << 20;

// The file's bytes parsed as JSON; null unless the result is an object.
// Nesting is limited (the file is outside input).
std::unique_ptr<Json::Value> ParseMessages(std::string_view bytes);
// The key's "message" text with "\n" -> CR LF and \" -> "; false for an
// absent key or message, an empty text or anything that is no text.
bool MessageText(const Json::Value& messages, std::u16string_view key, std::u16string* text);
// The two escapes of a message applied to any text (built-in defaults too).
std::u16string UnescapeMessage(std::u16string_view text);
// A member of another parsed object (the extension's options) read as a
// message text is: its text with the two escapes (a number or a truth
// value in its written form), empty when the object has no such member or
// it holds no text (null, an object, an array).
std::u16string ReadOptionMember(std::string_view member, const Json::Value& object);
// The language as a folder name: "-" becomes "_"; an empty code, or one that
// could name a folder outside the locales folder (a path separator, only
// dots and blanks), is "en".
std::u16string LanguageFolder(std::u16string_view code);
// "German (de)" for a known code (any case), else the code itself.
std::u16string LanguageDisplayName(std::u16string_view code);
// The built-in English text of a key (empty when it has none).
std::u16string DefaultMessage(std::u16string_view key);

// The process's messages object (null until a file was loaded).
const Json::Value* ProcessMessages();
void SetProcessMessages(std::unique_ptr<Json::Value> messages);

}  // namespace cv
