#include "Kernel/common/src/Basic/instream.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

#include "Kernel/common/src/Basic/filechain.h"
#include "Kernel/common/src/Basic/seektarget.h"
#include "Kernel/common/src/Basic/streamerror.h"

namespace {

// A loop, not strchr: the skips ask it of every byte of a text form, and
// under the sanitizers each strchr call checked its whole set again.
bool inSet(uint8 byteA, const char* setA) {
  if (byteA == 0 || setA == nullptr) return false;
  for (const char* p = setA; *p != 0; ++p) {
    if (static_cast<uint8>(*p) == byteA) return true;
  }
  return false;
}

struct PictureRow {
  const char* extension;
  esm_IOType type;
};

const PictureRow kPictureTable[] = {
    {"tif", esm_IO_TIFF}, {"tiff", esm_IO_TIFF}, {"bmp", esm_IO_BMP}, {"ico", esm_IO_BMP},
    {"jpg", esm_IO_JPEG}, {"jpeg", esm_IO_JPEG}, {"gif", esm_IO_GIF}, {"pcx", esm_IO_PCX},
    {"tga", esm_IO_TGA},  {"pnm", esm_IO_PNM},   {"png", esm_IO_PNG}, {"pgm", esm_IO_PGM},
    {"ppm", esm_IO_PPM},
};

// Multiplying by ten 64 times wraps any value to 0 (10^64 holds 2^64), so a
// longer scale loop cannot change the result; the cap keeps hostile scales
// from spinning for billions of steps.
uint64 scaleByTen(uint64 valueA, int32 scaleA) {
  int32 steps = scaleA > 64 ? 64 : scaleA;
  for (int32 i = 0; i < steps; ++i) valueA *= 10;
  return valueA;
}

// The exponent is the digit run cut to 32 bits times the sign, wrapping like
// the cut itself: "e-2147483648" negates the smallest int32, a signed
// overflow (undefined) in int32 arithmetic.
int32 signedExponent(uint64 digitsA, int32 signA) {
  return static_cast<int32>(static_cast<uint32>(digitsA) * static_cast<uint32>(signA));
}

// The rest of the current line, at most 63 characters, taken raw (line ends
// consumed, not counted): a parse error names the text it stopped on.
void restOfLine(esm_InStream& inA, char (&lineA)[64]) {
  int32 n = 0;
  while (n < 63 && !inA.eof()) {
    uint8 c = inA._get();
    if (c == '\r' || c == '\n') break;
    lineA[n++] = static_cast<char>(c);
  }
  lineA[n] = 0;
}

bool isDigit(uint8 byteA) { return byteA >= '0' && byteA <= '9'; }

bool isHexDigit(uint8 byteA) {
  return isDigit(byteA) || (byteA >= 'a' && byteA <= 'f') || (byteA >= 'A' && byteA <= 'F');
}

void requireDigit(esm_InStream& inA, bool fractionA);

}  // namespace

esm_InStream::esm_InStream()
    : mbcsType(1), ioTypeE(esm_IO_DETECT), oldFormatE(false), lineCounter(0), depth(0) {}

esm_InStream::esm_InStream(const esm_InStream& inA)
    : ert_RefCounted(), mbcsType(1), ioTypeE(esm_IO_DETECT), oldFormatE(false), lineCounter(0),
      depth(0) {
  mbcsType = inA.mbcsType;
}

esm_InStream::~esm_InStream() {}

int64 esm_InStream::_read(void* bufA, int64 sizeA) {
  uint8* out = static_cast<uint8*>(bufA);
  int64 n = 0;
  while (n < sizeA && !eof()) out[n++] = get();
  return n;
}

int64 esm_InStream::_peek(void*, int64) {
  throw ert_NotImplementedError("int64 esm_InStream::_peek( void*, int64 ): function is not implemented");
}

esm_InStream& esm_InStream::operator=(const esm_InStream& inA) {
  if (this != &inA) mbcsType = inA.mbcsType;
  return *this;
}

