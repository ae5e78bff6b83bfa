#include "Kernel/common/src/Basic/command.h"

#include <cstring>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/valuefile_internal.h"

namespace {

bool isBlank(uint8 charA) { return charA == ' ' || charA == '\t'; }

bool isDecimal(uint8 charA) { return charA >= '0' && charA <= '9'; }

bool punctuation(uint8 charA) {
  return (charA >= 0x21 && charA <= 0x2F) || (charA >= 0x3A && charA <= 0x40) || (charA >= 0x5B && charA <= 0x5E);
}

}  // namespace

const ebs_ClassId& ebs_Command::classId() const { return ebs_basicClassId(ebs_CID_Command); }

ebs_Command& ebs_Command::operator=(const ert_String& textA) {
  text = textA;
  rewind();
  return *this;
}

ebs_Command& ebs_Command::operator=(const ebs_Command& commandA) {
  if (this == &commandA) return *this;
  text = commandA.text;
  index = commandA.index;
  return *this;
}

void ebs_Command::clear() {
  text = "";
  index = 0;
}

bool ebs_Command::isPunctuation(char charA) const { return punctuation(static_cast<uint8>(charA)); }

int32 ebs_Command::tokenEnd(int32 startA) const {
  int32 n = text.length;
  if (startA < 0 || startA >= n) return startA;
  const uint8* t = reinterpret_cast<const uint8*>(text.cStr());
  uint8 c = t[startA];
  int32 p = startA + 1;
  if (c == '"') {
    while (p < n && t[p] != '"') ++p;
    return p < n ? p + 1 : n;
  }
  if (isDecimal(c)) {
    while (p < n && !isBlank(t[p]) && t[p] != '#' && (!punctuation(t[p]) || t[p] == '.')) ++p;
    return p;
  }
  if (c == '(' || c == ')' || c == ';') return p;
  if (punctuation(c)) {
    if (c == '#') return startA;
    while (p < n && punctuation(t[p]) && t[p] != '#') ++p;
    return p;
  }
  if (isBlank(c)) return startA;
  while (p < n && !isBlank(t[p]) && !punctuation(t[p])) ++p;
  return p;
}

int32 ebs_Command::skipBlanks(int32 startA) const {
  int32 n = text.length;
  if (startA >= n) return startA;
  int32 p = startA < 0 ? 0 : startA;
  while (p < n && isBlank(static_cast<uint8>(text.cStr()[p]))) ++p;
  return p;
}

int32 ebs_Command::tokenCount() const {
  int32 count = 0;
  int32 p = index;
  for (int32 end = tokenEnd(p); end > p; end = tokenEnd(p)) {
    p = skipBlanks(end);
    ++count;
  }
  return count;
}

bool ebs_Command::next() {
  step();
  return index < text.length && text.cStr()[index] != '#';
}

ebs_String ebs_Command::tokenAt(int32 startA) const {
  ebs_String result;
  if (startA < 0 || startA >= text.length) return result;
  result.append(text.cStr() + startA, tokenEnd(startA) - startA);
  return result;
}

ebs_String ebs_Command::token() const { return tokenAt(index); }

ebs_String ebs_Command::token(int32 indexA) const {
  int32 p = index;
  // Past the last token a step no longer moves: the walk ends there, where
  // a number near INT32_MAX walked 2^31 steps in place.
  for (int32 i = 1; i < indexA; ++i) {
    int32 next = skipBlanks(tokenEnd(p));
    if (next == p) break;
    p = next;
  }
  return tokenAt(p);
}

ebs_String ebs_Command::operator++(int) {
  ebs_String current = token();
  step();
  return current;
}

ebs_String ebs_Command::operator++() {
  step();
  return token();
}

