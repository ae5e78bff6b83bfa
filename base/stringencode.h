// Escaping and unescaping for URLs, XML and HTML, hexadecimal and UTF-8
// coding, file-name-safe characters and bounded formatting. The buffer
// transforms read a source span and write into a caller's buffer of buflen
// characters: they never write past it, always leave a NUL-terminated result
// (except for buflen 0, where they write nothing) and return its length. A
// shortage of space ends a transform cleanly at a source character. Stateless
// and callable from any thread.
#ifndef BASE_STRINGENCODE_H_
#define BASE_STRINGENCODE_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace base {

using BufferTransform = size_t (*)(char* buffer, size_t buflen,
                                   const char* source, size_t srclen);

// With a null buffer these two return the size a caller should allocate.
size_t EncodeUrl(char* buffer, size_t buflen, const char* source, size_t srclen);
size_t DecodeUrl(char* buffer, size_t buflen, const char* source, size_t srclen);
size_t EncodeXml(char* buffer, size_t buflen, const char* source, size_t srclen);
size_t DecodeXml(char* buffer, size_t buflen, const char* source, size_t srclen);
size_t EncodeHtml(char* buffer, size_t buflen, const char* source, size_t srclen);
size_t DecodeHtml(char* buffer, size_t buflen, const char* source, size_t srclen);
size_t EscapeAsHex(char* buffer, size_t buflen, const char* source,
                   size_t srclen, const char* illegal, char escape);
size_t UnescapeHex(char* buffer, size_t buflen, const char* source,
                   size_t srclen, char escape);
size_t EscapeWithPrefix(char* buffer, size_t buflen, const char* source,
                        size_t srclen, const char* illegal, char escape);
size_t UnescapePrefixed(char* buffer, size_t buflen, const char* source,
                        size_t srclen, char escape);

// Lower-case digit for 0..15, '!' above.
char HexDigit(unsigned char v);
// Lenient: every ASCII letter counts (a/A 10 ... z/Z 35).
bool HexValue(char ch, unsigned char* v);

// Return 0, writing nothing, when the buffer is too small.
size_t EncodeHex(char* buffer, size_t buflen, const char* source, size_t srclen);
size_t EncodeHexDelimited(char* buffer, size_t buflen, const char* source,
                          size_t srclen, char delimiter);
std::string EncodeHex(const char* source, size_t srclen);
std::string EncodeHexDelimited(const char* source, size_t srclen,
                               char delimiter);
// Return the byte count, or 0 for bad input or too little room. No NUL.
size_t DecodeHex(char* buffer, size_t buflen, const char* source, size_t srclen);
size_t DecodeHex(char* buffer, size_t buflen, const std::string& source);
size_t DecodeHexDelimited(char* buffer, size_t buflen, const char* source,
                          size_t srclen, char delimiter);
size_t DecodeHexDelimited(char* buffer, size_t buflen,
                          const std::string& source, char delimiter);

// Lenient: overlong forms and surrogates decode as they stand. 0 when the
// bytes are not a sequence.
size_t DecodeUtf8(const char* source, size_t srclen, unsigned long* value);
// 0, writing nothing, for values of 2^21 and up or too little room. No NUL.
size_t EncodeUtf8(char* buffer, size_t buflen, unsigned long value);

char SafeFilenameChar(char ch);

// Runs a transform into a buffer of the size it answers for a null buffer:
// the whole result for EncodeUrl and DecodeUrl, an empty text for the others.
std::string TransformToString(const std::string& source, BufferTransform t);
// Keeps at most maxlen characters of the result in value.
size_t TransformInto(std::string* value, size_t maxlen,
                     const std::string& source, BufferTransform t);

// vsnprintf into buflen characters; a result that does not fit is cut, and a
// buflen of 0 writes nothing and returns 0.
size_t FormatInto(char* buffer, size_t buflen, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace base

#endif  // BASE_STRINGENCODE_H_
