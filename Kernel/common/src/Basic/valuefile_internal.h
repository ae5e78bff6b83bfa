// The file forms of the small value types (complex numbers, pixels, polar
// values, times, versions, bit fields, edges): the value alone in a file,
// written with the given io type and read in the form its length and bytes
// show (below). Open, write and read errors of the file streams pass through;
// a null name is the empty name.
//
// The rule. The binary form of such a value is exactly binarySizeA bytes. A
// file of that length reads as text when the text reader takes it whole (the
// value's text form and after it nothing but white space and comments), and
// as binary otherwise; a binary save whose bytes the text reader would take
// whole is refused, before the file is touched, since it would load back as
// another value. A file of another length reads as text when it holds no
// zero byte (no binary form does: each is binarySizeA bytes), else as
// detected. So every save loads back, whatever the name, and a text a user
// writes by hand ("(1 + i2)", "1.00") loads as text.
#ifndef KERNEL_COMMON_SRC_BASIC_VALUEFILE_INTERNAL_H_
#define KERNEL_COMMON_SRC_BASIC_VALUEFILE_INTERNAL_H_

#include "Kernel/common/src/Basic/fstream.h"
#include "Kernel/common/src/Basic/memstream.h"

#include <cstring>

// The value read from and written to a stream, by its own read and write.
struct ebs_ValueForms {
  template <class Value>
  void read(esm_InStream& inA, Value& valueA) const {
    valueA.read(inA);
  }
  template <class Value>
  void write(esm_OutStream& outA, const Value& valueA) const {
    valueA.write(outA);
  }
};

// Whether the text reader takes the lengthA bytes at bytesA whole: the text
// form of a Value, read by formsA.read( stream, value ), and after it
// nothing but white space and comments.
template <class Value, class Forms>
bool ebs_textTakesWhole(const void* bytesA, int64 lengthA, const Forms& formsA) {
  esm_InMemStream in(bytesA, lengthA, esm_IO_ASCII);
  Value value{};
  try {
    formsA.read(in, value);
  } catch (const ert_Error&) {
    return false;
  }
  in.skipWhiteSpace();
  return in.eof();
}

// A binary save of valueA that would load back as a text (the rule above)
// is refused with ert_Error "sigA: messageA saved in this form under the
// name '%s' loads back as another nounA"; messageA names the value.
template <class Value, class Forms>
void ebs_refuseTextShapedSave(const Value& valueA, const char* fileA, esm_IOType ioTypeA, const char* sigA,
                              const char* messageA, const char* nounA, const Forms& formsA) {
  if (ioTypeA == esm_IO_ASCII) return;
  esm_OutMemStream bytes(esm_IO_BINARY);
  formsA.write(bytes, valueA);
  if (!ebs_textTakesWhole<Value>(bytes.data(), bytes.size(), formsA)) return;
  throw ert_Error("%s: %s saved in this form under the name '%s' loads back as another %s", sigA, messageA,
                  fileA != nullptr ? fileA : "", nounA);
}

// sigA is the save's signature, for the refusal above.
template <class Value, class Forms = ebs_ValueForms>
void ebs_saveFixedValue(const Value& valueA, const char* fileA, esm_IOType ioTypeA, const char* sigA,
                        const Forms& formsA = Forms()) {
  ebs_refuseTextShapedSave(valueA, fileA, ioTypeA, sigA, "the value", "value", formsA);
  esm_SaveFStream out(ert_String(fileA), ioTypeA);
  formsA.write(out, valueA);
  out.close();
}

// The save of a value whose forms cannot be taken for each other (the
// command's: its binary form holds a zero byte, its text none).
template <class Value>
void ebs_saveValue(const Value& valueA, const char* fileA, esm_IOType ioTypeA) {
  esm_SaveFStream out(ert_String(fileA), ioTypeA);
  valueA.write(out);
  out.close();
}

// Sets inA's io type by the rule above. The form detected from the first
// byte took most binary saves of a fixed-size value for text (a complex 0.1
// starts with 0xCD, a pixel with its own first byte) and refused them, a
// name's picture extension took a text save for binary, and then a file of
// exactly the binary length read as binary whatever it held: the text
// "(1 + i2)" loaded as the complex (5.69e-13, 3.96e-14), "1.00" as the
// version 808463921, without an error.
template <class Value, class Forms = ebs_ValueForms>
void ebs_settleValueForm(esm_InFStream& inA, int64 binarySizeA, const Forms& formsA = Forms()) {
  const int64 length = inA.length();
  if (length == binarySizeA) {
    uint8 head[16];
    const bool text = length <= static_cast<int64>(sizeof(head)) && inA._peek(head, length) == length &&
                      ebs_textTakesWhole<Value>(head, length, formsA);
    if (text) {
      inA.ioType(esm_IO_ASCII);
    } else if (inA.ioType() == esm_IO_ASCII) {
      inA.ioType(esm_IO_BINARY);
    }
    return;
  }
  // A stream that cannot tell its length (not a regular file) reads as detected.
  if (inA.ioType() == esm_IO_ASCII || length < 0) return;
  int64 at = 0;
  uint8 block[4096];
  while (at < length) {
    const int64 want = length - at < static_cast<int64>(sizeof(block)) ? length - at : sizeof(block);
    const int64 n = inA._read(block, want);
    if (n <= 0) break;
    if (memchr(block, 0, static_cast<size_t>(n)) != nullptr) break;
    at += n;
  }
  const bool text = at >= length;
  inA.seek(0, 0);
  if (text) inA.ioType(esm_IO_ASCII);
}

template <class Value, class Forms = ebs_ValueForms>
void ebs_loadFixedValue(Value& valueA, const char* fileA, int64 binarySizeA, const Forms& formsA = Forms()) {
  esm_InFStream in(ert_String(fileA), esm_IO_DETECT);
  ebs_settleValueForm<Value>(in, binarySizeA, formsA);
  formsA.read(in, valueA);
}

#endif  // KERNEL_COMMON_SRC_BASIC_VALUEFILE_INTERNAL_H_