esm_OutStream& ebs_Command::write(esm_OutStream& outA) const {
  // What a form's reader cannot give back is refused before anything is
  // written: a zero byte (both forms took the text up to it and dropped the
  // rest), an index outside the text (the reader moves it into the text) and,
  // in text, a line feed (it ended the text, the rest read as the index label
  // or a parse error), a carriage return (dropped) and leading blanks or
  // tabs (skipped after the label). The binary form carries all of these.
  const char* sig = "esm_OutStream& ebs_Command::write( esm_OutStream& outA ) const";
  const char* chars = text.cStr();
  const size_t n = static_cast<size_t>(text.length);
  if (memchr(chars, 0, n) != nullptr) {
    throw ert_Error("%s: the text '%s' holds a zero byte, which the stored form cannot carry", sig,
                    ert_wholeToken(text).cStr());
  }
  if (index < 0 || index > text.length) {
    throw ert_Error("%s: the index %i lies outside the text of %i characters", sig, index, text.length);
  }
  if (outA.ioType() == esm_IO_ASCII) {
    if (memchr(chars, '\n', n) != nullptr || memchr(chars, '\r', n) != nullptr) {
      throw ert_Error("%s: the text '%s' holds a line end, which the text form cannot carry", sig, chars);
    }
    if (n > 0 && isBlank(static_cast<uint8>(chars[0]))) {
      throw ert_Error("%s: the text '%s' starts with a blank or tab, which the text form cannot carry", sig, chars);
    }
    outA.write("string = ");
    outA << static_cast<const ert_String&>(text);
    outA.newLine();
    outA.write("index =  ");
    outA.write(index);
    outA.newLine();
    return outA;
  }
  outA << static_cast<const ert_String&>(text);
  outA.write(static_cast<uint8>(0));
  outA.write(index);
  return outA;
}

esm_InStream& ebs_Command::read(esm_InStream& inA) {
  // A stream over the command's own text: clearing wrote its zero over the
  // first character, and the text growing freed the rest under the stream.
  // Read aside then, and taken also as far as a refused read came.
  if (esm_readsFromArr(inA, text)) {
    ebs_Command aside;
    try {
      aside.read(inA);
    } catch (...) {
      *this = aside;
      throw;
    }
    *this = aside;
    return inA;
  }
  clear();
  int32 stored = 0;
  if (inA.ioType() == esm_IO_ASCII) {
    inA.expect("string =");
    inA.skipBlanks();
    text.readLine(inA);
    inA.expect("index =");
  } else {
    while (!inA.eof()) {
      char c = static_cast<char>(inA.get());
      if (c == 0) break;
      text += c;
    }
  }
  inA.read(stored);
  // A stored index is outside data: kept within the text so that no scan
  // starts outside it.
  index = stored < 0 ? 0 : (stored > text.length ? text.length : stored);
  return inA;
}

void ebs_Command::save(const char* fileA, esm_IOType ioTypeA) const { ebs_saveValue(*this, fileA, ioTypeA); }

// The form detected from a file's first byte took most binary saves for text
// (the binary form starts with the text itself: "copy a b" saved in binary
// starts with 'c') and read them as the text form (refused, or read as
// another command), and a name's picture extension took a text save for a
// picture's binary form: a saved command did not load back. The two forms a
// save writes cannot be mistaken for each other: the text form holds no zero
// byte, the binary form holds exactly one, its text's terminator, followed by
// the four bytes of the index and the end of the file. A file of either
// shape reads in that form; any other reads as detected, as before.
void ebs_Command::load(const char* fileA) {
  esm_InFStream in(ert_String(fileA), esm_IO_DETECT);
  const int64 length = in.length();
  int64 firstZero = -1;
  int64 at = 0;
  uint8 block[4096];
  while (firstZero < 0 && at < length) {
    const int64 want = length - at < static_cast<int64>(sizeof(block)) ? length - at : sizeof(block);
    const int64 n = in._read(block, want);
    if (n <= 0) break;
    const void* zero = memchr(block, 0, static_cast<size_t>(n));
    if (zero != nullptr) firstZero = at + (static_cast<const uint8*>(zero) - block);
    at += n;
  }
  in.seek(0, 0);
  if (firstZero < 0 && at >= length) {
    in.ioType(esm_IO_ASCII);
  } else if (firstZero == length - 5 && in.ioType() == esm_IO_ASCII) {
    in.ioType(esm_IO_BINARY);
  }
  read(in);
}