const char* esm_InStream::fileName() const { return nullptr; }
const char* esm_InStream::directory() const { return nullptr; }
int32 esm_InStream::handle() const { return 0; }
int64 esm_InStream::remaining() { return -1; }

bool esm_InStream::readsFrom(const void*, int64) const { return false; }

void esm_InStream::ioType(esm_IOType ioTypeA) {
  ioTypeE = (ioTypeA == esm_IO_DETECT) ? detectIOType() : ioTypeA;
  lineCounter = 0;
}

esm_IOType esm_InStream::detectIOType() {
  oldFormatE = false;
  const char* name = fileName();
  if (name != nullptr) {
    const char* dot = strrchr(name, '.');
    ert_String extension(dot != nullptr ? dot + 1 : "");
    esm_IOType picture = esm_IO_ASCII;
    if (esm_pictureIOType(extension, picture)) return picture;
  }
  if (eof()) return esm_IO_ASCII;

  // Every byte taken is put back, last first; bytes past the end were never
  // taken and must not be put back.
  uint8 taken[4];
  int32 count = 0;
  auto take = [&]() -> int {
    if (eof()) return -1;
    taken[count] = get();
    return taken[count++];
  };
  auto restore = [&]() {
    while (count > 0) putBack(taken[--count]);
  };

  esm_IOType result = esm_IO_ASCII;
  int b0 = take();
  if (b0 == 0) {
    int b1 = take();
    result = static_cast<esm_IOType>(b1 < 0 ? 0 : b1);
  } else if (b0 >= 1 && b0 <= 3) {
    result = static_cast<esm_IOType>(b0 + 2);
    oldFormatE = true;
  } else if (b0 == 'I' || b0 == 'M') {
    int b1 = take();
    int b2 = b1 == b0 ? take() : -1;
    int b3 = b2 >= 0 ? take() : -1;
    if (b1 == b0 && ((b0 == 'I' && b2 == 0x2A && b3 == 0) || (b0 == 'M' && b2 == 0 && b3 == 0x2A))) {
      result = esm_IO_TIFF;
    }
  } else if (b0 == 'B') {
    int b1 = take();
    if (b1 == 'M') {
      uint8 next[5];
      if (_peek(next, 5) == 5 && next[4] == 0) result = esm_IO_BMP;
    }
  }
  restore();
  return result;
}

uint8 esm_InStream::get() {
  uint8 c = _get();
  if (c == '\n') ++lineCounter;
  return c;
}

void esm_InStream::putBack(uint8 byteA) {
  if (byteA == '\n') --lineCounter;
  _putBack(byteA);
}

int64 esm_InStream::read(void* bufA, int64 sizeA, int64 countA) {
  return _read(bufA, esm_saturatedProduct(sizeA, countA));
}

int64 esm_InStream::peek(void* bufA, int64 sizeA, int64 countA) {
  return _peek(bufA, esm_saturatedProduct(sizeA, countA));
}

void esm_InStream::read(char& charA) {
  if (ioTypeE == esm_IO_ASCII) {
    charA = static_cast<char>(get());
    return;
  }
  readBinary(&charA, sizeof(charA), "void esm_InStream::read( char& charA ): could not read binary value");
}

void esm_InStream::skip(const char* skipSetA, const char* commentSetA) {
  for (;;) {
    if (eof()) return;
    uint8 c = get();
    if (inSet(c, commentSetA)) {
      while (!eof()) {
        uint8 d = get();
        if (d == '\n') {
          putBack(d);
          break;
        }
      }
      continue;
    }
    if (inSet(c, skipSetA)) continue;
    putBack(c);
    return;
  }
}

esm_InStream& esm_InStream::skipWhiteSpace() {
  skip(" \t\n\r", "#");
  return *this;
}

esm_InStream& esm_InStream::skipBlanks() {
  skip(" \t", nullptr);
  return *this;
}

esm_InStream& esm_InStream::skipSpaces() {
  skip(" \t\n\r", nullptr);
  return *this;
}

