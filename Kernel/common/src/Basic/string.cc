#include "Kernel/common/src/Basic/string.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Kernel/common/src/Basic/fstream.h"
#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/outstream.h"

ert_String esm_currentDir();

template <>
ERT_PRINTF(2, 3) ert_TmplString<char>& ert_TmplString<char>::format(const char* formatA, ...) {
  ert_TmplString<char> scratch;
  int32 capacity = 1024;
  for (;;) {
    scratch.ert_TmplArr<char>::size(capacity);
    va_list args;
    va_start(args, formatA);
    // A null format formats the empty text, as the ebs_String constructor
    // does: the C library dereferenced it.
    int written = vsnprintf(scratch.data, static_cast<size_t>(capacity), formatA != nullptr ? formatA : "", args);
    va_end(args);
    if (written < 0) {
      scratch.data[0] = 0;
      break;
    }
    if (written < capacity) break;
    if (capacity > INT32_MAX / 2) {
      // In 64 bits: a text of INT_MAX characters overflowed written + 1.
      throw ert_Error("%s:\nFailed to allocate %lli units of %i bytes\n", "void ert_TmplArr<Type>::size( int32 sizeA )",
                      static_cast<long long>(written) + 1, 1);
    }
    capacity *= 2;
  }
  scratch.length = ert_textLength(scratch.data);
  return operator=(scratch.data);
}

template <>
ert_TmplString<char>& ert_TmplString<char>::normalizePath() {
  for (int32 i = 0; i < length; ++i) {
    if (data[i] == '\\') data[i] = '/';
  }
  bool drive = length > 2 && data[1] == ':' && data[2] == '/' &&
               ((data[0] >= 'A' && data[0] <= 'Z') || (data[0] >= 'a' && data[0] <= 'z'));
  if (!(length > 0 && data[0] == '/') && !drive) {
    ert_String full = esm_currentDir();
    full += '/';
    full += *this;
    *this = full;
  }
  // "/./" becomes "/", the search going on at the slash kept.
  for (int32 at = 0; at + 2 < length;) {
    if (data[at] == '/' && data[at + 1] == '.' && data[at + 2] == '/') {
      *this = subString(0, at) + subString(at + 2, length);
    } else {
      ++at;
    }
  }
  // "x/../" is cut back to the slash before x; a final "/." or "/..", and
  // repeated slashes, stay as they are.
  for (int32 at = 0; at + 3 < length;) {
    if (!(data[at] == '/' && data[at + 1] == '.' && data[at + 2] == '.' && data[at + 3] == '/')) {
      ++at;
      continue;
    }
    int32 j = at - 1;
    while (j >= 0 && data[j] != '/') --j;
    if (j < 0) {
      ert_warning(
          "void ert_TmplString< T >::normalizePath(): processed path contains parent directory string '..' but "
          "parent directory cannot be determined");
      break;
    }
    *this = subString(0, j + 1) + subString(at + 4, length);
    at = j;
  }
  return *this;
}

template <>
esm_InStream& ert_TmplString<char>::readLine(esm_InStream& inA, bool terminatedA) {
  // A stream over the string's own characters: emptying the string wrote its
  // zero over the first of them, and growing it freed them under the stream.
  // Read aside (esm_readsFromArr).
  if (esm_readsFromArr(inA, *this)) {
    esm_readArrAside(*this, [&](ert_String& asideA) { asideA.readLine(inA, terminatedA); });
    return inA;
  }
  *this = "";
  for (;;) {
    if (inA.eof()) {
      if (terminatedA) inA.expect("\n");
      break;
    }
    char c = static_cast<char>(inA.get());
    if (c == '\n') break;
    if (c == '\r') continue;
    *this += c;
  }
  return inA;
}

template <>
esm_InStream& ert_TmplString<char>::readZeroTerminated(esm_InStream& inA) {
  // Read aside from a stream over the string's own characters, as readLine.
  if (esm_readsFromArr(inA, *this)) {
    esm_readArrAside(*this, [&](ert_String& asideA) { asideA.readZeroTerminated(inA); });
    return inA;
  }
  *this = "";
  while (!inA.eof()) {
    char c;
    inA.read(c);
    if (c == 0) break;
    *this += c;
  }
  return inA;
}

