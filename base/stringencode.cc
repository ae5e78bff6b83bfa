/*
 * Converts text to and from its URL, XML, HTML, hexadecimal and prefix-escaped forms, between a
 * source span and a bounded buffer. The public functions for URLs, entities and hex escapes are
 * thin wrappers over shared loops in the unnamed namespace, steered by flags such as html, url and
 * plus_is_space. Those loops settle tiny buffers and empty sources through Trivial, then copy
 * while a place remains for the closing NUL; the encoders hand longer replacements to Put.
 * HexDigit, HexValue, DecodeUtf8 and EncodeUtf8 do the work on single characters.
 * TransformToString and TransformInto run a transform given as a function pointer and deliver its
 * result in a string.
 */
#include "base/stringencode.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace base {

namespace {

// Class bits, so that one byte can carry both: '<' gets 3, while the apostrophe needs an entity
// but no URL escape and gets 2.
constexpr unsigned char kNeedsUrlEscape = 1;
constexpr unsigned char kNeedsEntity = 2;

// Letters, digits and ! ' ( ) * - . _ ~ need no URL escape. Both '%' and '+' do, because DecodeUrl
// gives them a meaning of their own and the round trip would break.
unsigned char CharClass(unsigned char c) {
  // Bytes of 0x80 and up belong to no class, so EncodeUrl and EncodeXml copy UTF-8 through
  // unchanged; EncodeHtml treats them in a separate branch.
  if (c >= 0x80) return 0;
  unsigned char cls = 0;
  if (c <= 0x20 || (c >= 0x22 && c <= 0x26) || c == 0x2B || c == 0x2C ||
      c == 0x2F || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x5E) ||
      c == 0x60 || (c >= 0x7B && c <= 0x7D) || c == 0x7F) {
    cls |= kNeedsUrlEscape;
  }
  if (c == 0x22 || c == 0x26 || c == 0x27 || c == 0x3C || c == 0x3E)
    cls |= kNeedsEntity;
  return cls;
}

// Writes the k characters of a replacement when position + k < buflen;
// false (nothing written) when they do not fit.
bool Put(char* buffer, size_t buflen, size_t* pos, const char* text,
         size_t k) {
  // Equality fails too, which keeps the last place for the NUL: from position 1, the four
  // characters of "&lt;" need a buflen of 6.
  if (*pos + k >= buflen) return false;
  memcpy(buffer + *pos, text, k);
  *pos += k;
  return true;
}

// Common rules 1 and 2; returns true when the transform has nothing to do.
bool Trivial(char* buffer, size_t buflen, size_t srclen) {
  // Tested first because a buffer without places cannot take even a NUL. After a false result,
  // buflen is at least 2 and srclen at least 1.
  if (buflen == 0) return true;
  if (srclen == 0 || buflen == 1) {
    buffer[0] = '\0';
    return true;
  }
  return false;
}

// The cases must cover the characters that CharClass marks kNeedsEntity, since EncodeEntities
// passes the result straight to strlen. The apostrophe is numeric for HTML because HTML 4 defines
// no apos entity.
const char* XmlEntity(unsigned char c, bool html) {
  switch (c) {
    case '"': return "&quot;";
    case '&': return "&amp;";
    case '\'': return html ? "&#39;" : "&apos;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: return nullptr;
  }
}

