#include "base/base64.h"

#include <stdexcept>

namespace base {

namespace {

const char kAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';

enum CharKind { kOther, kAlphabetChar, kPadChar, kWhitespace };

CharKind Classify(char ch, unsigned char* value) {
  unsigned char c = static_cast<unsigned char>(ch);
  if (c >= 'A' && c <= 'Z') {
    *value = static_cast<unsigned char>(c - 'A');
  } else if (c >= 'a' && c <= 'z') {
    *value = static_cast<unsigned char>(c - 'a' + 26);
  } else if (c >= '0' && c <= '9') {
    *value = static_cast<unsigned char>(c - '0' + 52);
  } else if (c == '+') {
    *value = 62;
  } else if (c == '/') {
    *value = 63;
  } else if (c == kPad) {
    return kPadChar;
  } else if ((c >= 0x09 && c <= 0x0D) || c == 0x20) {
    return kWhitespace;
  } else {
    return kOther;
  }
  return kAlphabetChar;
}

// True when the len bytes at p lie in the storage of a result that holds
// capacity elements at begin: emptying or growing that result rewrites or
// frees the input before it is read.
bool InStorage(const void* p, size_t len, const void* begin, size_t capacity) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(p);
  const uintptr_t first = reinterpret_cast<uintptr_t>(begin);
  return len > 0 && at >= first && at - first < capacity;
}

}  // namespace

void Base64::EncodeFromArray(const void* data, size_t len,
                             std::string* result) {
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  // Encoding a string into itself: the output ran ahead of the input it
  // overwrote (and a growth freed it), so the input is read from a copy.
  std::string own;
  if (InStorage(data, len, result->data(), result->capacity() + 1)) {
    own.assign(reinterpret_cast<const char*>(bytes), len);
    bytes = reinterpret_cast<const unsigned char*>(own.data());
  }
  // Formed without the sum: len + 2 wrapped at the end of a size to an empty
  // result that the loop wrote past. A size beyond any string is refused as
  // resize refuses one.
  const size_t groups = len / 3 + (len % 3 != 0 ? 1 : 0);
  if (groups > result->max_size() / 4)
    throw std::length_error("Base64::EncodeFromArray");
  result->clear();
  result->resize(4 * groups);
  size_t out = 0;
  for (size_t i = 0; i < len; i += 3) {
    const unsigned b0 = bytes[i];
    const unsigned b1 = i + 1 < len ? bytes[i + 1] : 0;
    const unsigned b2 = i + 2 < len ? bytes[i + 2] : 0;
    (*result)[out++] = kAlphabet[b0 >> 2];
    (*result)[out++] = kAlphabet[((b0 << 4) & 0x30) | (b1 >> 4)];
    (*result)[out++] = i + 1 < len ? kAlphabet[((b1 << 2) & 0x3C) | (b2 >> 6)]
                                   : kPad;
    (*result)[out++] = i + 2 < len ? kAlphabet[b2 & 0x3F] : kPad;
  }
}

size_t Base64::ReadQuantum(const char* data, size_t len, int flags,
                           size_t* pos, unsigned char q[4], bool* padded) {
  const int parse = flags & kParseMask;
  const bool pads_forbidden = (flags & kPadMask) == kPadForbidden;
  size_t byte_len = 0;
  size_t pad_len = 0;
  size_t pad_start = 0;
  while (byte_len < 4 && *pos < len) {
    unsigned char value = 0;
    CharKind kind = Classify(data[*pos], &value);
    if (kind == kPadChar && pads_forbidden) kind = kOther;
    if (kind == kOther) {
      if (parse != kParseSkipAll) break;
      ++*pos;
    } else if (kind == kWhitespace) {
      if (parse == kParseAlphabetOnly) break;
      ++*pos;
    } else if (kind == kPadChar) {
      if (byte_len < 2 || byte_len + pad_len >= 4) {
        if (parse != kParseSkipAll) break;
        ++*pos;
      } else {
        if (pad_len == 0) pad_start = *pos;
        ++pad_len;
        ++*pos;
      }
    } else {
      if (pad_len > 0) {
        if (parse != kParseSkipAll) break;
        pad_len = 0;
      }
      q[byte_len++] = value;
      ++*pos;
    }
  }
  for (size_t i = byte_len; i < 4; ++i) q[i] = 0;
  *padded = byte_len + pad_len == 4;
  if (!*padded && pad_len > 0) *pos = pad_start;
  return byte_len;
}

template <class T>
bool Base64::DecodeFromArrayTemplate(const char* data, size_t len, int flags,
                                     T* result, size_t* consumed) {
  // Decoding a text into itself: emptying a string result wrote its zero
  // over the first character, so the input is read from a copy.
  std::string own;
  if (InStorage(data, len, result->data(), result->capacity() + 1)) {
    own.assign(data, len);
    data = own.data();
  }
  result->clear();
  result->reserve(len);
  size_t pos = 0;
  bool success = true;
  while (pos < len) {
    unsigned char q[4];
    bool padded = false;
    const size_t byte_len = ReadQuantum(data, len, flags, &pos, q, &padded);
    unsigned c = (static_cast<unsigned>(q[0]) << 2) | (q[1] >> 4);
    if (byte_len >= 2) {
      result->push_back(static_cast<typename T::value_type>(c));
      c = ((static_cast<unsigned>(q[1]) << 4) & 0xF0) | (q[2] >> 2);
    }
    if (byte_len >= 3) {
      result->push_back(static_cast<typename T::value_type>(c));
      c = ((static_cast<unsigned>(q[2]) << 6) & 0xC0) | q[3];
    }
    if (byte_len == 4) {
      result->push_back(static_cast<typename T::value_type>(c));
      continue;
    }
    if ((flags & kEndMask) != kEndAnywhere && c != 0) success = false;
    if ((flags & kPadMask) == kPadRequired && !padded) success = false;
    break;
  }
  if ((flags & kEndMask) == kEndAtBufferEnd && pos != len) success = false;
  if (consumed != nullptr) *consumed = pos;
  return success;
}

bool Base64::DecodeFromArray(const char* data, size_t len, int flags,
                             std::string* result, size_t* consumed) {
  return DecodeFromArrayTemplate(data, len, flags, result, consumed);
}

bool Base64::DecodeFromArray(const char* data, size_t len, int flags,
                             std::vector<char>* result, size_t* consumed) {
  return DecodeFromArrayTemplate(data, len, flags, result, consumed);
}

bool Base64::DecodeFromArray(const char* data, size_t len, int flags,
                             std::vector<uint8_t>* result, size_t* consumed) {
  return DecodeFromArrayTemplate(data, len, flags, result, consumed);
}

bool Base64::IsAlphabetChar(char c) {
  unsigned char value;
  return Classify(c, &value) == kAlphabetChar;
}

bool Base64::IsEncodedText(const std::string& s) {
  for (char c : s) {
    if (!IsAlphabetChar(c)) return false;
  }
  return true;
}

bool Base64::NextAlphabetChar(char c, char* next) {
  unsigned char value;
  if (Classify(c, &value) != kAlphabetChar) return false;
  *next = kAlphabet[(value + 1) % 64];
  return true;
}

}  // namespace base
