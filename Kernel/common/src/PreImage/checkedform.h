// The binary frame that closes every stored face-crop record: the payload is
// written through a binary memory stream (io type 3, whatever the outer
// stream), then stored as an int32 length, the raw bytes and a uint32 sum of
// the bytes modulo 2^32. Reading takes the whole payload and tests its sum
// before the caller changes any field; the length is stored data and is
// refused when negative or beyond the bytes the stream still holds.
#ifndef KERNEL_COMMON_SRC_PREIMAGE_CHECKEDFORM_H_
#define KERNEL_COMMON_SRC_PREIMAGE_CHECKEDFORM_H_

#include <functional>

#include "Kernel/common/src/Basic/bytearr.h"
#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/outstream.h"

uint32 vpi_byteSum(const uint8* bytesA, int32 sizeA);

// writePayloadA writes the fields onto the memory stream it is given.
void vpi_writeCheckedPayload(esm_OutStream& outA, const std::function<void(esm_OutStream&)>& writePayloadA);

// payloadA receives the N bytes; a sum that differs from the stored one
// raises "<signatureA>:\nchecksum test failed".
void vpi_readCheckedPayload(esm_InStream& inA, ebs_ByteArr& payloadA, const char* signatureA);

// A record's fields after its tag and version: as they are on a text
// stream, framed on any other.
void vpi_writeFramed(esm_OutStream& outA, const std::function<void(esm_OutStream&)>& writeFieldsA);
void vpi_readFramed(esm_InStream& inA, const char* signatureA, const std::function<void(esm_InStream&)>& readFieldsA);

// The complete binary form of objectA (class tag included) as written to a
// binary memory stream: what a record's "binary size" counts.
void vpi_binaryForm(const ebs_Object& objectA, ebs_ByteArr& bytesA);

// The keyed fields of the records' forms.
// Text: keyA (padded as written), the value, a line end; binary: the value.
void vpi_writeField(esm_OutStream& outA, const char* keyA, bool valueA);
void vpi_writeField(esm_OutStream& outA, const char* keyA, int32 valueA);
void vpi_writeField(esm_OutStream& outA, const char* keyA, float valueA);
void vpi_writeField(esm_OutStream& outA, const char* keyA, const ebs_Object& valueA);
// Text: the key without its padding must come first.
void vpi_readField(esm_InStream& inA, const char* keyA, bool& valueA);
void vpi_readField(esm_InStream& inA, const char* keyA, int32& valueA);
void vpi_readField(esm_InStream& inA, const char* keyA, float& valueA);
void vpi_readField(esm_InStream& inA, const char* keyA, ebs_Object& valueA);

#endif  // KERNEL_COMMON_SRC_PREIMAGE_CHECKEDFORM_H_