// The source position advances after the replacement is written, so a shortage of room ends the
// output between source characters and not inside an entity.
size_t EncodeEntities(char* buffer, size_t buflen, const char* source,
                      size_t srclen, bool html) {
  if (Trivial(buffer, buflen, srclen)) return 0;
  size_t pos = 0;
  size_t src = 0;
  while (src < srclen && pos + 1 < buflen) {
    unsigned char c = static_cast<unsigned char>(source[src]);
    if (c < 0x80 && (CharClass(c) & kNeedsEntity)) {
      const char* entity = XmlEntity(c, html);
      if (!Put(buffer, buflen, &pos, entity, strlen(entity))) break;
      ++src;
    } else if (html && c >= 0x80) {
      unsigned long v;
      // A whole sequence becomes one reference: C3 A9 gives &#233;. A byte that starts no sequence
      // counts by its own value, so a lone E9 gives &#233; as well.
      size_t n = DecodeUtf8(source + src, srclen - src, &v);
      if (n == 0) {
        v = c;
        n = 1;
      }
      // DecodeUtf8 yields at most 2^21 - 1, and "&#2097151;" has ten characters, so eleven places
      // hold the longest reference with its NUL.
      char number[11];
      size_t k = FormatInto(number, sizeof(number), "&#%lu;", v);
      if (!Put(buffer, buflen, &pos, number, k)) break;
      src += n;
    } else {
      buffer[pos++] = static_cast<char>(c);
      ++src;
    }
  }
  buffer[pos] = '\0';
  return pos;
}