bool esm_InStream::match(const char* textA) {
  if (textA == nullptr) return true;
  skipWhiteSpace();
  int32 i = 0;
  for (; textA[i] != 0; ++i) {
    if (eof()) break;
    uint8 c = get();
    if (c != static_cast<uint8>(textA[i])) {
      putBack(c);
      break;
    }
  }
  if (textA[i] == 0) return true;
  while (i > 0) putBack(static_cast<uint8>(textA[--i]));
  return false;
}

bool esm_InStream::isNext(const char* textA) {
  if (textA == nullptr) return true;
  if (!match(textA)) return false;
  for (int32 i = static_cast<int32>(strlen(textA)); i > 0;) putBack(static_cast<uint8>(textA[--i]));
  return true;
}

void esm_InStream::expect(const char* textA) {
  if (textA == nullptr || match(textA)) return;
  char line[64];
  restOfLine(*this, line);
  parseError("reading  '%s'\nexpected '%s'", line, textA);
}

void esm_InStream::readUntil(char* bufA, int32 sizeA, const char* delimitersA) {
  if (sizeA <= 0) return;
  int32 n = 0;
  while (n < sizeA - 1) {
    uint8 c = get();
    if (inSet(c, delimitersA)) {
      putBack(c);
      break;
    }
    bufA[n++] = static_cast<char>(c);
  }
  bufA[n] = 0;
}

void esm_InStream::readUntil(char* bufA, int32 sizeA, char delimiterA) {
  char set[2] = {delimiterA, 0};
  readUntil(bufA, sizeA, set);
}

// Puts back exactly the bytes it consumed. Putting back the text up to its
// first zero byte left a token holding a zero byte ("ebs_IntObj", 0, "ab")
// partly consumed: the stream stood inside it (at "Obj...") after the peek.
// The zeros taken at the end of the data consumed nothing.
void esm_InStream::peekUntil(char* bufA, int32 sizeA, const char* delimitersA) {
  if (sizeA <= 0) return;
  int32 n = 0;
  int32 consumed = 0;
  while (n < sizeA - 1) {
    bool atEnd = eof();
    uint8 c = get();
    if (inSet(c, delimitersA)) {
      putBack(c);
      break;
    }
    bufA[n++] = static_cast<char>(c);
    if (!atEnd) consumed = n;
  }
  bufA[n] = 0;
  for (int32 i = consumed; i > 0;) putBack(static_cast<uint8>(bufA[--i]));
}

void esm_InStream::peekUntil(char* bufA, int32 sizeA, char delimiterA) {
  char set[2] = {delimiterA, 0};
  peekUntil(bufA, sizeA, set);
}

void esm_InStream::skipUntil(const char* delimitersA) {
  while (!eof()) {
    uint8 c = get();
    if (inSet(c, delimitersA)) {
      putBack(c);
      return;
    }
  }
}

void esm_InStream::skipUntil(char delimiterA) {
  char set[2] = {delimiterA, 0};
  skipUntil(set);
}

