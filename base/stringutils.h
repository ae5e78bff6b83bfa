// Splitting text into fields, prefix and suffix tests, wildcard matching,
// replacing, trimming and fill tests. Stateless; callable from any thread.
#ifndef BASE_STRINGUTILS_H_
#define BASE_STRINGUTILS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace base {

// Non-empty runs between delimiters; fields is emptied first.
size_t SplitTokens(const std::string& source, char delimiter,
                   std::vector<std::string>* fields);
// Every piece between delimiters, empty ones included (k delimiters give
// k + 1 fields); fields is emptied first.
size_t SplitFields(const std::string& source, char delimiter,
                   std::vector<std::string>* fields);
// As SplitTokens, appending; returns the new size (0 for null fields).
size_t AppendTokens(const std::string& source, char delimiter,
                    std::vector<std::string>* fields);
// As SplitTokens, but text between open_char and close_char is one field;
// the character just before each open_char is dropped (a presumed separator).
size_t SplitTokensWithQuotes(const std::string& source, char delimiter,
                             char open_char, char close_char,
                             std::vector<std::string>* fields);

bool HasPrefix(const char* text, const char* prefix);
bool HasSuffix(const char* text, const char* suffix);
// '*' matches any run; other characters match one, ASCII letters without
// regard to case.
bool MatchWildcard(const char* target, const char* pattern);
// Non-overlapping; inserted text is not searched again. search_len >= 1.
void ReplaceAll(const char* search, size_t search_len, const char* replacement,
                size_t replacement_len, std::string* s);
// Trims space, line feed, carriage return and tab.
std::string TrimWhitespace(const std::string& s);
// Every byte equals the low 8 bits of value (true for count 0).
bool IsFilledWith(const void* memory, int32_t value, size_t count);
const char* EmptyText();

}  // namespace base

#endif  // BASE_STRINGUTILS_H_