// Reads a number as strtoul does in base 10 or 16, but never past end.
// Returns the position after the number (start when there are no digits).
const char* ParseNumber(const char* p, const char* end, int base,
                        unsigned long* value) {
  const char* start = p;
  while (p < end && isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  auto digit = [base](char ch, unsigned* d) {
    if (ch >= '0' && ch <= '9') {
      *d = static_cast<unsigned>(ch - '0');
    } else if (base == 16 && ch >= 'a' && ch <= 'f') {
      *d = static_cast<unsigned>(ch - 'a' + 10);
    } else if (base == 16 && ch >= 'A' && ch <= 'F') {
      *d = static_cast<unsigned>(ch - 'A' + 10);
    } else {
      return false;
    }
    return true;
  };
  unsigned d;
  // The 0x prefix is skipped when a hex digit follows it. In "0xg" the number is just the 0, and
  // the returned position is that of the x.
  if (base == 16 && end - p >= 3 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
      digit(p[2], &d)) {
    p += 2;
  }
  if (p >= end || !digit(*p, &d)) {
    *value = 0;
    // This is start and not p, so spaces or a sign passed on the way are handed back when no digit
    // follows them.
    return start;
  }
  unsigned long n = 0;
  bool overflow = false;
  while (p < end && digit(*p, &d)) {
    // Tested before multiplying: n * base + d fits exactly when n <= (max - d) / base. The loop
    // runs on after an overflow so that the returned position still lies behind the last digit.
    if (n > (~0ul - d) / static_cast<unsigned>(base)) overflow = true;
    n = n * static_cast<unsigned>(base) + d;
    ++p;
  }
  // An overflow gives the largest value whatever the sign. A negative number wraps, so -1 gives
  // the largest value too, and EncodeUtf8 refuses it in either case.
  if (overflow) n = ~0ul;
  *value = negative && !overflow ? 0ul - n : n;
  return p;
}

// Unlike the hex decoder, this does not copy malformed text through. An unknown name, a missing
// ';' or a value that cannot be encoded ends the output just before the '&', and the rest of the
// source is dropped.
size_t DecodeEntities(char* buffer, size_t buflen, const char* source,
                      size_t srclen) {
  if (Trivial(buffer, buflen, srclen)) return 0;
  size_t pos = 0;
  size_t src = 0;
  while (src < srclen && pos + 1 < buflen) {
    char c = source[src];
    if (c != '&') {
      buffer[pos++] = c;
      ++src;
      continue;
    }
    // Characters left after the '&'. The comparisons below are guarded by it because the source is
    // bounded by srclen and need not end in a NUL.
    size_t follow = srclen - src - 1;
    const char* rest = source + src + 1;
    if (follow >= 3 && memcmp(rest, "lt;", 3) == 0) {
      buffer[pos++] = '<';
      src += 4;
    } else if (follow >= 3 && memcmp(rest, "gt;", 3) == 0) {
      buffer[pos++] = '>';
      src += 4;
    } else if (follow >= 5 && memcmp(rest, "apos;", 5) == 0) {
      buffer[pos++] = '\'';
      src += 6;
    } else if (follow >= 5 && memcmp(rest, "quot;", 5) == 0) {
      buffer[pos++] = '"';
      src += 6;
    } else if (follow >= 4 && memcmp(rest, "amp;", 4) == 0) {
      buffer[pos++] = '&';
      src += 5;
    } else if (follow >= 1 && rest[0] == '#') {
      const char* end = source + srclen;
      const char* number = rest + 1;
      int base = 10;
      // Only a lower-case x selects base 16. For "&#X41;" ParseNumber finds no digit and returns
      // the place of the X, so decoding ends there.
      if (number < end && *number == 'x') {
        base = 16;
        ++number;
      }
      unsigned long value;
      const char* after = ParseNumber(number, end, base, &value);
      // A reference without digits passes when the ';' follows at once: "&#;" has the value 0 and
      // yields one NUL character.
      if (after >= end || *after != ';') break;
      // One place is held back for the closing NUL. The answer is 0 both for a value of 2^21 or
      // more and for too little room.
      size_t n = EncodeUtf8(buffer + pos, buflen - pos - 1, value);
      if (n == 0) break;
      pos += n;
      src = static_cast<size_t>(after + 1 - source);
    } else {
      break;
    }
  }
  buffer[pos] = '\0';
  return pos;
}

// An escape character without two acceptable digits after it is copied as it stands, so this loop
// does not fail on malformed input.
size_t UnescapeHexWith(char* buffer, size_t buflen, const char* source,
                       size_t srclen, char escape, bool plus_is_space) {
  if (Trivial(buffer, buflen, srclen)) return 0;
  size_t pos = 0;
  size_t src = 0;
  while (src < srclen && pos + 1 < buflen) {
    char c = source[src];
    unsigned char h, l;
    if (plus_is_space && c == '+') {
      buffer[pos++] = ' ';
      ++src;
    } else if (c == escape && srclen - src > 2 &&
               HexValue(source[src + 1], &h) && HexValue(source[src + 2], &l)) {
      // HexValue accepts letters past f, so the halves can overlap or exceed a byte: "%4g" is 0x40
      // | 16 = 0x50, a 'P', and "%zz" is 0x233, cut to 0x33, a '3'.
      buffer[pos++] = static_cast<char>(((h << 4) | l) & 0xFF);
      src += 3;
    } else {
      buffer[pos++] = c;
      ++src;
    }
  }
  buffer[pos] = '\0';
  return pos;
}

size_t EscapeHexWith(char* buffer, size_t buflen, const char* source,
                     size_t srclen, const char* illegal, char escape,
                     bool url) {
  if (Trivial(buffer, buflen, srclen)) return 0;
  size_t pos = 0;
  size_t src = 0;
  while (src < srclen && pos + 1 < buflen) {
    unsigned char c = static_cast<unsigned char>(source[src]);
    // With url set, illegal is not consulted. Otherwise the escape character itself is replaced
    // too, so that UnescapeHex can restore it, and strchr also finds the terminator of illegal, so
    // a NUL byte is replaced even when illegal is empty.
    bool needs = url ? (c < 0x80 && (CharClass(c) & kNeedsUrlEscape))
                     : (static_cast<char>(c) == escape ||
                        strchr(illegal, static_cast<char>(c)) != nullptr);
    if (needs) {
      char esc[3] = {escape, HexDigit(c >> 4), HexDigit(c & 0xF)};
      if (!Put(buffer, buflen, &pos, esc, 3)) break;
    } else {
      buffer[pos++] = static_cast<char>(c);
    }
    ++src;
  }
  buffer[pos] = '\0';
  return pos;
}

}  // namespace

size_t EncodeUrl(char* buffer, size_t buflen, const char* source,
                 size_t srclen) {
  // The worst case is three characters for each byte, plus the NUL: 8 bytes ask for 25.
  if (buffer == nullptr) return srclen * 3 + 1;
  return EscapeHexWith(buffer, buflen, source, srclen, "", '%', true);
}

size_t DecodeUrl(char* buffer, size_t buflen, const char* source,
                 size_t srclen) {
  // Decoding does not lengthen the text, so the source length plus the NUL is enough.
  if (buffer == nullptr) return srclen + 1;
  return UnescapeHexWith(buffer, buflen, source, srclen, '%', true);
}