template <>
void ert_TmplString<char>::save(const char* fileNameA, esm_IOType ioTypeA) const {
  // The file holds the text up to its first zero byte, as load reads it back:
  // a text holding one was saved cut there without an error.
  if (memchr(cStr(), 0, static_cast<size_t>(length)) != nullptr) {
    throw ert_Error(
        "void ert_TmplString<char>::save( const char* fileNameA, esm_IOType ioTypeA ) const: the text '%s' holds a "
        "zero byte, which the file form cannot carry",
        ert_wholeToken(*this).cStr());
  }
  esm_SaveFStream out(ert_String(fileNameA), ioTypeA);
  out << *this;
  // Closed here, as the other saves close: a failed last write or close was
  // only a warning from the pointer's release, and the save looked done.
  out.close();
}

template <>
void ert_TmplString<char>::load(const char* fileNameA) {
  esm_InStreamPtr in(ert_String(fileNameA), esm_IO_DETECT);
  readZeroTerminated(*in);
}

ebs_String ebs_String::formatted(const char* formatA, ...) {
  va_list args;
  va_start(args, formatA);
  try {
    ebs_String result(formatA, args);
    va_end(args);
    return result;
  } catch (...) {
    va_end(args);
    throw;
  }
}

// Formats into a work buffer that doubles from 1,024 characters until the
// whole text fits; each attempt formats from a fresh copy of the arguments.
ebs_String::ebs_String(const char* formatA, va_list argsA) : ert_String() {
  ert_TmplArr<char> work;
  int32 capacity = 1024;
  for (;;) {
    work.size(capacity);
    va_list args;
    va_copy(args, argsA);
    int written = vsnprintf(work.data, static_cast<size_t>(capacity), formatA != nullptr ? formatA : "", args);
    va_end(args);
    if (written < 0) {
      throw ert_Error("ebs_String::ebs_String( const char* formatA, va_list argsA ): the format '%s' cannot be formatted",
                      formatA);
    }
    if (written < capacity - 1) break;
    if (capacity > INT32_MAX / 2) {
      // In 64 bits: a text of INT_MAX characters overflowed written + 1.
      throw ert_Error("%s:\nFailed to allocate %lli units of %i bytes\n", "void ert_TmplArr<Type>::size( int32 sizeA )",
                      static_cast<long long>(written) + 1, 1);
    }
    capacity *= 2;
  }
  *this = work.data;
}

void ert_convert(const ert_TmplString<char>& srcA, ert_TmplString<wchar_t>& dstA, ert_MBCSType typeA) {
  dstA = static_cast<const wchar_t*>(nullptr);
  if (typeA != 0) {
    throw ert_Error("void ert_convert( const ert_TmplString< char >&, ert_TmplString< wchar_t >&, ert_MBCSType ): unknown mbcs type");
  }
  size_t n = mbstowcs(nullptr, srcA.cStr(), 0);
  if (n == static_cast<size_t>(-1) || n >= static_cast<size_t>(INT32_MAX)) {
    ert_warning("void ert_convert( const ert_TmplString< char >&, ert_TmplString< wchar_t >&, ert_MBCSType ): could not convert wide character string");
    return;
  }
  ert_TmplArr<wchar_t> scratch;
  scratch.size(static_cast<int32>(n + 1));
  size_t got = mbstowcs(scratch.data, srcA.cStr(), n + 1);
  if (got == static_cast<size_t>(-1)) got = 0;
  scratch.data[got] = 0;
  dstA = scratch.data;
}

void ert_convert(const ert_TmplString<wchar_t>& srcA, ert_TmplString<char>& dstA, ert_MBCSType typeA) {
  dstA = static_cast<const char*>(nullptr);
  if (typeA == 1) {
    throw ert_NotImplementedError(
        "void ert_convert( const ert_TmplString< wchar_t >&, ert_TmplString< char >&, ert_MBCSType ): not yet implemented");
  }
  if (typeA != 0) {
    throw ert_Error("void ert_convert( const ert_TmplString< wchar_t >&, ert_TmplString< char >&, ert_MBCSType ): unknown mbcs type");
  }
  size_t n = wcstombs(nullptr, srcA.cStr(), 0);
  if (n == static_cast<size_t>(-1) || n >= static_cast<size_t>(INT32_MAX)) {
    ert_warning("void ert_convert( const ert_TmplString< wchar_t >&, ert_TmplString< char >&, ert_MBCSType ): could not convert wide character string");
    return;
  }
  ert_TmplArr<char> scratch;
  scratch.size(static_cast<int32>(n + 1));
  size_t got = wcstombs(scratch.data, srcA.cStr(), n + 1);
  if (got == static_cast<size_t>(-1)) got = 0;
  scratch.data[got] = 0;
  dstA = scratch.data;
}

