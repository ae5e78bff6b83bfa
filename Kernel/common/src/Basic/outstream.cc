#include "Kernel/common/src/Basic/outstream.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Kernel/common/src/Basic/seektarget.h"
#include "Kernel/common/src/Basic/widename_internal.h"

esm_OutStream::esm_OutStream() : mbcsType(1), ioTypeE(esm_IO_ASCII), indentLevelE(0), atLineStart(true), depthE(0) {
  formatBuffer.size(1024);
}

esm_OutStream::esm_OutStream(const esm_OutStream& outA) : esm_OutStream() { mbcsType = outA.mbcsType; }

esm_OutStream::~esm_OutStream() {}

void esm_OutStream::sync() {}

int64 esm_OutStream::_write(const void* bufA, int64 sizeA) {
  const uint8* bytes = static_cast<const uint8*>(bufA);
  int64 n = 0;
  for (; n < sizeA; ++n) {
    if (!putText(bytes[n])) break;
  }
  return n < 0 ? 0 : n;
}

int64 esm_OutStream::_write(const void* bufA, int64 typeSizeA, int64 sizeA) {
  return _write(bufA, esm_saturatedProduct(typeSizeA, sizeA));
}

esm_OutStream::Nesting::Nesting(esm_OutStream& outA) : out_(outA) {
  if (++out_.depthE >= esm_InStream::kMaxDepth) {
    --out_.depthE;
    throw ert_Error("esm_OutStream::Nesting: objects nested deeper than %i levels would not read back",
                    static_cast<int>(esm_InStream::kMaxDepth) - 1);
  }
}

esm_OutStream& esm_OutStream::operator=(const esm_OutStream& outA) {
  if (this != &outA) mbcsType = outA.mbcsType;
  return *this;
}

const char* esm_OutStream::fileName() const { return nullptr; }
const char* esm_OutStream::directory() const { return nullptr; }
int32 esm_OutStream::handle() const { return 0; }

void esm_OutStream::ioType(esm_IOType ioTypeA) {
  ioTypeE = ioTypeA;
  indentLevelE = 0;
  atLineStart = true;
}

esm_OutStream& esm_OutStream::indent() {
  ++indentLevelE;
  return *this;
}

esm_OutStream& esm_OutStream::unindent() {
  --indentLevelE;
  return *this;
}

bool esm_OutStream::putText(uint8 byteA) {
  if (ioTypeE == esm_IO_ASCII) {
    if (atLineStart && indentLevelE > 0 && byteA != '\n') {
      for (int32 i = 0; i < indentLevelE; ++i) _put('\t');
    }
    atLineStart = byteA == '\n';
  }
  return _put(byteA);
}

bool esm_OutStream::put(char charA) { return putText(static_cast<uint8>(charA)); }

void esm_OutStream::write(char charA) {
  if (!putText(static_cast<uint8>(charA))) {
    throw ert_Error("void esm_OutStream::write( char charA ): could not write character '%c'", charA);
  }
}

void esm_OutStream::write(const char* stringA) {
  // A null text (an unnamed record, say) writes nothing rather than crash.
  if (stringA == nullptr) return;
  for (const char* p = stringA; *p != 0; ++p) {
    if (!putText(static_cast<uint8>(*p))) {
      throw ert_Error("void esm_OutStream::write( const char* stringA ): could not write string '%s'", stringA);
    }
  }
}

void esm_OutStream::write(const wchar_t* stringA) {
  ert_WString wide(stringA);
  ert_String narrow;
  ert_convert(wide, narrow, mbcsType);
  // A text the locale cannot narrow converted to the empty text, and nothing
  // was written without an error: refused as the char form refuses a text it
  // cannot write.
  if (narrow.length == 0 && wide.length > 0) {
    throw ert_Error("void esm_OutStream::write( const char* stringA ): could not write string '%s'",
                    esm_shown(stringA).cStr());
  }
  write(narrow.cStr());
}

void esm_OutStream::formatted(const char* formatA, ...) {
  va_list args;
  va_start(args, formatA);
  vsnprintf(formatBuffer.data, static_cast<size_t>(formatBuffer.size()), formatA, args);
  va_end(args);
  write(formatBuffer.data);
}

void esm_OutStream::binary(const void* valueA, int64 sizeA, const char* messageA) {
  if (_write(valueA, sizeA, 1) != sizeA) throw ert_Error("%s", messageA);
}

