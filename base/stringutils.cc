#include "base/stringutils.h"

#include <cstring>

namespace base {

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool CharMatches(char target, char pattern) {
  return Lower(target) == Lower(pattern);
}

}  // namespace

size_t SplitTokens(const std::string& source, char delimiter,
                   std::vector<std::string>* fields) {
  // Split aside and then put in place: the source may be one of the fields,
  // which emptied first was read after it was destroyed.
  std::vector<std::string> split;
  size_t start = 0;
  for (size_t i = 0; i <= source.size(); ++i) {
    if (i == source.size() || source[i] == delimiter) {
      if (i > start) split.push_back(source.substr(start, i - start));
      start = i + 1;
    }
  }
  fields->swap(split);
  return fields->size();
}

size_t SplitFields(const std::string& source, char delimiter,
                   std::vector<std::string>* fields) {
  // As SplitTokens, split aside: the source may be one of the fields.
  std::vector<std::string> split;
  size_t start = 0;
  for (size_t i = 0; i <= source.size(); ++i) {
    if (i == source.size() || source[i] == delimiter) {
      split.push_back(source.substr(start, i - start));
      start = i + 1;
    }
  }
  fields->swap(split);
  return fields->size();
}

size_t AppendTokens(const std::string& source, char delimiter,
                    std::vector<std::string>* fields) {
  if (fields == nullptr) return 0;
  std::vector<std::string> tokens;
  SplitTokens(source, delimiter, &tokens);
  fields->insert(fields->end(), tokens.begin(), tokens.end());
  return fields->size();
}

size_t SplitTokensWithQuotes(const std::string& source, char delimiter,
                             char open_char, char close_char,
                             std::vector<std::string>* fields) {
  if (fields == nullptr) return 0;
  // Copied before fields is emptied: the source may be one of its entries.
  // The rest is then walked by position; cutting a new copy of it after every
  // quoted field made a source of many fields quadratic in its length.
  const std::string remain = source;
  fields->clear();
  size_t start = 0;
  while (start < remain.size()) {
    size_t open = remain.find(open_char, start);
    if (open == std::string::npos) break;
    // The text before the opening character is split less its last
    // character, the one just before the opening character ("ab[x]" gives
    // "a" and "x"); an opening character at the start takes nothing.
    std::string before =
        open == start ? std::string() : remain.substr(start, open - 1 - start);
    size_t close = remain.find(close_char, open + 1);
    if (close == std::string::npos) break;
    AppendTokens(before, delimiter, fields);
    fields->push_back(remain.substr(open + 1, close - open - 1));
    start = close + 1;
  }
  AppendTokens(remain.substr(start), delimiter, fields);
  return fields->size();
}

bool HasPrefix(const char* text, const char* prefix) {
  return strncmp(text, prefix, strlen(prefix)) == 0;
}

bool HasSuffix(const char* text, const char* suffix) {
  size_t text_len = strlen(text);
  size_t suffix_len = strlen(suffix);
  if (text_len < suffix_len) return false;
  return memcmp(text + text_len - suffix_len, suffix, suffix_len) == 0;
}

// Tried star by star, the match takes time exponential in the number of
// stars ("*a*a*a*a*a*a*a*a*a*a*b" against forty "a"s ran for hours) and
// recursion as deep as the pattern's stars. The text between stars is plain,
// so the leftmost place where each piece fits is as good as any later one:
// only the last star ever needs to give up its place and try the next, which
// bounds the work by the target's length times the pattern's.
bool MatchWildcard(const char* target, const char* pattern) {
  const char* star = nullptr;    // the last "*" reached in the pattern
  const char* resume = nullptr;  // where its literal is tried next
  for (;;) {
    if (*pattern == '*') {
      // The character after a "*" is always plain, a second "*" too.
      if (pattern[1] == '\0') return true;
      star = pattern;
      resume = target;
    } else if (*pattern == '\0' && *target == '\0') {
      return true;
    } else if (*pattern != '\0' && *target != '\0' &&
               CharMatches(*target, *pattern)) {
      ++target;
      ++pattern;
      continue;
    } else if (star == nullptr) {
      return false;
    }
    while (*resume != '\0' && !CharMatches(*resume, star[1])) ++resume;
    if (*resume == '\0') return false;
    target = ++resume;
    pattern = star + 2;
  }
}

void ReplaceAll(const char* search, size_t search_len, const char* replacement,
                size_t replacement_len, std::string* s) {
  if (search_len == 0) return;  // would never advance
  // Built anew in one pass: replacing in place moved the whole rest of the
  // text at every occurrence, quadratic in a text of many occurrences. The
  // old text is searched, so what a replacement inserts is never searched
  // again, and search or replacement may point into it.
  size_t pos = s->find(search, 0, search_len);
  if (pos == std::string::npos) return;
  std::string out;
  out.reserve(s->size());
  size_t from = 0;
  while (pos != std::string::npos) {
    out.append(*s, from, pos - from);
    out.append(replacement, replacement_len);
    from = pos + search_len;
    pos = s->find(search, from, search_len);
  }
  out.append(*s, from, std::string::npos);
  s->swap(out);
}

std::string TrimWhitespace(const std::string& s) {
  static const char kWhitespace[] = " \n\r\t";
  size_t first = s.find_first_not_of(kWhitespace);
  if (first == std::string::npos) return std::string();
  size_t last = s.find_last_not_of(kWhitespace);
  return s.substr(first, last - first + 1);
}

bool IsFilledWith(const void* memory, int32_t value, size_t count) {
  const unsigned char* bytes = static_cast<const unsigned char*>(memory);
  const unsigned char fill = static_cast<unsigned char>(value & 0xFF);
  for (size_t i = 0; i < count; ++i) {
    if (bytes[i] != fill) return false;
  }
  return true;
}

const char* EmptyText() {
  static const char kEmpty[] = "";
  return kEmpty;
}

}  // namespace base
