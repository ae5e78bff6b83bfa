/*
 * Converts three enumerations to and from their names and moves them through streams. One constant
 * descriptor per enumeration feeds shared helpers, and the public functions mostly pick the
 * descriptor and cast between the enumeration and int32. In text mode the stream operators carry
 * names, and values outside the table are rejected in both directions. In binary mode they pass
 * the raw number through without consulting the table. The integer pair at the end bypasses the
 * names in either mode.
 */
#include "Kernel/common/src/FaceRecognition/simnorm.h"

#include <cstring>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/string.h"

namespace {

// One enumeration's names (in value order) and its two error texts.
struct EnumNames {
  // The position in this array is the enumerator's value, so the values must start at 0 and have
  // no gaps.
  const char* const* names;
  // Must equal the length of names: a larger count lets lookups run past the array, a smaller one
  // makes the last names unknown.
  int32 count;
  const char* parseError;
  // Formatted with '%lu', so the argument passed has to be an unsigned long.
  const char* nameError;
};

const char* const kCmplNames[] = {"vfr_ABS_ONLY", "vfr_PHS_ONLY", "vfr_ABS_PHS_CONCAT", "vfr_ABS_PHS_INTERL"};
const char* const kSimNormNames[] = {"vfr_SIM_NORM_MAX", "vfr_SIM_NORM_AVG", "vfr_SIM_NORM_RMS"};
const char* const kSimTypeNames[] = {
    "vfr_RAW_SIM",         "vfr_RAW_SIM_DEV",      "vfr_SUB_MEAN",    "vfr_SUB_MEAN_DEV",
    "vfr_SUB_MAX_1",       "vfr_SUB_MAX_1_DEV",    "vfr_SUB_MAX_2",   "vfr_SUB_MAX_2_DEV",
    "vfr_SUB_4_MAX_2",     "vfr_SUB_4_MAX_2_DEV",  "vfr_SUB_8_MAX_2", "vfr_SUB_8_MAX_2_DEV",
    "vfr_SUB_16_MAX_2",    "vfr_SUB_16_MAX_2_DEV", "vfr_SUB_32_MAX_2", "vfr_SUB_32_MAX_2_DEV",
    "vfr_0_1_SIM"};

const EnumNames kCmpl = {kCmplNames, 4, "vfr_CmplVecDataType vfr_cmplVecDataType( const char* nameA ): could not parse '%s'",
                         "const char* vfr_name( vfr_CmplVecDataType cmplVecDataTypeA ): unhandled type value '%lu'"};
const EnumNames kSimNorm = {kSimNormNames, 3, "vfr_SimNorm vfr_simNorm( const char* nameA ): could not parse '%s'",
                            "const char* vfr_name( vfr_SimNorm simNormA ): unhandled type value '%lu'"};
// 17 covers values 0 to 16; a new enumerator needs its name appended and this count raised.
const EnumNames kSimType = {kSimTypeNames, 17, "vfr_SimType vfr_simType( const char* nameA ): could not parse '%s'",
                            "const char* vfr_name( vfr_SimType simTypeA ): unhandled type value '%lu'"};

int32 parse(const EnumNames& enumA, const char* nameA) {
  // Null is looked up as the empty string, which matches no name, so it ends in the parse error
  // with '' as its text.
  const char* name = nameA != nullptr ? nameA : "";
  for (int32 i = 0; i < enumA.count; ++i) {
    if (std::strcmp(name, enumA.names[i]) == 0) return i;
  }
  throw ert_Error(enumA.parseError, name);
}

const char* nameOf(const EnumNames& enumA, int32 valueA) {
  // The unsigned cast lets one comparison reject both ends: -1 becomes 4294967295, which is also
  // the number the error shows.
  const uint32 value = static_cast<uint32>(valueA);
  if (value >= static_cast<uint32>(enumA.count)) throw ert_Error(enumA.nameError, static_cast<unsigned long>(value));
  return enumA.names[value];
}

// Text: one token parsed (nothing stored when it matches no name); binary:
// the raw 4 bytes, unchecked.
int32 readValue(esm_InStream& inA, const EnumNames& enumA) {
  if (inA.ioType() == esm_IO_ASCII) {
    ert_String token;
    inA >> token;
    token = ert_wholeToken(token);
    return parse(enumA, token.cStr());
  }
  int32 raw;
  inA.read(raw);
  return raw;
}

void writeValue(esm_OutStream& outA, const EnumNames& enumA, int32 valueA) {
  if (outA.ioType() == esm_IO_ASCII) {
    // The name is looked up before anything is written, so an unknown value throws and leaves the
    // output untouched. No separator is added.
    outA.write(nameOf(enumA, valueA));
  } else {
    outA.write(valueA);
  }
}

}  // namespace

vfr_CmplVecDataType vfr_cmplVecDataType(const char* nameA) {
  return static_cast<vfr_CmplVecDataType>(parse(kCmpl, nameA));
}
vfr_SimNorm vfr_simNorm(const char* nameA) { return static_cast<vfr_SimNorm>(parse(kSimNorm, nameA)); }
vfr_SimType vfr_simType(const char* nameA) { return static_cast<vfr_SimType>(parse(kSimType, nameA)); }

const char* vfr_name(vfr_CmplVecDataType cmplVecDataTypeA) { return nameOf(kCmpl, cmplVecDataTypeA); }
const char* vfr_name(vfr_SimNorm simNormA) { return nameOf(kSimNorm, simNormA); }
const char* vfr_name(vfr_SimType simTypeA) { return nameOf(kSimType, simTypeA); }

esm_InStream& operator>>(esm_InStream& inA, vfr_CmplVecDataType& valueA) {
  // The assignment runs only after readValue returns, so a failed parse leaves valueA as it was.
  valueA = static_cast<vfr_CmplVecDataType>(readValue(inA, kCmpl));
  return inA;
}
esm_OutStream& operator<<(esm_OutStream& outA, vfr_CmplVecDataType valueA) {
  writeValue(outA, kCmpl, valueA);
  return outA;
}
esm_InStream& operator>>(esm_InStream& inA, vfr_SimNorm& simNormA) {
  simNormA = static_cast<vfr_SimNorm>(readValue(inA, kSimNorm));
  return inA;
}
esm_OutStream& operator<<(esm_OutStream& outA, vfr_SimNorm simNormA) {
  writeValue(outA, kSimNorm, simNormA);
  return outA;
}
esm_InStream& operator>>(esm_InStream& inA, vfr_SimType& valueA) {
  valueA = static_cast<vfr_SimType>(readValue(inA, kSimType));
  return inA;
}
esm_OutStream& operator<<(esm_OutStream& outA, vfr_SimType valueA) {
  writeValue(outA, kSimType, valueA);
  return outA;
}

// There is no branch on the stream mode, so text holds a number here. Text from vfr_writeInt
// therefore can't be read with operator>>, which expects a name; in binary the two forms are the
// same.
esm_InStream& vfr_readInt(esm_InStream& inA, vfr_SimNorm& simNormA) {
  int32 raw = 0;
  inA.read(raw);
  simNormA = static_cast<vfr_SimNorm>(raw);
  return inA;
}

esm_OutStream& vfr_writeInt(esm_OutStream& outA, vfr_SimNorm simNormA) {
  outA.write(static_cast<int32>(simNormA));
  return outA;
}