size_t EncodeXml(char* buffer, size_t buflen, const char* source,
                 size_t srclen) {
  return EncodeEntities(buffer, buflen, source, srclen, false);
}

size_t EncodeHtml(char* buffer, size_t buflen, const char* source,
                  size_t srclen) {
  return EncodeEntities(buffer, buflen, source, srclen, true);
}

size_t DecodeXml(char* buffer, size_t buflen, const char* source,
                 size_t srclen) {
  return DecodeEntities(buffer, buflen, source, srclen);
}

size_t DecodeHtml(char* buffer, size_t buflen, const char* source,
                  size_t srclen) {
  return DecodeEntities(buffer, buflen, source, srclen);
}

size_t EscapeAsHex(char* buffer, size_t buflen, const char* source,
                   size_t srclen, const char* illegal, char escape) {
  return EscapeHexWith(buffer, buflen, source, srclen, illegal, escape, false);
}

size_t UnescapeHex(char* buffer, size_t buflen, const char* source,
                   size_t srclen, char escape) {
  return UnescapeHexWith(buffer, buflen, source, srclen, escape, false);
}

size_t EscapeWithPrefix(char* buffer, size_t buflen, const char* source,
                        size_t srclen, const char* illegal, char escape) {
  if (Trivial(buffer, buflen, srclen)) return 0;
  size_t pos = 0;
  size_t src = 0;
  while (src < srclen && pos + 1 < buflen) {
    char c = source[src];
    // The escape character is prefixed as well, or UnescapePrefixed would drop it. As in
    // EscapeHexWith, a NUL byte matches the terminator of illegal.
    if (c == escape || strchr(illegal, c) != nullptr) {
      char esc[2] = {escape, c};
      if (!Put(buffer, buflen, &pos, esc, 2)) break;
    } else {
      buffer[pos++] = c;
    }
    ++src;
  }
  buffer[pos] = '\0';
  return pos;
}

size_t UnescapePrefixed(char* buffer, size_t buflen, const char* source,
                        size_t srclen, char escape) {
  if (Trivial(buffer, buflen, srclen)) return 0;
  size_t pos = 0;
  size_t src = 0;
  while (src < srclen && pos + 1 < buflen) {
    // The character after an escape is taken literally, even a second escape. A lone escape at the
    // very end has nothing to protect and is kept.
    if (source[src] == escape && src + 1 < srclen) ++src;
    buffer[pos++] = source[src++];
  }
  buffer[pos] = '\0';
  return pos;
}

char HexDigit(unsigned char v) {
  return v < 16 ? "0123456789abcdef"[v] : '!';
}

bool HexValue(char ch, unsigned char* v) {
  if (ch >= '0' && ch <= '9') {
    *v = static_cast<unsigned char>(ch - '0');
  } else if (ch >= 'A' && ch <= 'Z') {
    *v = static_cast<unsigned char>(ch - 'A' + 10);
  } else if (ch >= 'a' && ch <= 'z') {
    *v = static_cast<unsigned char>(ch - 'a' + 10);
  } else {
    return false;
  }
  return true;
}

size_t EncodeHexDelimited(char* buffer, size_t buflen, const char* source,
                          size_t srclen, char delimiter) {
  // With a delimiter and an empty source the size needed below is 0, so this test is what
  // guarantees the place for the NUL.
  if (buflen == 0) return 0;
  // Past the largest size the room wrapped to a few places and passed.
  constexpr size_t kMax = std::numeric_limits<size_t>::max();
  if (srclen > (delimiter ? kMax / 3 : (kMax - 1) / 2)) return 0;
  // Two digits a byte, srclen - 1 delimiters and the NUL add up to 3 * srclen. Two bytes need 6
  // places with a delimiter and 5 without.
  size_t needed = delimiter ? 3 * srclen : 2 * srclen + 1;
  if (buflen < needed) return 0;
  size_t pos = 0;
  for (size_t i = 0; i < srclen; ++i) {
    unsigned char b = static_cast<unsigned char>(source[i]);
    buffer[pos++] = HexDigit(b >> 4);
    buffer[pos++] = HexDigit(b & 0xF);
    if (delimiter && i + 1 < srclen) buffer[pos++] = delimiter;
  }
  buffer[pos] = '\0';
  return pos;
}