uint64 esm_InStream::readDigits(bool* hexA, int32* countA) {
  // Digits counted one by one: a terminating byte that stays consumed (a 0
  // at the end of a string's text) must not count as a digit place, or a
  // fraction at the very end of the data would be scaled wrongly. A run
  // past 64 bits wrapped without an error: "100000000000000000000" read
  // as 7.77e18 (a floating-point number's decimal runs are read by
  // readDecimalRun, which keeps the leading digits).
  int32 digits = 0;
  uint64 value = 0;
  auto beyond = [&]() {
    parseError("reading  '%llu'\nthe number does not fit in 64 bits", static_cast<unsigned long long>(value));
  };
  bool hex = false;
  uint8 c = get();
  // A "0x" that no hex digit follows is the number 0 with the 'x' left to
  // the next read: taken as an empty hex number, a form damaged or cut after
  // the prefix ("0X" then the next line) read as 0 without an error.
  if (c == '0' && (_peek() == 'x' || _peek() == 'X')) {
    uint8 x = get();
    hex = isHexDigit(_peek());
    putBack(x);
  }
  if (hex) {
    get();
    for (;;) {
      c = get();
      int digit;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10;
      } else {
        break;
      }
      if (value > (UINT64_MAX >> 4)) beyond();
      value = value * 16 + static_cast<uint64>(digit);
      ++digits;
    }
  } else {
    while (c >= '0' && c <= '9') {
      const uint64 digit = static_cast<uint64>(c - '0');
      if (value > (UINT64_MAX - digit) / 10) beyond();
      value = value * 10 + digit;
      ++digits;
      c = get();
    }
  }
  if (c >= 2 && c <= 127) putBack(c);
  if (hexA != nullptr) *hexA = hex;
  if (countA != nullptr) *countA = digits + (hex ? 4 : 0);
  return value;
}

int32 esm_InStream::readSign() {
  skipWhiteSpace();
  uint8 c = _peek();
  if (c == '+') {
    get();
    return 1;
  }
  if (c == '-') {
    get();
    return -1;
  }
  return 1;
}

int32 esm_InStream::readExponent() {
  uint8 c = _peek();
  if (c != 'e' && c != 'E') return 0;
  get();
  skipWhiteSpace();
  int32 sign = readSign();
  requireDigit(*this, false);
  return signedExponent(readDigits(nullptr, nullptr), sign);
}

namespace {

// A text number begins with a digit (after its sign; a fraction may begin
// with its point, ".5"). A place without one read as 0 and left what stood
// there to the next read: a form cut after its last label ("size =" at the
// end of the data) or damaged there read without an error as another object
// ("width =" then the next line's "height = 5" as a width 0, "( 1, , 3 )" as
// three numbers, "1.5e+" as 1.5). The writer puts a digit in every number it
// prints (or the words for a NaN and the infinities, read before this).
bool digitAhead(esm_InStream& inA, bool fractionA) {
  uint8 c = inA._peek();
  if (isDigit(c)) return true;
  if (!fractionA || c != '.') return false;
  inA.get();
  bool digit = isDigit(inA._peek());
  inA.putBack(c);
  return digit;
}

void requireDigit(esm_InStream& inA, bool fractionA) {
  if (digitAhead(inA, fractionA)) return;
  char line[64];
  restOfLine(inA, line);
  inA.parseError("reading  '%s'\nexpected a number", line);
}

// The digit run read at once after an integer's digits: empty after every
// separator the writer puts there, which the first run puts back. Only after
// a byte that stays consumed (1, or 128 to 255; a 0 inside the data) did it
// meet digits, and it scaled the number by them: a form damaged there read
// as another number without an error ("3\x802" as 300), so it is refused.
int32 readScale(esm_InStream& inA) {
  int32 digits = 0;
  int32 scale = static_cast<int32>(inA.readDigits(nullptr, &digits));
  if (digits > 0) inA.parseError("reading  '%i'\nexpected a number", static_cast<int>(scale));
  return scale;
}

// A decimal digit run of a floating-point number, as readDigits reads it,
// except that the digits past what an unsigned 64-bit run holds are counted
// in droppedA instead of wrapping it: wrapped, a long fraction
// ("0.99999999999999999999999") read as 2.00376e-06 and a long integer part
// ("100000000000000000000") as 7.76627e+19. keptA counts the digits in the
// run.
uint64 readDecimalRun(esm_InStream& inA, int32* keptA, int32* droppedA) {
  uint64 value = 0;
  int32 kept = 0;
  int32 dropped = 0;
  uint8 c = inA.get();
  while (c >= '0' && c <= '9') {
    const uint64 digit = static_cast<uint64>(c - '0');
    if (dropped == 0 && value <= (UINT64_MAX - digit) / 10) {
      value = value * 10 + digit;
      ++kept;
    } else if (dropped < INT32_MAX) {
      ++dropped;
    }
    c = inA.get();
  }
  if (c >= 2 && c <= 127) inA.putBack(c);
  *keptA = kept;
  *droppedA = dropped;
  return value;
}

}  // namespace