void esm_OutStream::writeAscii(bool boolA) { write(boolA ? "true" : "false"); }
void esm_OutStream::writeAscii(int8 int8A) { formatted("%i", static_cast<int>(int8A)); }
void esm_OutStream::writeAscii(uint8 uint8A) { formatted("%u", static_cast<unsigned>(uint8A)); }
void esm_OutStream::writeAscii(int16 int16A) { formatted("%hi", int16A); }
void esm_OutStream::writeAscii(uint16 uint16A) { formatted("%hu", uint16A); }
void esm_OutStream::writeAscii(int32 int32A) { formatted("%i", int32A); }
void esm_OutStream::writeAscii(uint32 uint32A) { formatted("%u", uint32A); }
// long is 32 bits in every stream: the text form shows the same 32-bit value
// the binary form stores, so a value wider than that reads back alike.
void esm_OutStream::writeAscii(long longA) { formatted("%li", static_cast<long>(static_cast<int32>(longA))); }
void esm_OutStream::writeAscii(unsigned long ulongA) {
  formatted("%lu", static_cast<unsigned long>(static_cast<uint32>(ulongA)));
}
void esm_OutStream::writeAscii(int64 int64A) { formatted("%lli", int64A); }
void esm_OutStream::writeAscii(uint64 uint64A) { formatted("%llu", uint64A); }
void esm_OutStream::writeAscii(float floatA) { formatted("%g", static_cast<double>(floatA)); }
void esm_OutStream::writeAscii(double doubleA) { formatted("%g", doubleA); }
void esm_OutStream::writeHexAscii(uint32 uint32A) { formatted("0X%X", uint32A); }
void esm_OutStream::writeHexAscii(uint64 uint64A) {
  formatted("0X%08X%08X", static_cast<uint32>(uint64A >> 32), static_cast<uint32>(uint64A));
}

void esm_OutStream::write(bool boolA) {
  if (ioTypeE == esm_IO_ASCII) return writeAscii(boolA);
  if (!_put(boolA ? 1 : 0)) throw ert_Error("void esm_OutStream::write( bool boolA ): could not write binary value");
}

void esm_OutStream::write(int8 int8A) {
  if (ioTypeE == esm_IO_ASCII) return writeAscii(int8A);
  if (!_put(static_cast<uint8>(int8A))) throw ert_Error("void esm_OutStream::write( int8 int8A ): could not write int8");
}

void esm_OutStream::write(uint8 uint8A) {
  if (ioTypeE == esm_IO_ASCII) return writeAscii(uint8A);
  if (!_put(uint8A)) throw ert_Error("void esm_OutStream::write( uint8 uint8A ): could not write uint8");
}

#define ESM_TYPED_WRITE(Type, Param, Stored, Name)                                                       \
  void esm_OutStream::Name(Type Param) {                                                                 \
    if (ioTypeE == esm_IO_ASCII) return Name##Ascii(Param);                                             \
    Stored stored = static_cast<Stored>(Param);                                                          \
    binary(&stored, sizeof(stored), "void esm_OutStream::" #Name "( " #Type " " #Param                   \
                                    " ): could not write binary value");                                 \
  }

ESM_TYPED_WRITE(int16, int16A, int16, write)
ESM_TYPED_WRITE(uint16, uint16A, uint16, write)
ESM_TYPED_WRITE(int32, int32A, int32, write)
ESM_TYPED_WRITE(uint32, uint32A, uint32, write)
ESM_TYPED_WRITE(long, longA, int32, write)
ESM_TYPED_WRITE(int64, int64A, int64, write)
ESM_TYPED_WRITE(uint64, uint64A, uint64, write)
ESM_TYPED_WRITE(float, floatA, float, write)
ESM_TYPED_WRITE(double, doubleA, double, write)
ESM_TYPED_WRITE(uint32, uint32A, uint32, writeHex)
ESM_TYPED_WRITE(uint64, uint64A, uint64, writeHex)
#undef ESM_TYPED_WRITE

void esm_OutStream::write(unsigned long ulongA) {
  if (ioTypeE == esm_IO_ASCII) return writeAscii(ulongA);
  uint32 stored = static_cast<uint32>(ulongA);
  binary(&stored, sizeof(stored), "void esm_OutStream::write( unsigned long ulongA ): could not write binary value");
}

esm_OutStream& esm_OutStream::newLine() {
  if (ioTypeE == esm_IO_ASCII) atLineStart = true;
  _put('\n');
  sync();
  return *this;
}

esm_OutStream& esm_OutStream::flush() {
  sync();
  return *this;
}

esm_OutStream& esm_OutStream::endString() {
  if (ioTypeE == esm_IO_ASCII) {
    if (atLineStart && indentLevelE > 0) {
      for (int32 i = 0; i < indentLevelE; ++i) _put('\t');
    }
    atLineStart = false;
  }
  _put(0);
  return *this;
}
