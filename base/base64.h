// Base64 (RFC 4648 alphabet, "=" padding, no line breaks). Decoding follows
// the flags: how strictly characters are parsed, whether pads are required,
// optional or forbidden, and how decoding must end. Bad input is reported by
// a false result, with the bytes decoded so far kept and the stopping
// position in *consumed. Stateless and callable from any thread.
#ifndef BASE_BASE64_H_
#define BASE_BASE64_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace base {

class Base64 {
 public:
  // Parsing (bits 0-1).
  static constexpr int kParseAlphabetOnly = 1;
  static constexpr int kParseSkipWhitespace = 2;
  static constexpr int kParseSkipAll = 3;
  static constexpr int kParseMask = 3;
  // Pads (bits 2-3).
  static constexpr int kPadRequired = 4;
  static constexpr int kPadOptional = 8;
  static constexpr int kPadForbidden = 12;
  static constexpr int kPadMask = 12;
  // Ending (bits 4-5).
  static constexpr int kEndAtBufferEnd = 16;
  static constexpr int kEndOnWholeByte = 32;
  static constexpr int kEndAnywhere = 48;
  static constexpr int kEndMask = 48;
  // What the data-URI decoder uses.
  static constexpr int kDecodeLenient =
      kParseSkipAll | kPadOptional | kEndOnWholeByte;

  static void EncodeFromArray(const void* data, size_t len,
                              std::string* result);
  [[nodiscard]] static bool DecodeFromArray(const char* data, size_t len,
                                            int flags, std::string* result,
                                            size_t* consumed);
  [[nodiscard]] static bool DecodeFromArray(const char* data, size_t len,
                                            int flags,
                                            std::vector<char>* result,
                                            size_t* consumed);
  [[nodiscard]] static bool DecodeFromArray(const char* data, size_t len,
                                            int flags,
                                            std::vector<uint8_t>* result,
                                            size_t* consumed);

  static bool IsAlphabetChar(char c);
  // Every character is of the alphabet ("=" and whitespace are not).
  static bool IsEncodedText(const std::string& s);
  // The next character in alphabet order, "/" wrapping to "A".
  static bool NextAlphabetChar(char c, char* next);

  // One step of decoding: up to four alphabet values from *pos on.
  static size_t ReadQuantum(const char* data, size_t len, int flags,
                            size_t* pos, unsigned char q[4], bool* padded);

 private:
  template <class T>
  static bool DecodeFromArrayTemplate(const char* data, size_t len, int flags,
                                      T* result, size_t* consumed);
};

}  // namespace base

#endif  // BASE_BASE64_H_
