#include "Kernel/common/src/PreImage/checkedform.h"

#include <cstring>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/memstream.h"

uint32 vpi_byteSum(const uint8* bytesA, int32 sizeA) {
  uint32 sum = 0;
  for (int32 i = 0; i < sizeA; ++i) sum += bytesA[i];
  return sum;
}

void vpi_writeCheckedPayload(esm_OutStream& outA, const std::function<void(esm_OutStream&)>& writePayloadA) {
  ebs_ByteArr payload;
  {
    esm_OutMemStream memory(esm_IO_OLD_BINARY1);
    writePayloadA(memory);
    int64 n = memory.size();
    if (n > 0x7fffffff) {
      throw ert_Error("%s:\nFailed to allocate %i units of %i bytes\n", "void ert_TmplArr<Type>::size( int32 sizeA )",
                      static_cast<int>(n), 1);
    }
    payload.size(static_cast<int32>(n));
    if (n > 0) memcpy(payload.data, memory.data(), static_cast<size_t>(n));
  }
  int32 n = payload.size();
  outA.write(n);
  if (n > 0 && outA._write(payload.data, 1, n) != n) {
    throw ert_Error("%s:\ncannot write %i payload bytes",
                    "void vpi_writeCheckedPayload( esm_OutStream& outA, const std::function<void(esm_OutStream&)>& "
                    "writePayloadA )",
                    n);
  }
  outA.write(vpi_byteSum(payload.data, n));
}

void vpi_readCheckedPayload(esm_InStream& inA, ebs_ByteArr& payloadA, const char* signatureA) {
  // A stream over the payload's own block: sizing the payload freed the
  // bytes still to be read (or overtook them). Read into a copy and taken.
  if (esm_readsFromArr(inA, payloadA)) {
    esm_readArrAside(payloadA, [&](ebs_ByteArr& asideA) { vpi_readCheckedPayload(inA, asideA, signatureA); });
    return;
  }
  int32 n = 0;
  inA.read(n);
  // A corrupt length is refused before the buffer is sized for it.
  inA.checkCount(n, 1, signatureA);
  payloadA.size(n);
  if (n > 0 && inA.read(payloadA.data, 1, n) != n) {
    inA.parseError("%s: the stream ends inside a payload of %i bytes", signatureA, n);
  }
  uint32 stored = 0;
  inA.read(stored);
  if (stored != vpi_byteSum(payloadA.data, n)) throw ert_Error("%s:\nchecksum test failed", signatureA);
}

void vpi_writeFramed(esm_OutStream& outA, const std::function<void(esm_OutStream&)>& writeFieldsA) {
  if (outA.ioType() == esm_IO_ASCII) {
    writeFieldsA(outA);
  } else {
    vpi_writeCheckedPayload(outA, writeFieldsA);
  }
}

void vpi_readFramed(esm_InStream& inA, const char* signatureA, const std::function<void(esm_InStream&)>& readFieldsA) {
  if (inA.ioType() == esm_IO_ASCII) {
    readFieldsA(inA);
    return;
  }
  ebs_ByteArr payload;
  vpi_readCheckedPayload(inA, payload, signatureA);
  esm_InMemStream fields(payload.data, payload.size(), esm_IO_OLD_BINARY1);
  readFieldsA(fields);
}

void vpi_binaryForm(const ebs_Object& objectA, ebs_ByteArr& bytesA) {
  objectA.writeToByteArr(bytesA, esm_IO_OLD_BINARY1);
}

namespace {

bool isText(const esm_OutStream& outA) { return outA.ioType() == esm_IO_ASCII; }

void key(esm_InStream& inA, const char* keyA) {
  if (inA.ioType() == esm_IO_ASCII) inA.expect(keyA);
}

// One body for the plain values; the objects write themselves.
template <class Type>
void writeValue(esm_OutStream& outA, const char* keyA, Type valueA) {
  if (isText(outA)) outA.write(keyA);
  outA.write(valueA);
  if (isText(outA)) outA.newLine();
}

template <class Type>
void readValue(esm_InStream& inA, const char* keyA, Type& valueA) {
  key(inA, keyA);
  inA.read(valueA);
}

}  // namespace

void vpi_writeField(esm_OutStream& outA, const char* keyA, bool valueA) { writeValue(outA, keyA, valueA); }
void vpi_writeField(esm_OutStream& outA, const char* keyA, int32 valueA) { writeValue(outA, keyA, valueA); }
void vpi_writeField(esm_OutStream& outA, const char* keyA, float valueA) { writeValue(outA, keyA, valueA); }

void vpi_writeField(esm_OutStream& outA, const char* keyA, const ebs_Object& valueA) {
  if (isText(outA)) outA.write(keyA);
  outA.writeNested(valueA);
  if (isText(outA)) outA.newLine();
}

void vpi_readField(esm_InStream& inA, const char* keyA, bool& valueA) { readValue(inA, keyA, valueA); }
void vpi_readField(esm_InStream& inA, const char* keyA, int32& valueA) { readValue(inA, keyA, valueA); }
void vpi_readField(esm_InStream& inA, const char* keyA, float& valueA) { readValue(inA, keyA, valueA); }

void vpi_readField(esm_InStream& inA, const char* keyA, ebs_Object& valueA) {
  key(inA, keyA);
  esm_InStream::Nesting nesting(inA);
  valueA.read(inA);
}
