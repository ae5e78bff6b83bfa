#include "Kernel/common/src/API/statuscnv.h"

#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/API/testing/api_test_util.h"
#include "Kernel/common/src/Basic/boxed.h"

namespace {

using epi_test::err;
using epi_test::errorOf;
using epi_test::formOf;

class StatusCnv : public epi_test::ApiTest {
 protected:
  // The module section as the base writes it for a new converter.
  static std::string sectionOf(esm_IOType typeA) {
    std::string form = formOf(epi_StatusCnv(), typeA);
    return form.substr(0, typeA == esm_IO_ASCII ? form.find("epi_StatusCnv version") : form.size() - 12);
  }
  static uint32 run(const epi_StatusCnv& cnvA, uint32 statusA) {
    epi_CommonDCR dcr;
    dcr.storedStatus().word = statusA;
    cnvA.in(dcr);
    EXPECT_EQ(dcr.storedStatus().word, statusA);  // the caller's own word stays
    return const_cast<epi_StatusCnv&>(cnvA).out().storedStatus().word;
  }
};

TEST_F(StatusCnv, AppliesTheBitRuleToEveryCarrier) {
  struct Case {
    uint32 andMask, xorMask, old, expected;
  };
  for (const Case& c : {Case{0xFFFFFFFFu, 0u, 0x81000005u, 0x81000005u},  // defaults: unchanged
                        Case{0u, 0u, 0x81000005u, 0u},
                        Case{0x7FFFFFFFu, 0x80000000u, 0x01000005u, 0x81000005u},   // approves
                        Case{0x7FFFFFFFu, 0u, 0x81000005u, 0x01000005u},            // rejects
                        Case{0xFFFFFFFFu, 0x80000000u, 0x81000005u, 0x01000005u},   // inverts
                        Case{0x0000FF00u, 0x00F0000Fu, 0x12345678u, 0x00F0560Fu}}) {
    SCOPED_TRACE(c.old);
    epi_StatusCnv cnv;
    cnv.statusAndE.word = c.andMask;
    cnv.statusXorE.word = c.xorMask;
    EXPECT_EQ(run(cnv, c.old), c.expected);
  }
  // Set to process approved carriers only, an unapproved one passes as it is.
  epi_StatusCnv strict;
  strict.processApprovedOnlyE = true;
  strict.statusAndE.word = 0;
  EXPECT_EQ(run(strict, 0x00000007u), 0x00000007u);
  EXPECT_EQ(run(strict, 0x80000007u), 0u);
}

TEST_F(StatusCnv, StoredFormsAndCopies) {
  epi_StatusCnv cnv;
  EXPECT_FALSE(cnv.processApprovedOnlyE);
  cnv.statusAndE.word = 0x7FFFFFFFu;
  cnv.statusXorE.word = 0x80000000u;
  cnv.moduleIdE = 4;
  std::string text = formOf(cnv);
  size_t body = text.find("epi_StatusCnv version");
  ASSERT_NE(body, std::string::npos);
  EXPECT_EQ(text.substr(body),
            "epi_StatusCnv version = 2.00 \n#new status = ( (old status) & (status and) ) ^ (status xor)\n"
            "status AND = 0X7FFFFFFF\nstatus XOR = 0X80000000\n#### END OF epi_StatusCnv ####\n");
  std::string binary = formOf(cnv, esm_IO_BINARY);
  EXPECT_EQ(binary.substr(binary.size() - 12), std::string("\xc8\0\0\0\xff\xff\xff\x7f\0\0\0\x80", 12));

  epi_StatusCnv back;
  epi_test::readFrom(back, text);
  EXPECT_EQ(back.statusAndE.word, 0x7FFFFFFFu);
  EXPECT_EQ(back.statusXorE.word, 0x80000000u);
  EXPECT_EQ(back.moduleIdE, 4);
  // Decimal masks read too.
  epi_test::readFrom(back, sectionOf(esm_IO_ASCII) + "epi_StatusCnv version = 2.00\nstatus AND = 255\nstatus XOR = 0X10");
  EXPECT_EQ(back.statusAndE.word, 255u);
  EXPECT_EQ(back.statusXorE.word, 16u);
  EXPECT_NE(errorOf([&] { epi_test::readFrom(back, sectionOf(esm_IO_ASCII) + "epi_StatusCnv version = 2.01\n"); })
                .find("newer"),
            std::string::npos);
  EXPECT_NE(errorOf([&] {
              epi_test::readFrom(back, sectionOf(esm_IO_ASCII) + "epi_StatusCnv version = 2.00\nstatus XOR = 1\n");
            }),
            "(no error)");

  // Copies carry the masks, never the module part.
  epi_StatusCnv copied(cnv);
  EXPECT_EQ(copied.moduleIdE, 0);
  EXPECT_EQ(copied.statusXorE.word, 0x80000000u);
  epi_StatusCnv assigned;
  assigned.moduleIdE = 8;
  static_cast<epi_Module&>(assigned) = cnv;
  EXPECT_EQ(assigned.moduleIdE, 8);
  EXPECT_EQ(assigned.statusAndE.word, 0x7FFFFFFFu);
  EXPECT_EQ(errorOf([&] { assigned = ebs_IntObj(1); }),
            err("ebs_Object& epi_StatusCnv::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'ebs_IntObj&' into 'epi_StatusCnv&'"));
}

}  // namespace
