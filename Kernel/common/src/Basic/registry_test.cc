#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/streamref.h"
#include "Kernel/common/src/Basic/test_util.h"

namespace {

using fa_test::bytesOf;
using fa_test::errorOf;


class RegistryTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { vbs_init(); }
};

std::string written(const ebs_ClassId& cidA, esm_IOType typeA) {
  esm_OutMemStream out(typeA);
  cidA.write(out);
  return std::string(static_cast<const char*>(out.data()), static_cast<size_t>(out.size()));
}

TEST_F(RegistryTest, TagsInTextAndBinary) {
  const ebs_ClassId& floatArr = ebs_classId("ebs_FloatArr");
  EXPECT_EQ(&ebs_basicClassId(ebs_CID_FloatArr), &floatArr);
  EXPECT_EQ("ebs_FloatArr ", written(floatArr, esm_IO_ASCII));
  EXPECT_EQ(std::string("\0\3\7\0\0\0", 6), written(floatArr, esm_IO_OLD_BINARY1));

  const uint8 good[] = {0, 3, 7, 0, 0, 0};
  esm_InMemStream in(good, 6, esm_IO_BINARY);
  ebs_ClassId peeked = ebs_ClassId::peek(in);
  EXPECT_EQ(7u, peeked.number);
  EXPECT_EQ(0, in.tell());
  ebs_ClassId read;
  read.read(in);
  EXPECT_STREQ("ebs_FloatArr", read.name);

  const uint8 old[] = {1, 0, 0, 9, 0, 0, 0, 7, 0};
  esm_InMemStream oldIn(old, sizeof(old), esm_IO_BINARY);
  read.read(oldIn);
  EXPECT_STREQ("ebs_FloatArr", read.name);

  const uint8 zero[] = {0, 3, 0, 0, 0, 0};
  esm_InMemStream zeroIn(zero, 6, esm_IO_BINARY);
  EXPECT_EQ(
      "ert_Error esm_InStream parse error:\nesm_InStream& ebs_ClassId::read( esm_InStream& inA ): binary detection "
      "failed (invalid id value)\n",
      errorOf([&] { read.read(zeroIn); }));
  // A no-class entry with a non-zero number reads as its record; the object
  // reader then refuses it as no object.
  const uint8 noClass[] = {0, 3, 0, 0, 0x40, 0};
  esm_InMemStream noClassIn(noClass, 6, esm_IO_BINARY);
  read.read(noClassIn);
  EXPECT_STREQ("vbs_NoClass", read.name);
  esm_InMemStream noObjectIn(noClass, 6, esm_IO_BINARY);
  ebs_Object object;
  EXPECT_EQ(
      "ert_Error esm_InStream parse error:\nesm_InStream& ebs_Object(ebs_Object)::read( esm_InStream& inA ): reading "
      "file of class 'vbs_NoClass' which is not an object\n",
      errorOf([&] { object.read(noObjectIn); }));
  const uint8 four[] = {4, 0};
  esm_InMemStream fourIn(four, 2, esm_IO_BINARY);
  EXPECT_EQ("ert_Error esm_InStream parse error:\nesm_InStream& ebs_ClassId::read( esm_InStream& inA ): binary detection failed\n",
            errorOf([&] { read.read(fourIn); }));
  // An old tag naming tables that do not exist never reads outside them.
  const uint8 far[] = {1, 9, 0, 0, 0, 200, 0, 7, 0};
  esm_InMemStream farIn(far, sizeof(far), esm_IO_BINARY);
  EXPECT_EQ(
      "ert_Error esm_InStream parse error:\nesm_InStream& ebs_ClassId::read( esm_InStream& inA ): binary detection "
      "failed (invalid id value)\n",
      errorOf([&] { read.read(farIn); }));

  // A text tag ends at its first zero byte only at the end of the data.
  struct ZeroRow {
    const char* name;
    std::string text;
    const char* read;  // the class read, or null where it is refused
  } zeroRows[] = {
      {"name, zero, more name", std::string("ebs_IntObj\0ab 5", 15), nullptr},
      {"name, zero, blank", std::string("ebs_IntObj\0 5", 13), nullptr},
      {"name, zero ending the data", std::string("ebs_IntObj\0", 11), "ebs_IntObj"},
      {"name ending the data", std::string("ebs_IntObj"), "ebs_IntObj"},
  };
  for (const ZeroRow& row : zeroRows) {
    SCOPED_TRACE(row.name);
    esm_InMemStream zeroText(row.text.data(), static_cast<int64>(row.text.size()), esm_IO_ASCII);
    ebs_ClassId tag;
    const std::string error = errorOf([&] { tag.read(zeroText); });
    if (row.read != nullptr) {
      EXPECT_EQ("(no error)", error);
      EXPECT_STREQ(row.read, tag.name);
    } else {
      EXPECT_EQ("ert_Error esm_InStream parse error in line 1:\nesm_InStream& ebs_ClassId::read( esm_InStream& inA ): "
                "class name 'ebs_IntObj' holds a zero byte\n",
                error);
    }
  }

  std::string unknown = "xyz_Class rest";
  esm_InMemStream textIn(unknown.data(), static_cast<int64>(unknown.size()), esm_IO_ASCII);
  ebs_ClassId none = ebs_ClassId::peek(textIn);
  EXPECT_STREQ("ebs_NoClass", none.name);
  EXPECT_EQ(0u, none.number);
  EXPECT_EQ('x', textIn.get());
}