bool esm_InStream::numberAhead(bool fractionA) {
  uint8 sign = _peek();
  bool hasSign = sign == '+' || sign == '-';
  if (hasSign) get();
  uint8 c = _peek();
  bool number = digitAhead(*this, fractionA) ||
                (fractionA && ((c == 'n' && isNext("nan")) || (c == 'i' && isNext("inf"))));
  if (hasSign) putBack(sign);
  return number;
}

int64 esm_InStream::readInt64Ascii() {
  skipWhiteSpace();
  int32 sign = readSign();
  requireDigit(*this, false);
  uint64 value = readDigits(nullptr, nullptr);
  int32 scale = readScale(*this);
  if (scale < 0) return 0;
  value = scaleByTen(value, scale);
  // Past the int64 range the value wrapped: "9223372036854775808" read as
  // -9223372036854775808.
  if (value > (sign < 0 ? uint64(1) << 63 : (uint64(1) << 63) - 1)) {
    parseError("reading  '%s%llu'\nthe number does not fit in 64 bits", sign < 0 ? "-" : "",
               static_cast<unsigned long long>(value));
  }
  return static_cast<int64>(sign < 0 ? 0 - value : value);
}

uint64 esm_InStream::readUInt64Ascii() {
  skipWhiteSpace();
  uint8 c = _peek();
  if (c == '+') {
    get();
  } else if (c == '-') {
    get();
    requireDigit(*this, false);
    return 0;
  }
  requireDigit(*this, false);
  uint64 value = readDigits(nullptr, nullptr);
  int32 scale = readScale(*this);
  if (scale < 0) return 0;
  return scaleByTen(value, scale);
}

double esm_InStream::readDoubleAscii() {
  skipWhiteSpace();
  double sign = 1.0;
  uint8 c = _peek();
  if (c == '+') {
    get();
  } else if (c == '-') {
    get();
    sign = -1.0;
  }
  // The writer prints a NaN or an infinity as printf does ("nan", "-nan",
  // "inf", "-inf"); read as 0 with the word left in the stream, an object
  // holding one was written in text and then refused, or read as another.
  c = _peek();
  if (c == 'n' && match("nan")) return std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);
  if (c == 'i' && match("inf")) return std::copysign(std::numeric_limits<double>::infinity(), sign);
  requireDigit(*this, true);
  bool prefixed = false;  // "0x" or "0X": readDigits decides whether it is hexadecimal
  if (_peek() == '0') {
    get();
    prefixed = _peek() == 'x' || _peek() == 'X';
    putBack('0');
  }
  double value = 0;
  if (prefixed) {
    bool hex = false;
    value = static_cast<double>(readDigits(&hex, nullptr));
    if (hex) return value * sign;
  } else {
    int32 kept = 0, dropped = 0;
    value = static_cast<double>(readDecimalRun(*this, &kept, &dropped));
    if (dropped > 0) value *= pow(10.0, dropped);
  }
  const double whole = value;
  uint64 fraction = 0;
  int32 fractionDigits = 0;
  if (_peek() == '.') {
    get();
    int32 dropped = 0;
    fraction = readDecimalRun(*this, &fractionDigits, &dropped);
    value += static_cast<double>(fraction) * pow(0.1, fractionDigits);
  }
  value *= sign;
  c = _peek();
  if (c == 'e' || c == 'E') {
    get();
    skipWhiteSpace();
    int32 expSign = readSign();
    requireDigit(*this, false);
    int32 exponent = signedExponent(readDigits(nullptr, nullptr), expSign);
    if (exponent < -300) {
      // A power of ten below 1e-300 is itself subnormal, with few bits left:
      // scaled by it, "3.11261e-322" (as the writer prints such a value)
      // read as 3.06321e-322. Two divisions by normal powers keep it.
      value = value / 1e300 / pow(10.0, -300.0 - static_cast<double>(exponent));
    } else if (exponent != 0) {
      const double scaled = value * pow(10.0, exponent);
      // The largest double spelled in full, "1.7976931348623157e308", read
      // as inf: its fraction, added as the run times 0.1^n, comes out three
      // units above the largest mantissa, so the product passes the range.
      // Where a finite spelling overflows so, the number is formed again in
      // the wider type and rounded once; every other number reads as before.
      if (std::isinf(scaled) && std::isfinite(value)) {
        const long double wide = (static_cast<long double>(whole) +
                                  static_cast<long double>(fraction) * powl(0.1L, fractionDigits)) *
                                 powl(10.0L, exponent);
        return static_cast<double>(wide) * sign;
      }
      value = scaled;
    }
  }
  return value;
}

