// ebs_Command: one line of command text and the position of its current
// token. Tokens are found on demand by scanning from that position: quoted
// strings (quotes kept, no escapes), numbers, words, runs of punctuation;
// blanks and tabs separate them and '#' ends the line's tokens. Every
// position stays within 0 and the text's length, also after reading a
// stored index (clamped). Not an ebs_Object and not created by class id.
#ifndef KERNEL_COMMON_SRC_BASIC_COMMAND_H_
#define KERNEL_COMMON_SRC_BASIC_COMMAND_H_

#include "Kernel/common/src/Basic/classid.h"
#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/outstream.h"
#include "Kernel/common/src/Basic/refcounted.h"
#include "Kernel/common/src/Basic/string.h"

class ebs_Command : public ert_RefCounted {
 public:
  ebs_Command() : index(0) {}
  ebs_Command(const ert_String& textA) : text(textA), index(0) { rewind(); }
  ebs_Command(const ebs_Command& commandA) : ert_RefCounted(), text(commandA.text), index(commandA.index) {}
  ~ebs_Command() override {}
  virtual const ebs_ClassId& classId() const;

  ebs_Command& operator=(const ert_String& textA);
  ebs_Command& operator=(const ebs_Command& commandA);
  bool operator==(const ebs_Command& commandA) const { return text == commandA.text && index == commandA.index; }

  void clear();
  void resetIndex() { index = 0; }
  void rewind() { index = skipBlanks(0); }

  bool isPunctuation(char charA) const;
  int32 tokenEnd(int32 startA) const;
  int32 skipBlanks(int32 startA) const;
  int32 tokenCount() const;
  // Steps behind the current token; true while a token remains.
  bool next();
  ebs_String token() const;
  // Token number indexA counting the current one as 1 (0 and 1 both give it).
  ebs_String token(int32 indexA) const;
  ebs_String operator++(int);
  ebs_String operator++();

  esm_OutStream& write(esm_OutStream& outA) const;
  esm_InStream& read(esm_InStream& inA);
  void save(const char* fileA, esm_IOType ioTypeA) const;
  void load(const char* fileA);

  ebs_String text;
  int32 index;

 private:
  void step() { index = skipBlanks(tokenEnd(index)); }
  ebs_String tokenAt(int32 startA) const;
};

#endif  // KERNEL_COMMON_SRC_BASIC_COMMAND_H_