TEST_F(RegistryTest, DerivationAndLookups) {
  EXPECT_TRUE(ebs_classId("ebs_ObjectSSet").isA(ebs_classId("ebs_ObjectCollection")));
  EXPECT_FALSE(ebs_classId("ebs_ObjectSSet").isA(ebs_classId("ebs_Test")));
  for (int32 i = 0; i < ebs_basicClassCount(); ++i) EXPECT_TRUE(ebs_basicClassId(i).isA(ebs_basicClassId(i)));
  EXPECT_FALSE(ebs_classId("ebs_String").isA(ebs_basicClassId(ebs_CID_Object)));

  uint32 number = 0;
  EXPECT_FALSE(ebs_knownClassName("ebs_NoClass", &number));
  EXPECT_TRUE(ebs_knownClassName("ebs_Object", &number));
  EXPECT_EQ(11u, number);
  EXPECT_TRUE(ebs_isValidClassId(11));
  EXPECT_FALSE(ebs_isValidClassId(0));
  EXPECT_FALSE(ebs_isValidClassId(43));
  EXPECT_FALSE(ebs_isValidClassId(15u << 22));
  EXPECT_EQ("ert_Error const ebs_ClassId& ebs_LibId::libId( const char* nameA ) const: could not find class 'ebs_Nope' in library 'Basic'",
            errorOf([] { ebs_classId("ebs_Nope"); }));
  EXPECT_EQ("ert_Error const ebs_LibId& ebs_BranchId::libId( const char* tagA ) const: could not find libary with tag 'zz' in branch 'Kernel'",
            errorOf([] { ebs_classId("ezz_Thing"); }));
  EXPECT_EQ("ert_Error const ebs_ClassId& ebs_classId( const char* classNameA ): could not find branch of class name xThing",
            errorOf([] { ebs_classId("xThing"); }));
  EXPECT_EQ("ert_Error ebs_BranchType ebs_branchType( const char* branchNameA ): branch specifier 'Nope' is not registered",
            errorOf([] { ebs_branchType("Nope"); }));
  EXPECT_EQ(1, ebs_branchType("Application"));
  EXPECT_EQ(0x400000u, ebs_classId("vbs_NoClass").number);
  // A number past the tables read beside them (ASan); now the range error.
  EXPECT_EQ(11u, ebs_ClassId(11u).number);
  for (uint32 outside : {43u, 0x40FFu, 15u << 22, 0xFFFFFFFFu}) {
    char expected[160];
    snprintf(expected, sizeof expected,
             "ert_RangeError ebs_ClassId::ebs_ClassId( uint32 idA ): class number 0x%x names no registered class", outside);
    EXPECT_EQ(expected, errorOf([&] { ebs_ClassId record(outside); }));
  }
}

TEST_F(RegistryTest, RegistrationErrors) {
  EXPECT_EQ("ert_Error ebs_LibId& ebs_LibId::init( int32 sizeA, const ebs_ClassId* classIdArrA, ebs_CreateFPtr createFPtrA, "
            "const ebs_BranchId* branchIdPtrA ): attempt to initialize library 'Basic' in branch 'Kernel' twice",
            errorOf([] { ebs_registerLib(0, ebs_basicClassTable(), ebs_basicClassCount(), ebs_create); }));
  EXPECT_EQ("ert_Error void ebs_registerLib( ebs_LibType libTypeA, ebs_ClassId* classIdArrA, int32 sizeA, "
            "ebs_CreateFPtr createFPtrA ): lib index number '32' is out of range [0, 31]",
            errorOf([] { ebs_registerLib(32, nullptr, 0, nullptr); }));

  static ebs_ClassId mismatched[6] = {{0x1c000, "ezp_NoClass", "ezp_NoClass"}, {0x1c001, "ezp_A", "ebs_Object"},
                                      {0x1c002, "ezp_B", "ebs_Object"},       {0x1c003, "ezp_C", "ebs_Object"},
                                      {0x1c004, "ezp_D", "ebs_Object"},       {0x1c006, "ezp_E", "ebs_Object"}};
  EXPECT_EQ("ert_Error ebs_LibId& ebs_LibId::init( int32 sizeA, const ebs_ClassId* classIdArrA, ebs_CreateFPtr createFPtrA, "
            "const ebs_BranchId* branchIdPtrA ): \ninitializing library 'Zip' in branch 'Kernel':\nmasked class id number "
            "'6' of class 'ezp_E' and class registration position '5' does not match",
            errorOf([] { ebs_registerLib(0x41c, mismatched, 6, nullptr); }));
  EXPECT_EQ(nullptr, mismatched[0].lib);  // checked before any binding

  static ebs_ClassId bases[3] = {{0x1b000, "eai_NoClass", "eai_NoClass"}, {0x1b001, "eai_A", "xyz_NoClass"},
                                 {0x1b002, "eai_B", "xyz_NoClasses"}};
  EXPECT_EQ("ert_Error ebs_ClassId& ebs_ClassId::init( const ebs_LibId* libIdPtrA ): attempt to initialize class 'eai_B': "
            "could not find base class 'xyz_NoClasses'",
            errorOf([] { ebs_registerLib(27, bases, 3, nullptr); }));
  EXPECT_EQ(nullptr, bases[1].base);
  EXPECT_NE(nullptr, bases[1].lib);
  EXPECT_EQ("ert_Error ebs_ClassId& ebs_ClassId::init( const ebs_LibId* libIdPtrA ): attempt to initialize class 'eai_A' twice",
            errorOf([] { bases[1].init(bases[1].lib); }));
}