bool esm_InStream::readBoolAscii(bool& boolA) {
  skipWhiteSpace();
  uint8 c = _peek();
  bool ok = false;
  switch (c) {
    case 'T':
      ok = match("TRUE");
      boolA = true;
      break;
    case 't':
      ok = match("true");
      boolA = true;
      break;
    case 'F':
      ok = match("FALSE");
      boolA = false;
      break;
    case 'f':
      ok = match("false");
      boolA = false;
      break;
    case '1':
      get();
      boolA = true;
      ok = true;
      break;
    case '0':
      get();
      boolA = false;
      ok = true;
      break;
    default:
      break;
  }
  if (!ok) {
    throw esm_Error("bool esm_InStream::readBoolAscii( bool& boolA ): could not read boolean from stream");
  }
  return true;
}

void esm_InStream::readBinary(void* bufA, int64 sizeA, const char* messageA) {
  if (_read(bufA, sizeA) != sizeA) parseError("%s", messageA);
}

// The one-byte binary values are copied through _read like the wider ones,
// and fail like them at the end of the data. Taken by get, they read 0 there:
// a stored form cut before its last byte (a parallel map whose pair-averaging
// map ends on "phs avg" true, 59 bytes cut to 58) read without an error as
// another object (that flag false).
void esm_InStream::read(int8& int8A) {
  if (ioTypeE == esm_IO_ASCII) {
    int8A = static_cast<int8>(readInt64Ascii());
    return;
  }
  readBinary(&int8A, sizeof(int8A), "void esm_InStream::read( int8& int8A ): could not read binary value");
}

void esm_InStream::read(uint8& uint8A) {
  if (ioTypeE == esm_IO_ASCII) {
    uint8A = static_cast<uint8>(readUInt64Ascii());
    return;
  }
  readBinary(&uint8A, sizeof(uint8A), "void esm_InStream::read( uint8& uint8A ): could not read binary value");
}

void esm_InStream::read(bool& boolA) {
  if (ioTypeE == esm_IO_ASCII) {
    readBoolAscii(boolA);
    return;
  }
  uint8 stored;
  readBinary(&stored, sizeof(stored), "void esm_InStream::read( bool& boolA ): could not read binary value");
  boolA = stored != 0;
}

