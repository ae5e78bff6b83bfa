#include "Kernel/common/src/Basic/intassoc.h"

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/stringform_internal.h"
#include "Kernel/common/src/Basic/typedarr_internal.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The table's text order: bytes as signed 8-bit values, then the length.
int32 compareTexts(const char* aA, int32 aLengthA, const char* bA, int32 bLengthA) {
  int32 n = aLengthA < bLengthA ? aLengthA : bLengthA;
  for (int32 i = 0; i < n; ++i) {
    int8 a = static_cast<int8>(aA[i]);
    int8 b = static_cast<int8>(bA[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  return aLengthA < bLengthA ? -1 : (aLengthA > bLengthA ? 1 : 0);
}

bool sameText(const ert_String& aA, const ert_String& bA) { return strcmp(aA.cStr(), bA.cStr()) == 0; }

const char* const kEmptyText = "void ebs_IntAssoc::add( const ebs_String& stringA, int32 keyA ): string is empty";
const char* const kTextContained = "void ebs_IntAssoc::add( const ebs_String& stringA, int32 keyA ): stringA already contained";
const char* const kKeyContained = "void ebs_IntAssoc::add( const ebs_String& stringA, int32 keyA ): keyA already contained";

}  // namespace

ebs_IntAssoc::ebs_IntAssoc(const ebs_IntAssoc& intAssocA) : ert_RefCounted(), ebs_Object(), numberOfAssocsE(0) {
  operator=(intAssocA);
}

ebs_IntAssoc& ebs_IntAssoc::operator=(const ebs_IntAssoc& intAssocA) {
  if (this == &intAssocA) return *this;
  stringArrE.size(intAssocA.numberOfAssocsE);
  for (int32 i = 0; i < intAssocA.numberOfAssocsE; ++i) stringArrE[i] = intAssocA.stringArrE[i];
  keyArrE = intAssocA.keyArrE;
  keyIndexArrE = intAssocA.keyIndexArrE;
  numberOfAssocsE = intAssocA.numberOfAssocsE;
  return *this;
}

ebs_Object& ebs_IntAssoc::operator=(const ebs_Object& objectA) {
  const ebs_ClassId& own = ebs_basicClassId(ebs_CID_IntAssoc);
  if (!objectA.isA(own)) {
    throw ert_Error("ebs_Object& ebs_IntAssoc::operator=( const ebs_Object& objectA ): cannot convert class '%s&' into '%s&'",
                    objectA.classId().name, own.name);
  }
  return operator=(static_cast<const ebs_IntAssoc&>(objectA));
}

bool ebs_IntAssoc::operator==(const ebs_IntAssoc& intAssocA) const {
  if (this == &intAssocA) return true;
  if (numberOfAssocsE != intAssocA.numberOfAssocsE) return false;
  for (int32 i = 0; i < numberOfAssocsE; ++i) {
    if (!sameText(stringArrE[i], intAssocA.stringArrE[i]) || keyArrE[i] != intAssocA.keyArrE[i]) return false;
  }
  return true;
}

const ebs_ClassId& ebs_IntAssoc::classId() const { return ebs_basicClassId(ebs_CID_IntAssoc); }

void ebs_IntAssoc::free() {
  stringArrE.free();
  keyArrE.free();
  keyIndexArrE.free();
  numberOfAssocsE = 0;
}

int32 ebs_IntAssoc::stringPosition(const char* textA, int32 lengthA) const {
  int32 low = 0, high = numberOfAssocsE;
  while (low < high) {
    int32 mid = low + (high - low) / 2;
    if (compareTexts(stringArrE[mid].cStr(), stringArrE[mid].length, textA, lengthA) < 0) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}

int32 ebs_IntAssoc::keyPosition(int32 keyA) const {
  int32 low = 0, high = numberOfAssocsE;
  while (low < high) {
    int32 mid = low + (high - low) / 2;
    if (keyArrE[keyIndexArrE[mid]] < keyA) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}

int32 ebs_IntAssoc::entryOfKey(int32 keyA) const {
  int32 p = keyPosition(keyA);
  return p < numberOfAssocsE && keyArrE[keyIndexArrE[p]] == keyA ? keyIndexArrE[p] : -1;
}

int32 ebs_IntAssoc::entryOfString(const ert_String& stringA) const {
  int32 length = ert_textLength(stringA.cStr());
  int32 s = stringPosition(stringA.cStr(), length);
  return s < numberOfAssocsE && sameText(stringArrE[s], stringA) ? s : -1;
}

const ebs_String& ebs_IntAssoc::operator[](int32 keyA) const {
  int32 e = entryOfKey(keyA);
  if (e < 0) throw ert_RangeError("const ebs_String& ebs_IntAssoc::operator[]( int32 keyA ) const: key not contained");
  return stringArrE[e];
}

int32 ebs_IntAssoc::operator[](const ebs_String& stringA) const {
  int32 e = entryOfString(stringA);
  if (e < 0) throw ert_RangeError("int32 ebs_IntAssoc::operator[]( const ebs_String& stringA ) const: string not contained");
  return keyArrE[e];
}

bool ebs_IntAssoc::findKey(const ert_String& stringA, int32& keyA) const {
  int32 e = entryOfString(stringA);
  if (e >= 0) keyA = keyArrE[e];
  return e >= 0;
}

bool ebs_IntAssoc::findString(int32 keyA, ert_String& stringA) const {
  int32 e = entryOfKey(keyA);
  if (e >= 0) stringA = stringArrE[e];
  return e >= 0;
}

bool ebs_IntAssoc::contains(int32 keyA) const { return entryOfKey(keyA) >= 0; }

bool ebs_IntAssoc::contains(const ebs_String& stringA) const { return entryOfString(stringA) >= 0; }

bool ebs_IntAssoc::newKey(int32& keyA) const {
  int32 n = numberOfAssocsE;
  if (n == 0) {
    keyA = 1;
    return true;
  }
  int32 first = keyArrE[keyIndexArrE[0]];
  int32 last = keyArrE[keyIndexArrE[n - 1]];
  if (last < INT32_MAX) {
    keyA = last + 1;
    return true;
  }
  if (first > INT32_MIN) {
    keyA = first - 1;
    return true;
  }
  for (int32 i = 1; i < n; ++i) {
    int32 before = keyArrE[keyIndexArrE[i - 1]];
    if (static_cast<int64>(keyArrE[keyIndexArrE[i]]) > static_cast<int64>(before) + 1) {
      keyA = before + 1;
      return true;
    }
  }
  return false;
}

void ebs_IntAssoc::add(const ebs_String& stringA, int32 keyA) {
  ebs_String text(stringA.cStr());  // a private copy, up to the first zero byte
  if (text.length == 0) throw ert_Error("%s", kEmptyText);
  int32 n = numberOfAssocsE;
  int32 s = stringPosition(text.cStr(), text.length);
  if (s < n && sameText(stringArrE[s], text)) throw ert_Error("%s", kTextContained);
  int32 p = keyPosition(keyA);
  if (p < n && keyArrE[keyIndexArrE[p]] == keyA) throw ert_Error("%s", kKeyContained);
  if (keyArrE.allocatedSize <= n) {
    // Grows to 2n + 2 entries, keeping them; nothing changes if this fails.
    int32 capacity = ebs_arr::grownCapacity(n);
    ert_TmplArr<ebs_String> grown;
    grown.size(capacity);
    for (int32 i = 0; i < n; ++i) grown[i] = stringArrE[i];
    keyArrE.size(capacity, true);
    keyIndexArrE.size(capacity, true);
    stringArrE.free();
    stringArrE.data = grown.data;
    stringArrE.allocatedSize = capacity;
    stringArrE.ownData = true;
    grown.data = nullptr;
    grown.ownData = false;
  }
  stringArrE.sizeE = keyArrE.sizeE = keyIndexArrE.sizeE = n + 1;
  for (int32 i = n; i > s; --i) {
    stringArrE[i] = stringArrE[i - 1];
    keyArrE[i] = keyArrE[i - 1];
  }
  stringArrE[s] = text;
  keyArrE[s] = keyA;
  for (int32 i = 0; i < n; ++i) {
    if (keyIndexArrE[i] >= s) ++keyIndexArrE[i];
  }
  for (int32 i = n; i > p; --i) keyIndexArrE[i] = keyIndexArrE[i - 1];
  keyIndexArrE[p] = s;
  numberOfAssocsE = n + 1;
}

void ebs_IntAssoc::remove(int32 keyA) {
  int32 n = numberOfAssocsE;
  int32 p = keyPosition(keyA);
  if (p >= n || keyArrE[keyIndexArrE[p]] != keyA) {
    throw ert_RangeError("void ebs_IntAssoc::remove( int32 keyA ): key not contained");
  }
  int32 s = keyIndexArrE[p];
  for (int32 i = p; i < n - 1; ++i) keyIndexArrE[i] = keyIndexArrE[i + 1];
  for (int32 i = 0; i < n - 1; ++i) {
    if (keyIndexArrE[i] > s) --keyIndexArrE[i];
  }
  for (int32 i = s; i < n - 1; ++i) {
    stringArrE[i] = stringArrE[i + 1];
    keyArrE[i] = keyArrE[i + 1];
  }
  stringArrE[n - 1] = "";
  numberOfAssocsE = n - 1;
  stringArrE.sizeE = keyArrE.sizeE = keyIndexArrE.sizeE = n - 1;
}

void ebs_IntAssoc::remove(const ebs_String& stringA, int32 keyA) {
  if (!sameText(operator[](keyA), stringA)) {
    throw ert_Error("void ebs_IntAssoc::remove( const ebs_String& stringA, int32 keyA ): string does not fit key");
  }
  remove(keyA);
}

ebs_IntAssoc& ebs_IntAssoc::operator+=(const ebs_IntAssoc& intAssocA) {
  if (this == &intAssocA) return *this;
  for (int32 i = 0; i < intAssocA.numberOfAssocsE; ++i) {
    const ebs_String& text = intAssocA.stringArrE[i];
    int32 key = intAssocA.keyArrE[i];
    int32 byKey = entryOfKey(key);
    int32 byText = entryOfString(text);
    const char* warning =
        "ebs_IntAssoc& ebs_IntAssoc::operator+=( const ebs_IntAssoc& intAssocA ): found association %d -> %s in argument, "
        "conflicts with association %d -> %s already contained";
    if (byKey >= 0) {
      if (!sameText(stringArrE[byKey], text)) ert_warning(warning, key, text.cStr(), key, stringArrE[byKey].cStr());
    } else if (byText >= 0) {
      ert_warning(warning, key, text.cStr(), keyArrE[byText], text.cStr());
    } else {
      add(text, key);
    }
  }
  return *this;
}

ebs_IntAssoc ebs_IntAssoc::operator+(const ebs_IntAssoc& intAssocA) const {
  ebs_IntAssoc sum(intAssocA);
  sum += *this;
  return sum;
}

bool ebs_IntAssoc::stringToBitField(const ert_String& stringA, ebs_BitField& bitFieldA) const {
  bitFieldA.word = 0;
  if (stringA.length == 0) return true;
  if (numberOfAssocsE == 0) return false;
  // A name sets the flag of its key & 31, also for a key beyond bit 31 (the
  // flag is then shared with the name of the lower key).
  auto setBit = [&](const ert_String& nameA) {
    int32 e = entryOfString(nameA);
    if (e < 0) return false;
    bitFieldA.bit(keyArrE[e], true);
    return true;
  };
  ert_String rest(stringA);
  for (;;) {
    const char* bar = strchr(rest.cStr(), '|');
    if (bar == nullptr) return setBit(rest);
    int32 q = static_cast<int32>(bar - rest.cStr());
    // The blank before the bar belongs to the separator; a leading bar
    // leaves no name at all.
    if (q == 0 || !setBit(rest.subString(0, q - 1))) return false;
    rest = q + 2 > rest.length ? ert_String() : rest.subString(q + 2, rest.length);
  }
}

bool ebs_IntAssoc::bitFieldToString(const ebs_BitField& bitFieldA, ert_String& stringA, int16 numberOfBitsA) const {
  if (numberOfAssocsE == 0) return false;
  stringA = "";
  int32 bits = numberOfBitsA > 32 ? 32 : numberOfBitsA;
  bool first = true;
  for (int32 i = 0; i < bits; ++i) {
    if ((bitFieldA.word & (1u << i)) == 0) continue;
    int32 e = entryOfKey(i);
    if (e < 0) return false;
    // A name holding a bar cannot be told from the separator: the list read
    // back named other flags ("a | b" alone came back as a and b).
    if (strchr(stringArrE[e].cStr(), '|') != nullptr) return false;
    if (!first) stringA += " | ";
    stringA += stringArrE[e];
    first = false;
  }
  return true;
}

esm_OutStream& ebs_IntAssoc::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  const char* sig = "esm_OutStream& ebs_IntAssoc::write( esm_OutStream& outA ) const";
  if (outA.ioType() == esm_IO_ASCII) {
    outA.newLine();
    for (int32 i = 0; i < numberOfAssocsE; ++i) {
      outA.write(keyArrE[i]);
      outA.write(" = ");
      // The quoted reader ends a text at its first double quote: such a text
      // is refused (a text holds no zero byte, add keeps it up to the first).
      ebs_writeQuotedString(outA, stringArrE[i], sig);
      outA.newLine();
    }
    outA.write("end_of_list");
    outA.newLine();
    return outA;
  }
  outA.write(numberOfAssocsE);
  for (int32 i = 0; i < numberOfAssocsE; ++i) {
    // The binary text runs to a line feed, which therefore cannot be part of it.
    if (strpbrk(stringArrE[i].cStr(), "\n\r") != nullptr) {
      throw ert_Error("%s: the text of key %i holds a line end, which the binary form cannot carry", sig, keyArrE[i]);
    }
    outA << static_cast<const ert_String&>(stringArrE[i]);
    outA.newLine();
    outA.write(keyArrE[i]);
  }
  return outA;
}

namespace {

// The entries of a stored body in their order, each handed to takeA: the
// binary form, the older counted text form or the text form.
template <class Take>
void readEntries(esm_InStream& inA, const char* sigA, Take& takeA) {
  ebs_String text;
  int32 key = 0;
  if (inA.ioType() != esm_IO_ASCII) {
    int32 n = 0;
    inA.read(n);
    inA.checkCount(n, 5, sigA);  // at least a line feed and a key each
    for (int32 i = 0; i < n; ++i) {
      text.readLine(inA);
      inA.read(key);
      takeA(text, key);
    }
    return;
  }
  if (inA.match("numberOfAssocs =")) {
    int32 n = 0;
    inA.read(n);
    inA.checkCount(n, 3, sigA);
    for (int32 i = 0; i < n; ++i) {
      inA.read(key);
      inA.expect("=");
      inA.skipWhiteSpace();
      text.readLine(inA);
      takeA(text, key);
    }
    return;
  }
  bool quoted = false;
  for (bool firstEntry = true; !inA.match("end_of_list"); firstEntry = false) {
    if (inA.eof()) inA.parseError("%s: the list ends without end_of_list", sigA);
    inA.read(key);
    inA.skipWhiteSpace();
    inA.expect("=");
    inA.skipWhiteSpace();
    if (firstEntry) quoted = !inA.eof() && inA._peek() == '"';
    if (quoted) {
      inA >> text;
    } else {
      text.readLine(inA);
    }
    takeA(text, key);
  }
}

}  // namespace

// Each entry is checked as add checks it, in its order, and the tables are
// built once at the end (also when a later entry fails, from the entries
// before it). Added one by one, every entry shifted and renumbered the
// tables: a stored list of n entries took n^2 / 2 steps, a few megabytes of
// it minutes.
esm_InStream& ebs_IntAssoc::read(esm_InStream& inA) {
  // The texts are held until the read is done: a stream over one of them
  // read it after free had released it.
  ert_TmplArr<ebs_String> held;
  ebs_swapBlocks(stringArrE, held);
  free();
  ebs_Object::read(inA);
  const char* sig = "esm_InStream& ebs_IntAssoc::read( esm_InStream& inA )";
  std::vector<std::pair<std::string, int32>> entries;
  std::set<std::string> texts;  // ordered sets: no input can make their lookups linear
  std::set<int32> keys;
  auto take = [&](const ebs_String& textA, int32 keyA) {
    std::string text(textA.cStr());  // up to the first zero byte, as add keeps it
    if (text.empty()) throw ert_Error("%s", kEmptyText);
    // A text with a line end read from a text form wrote no binary form
    // (the binary text runs to a line feed): refused as the writer does.
    if (text.find_first_of("\n\r") != std::string::npos) {
      throw ert_Error("%s: the text of key %i holds a line end, which the binary form cannot carry", sig, keyA);
    }
    if (texts.count(text) != 0) throw ert_Error("%s", kTextContained);
    if (keys.count(keyA) != 0) throw ert_Error("%s", kKeyContained);
    texts.insert(text);
    keys.insert(keyA);
    entries.emplace_back(std::move(text), keyA);
  };
  auto install = [&] {
    const int32 n = static_cast<int32>(entries.size());
    std::vector<int32> order(static_cast<size_t>(n));
    for (int32 i = 0; i < n; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](int32 aA, int32 bA) {
      const std::string& a = entries[aA].first;
      const std::string& b = entries[bA].first;
      return compareTexts(a.data(), static_cast<int32>(a.size()), b.data(), static_cast<int32>(b.size())) < 0;
    });
    stringArrE.size(n);
    keyArrE.size(n);
    keyIndexArrE.size(n);
    for (int32 i = 0; i < n; ++i) {
      stringArrE[i] = entries[order[i]].first.c_str();
      keyArrE[i] = entries[order[i]].second;
      keyIndexArrE[i] = i;
    }
    std::sort(keyIndexArrE.data, keyIndexArrE.data + n, [this](int32 aA, int32 bA) { return keyArrE[aA] < keyArrE[bA]; });
    numberOfAssocsE = n;
  };
  try {
    readEntries(inA, sig, take);
  } catch (...) {
    install();
    throw;
  }
  install();
  return inA;
}
