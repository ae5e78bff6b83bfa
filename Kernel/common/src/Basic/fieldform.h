// The stored form of small records that their owner writes inline, without
// class tag or version: in text, lines of labelled values ("x = 3 y = 4")
// and parenthesised tables ("thr arr = (1,2,3)"), each line ended by the
// stream's line end; in binary the values alone, in the same order. The
// reader expects every label in order (the stream's parse error otherwise)
// and leaves the fields read before a failure as read.
#ifndef KERNEL_COMMON_SRC_BASIC_FIELDFORM_H_
#define KERNEL_COMMON_SRC_BASIC_FIELDFORM_H_

#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/outstream.h"

class esm_FieldWriter {
 public:
  explicit esm_FieldWriter(esm_OutStream& outA) : out_(outA), text_(outA.ioType() == esm_IO_ASCII) {}
  // "label value", a blank before every pair but a line's first.
  template <class Type>
  esm_FieldWriter& operator()(const char* labelA, Type valueA) {
    if (text_) {
      if (!first_) out_.write(" ");
      out_.write(labelA);
    }
    first_ = false;
    out_.write(valueA);
    return *this;
  }
  // labelA (ending in "(") then the values separated by "," without blanks,
  // ")" and a line end.
  template <class Type>
  esm_FieldWriter& table(const char* labelA, const Type* valuesA, int32 countA) {
    if (text_) out_.write(labelA);
    for (int32 i = 0; i < countA; ++i) {
      if (text_ && i > 0) out_.write(",");
      out_.write(valuesA[i]);
    }
    if (text_) out_.write(")");
    return endLine();
  }
  esm_FieldWriter& endLine() {
    if (text_) out_.newLine();
    first_ = true;
    return *this;
  }

 private:
  esm_OutStream& out_;
  bool text_;
  bool first_ = true;
};

class esm_FieldReader {
 public:
  explicit esm_FieldReader(esm_InStream& inA) : in_(inA), text_(inA.ioType() == esm_IO_ASCII) {}
  template <class Type>
  esm_FieldReader& operator()(const char* labelA, Type& valueA) {
    if (text_) in_.expect(labelA);
    in_.read(valueA);
    return *this;
  }
  template <class Type>
  esm_FieldReader& table(const char* labelA, Type* valuesA, int32 countA) {
    if (text_) in_.expect(labelA);
    for (int32 i = 0; i < countA; ++i) {
      if (text_ && i > 0) in_.expect(",");
      in_.read(valuesA[i]);
    }
    if (text_) in_.expect(")");
    return *this;
  }

 private:
  esm_InStream& in_;
  bool text_;
};

#endif  // KERNEL_COMMON_SRC_BASIC_FIELDFORM_H_