size_t EncodeHex(char* buffer, size_t buflen, const char* source,
                 size_t srclen) {
  return EncodeHexDelimited(buffer, buflen, source, srclen, 0);
}

std::string EncodeHexDelimited(const char* source, size_t srclen,
                               char delimiter) {
  std::vector<char> buffer(3 * srclen + 1);
  // 3 * srclen suffices without a delimiter too, as 2n + 1 <= 3n from one byte up. For an empty
  // source it is 0, and the call returns 0.
  size_t n = EncodeHexDelimited(buffer.data(), 3 * srclen, source, srclen,
                                delimiter);
  return std::string(buffer.data(), n);
}

std::string EncodeHex(const char* source, size_t srclen) {
  return EncodeHexDelimited(source, srclen, 0);
}

// Input is checked while it is decoded, so bytes written before a bad digit or delimiter stay in
// the buffer although the result is 0.
size_t DecodeHexDelimited(char* buffer, size_t buflen, const char* source,
                          size_t srclen, char delimiter) {
  if (buflen == 0) return 0;
  // Adding 1 makes up for the delimiter that the last byte lacks: "01:ab" gives (5 + 1) / 3 = 2
  // bytes.
  size_t needed = delimiter ? (srclen + 1) / 3 : srclen / 2;
  if (buflen < needed || srclen < 2) return 0;
  size_t src = 0;
  size_t count = 0;
  while (true) {
    unsigned char h, l;
    if (!HexValue(source[src], &h) || !HexValue(source[src + 1], &l)) return 0;
    buffer[count] = static_cast<char>(((h << 4) | l) & 0xFF);
    src += 2;
    // A delimiter is consumed when something follows it. In "01:ab:" the last ':' is left over as
    // a single character and is refused below.
    if (delimiter && srclen - src >= 2) {
      if (source[src] != delimiter) return 0;
      ++src;
    }
    ++count;
    if (src == srclen) return count;
    // Passing both tests means at least two characters remain, which keeps the two reads at the
    // top of the loop within the source.
    if (srclen - src == 1) return 0;
    // Room was checked up front against the source length, which bounds the
    // number of bytes; keep the guard for a caller's odd sizes anyway.
    if (count >= buflen) return 0;
  }
}

size_t DecodeHex(char* buffer, size_t buflen, const char* source,
                 size_t srclen) {
  return DecodeHexDelimited(buffer, buflen, source, srclen, 0);
}

size_t DecodeHex(char* buffer, size_t buflen, const std::string& source) {
  return DecodeHex(buffer, buflen, source.data(), source.size());
}

size_t DecodeHexDelimited(char* buffer, size_t buflen,
                          const std::string& source, char delimiter) {
  return DecodeHexDelimited(buffer, buflen, source.data(), source.size(),
                            delimiter);
}

// Bytes are checked from the front, and value is set only on success. For E2 82 AC the parts are
// 0x2000, 0x80 and 0x2C, together 0x20AC.
size_t DecodeUtf8(const char* source, size_t srclen, unsigned long* value) {
  if (srclen == 0) return 0;
  const unsigned char* s = reinterpret_cast<const unsigned char*>(source);
  if (s[0] < 0x80) {
    *value = s[0];
    return 1;
  }
  if (srclen < 2 || (s[1] & 0xC0) != 0x80) return 0;
  if ((s[0] & 0xE0) == 0xC0) {
    *value = (static_cast<unsigned long>(s[0] & 0x1F) << 6) | (s[1] & 0x3F);
    return 2;
  }
  if (srclen < 3 || (s[2] & 0xC0) != 0x80) return 0;
  if ((s[0] & 0xF0) == 0xE0) {
    *value = (static_cast<unsigned long>(s[0] & 0x0F) << 12) |
             (static_cast<unsigned long>(s[1] & 0x3F) << 6) | (s[2] & 0x3F);
    return 3;
  }
  // A stray continuation byte in first place also ends here, since it matches none of the lead
  // patterns.
  if (srclen < 4 || (s[3] & 0xC0) != 0x80 || (s[0] & 0xF8) != 0xF0) return 0;
  *value = (static_cast<unsigned long>(s[0] & 0x07) << 18) |
           (static_cast<unsigned long>(s[1] & 0x3F) << 12) |
           (static_cast<unsigned long>(s[2] & 0x3F) << 6) | (s[3] & 0x3F);
  return 4;
}