namespace {

const char* const kStringNotWritten = "void esm_OutStream::write( const char* stringA ): could not write string '%s'";

}  // namespace

esm_OutStream& operator<<(esm_OutStream& outA, const ert_String& stringA) {
  outA.write(stringA.cStr());
  return outA;
}

ert_String ert_wholeToken(const ert_String& tokenA) {
  const char* text = tokenA.cStr() != nullptr ? tokenA.cStr() : "";
  if (static_cast<int64>(strlen(text)) == static_cast<int64>(tokenA.length)) return tokenA;
  ert_String shown;
  for (int64 i = 0; i < static_cast<int64>(tokenA.length); ++i) {
    if (text[i] == 0) {
      shown += "\\0";
    } else {
      shown += text[i];
    }
  }
  return shown;
}

esm_InStream& operator>>(esm_InStream& inA, ert_String& stringA) {
  // A stream over the string's own characters: emptying the string wrote
  // its zero over the first of them, and growing it freed them under the
  // stream. Read aside (esm_readsFromArr).
  if (esm_readsFromArr(inA, stringA)) {
    esm_readArrAside(stringA, [&](ert_String& asideA) { inA >> asideA; });
    return inA;
  }
  stringA = "";
  inA.skipSpaces();
  while (!inA.eof()) {
    uint8 c = inA.get();
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      inA.putBack(c);
      break;
    }
    stringA += static_cast<char>(c);
  }
  return inA;
}

// Nothing is escaped: a double quote inside the text is written as it is and
// ends the text early when it is read back; the binary form writes the whole
// buffer up to the length and its terminator, a zero byte inside included.
// (Writers whose stored form must read back refuse such texts themselves.)
esm_OutStream& operator<<(esm_OutStream& outA, const ebs_String& stringA) {
  if (outA.ioType() == esm_IO_ASCII) {
    outA.put('"');
    // The characters go out as they are, past the stream's indentation: in
    // an indented block the tabs it puts after each line end became part of
    // the text when read back (a script of two lines gained a tab a round).
    const char* text = stringA.cStr();
    const int64 n = static_cast<int64>(strlen(text));
    if (n > 0 && outA._write(text, n) != n) throw ert_Error(kStringNotWritten, text);
    outA.put('"');
    return outA;
  }
  // A stream that takes the bytes only in part (a full disk, without raising)
  // cut the text or its zero byte: the write looked done, and the stored form
  // read back as another object.
  const int64 n = static_cast<int64>(stringA.length) + 1;
  if (outA._write(stringA.cStr(), n) != n) throw ert_Error(kStringNotWritten, stringA.cStr());
  return outA;
}

esm_InStream& operator>>(esm_InStream& inA, ebs_String& stringA) {
  // A stream over the string's own characters: emptying the string wrote
  // its zero over the first of them, and growing it freed them under the
  // stream. Read aside (esm_readsFromArr).
  if (esm_readsFromArr(inA, stringA)) {
    esm_readArrAside(stringA, [&](ebs_String& asideA) { inA >> asideA; });
    return inA;
  }
  stringA = "";
  if (inA.ioType() == esm_IO_ASCII) {
    inA.expect("\"");
    // The text ends at its closing quote only: the end of the data before it
    // raises the parse error of the quote expected. Ended there without one,
    // a text form cut inside its last string ("abcdef" cut to "abcd) read
    // without an error as another object, the text shortened.
    for (;;) {
      if (inA.eof()) inA.expect("\"");
      char c = static_cast<char>(inA.get());
      if (c == '"') break;
      // A zero byte inside the quotes is refused: the text writer ends the
      // text there, so a text form with one read as an object that wrote
      // another (the rest of the text lost) and whose binary writers refuse it.
      // The zero a text form read from a string ends on is its end.
      if (c == '\0') {
        if (inA.eof()) inA.expect("\"");
        inA.parseError("a quoted text holds a zero byte, which the text form cannot carry");
      }
      stringA += c;
    }
    return inA;
  }
  // The binary text ends at its zero byte only: the end of the data before
  // it raises the char read's parse error. Ended there without one, a stored
  // form cut inside a text or just before its zero (a string object's last
  // byte) read without an error as another object, the text shortened.
  for (;;) {
    char c;
    inA.read(c);
    if (c == 0) break;
    stringA += c;
  }
  return inA;
}
