/*
 * Exercises the object base, its counted pointers, the boxed values, version numbers, data
 * carriers and bit fields by writing objects to text, bytes or files and comparing the result with
 * literal forms. Objects are then read back, and failures are compared with the complete message
 * text, so a changed word in a message or one byte of a stored form breaks a test here. Both
 * fixtures run ebs_init() before their first test, because reading and creating objects look
 * classes up by name or id. The small helpers at the top turn an object into a string and a string
 * back into an object.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/bitfield.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/codeversion.h"
#include "Kernel/common/src/Basic/datacarrier.h"
#include "Kernel/common/src/Basic/fstream.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/streamerror.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Basic/test_util.h"

namespace {

using fa_test::bytesOf;
using fa_test::errorOf;



std::string textOf(const ebs_Object& objectA) {
  ebs_String text;
  objectA.writeToString(text);
  return text.cStr();
}

// The string is built with an explicit length, since the binary form contains zero bytes that
// would otherwise end it early.
std::string binaryOf(const ebs_Object& objectA, esm_IOType typeA = esm_IO_BINARY) {
  ert_TmplArr<uint8> arr;
  objectA.writeToByteArr(arr, typeA);
  return std::string(reinterpret_cast<const char*>(arr.data), static_cast<size_t>(arr.size()));
}

void readText(ebs_Object& objectA, const std::string& textA) { objectA.readFromString(ebs_String(textA.c_str())); }

class ObjectTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ebs_init(); }
};

// A class derived from the carrier so that one can be built and copied.
class TestCarrier : public ebs_DataCarrier {};

// A boxed value accepts the tag of a different object class and then reads the value in its own
// way. What fails is a tag naming a class that is no object (ebs_String) or no class at all
// (ebs_Nothing), each with its own message.
TEST_F(ObjectTest, BaseReadChecksTheTagOnly) {
  ebs_IntObj target;
  EXPECT_EQ(
      "ert_Error esm_InStream parse error in line 1:\nesm_InStream& ebs_Object(ebs_IntObj)::read( esm_InStream& inA ): "
      "reading file of class 'ebs_String' which is not an object\n",
      errorOf([&] { readText(target, "ebs_String x"); }));
  EXPECT_EQ(
      "ert_Error esm_InStream parse error in line 1:\nesm_InStream& ebs_Object(ebs_IntObj)::read( esm_InStream& inA ): "
      "Error reading class id from file. Original error message:\nert_Error const ebs_ClassId& ebs_LibId::libId( const "
      "char* nameA ) const: could not find class 'ebs_Nothing' in library 'Basic'\n",
      errorOf([&] { readText(target, "ebs_Nothing 1"); }));
  readText(target, "ebs_FloatObj 7");  // any object class passes the base check
  EXPECT_EQ(7, target.value);
  EXPECT_TRUE(ebs_IntObj(1) == ebs_IntObj(2) ? false : true);
  ebs_Object& base = target;
  // The qualified call bypasses virtual dispatch and runs the base comparison, which looks at the
  // class alone: 7 equals 99 because both are ebs_IntObj, while an ebs_FloatObj of the same value
  // 7 is unequal.
  EXPECT_TRUE(base.ebs_Object::operator==(ebs_IntObj(99)));
  EXPECT_FALSE(base.ebs_Object::operator==(ebs_FloatObj(7)));
}

// Follows refCount through each way a pointer can get an object: create() leaves the pointer sole
// owner at 1, and a copy shares the object at 2.
TEST_F(ObjectTest, CountedPointersAdoptShareAndRelease) {
  ebs_ObjectPtr ptr;
  ptr.create(ebs_classId("ebs_IntObj"));
  EXPECT_EQ(1, ptr->refCount);
  {
    ebs_ObjectPtr other(ptr);
    EXPECT_EQ(2, ptr->refCount);
    // Assigning the object already held takes one reference and gives one up, so the count stays
    // at 2.
    other = ptr.get();
    EXPECT_EQ(2, ptr->refCount);
  }
  EXPECT_EQ(1, ptr->refCount);
  ebs_IntObj member(5);
  {
    // An object on the stack starts with count 1 of its own. The pointer raises that to 2 and
    // drops it back to 1, so its release never reaches zero and does not delete the stack object.
    ebs_ObjectPtr onMember(&member);
    EXPECT_EQ(2, member.refCount);
  }
  EXPECT_EQ(1, member.refCount);
  // A failed create() must leave the old object in place. Both failures are tried, a class not
  // derived from ebs_Object and one that cannot be created, and the address is compared
  // afterwards.
  ebs_Object* before = ptr.get();
  EXPECT_EQ("ert_Error ebs_ObjectPtr& ebs_ObjectPtr::create( const ebs_ClassId& classIdA ): 'ebs_ObjectRef' is not derived from ebs_Object",
            errorOf([&] { ptr.create(ebs_classId("ebs_ObjectRef")); }));
  EXPECT_EQ("ert_Error ebs_Object* ebs_create( uint32 classIdA ): creation of class 'ebs_Object' is disabled or not implemented",
            errorOf([&] { ptr.create(ebs_classId("ebs_Object")); }));
  EXPECT_EQ(before, ptr.get());
  ptr = static_cast<ebs_Object*>(nullptr);
  EXPECT_TRUE(ptr.isNull());

  // 2^40 does not fit in 32 bits, so a clone that passed through int32 would lose the value. The
  // clone starts at count 1, owned by the pointer alone.
  ebs_Int64Obj big(int64(1) << 40);
  ebs_ObjectPtr copy = big.clone();
  EXPECT_EQ(1, copy->refCount);
  EXPECT_EQ(int64(1) << 40, static_cast<ebs_Int64Obj&>(*copy).value);
  EXPECT_TRUE(*copy == big);
}

TEST_F(ObjectTest, BoxedValueForms) {
  EXPECT_EQ("ebs_IntObj 0 ", textOf(ebs_IntObj()));
  // Six bytes of class tag, then 42 (0x2a) as four bytes, lowest first. The length of 10 is given
  // because the literal holds zero bytes.
  EXPECT_EQ(std::string("\0\0\x1a\0\0\0\x2a\0\0\0", 10), binaryOf(ebs_IntObj(42)));
  // Text keeps six significant digits: 1234567 is written as 1.23457e+06 and comes back as
  // 1234570. The binary form below returns 1234567.125 exactly.
  EXPECT_EQ("ebs_DoubleObj 1.23457e+06 ", textOf(ebs_DoubleObj(1234567)));
  ebs_DoubleObj d;
  readText(d, textOf(ebs_DoubleObj(1234567)));
  EXPECT_NEAR(1234570.0, d.value, 1e-6);
  ert_TmplArr<uint8> arr;
  ebs_DoubleObj(1234567.125).writeToByteArr(arr, esm_IO_BINARY);
  d.readFromByteArr(arr, esm_IO_DETECT);
  EXPECT_EQ(1234567.125, d.value);

  // Conversion from float cuts toward zero, so 2.7 gives 2 and -2.7 gives -2, not -3.
  EXPECT_EQ(2, ebs_IntObj(ebs_FloatObj(2.7f)).value);
  EXPECT_EQ(-2, ebs_IntObj(ebs_FloatObj(-2.7f)).value);
  ebs_Int64Obj i64;
  // The cast selects the assignment from a general ebs_Object, which decides by the source's class
  // at run time. ebs_Int64Obj takes ebs_IntObj and ebs_FloatObj but refuses ebs_DoubleObj.
  i64 = static_cast<const ebs_Object&>(ebs_IntObj(-5));
  EXPECT_EQ(-5, i64.value);
  i64 = static_cast<const ebs_Object&>(ebs_FloatObj(-2.5f));
  EXPECT_EQ(-2, i64.value);
  EXPECT_EQ("ert_Error ebs_Object& ebs_Int64Obj::operator=( const ebs_Object& objectA ): cannot convert class 'ebs_DoubleObj&' into 'ebs_Int64Obj&'",
            errorOf([&] { i64 = static_cast<const ebs_Object&>(ebs_DoubleObj(1)); }));
  ebs_FloatObj f(3);
  EXPECT_EQ("ert_Error ebs_Object& ebs_FloatObj::operator=( const ebs_Object& objectA ): cannot convert class 'ebs_IntObj&' into 'ebs_FloatObj&'",
            errorOf([&] { f = static_cast<const ebs_Object&>(ebs_IntObj(1)); }));
  // The refused assignment has left the former value untouched.
  EXPECT_EQ(3, f.value);
  // Values of different boxed classes compare unequal even when the numbers match.
  EXPECT_FALSE(ebs_IntObj(1).operator==(ebs_FloatObj(1.0f)));
  EXPECT_FALSE(ebs_FloatObj(1.0f).operator==(ebs_IntObj(1)));
  // Floats are compared as numbers, not as bits: 0.0 and -0.0 differ in the sign bit and are still
  // equal.
  EXPECT_TRUE(ebs_FloatObj(0.0f) == ebs_FloatObj(-0.0f));

  ebs_IntObj i;
  readText(i, "ebs_IntObj -17");
  EXPECT_EQ(-17, i.value);
  readText(i, "ebs_IntObj 0x1F");
  EXPECT_EQ(31, i.value);
  readText(d, "ebs_FloatObj 2.5");
  EXPECT_EQ(2.5, d.value);
  // A complete tag followed by two of the four value bytes, so the tag is accepted and the failure
  // comes from reading the int32.
  const uint8 shortData[] = {0, 0, 0x1a, 0, 0, 0, 1, 2};
  esm_InMemStream shortIn(shortData, sizeof(shortData), esm_IO_DETECT);
  EXPECT_EQ("ert_Error esm_InStream parse error:\nvoid esm_InStream::read( int32& int32A ): could not read binary value\n",
            errorOf([&] { i.read(shortIn); }));

  ebs_ObjectPtr fresh;
  std::string text = "ebs_Int64Obj 12";
  esm_InMemStream in(text.data(), static_cast<int64>(text.size()), esm_IO_ASCII);
  ebs_Int64Obj::readNew(fresh, in);
  EXPECT_EQ(1, fresh->refCount);
  EXPECT_EQ(12, static_cast<ebs_Int64Obj&>(*fresh).value);
}

TEST_F(ObjectTest, VersionLinesAndValues) {
  const ebs_ClassId& cid = ebs_classId("ebs_CodeVersion");
  struct Row {
    bool tag;
    const char* text;
  } rows[] = {{true, "1.00\n"}, {false, "ebs_CodeVersion version = 1.00\n"}};
  for (const Row& row : rows) {
    esm_OutMemStream out(esm_IO_ASCII);
    // With the last argument true, the caller has already written the class tag and just the
    // number follows. With false, the class name and "version = " come first. Reader and writer
    // must be given the same flag.
    ebs_writeVersion(out, cid, 100, row.tag);
    EXPECT_EQ(row.text, bytesOf(out));
    esm_InMemStream in(out.data(), out.size(), esm_IO_ASCII);
    EXPECT_EQ(100, ebs_version(in, cid, 100, row.tag));
  }
  // A version line reads back as the version written, from 0 to the largest;
  // a negative one has none (it read back as another version).
  for (int32 version : {0, 99, INT32_MAX}) {
    SCOPED_TRACE(version);
    esm_OutMemStream out(esm_IO_ASCII);
    ebs_writeVersion(out, cid, version, true);
    esm_InMemStream in(out.data(), out.size(), esm_IO_ASCII);
    // INT32_MAX as the class's version keeps the check for newer data from firing, so the number
    // read is all that is tested.
    EXPECT_EQ(version, ebs_version(in, cid, INT32_MAX, true));
  }
  for (int32 version : {-5, -105, INT32_MIN}) {
    SCOPED_TRACE(version);
    esm_OutMemStream out(esm_IO_ASCII);
    EXPECT_EQ("ert_Error void ebs_writeVersion( esm_OutStream& outA, const ebs_ClassId& cidA, int32 versionA, bool "
              "tagWrittenA ): version number '" + std::to_string(version) + "' has no text form",
              errorOf([&] { ebs_writeVersion(out, cid, version, false); }));
    // The refusal comes before any output, so the stream is still empty. The binary form has no
    // such limit and carries negative numbers through.
    EXPECT_EQ(0, out.size());
    esm_OutMemStream binary(esm_IO_BINARY);
    ebs_writeVersion(binary, cid, version, true);
    esm_InMemStream in(binary.data(), binary.size(), esm_IO_BINARY);
    EXPECT_EQ(version, ebs_version(in, cid, INT32_MAX, true));
  }
  const uint8 v101[] = {101, 0, 0, 0};
  esm_InMemStream in101(v101, 4, esm_IO_BINARY);
  EXPECT_EQ("ert_Error int32 ebs_version( ebs_InStream& inA, const ebs_ClassId& cidA, int32 versionA ):\nreading stream "
            "data into class 'ebs_CodeVersion'\nversion number '101' of stream data is newer than version number '100' of class",
            errorOf([&] { ebs_version(in101, cid, 100, true); }));
  // Older data is accepted and its own number, 99, is returned, not the class's 100.
  const uint8 v99[] = {99, 0, 0, 0};
  esm_InMemStream in99(v99, 4, esm_IO_BINARY);
  EXPECT_EQ(99, ebs_version(in99, cid, 100, true));
  // The two readers treat the digits after the point differently. ebs_version takes a decimal
  // number times 100, rounded: "1.5" gives 150 and "1.014" gives 101. ebs_Version::read takes two
  // whole numbers, first * 100 + second: "1.5" gives 105 and "1.014" gives 114. They agree on the
  // two-digit form that is written. In the overflow rows, 42949673.00 would be 4294967300, which
  // wrapped to 32 bits is 4.
  struct Text {
    const char* text;
    int32 viaVersion;
    int32 viaValue;
  } texts[] = {{"1.05", 105, 105}, {"1.5", 150, 105}, {"2.01", 201, 201}, {"1.014", 101, 114}, {"1.2.3", 120, 102},
                   // Past int32: held at its ends, never wrapped into an older version.
                   {"42949673.00", INT32_MAX, INT32_MAX}, {"1.4294967296", 143, INT32_MAX},
                   {"-21474837.00", INT32_MIN, INT32_MIN}, {"99999999999999999999.5", INT32_MAX, INT32_MAX}};
  for (const Text& t : texts) {
    SCOPED_TRACE(t.text);
    esm_InMemStream a(t.text, static_cast<int64>(strlen(t.text)), esm_IO_ASCII);
    EXPECT_EQ(t.viaVersion, ebs_version(a, cid, INT32_MAX, true));
    esm_InMemStream b(t.text, static_cast<int64>(strlen(t.text)), esm_IO_ASCII);
    ebs_Version v;
    v.read(b);
    EXPECT_EQ(t.viaValue, v.version);
  }
  // ebs_Version::read needs the point and a second number; a lone "2" is an error, not 2.00.
  esm_InMemStream two("2", 1, esm_IO_ASCII);
  ebs_Version v;
  EXPECT_EQ("ert_Error ebs_Version& ebs_Version::read( esm_InStream& inA ): could not parse version number '2'",
            errorOf([&] { v.read(two); }));
  esm_OutMemStream out(esm_IO_ASCII);
  ebs_Version(201).write(out);
  EXPECT_EQ("2.01 ", bytesOf(out));
  EXPECT_EQ("ert_Error void ebs_Version::checkNewer( const ebs_Version& versionA, ebs_ClassId classIdA ) const: in class "
            "'ebs_CodeVersion' of version '1.00':\nDetected data block with higher version number '1.01'.\nProbably an "
            "update of the Orn library is required.",
            errorOf([&] { ebs_Version(100).checkNewer(ebs_Version(101), cid); }));
  // An equal version passes; the check raises for a higher one.
  ebs_Version(100).checkNewer(ebs_Version(100), cid);
  EXPECT_STREQ("10.00", ebs_Version(1000).toString().cStr());
}

TEST_F(ObjectTest, CodeVersionForms) {
  EXPECT_EQ(
      "ebs_CodeVersion ebs_CodeVersion version = 1.00 \nmajor =  0\nminor =  0\nupdate = 0\nbuild =  0\ntag = \"\"\n",
      textOf(ebs_CodeVersion()));
  ebs_CodeVersion rc(5, 1, 0, 1234, ert_String("rc1"));
  // The expected bytes are the six-byte tag, five int32 (the class version 100, then the four
  // numbers) and the tag string with its closing zero, hence 4 bytes for "rc1".
  std::string expected("\0\0\x22\0\0\0", 6);
  const int32 ints[] = {100, 5, 1, 0, 1234};
  expected.append(reinterpret_cast<const char*>(ints), sizeof(ints));
  expected.append("rc1", 4);
  EXPECT_EQ(expected, binaryOf(rc));
  ebs_CodeVersion back;
  readText(back, textOf(rc));
  EXPECT_TRUE(back == rc);
  // The tag string takes part in equality, and its case counts.
  EXPECT_FALSE(back == ebs_CodeVersion(5, 1, 0, 1234, ert_String("RC1")));
  EXPECT_FALSE(back.operator==(ebs_IntObj(5)));
  EXPECT_EQ("ert_Error void ebs_Version::checkNewer( const ebs_Version& versionA, ebs_ClassId classIdA ) const: in class "
            "'ebs_CodeVersion' of version '1.00':\nDetected data block with higher version number '1.01'.\nProbably an "
            "update of the Orn library is required.",
            errorOf([&] { readText(back, "ebs_CodeVersion ebs_CodeVersion version = 1.01 major = 1"); }));
  EXPECT_EQ("ert_Error ebs_Object& ebs_CodeVersion::operator=( const ebs_Object& objectA ): cannot convert class 'ebs_IntObj&' into 'ebs_CodeVersion&'",
            errorOf([&] { ebs_CodeVersion bad{static_cast<const ebs_Object&>(ebs_IntObj(1))}; }));
  ebs_CodeVersion x(1, 2, 3, 4, ert_String("x"));
  // free() drops the tag string but keeps the four numbers; toString() then ends without a
  // trailing space.
  x.free();
  EXPECT_STREQ("1.2.3.4", x.toString().cStr());
  x.set(1, 2, 3, 4, ert_String("beta"));
  EXPECT_STREQ("1.2.3.4 beta", x.toString().cStr());
}

TEST_F(ObjectTest, DataCarrierStatusAndForms) {
  TestCarrier carrier;
  EXPECT_FALSE(carrier.approved());
  EXPECT_EQ(0x40000000u, carrier.status().word);
  // With both upper bits stored, status() reports the top one alone: 0xC0000000 becomes
  // 0x80000000. Bit 30 by itself is reported unchanged.
  carrier.storedStatus().word = 0xC0000000u;
  EXPECT_EQ(0x80000000u, carrier.status().word);
  carrier.storedStatus().word = 0x40000000u;
  EXPECT_EQ(0x40000000u, carrier.status().word);
  carrier.storedStatus().word = 0x11;
  EXPECT_EQ("ebs_DataCarrier status = 0X11\n", textOf(carrier));
  TestCarrier other;
  // Equality ignores the status: carrier was just given 0x11 and other was never changed.
  EXPECT_TRUE(other == carrier);
  // Both sides are cast so that the virtual assignment from ebs_Object runs, instead of the one
  // the compiler generates for TestCarrier.
  static_cast<ebs_Object&>(other) = static_cast<const ebs_Object&>(carrier);
  EXPECT_EQ(0x11u, other.storedStatus().word);
  // The status is read as decimal or, with a 0x prefix, as hexadecimal: 17 and 0x11 are the same
  // word.
  readText(other, "ebs_DataCarrier status = 17");
  EXPECT_EQ(0x11u, other.storedStatus().word);
  readText(other, "ebs_DataCarrier status = 0x12");
  EXPECT_EQ(0x12u, other.storedStatus().word);
  EXPECT_EQ("ert_Error ebs_Object& ebs_DataCarrier::operator=( const ebs_Object& objectA ) : cannot convert class 'ebs_IntObj&' into 'ebs_DataCarrier&'",
            errorOf([&] { static_cast<ebs_Object&>(other) = static_cast<const ebs_Object&>(ebs_IntObj(1)); }));
  EXPECT_EQ("ert_Error ebs_DataCarrier::ebs_DataCarrier( const ebs_DataCarrier& )  : should not be called expicitely",
            errorOf([&] { ebs_DataCarrier copy(carrier); }));
  carrier.storedStatus().word = 0xffffffffu;
  carrier.resetStatus();
  EXPECT_EQ(0x40000000u, carrier.status().word);
  // TestCarrier has no classId() of its own, so clone() asks for an ebs_DataCarrier by id, a class
  // that cannot be created that way.
  EXPECT_EQ("ert_Error ebs_Object* ebs_create( uint32 classIdA ): creation of class 'ebs_DataCarrier' is disabled or not implemented",
            errorOf([&] { (void)carrier.clone(); }));
}

TEST_F(ObjectTest, BitField) {
  ebs_BitField bits(0);
  bits.bit(0, true);
  bits.bit(4, true);
  esm_OutMemStream text(esm_IO_ASCII);
  bits.write(text);
  // Bits 0 and 4 make 1 + 16 = 17, written as 0X11 with no trailing space.
  EXPECT_EQ("0X11", bytesOf(text));
  esm_OutMemStream bin(esm_IO_BINARY);
  bits.write(bin);
  EXPECT_EQ(std::string("\x11\0\0\0", 4), bytesOf(bin));
  ebs_BitField zero(0);
  // With no bit set, the results lie just outside 0 to 31 on either side, so callers must test for
  // them before using them as a bit position.
  EXPECT_EQ(-1, zero.highestBit());
  EXPECT_EQ(32, zero.lowestBit());
  ebs_BitField top(0x80000000u);
  EXPECT_EQ(31, top.highestBit());
  EXPECT_EQ(31, top.lowestBit());
  // The bit number is taken modulo 32: 33 addresses bit 1, which gives the word 2.
  zero.bit(33, true);
  EXPECT_EQ(2u, zero.word);
}

class FileObjectTest : public fa_test::ScratchDir {
 protected:
  // Repeated here because the hook belongs to one test suite; these tests may be run without those
  // of ObjectTest.
  static void SetUpTestSuite() { ebs_init(); }
};

TEST_F(FileObjectTest, SaveLoadAndFileVersionMessage) {
  std::string name = dir + "v.ebs";
  ebs_CodeVersion(1, 2, 3, 4, ert_String("t")).save(name.c_str(), esm_IO_BINARY);
  ebs_CodeVersion back;
  back.load(name.c_str());
  EXPECT_STREQ("1.2.3.4 t", back.toString().cStr());
  // The same load() reads the binary file above and this text file, so the form is recognised from
  // the contents.
  ebs_IntObj(7).save(name.c_str(), esm_IO_ASCII);  // replaces the contents
  ebs_IntObj i;
  i.load(name.c_str());
  EXPECT_EQ(7, i.value);
  EXPECT_EQ("esm_NotFoundError void esm_OutFStream::open( const char* fileA, esm_IOType ioTypeA ): (File '') Path not found",
            errorOf([&] { ebs_IntObj(1).save(nullptr, esm_IO_ASCII); }));

  // Writes a bare version number without a class tag, which is what ebs_version expects when its
  // last argument is true. The file must be closed before the stream opens it, or the four bytes
  // could still sit in the buffer.
  FILE* f = fopen(name.c_str(), "wb");
  const int32 v = 101;
  fwrite(&v, 4, 1, f);
  fclose(f);
  esm_InFStream in(ert_String(name.c_str()), esm_IO_BINARY);
  // For a file stream the message names the file, where the memory stream earlier said "stream
  // data".
  EXPECT_EQ("ert_Error int32 ebs_version( ebs_InStream& inA, const ebs_ClassId& cidA, int32 versionA ):\nreading file '" +
                name + "' into class 'ebs_Test'\nversion number '101' of file is newer than version number '100' of class",
            errorOf([&] { ebs_version(in, ebs_classId("ebs_Test"), 100, true); }));
}

}  // namespace