// Each branch tests range and room together. A value whose form does not fit falls through to
// branches that need still more room, and so reaches the 0 at the end.
size_t EncodeUtf8(char* buffer, size_t buflen, unsigned long value) {
  if (value <= 0x7F && buflen >= 1) {
    buffer[0] = static_cast<char>(value);
    return 1;
  }
  if (value <= 0x7FF && buflen >= 2) {
    buffer[0] = static_cast<char>(0xC0 | (value >> 6));
    buffer[1] = static_cast<char>(0x80 | (value & 0x3F));
    return 2;
  }
  if (value <= 0xFFFF && buflen >= 3) {
    buffer[0] = static_cast<char>(0xE0 | (value >> 12));
    buffer[1] = static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    buffer[2] = static_cast<char>(0x80 | (value & 0x3F));
    return 3;
  }
  if (value < (1ul << 21) && buflen >= 4) {
    buffer[0] = static_cast<char>(0xF0 | (value >> 18));
    buffer[1] = static_cast<char>(0x80 | ((value >> 12) & 0x3F));
    buffer[2] = static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    buffer[3] = static_cast<char>(0x80 | (value & 0x3F));
    return 4;
  }
  return 0;
}

char SafeFilenameChar(char ch) {
  // The cast makes bytes of 0x80 and up negative whether or not plain char is signed, so they
  // become '_' together with the control characters.
  if (static_cast<signed char>(ch) < 32) return '_';
  switch (ch) {
    case '"': case '*': case '/': case ':': case '<': case '>': case '?':
    case '\\': case '|':
      return '_';
    default:
      return ch;
  }
}

std::string TransformToString(const std::string& source, BufferTransform t) {
  // The transform sizes its own result: only the URL transforms answer a
  // null buffer with a size, so the others give an empty text.
  size_t n = t(nullptr, 0, source.data(), source.size());
  std::vector<char> buffer(n);
  // For n of 0 this call returns 0 as well. For the URL transforms n includes the NUL, which len
  // leaves out.
  size_t len = t(buffer.data(), n, source.data(), source.size());
  return std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(len));
}

size_t TransformInto(std::string* value, size_t maxlen,
                     const std::string& source, BufferTransform t) {
  // maxlen + 1 wraps to 0 at the largest size: the empty buffer's null data
  // then reads to the URL transforms as a request for their size, and that
  // size was taken as the length written. No buffer of the wrapped size or
  // the one below it can be made, and the vector says so alike.
  const size_t buflen = maxlen == std::numeric_limits<size_t>::max() ? maxlen : maxlen + 1;
  std::vector<char> buffer(buflen);
  size_t len = t(buffer.data(), buflen, source.data(), source.size());
  // Reached after the allocation and the transform are done, so value is unchanged if the vector
  // throws.
  value->assign(buffer.data(), len);
  return len;
}

size_t FormatInto(char* buffer, size_t buflen, const char* format, ...) {
  if (buflen == 0) return 0;
  va_list args;
  va_start(args, format);
  int len = vsnprintf(buffer, buflen, format, args);
  va_end(args);
  // vsnprintf returns the length the full text would have had, so a length equal to buflen already
  // means that the last character was cut for the NUL.
  if (len < 0 || static_cast<size_t>(len) >= buflen) {
    buffer[buflen - 1] = '\0';
    return buflen - 1;
  }
  return static_cast<size_t>(len);
}

}  // namespace base