#define ESM_TYPED_READ(Type, Param, Ascii, Stored)                                                  \
  void esm_InStream::read(Type& Param) {                                                            \
    if (ioTypeE == esm_IO_ASCII) {                                                                  \
      Param = static_cast<Type>(static_cast<Stored>(Ascii()));                                      \
      return;                                                                                       \
    }                                                                                               \
    Stored stored;                                                                                  \
    readBinary(&stored, sizeof(stored),                                                             \
               "void esm_InStream::read( " #Type "& " #Param " ): could not read binary value");     \
    Param = static_cast<Type>(stored);                                                              \
  }

ESM_TYPED_READ(int16, int16A, readInt64Ascii, int16)
ESM_TYPED_READ(uint16, uint16A, readUInt64Ascii, uint16)
ESM_TYPED_READ(int32, int32A, readInt64Ascii, int32)
ESM_TYPED_READ(uint32, uint32A, readUInt64Ascii, uint32)
ESM_TYPED_READ(long, longA, readInt64Ascii, int32)
ESM_TYPED_READ(int64, int64A, readInt64Ascii, int64)
ESM_TYPED_READ(uint64, uint64A, readUInt64Ascii, uint64)
ESM_TYPED_READ(double, doubleA, readDoubleAscii, double)

#undef ESM_TYPED_READ

void esm_InStream::read(unsigned long& ulongA) {
  // Stored as 32 bits; the text form goes through the signed reader, so a
  // negative number wraps.
  if (ioTypeE == esm_IO_ASCII) {
    ulongA = static_cast<uint32>(readInt64Ascii());
    return;
  }
  uint32 stored;
  readBinary(&stored, sizeof(stored),
             "void esm_InStream::read( unsigned long& ulongA ): could not read binary value");
  ulongA = stored;
}

void esm_InStream::read(float& floatA) {
  if (ioTypeE == esm_IO_ASCII) {
    floatA = static_cast<float>(readDoubleAscii());
    return;
  }
  // Read into a value of its own like the other typed reads: a float cut
  // short after one to three bytes was left holding those bytes over its old
  // ones (2.5 read from a 3-byte cut gave 4).
  float stored;
  readBinary(&stored, sizeof(stored), "void esm_InStream::read( float& floatA ): could not read binary value");
  floatA = stored;
}

void esm_InStream::parseError(const char* formatA, ...) {
  char text[1024];
  va_list args;
  va_start(args, formatA);
  vsnprintf(text, sizeof(text), formatA, args);
  va_end(args);
  const char* what = "esm_InStream parse error";
  const char* name = fileName();
  if (ioTypeE == esm_IO_ASCII) {
    if (name != nullptr) throw ert_Error("%s in file '%s', line %i:\n%s\n", what, name, lineCounter + 1, text);
    throw ert_Error("%s in line %i:\n%s\n", what, lineCounter + 1, text);
  }
  if (name != nullptr) throw ert_Error("%s in file '%s':\n%s\n", what, name, text);
  throw ert_Error("%s:\n%s\n", what, text);
}

void esm_InStream::checkCount(int64 countA, int64 elementSizeA, const char* sigA) {
  if (countA < 0) parseError("%s: negative count %lli in stream data", sigA, countA);
  int64 left = remaining();
  if (left < 0) return;
  // Every text element takes at least one character.
  int64 perElement = ioTypeE == esm_IO_ASCII ? 1 : (elementSizeA > 0 ? elementSizeA : 1);
  if (countA > left / perElement) {
    parseError("%s: count %lli exceeds the %lli bytes left in the stream", sigA, countA, left);
  }
}

esm_InStream::Nesting::Nesting(esm_InStream& inA) : in_(inA) {
  if (++in_.depth > kMaxDepth) {
    --in_.depth;
    in_.parseError("objects nested deeper than %i levels", static_cast<int>(kMaxDepth));
  }
  // The file references of one top-level read are resolved once each.
  ebs_FileChain::readerEntered();
}

esm_InStream::Nesting::~Nesting() {
  --in_.depth;
  ebs_FileChain::readerLeft();
}

esm_InStream& operator>>(esm_InStream& inA, bool& boolA) {
  inA.read(boolA);
  return inA;
}

bool esm_pictureIOType(const ert_String& extensionA, esm_IOType& ioTypeA) {
  if (extensionA.length == 0 || extensionA.length > 5) return false;
  char lower[6];
  for (int32 i = 0; i < extensionA.length; ++i) {
    lower[i] = static_cast<char>(tolower(static_cast<unsigned char>(extensionA.data[i])));
  }
  lower[extensionA.length] = 0;
  for (const PictureRow& row : kPictureTable) {
    if (strcmp(row.extension, lower) == 0) {
      ioTypeA = row.type;
      return true;
    }
  }
  return false;
}