// A library or branch registered with a negative size (or a branch size
// past the int32 range) holds no records: the checked lookups read no
// record beside its table. Each row in a child: the read is a sanitizer
// report.
TEST_F(RegistryTest, NegativeSizesHoldNoRecords) {
  static ebs_ClassId one[1] = {{0x1a000, "eau_NoClass", "eau_NoClass"}};
  static const ebs_LibId libs[1] = {{0x200, "Lib0", "zz"}};
  struct Row {
    const char* name;
    void (*registerA)();
    uint32 number;
  } rows[] = {
      {"library of size -1", [] { ebs_registerLib(26, one, -1, nullptr); }, 0x1a005u},
      {"branch of size 2^31", [] { ebs_registerBranch(2, libs, 0x80000000u); }, (2u << 22) | (5u << 12) | 1u},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(
        {
          row.registerA();
          bool ok = !ebs_isValidClassId(row.number) &&
                    errorOf([&] { ebs_ClassId record(row.number); }).find("names no registered class") !=
                        std::string::npos;
          exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

TEST_F(RegistryTest, CreateFunctions) {
  ebs_Object* created = ebs_create(ebs_CID_FloatObj);
  EXPECT_EQ(1, created->refCount);
  EXPECT_EQ(ebs_CID_FloatObj, static_cast<int32>(created->classId().number));
  delete created;
  EXPECT_EQ("ert_Error ebs_Object* ebs_create( uint32 classIdA ): creation of class 'ebs_Object' is disabled or not implemented",
            errorOf([] { ebs_create(11); }));
  EXPECT_EQ("ert_Error ebs_Object* ebs_create( uint32 classIdA ): creation of class 'ebs_DataCarrier' is disabled or not implemented",
            errorOf([] { ebs_create(17); }));
  EXPECT_EQ("ert_Error ebs_Object* ebs_create( uint32 classIdA ): cannot create class of type number '43' class is not registred",
            errorOf([] { ebs_create(43); }));
  EXPECT_EQ("ert_Error ebs_Object* vbs_create( uint32 classIdA ): creation of class 'vbs_NoClass' is disabled or not implemented",
            errorOf([] { vbs_create(0x400000); }));
  EXPECT_EQ("ert_Error ebs_Object* vbs_create( uint32 classIdA ): cannot create class of type number '4194305' class is not registred",
            errorOf([] { vbs_create(0x400001); }));
}

TEST_F(RegistryTest, InitsRunOnce) {
  vbs_init();
  ebs_init();
  EXPECT_TRUE(ebs_isValidClassId(ebs_CID_CodeVersion));
  EXPECT_TRUE(esm_stdOut.open());
}

// A fresh process shows the state before any init.
TEST(RegistryDeathTest, NothingIsRegisteredOrAttachedBeforeInit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        bool ok = errorOf([] { ebs_classId("ebs_FloatArr"); }).find("could not find") != std::string::npos;
        ok = ok && errorOf([] { esm_stdOut.write("x"); }) ==
                       "esm_Error bool esm_OutStreamRef::_put( uint8 byteA ): no output stream attached (forgot to "
                       "initialize library ?)";
        ok = ok && errorOf([] { (void)esm_stdOut.open(); }) ==
                       "esm_Error bool esm_OutStreamRef::open() const;: no output stream attached (forgot to initialize "
                       "library ?)";
        ok = ok && !esm_stdIn.open();
        ebs_init();
        ok = ok && ebs_classId("ebs_FloatArr").number == 7;
        exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
