#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/API/commondcr.h"
#include "Kernel/common/src/API/dcrinput.h"
#include "Kernel/common/src/API/testing/api_test_util.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imageinfo.h"
#include "Kernel/common/src/Image/imagelib.h"

namespace {

using epi_test::err;
using epi_test::errorOf;

const std::string kEmptyBlock(
    "\x26\0\0\0\xc1\xcd\xc0\xcd\xe9\0\0\0"
    "\0\x04\x02\xb0\0\0"
    "\0\0\0\x01"
    "\0\x04\x20\0\0\0"
    "\0\x04\x0a\0\0\0"
    "\0\0\0\0",
    38);

const char kReadSig[] = "int32 epi_CommonDCR::readFromMem( const void* memPtrA, int32 memSizeInBytesA ):\n";

class CarrierForms : public epi_test::ApiTest {
 protected:
  static std::string blockOf(const epi_CommonDCR& dcrA) {
    std::string block(static_cast<size_t>(dcrA.memSize()), '\0');
    EXPECT_EQ(dcrA.writeToMem(block.data(), static_cast<int32>(block.size())), static_cast<int32>(block.size()));
    return block;
  }
  // The carrier's block with the layout bit of its status cleared (and the
  // byte sum made to fit): a block stored in the old layout.
  static std::string oldLayoutBlock(const epi_CommonDCR& dcrA) {
    std::string block = blockOf(dcrA);
    const size_t statusHigh = 12 + 6 + 3;  // header, class tag, status bits 24-31
    block[statusHigh] = static_cast<char>(block[statusHigh] & ~0x01);
    uint32 sum = 0;
    for (size_t i = 12; i < block.size(); ++i) sum += static_cast<uint8>(block[i]);
    for (int i = 0; i < 4; ++i) block[8 + i] = static_cast<char>(sum >> (8 * i));
    return block;
  }
};

TEST_F(CarrierForms, EmptyCarrierBlockByteForByte) {
  epi_CommonDCR dcr;
  EXPECT_EQ(dcr.memSize(), 38);
  EXPECT_EQ(blockOf(dcr), kEmptyBlock);
  epi_CommonDCR back;
  back.setApproved(true);
  back.set(epi_USER1);
  EXPECT_EQ(back.readFromMem(kEmptyBlock.data(), 38), 38);
  EXPECT_EQ(back.objectSet().size(), 0);
  EXPECT_EQ(back.storedStatus().word, 0x01000000u);
  EXPECT_EQ(epi_test::formOf(dcr), "epi_CommonDCR status = 0X1000000\nebs_ObjectSet end_of_list\n");
}

TEST_F(CarrierForms, WriteRefusesShortBuffersUntouched) {
  epi_CommonDCR dcr;
  dcr.setConfidence(0.25f);
  int32 size = dcr.memSize();
  for (int32 given : {size - 1, 0, -5}) {
    SCOPED_TRACE(given);
    std::string buffer(static_cast<size_t>(size), 'x');
    EXPECT_EQ(errorOf([&] { dcr.writeToMem(buffer.data(), given); }),
              err("int32 epi_CommonDCR::writeToMem( void* memPtrA, int32 memSizeInBytesA ) const:\nInsufficient memory "
                  "allocated (memSizeInBytesA = " +
                  std::to_string(given) + "); required is at least " + std::to_string(size) + " bytes\n"));
    EXPECT_EQ(buffer, std::string(static_cast<size_t>(size), 'x'));
  }
}

// A null buffer goes to the memory stream's open, which refuses it: for a
// write only once the size given passes, for a read whatever the size.
TEST_F(CarrierForms, NullBuffersRaiseTheStreamsOpenError) {
  epi_CommonDCR dcr;
  const int32 size = dcr.memSize();
  const std::string outOpen =
      err("bool esm_OutMemStream::open( void* blockA, int64 sizeA, esm_IOType ioTypeA ): blockA is NULL");
  const std::string inOpen =
      err("bool esm_InMemStream::open( const void* blockA, int64 sizeA, esm_IOType ioTypeA  ): blockA is NULL");
  struct Row {
    const char* name;
    bool write;
    int32 size;
    const std::string& error;
  };
  const Row rows[] = {
      {"write, size enough", true, size, outOpen},
      {"read, a block's size", false, size, inOpen},
      {"read, size 0", false, 0, inOpen},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    epi_CommonDCR target;
    target.setImageID(4);
    EXPECT_EQ(errorOf([&] {
                if (row.write) {
                  dcr.writeToMem(nullptr, row.size);
                } else {
                  target.readFromMem(nullptr, row.size);
                }
              }),
              row.error);
    EXPECT_EQ(target.imageID(), 4);
  }
}

TEST_F(CarrierForms, ReadChecksSizeIdentifierAndSumBeforeChanging) {
  epi_CommonDCR source;
  source.setConfidence(0.75f);
  std::string block = blockOf(source);
  int32 total = static_cast<int32>(block.size());
  std::string wrongId = block;
  wrongId[5] = 0;
  std::string changed = block;
  changed[total - 1] ^= 1;
  std::string small(kEmptyBlock);
  small[0] = 11;
  const std::string mismatch = err(std::string(kReadSig) + "Memory size mismatch (size of data block = " +
                                   std::to_string(total) + ") data might be corrupt\n");
  struct Case {
    const char* name;
    std::string bytes;
    int32 size;
    std::string error;
  };
  const Case cases[] = {
      {"buffer one short", block, total - 1, mismatch},
      {"wrong identifier", wrongId, total, err(std::string(kReadSig) + "Identifier mismatch. Input data is corrupt.\n")},
      {"wrong identifier and too large", wrongId, total - 1, mismatch},
      {"changed payload", changed, total, err(std::string(kReadSig) + "Checksum incorrect. Input data is corrupt.\n")},
      // A total of 11 sums no bytes, so the empty block's sum no longer fits.
      {"total below the header", small, 38, err(std::string(kReadSig) + "Checksum incorrect. Input data is corrupt.\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    epi_CommonDCR target;
    target.setImageID(4);
    EXPECT_EQ(errorOf([&] { target.readFromMem(c.bytes.data(), c.size); }), c.error);
    EXPECT_EQ(target.imageID(), 4);
  }
  std::string longer = block + "tail";
  epi_CommonDCR back;
  EXPECT_EQ(back.readFromMem(longer.data(), total + 4), total);
  EXPECT_EQ(back.confidence(), 0.75f);
  EXPECT_NE(errorOf([&] { back.readFromMem(block.data(), 11); }), "(no error)");
  // The carrier is read within the block's stated total, as its sum is: a
  // total of 12 (or less) with the sum 0, or a total cut 4 bytes short of the
  // carrier's form with the sum of what it still covers, no longer reads the
  // carrier from the bytes after the block: the stream's parse error at the
  // block's end refuses it (a block with no payload before anything of the
  // target changed).
  struct Understated {
    int32 stated;
  } understatedRows[] = {{12}, {5}, {-1}, {total - 4}};
  for (const Understated& row : understatedRows) {
    SCOPED_TRACE(row.stated);
    std::string understated = block;
    for (int i = 0; i < 4; ++i) understated[i] = static_cast<char>(static_cast<uint32>(row.stated) >> (8 * i));
    uint32 sum = 0;
    for (int32 i = 12; i < row.stated; ++i) sum += static_cast<uint8>(understated[i]);
    for (int i = 0; i < 4; ++i) understated[8 + i] = static_cast<char>(sum >> (8 * i));
    epi_CommonDCR target;
    target.setImageID(4);
    EXPECT_NE(errorOf([&] { target.readFromMem(understated.data(), total); }), "(no error)");
    if (row.stated <= 12) {
      EXPECT_EQ(target.imageID(), 4);
    }
  }
}

// A frame is the carrier's main cargo: its byte image must come back out of
// the memory block pixel for pixel.
TEST_F(CarrierForms, ByteImageComesBackOutOfTheBlock) {
  eim_ByteImage frame(7, 5);
  for (int32 i = 0; i < frame.size(); ++i) frame.data[i] = static_cast<uint8>(i * 37);
  epi_CommonDCR dcr;
  epi_putByteImage(dcr, frame);
  std::string block = blockOf(dcr);
  epi_CommonDCR back;
  EXPECT_EQ(back.readFromMem(block.data(), static_cast<int32>(block.size())), static_cast<int32>(block.size()));
  const auto* image = dynamic_cast<const eim_ByteImage*>(&back.image(epi_MAIN_BYTE_IMAGE));
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(*image == frame);
}

TEST_F(CarrierForms, TemporaryEntriesNeverLeave) {
  epi_CommonDCR dcr;
  dcr.set(epi_MAIN_BYTE_IMAGE, eim_classIdOf(eim_CID_ByteImage));
  dcr.set(epi_TOOLKIT_GRAPH, egp_classIdOf(egp_CID_SpatialGraph));
  dcr.set(epi_TEMPORARY_TYPES);
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    std::string form = epi_test::formOf(dcr, type);
    EXPECT_TRUE(dcr.objectSet().contains(epi_TOOLKIT_GRAPH));
    epi_CommonDCR back;
    epi_test::readFrom(back, form, type);
    EXPECT_TRUE(back.objectSet().contains(epi_MAIN_BYTE_IMAGE));
    EXPECT_TRUE(back.objectSet().contains(epi_TEMPORARY_TYPES));
    EXPECT_FALSE(back.objectSet().contains(epi_TOOLKIT_GRAPH));
  }
}

}  // namespace

namespace {

TEST_F(CarrierForms, FailedReadKeepsWhatWasRead) {
  epi_CommonDCR dcr;
  dcr.set(epi_AGE, ebs_basicClassId(ebs_CID_IntObj));
  epi_CommonDCR sharer;
  sharer = dcr;
  EXPECT_NE(errorOf([&] {
              epi_test::readFrom(dcr, "epi_CommonDCR status = 0x81000010\nebs_ObjectSet id = 45065 ebs_ObjectRef to "
                                      "ebs_IntObj 4\nid = 45066 ebs_ObjectRef to ebs_IntObj x\nend_of_list\n");
            }),
            "(no error)");
  EXPECT_EQ(dcr.storedStatus().word, 0x81000010u);
  EXPECT_TRUE(dcr.objectSet().contains(epi_USER1));
  EXPECT_FALSE(dcr.objectSet().contains(epi_AGE));
  EXPECT_TRUE(sharer.objectSet().contains(epi_USER1));

  // An old-layout conversion that fails keeps the entries converted before it.
  // The block is made old by its status bytes: the writer always says the
  // current layout, which its set is written in.
  epi_CommonDCR old;
  old.setApproved(true);
  old.set(0x100, ebs_basicClassId(ebs_CID_IntObj));
  old.set(0x101, ebs_basicClassId(ebs_CID_IntObj));
  std::string block = oldLayoutBlock(old);
  EXPECT_NE(errorOf([&] { dcr.readFromMem(block.data(), static_cast<int32>(block.size())); }), "(no error)");
  EXPECT_EQ(dcr.storedStatus().word, 0x80000000u);
  EXPECT_EQ(dcr.objectSet().size(), 1);
  EXPECT_TRUE(dcr.objectSet().contains(epi_MAIN_BYTE_IMAGE));
}

// A carrier whose status lacks the layout bit while its set holds current
// ids: left so by a read refused after its status (as stored), or cleared by
// a caller. Its forms said the old layout over a set written in the current
// one, so they read back as another carrier: the binary form re-keyed (or
// refused), the text form with the layout bit and the image description
// added. Each form now reads into a new carrier that writes it again as it is.
TEST_F(CarrierForms, FormsSayTheLayoutTheSetIsWrittenIn) {
  struct Row {
    const char* name;
    void (*make)(epi_CommonDCR&);
  };
  const Row rows[] = {
      {"text read refused after an old status",
       [](epi_CommonDCR& dcrA) {
         EXPECT_NE(errorOf([&] {
                     epi_test::readFrom(dcrA, "epi_CommonDCR status = 0x80000010\nebs_ObjectSet id = 45065 "
                                              "ebs_ObjectRef to ebs_IntObj 4\nid = 45066 ebs_ObjectRef to x");
                   }),
                   "(no error)");
       }},
      {"text read refused inside the status",
       [](epi_CommonDCR& dcrA) {
         dcrA.setImageID(3);
         EXPECT_NE(errorOf([&] { epi_test::readFrom(dcrA, "epi_CommonDCR status = 1e20\n"); }), "(no error)");
       }},
      {"binary conversion refused",
       [](epi_CommonDCR& dcrA) {
         epi_CommonDCR old;
         old.set(0x100, ebs_basicClassId(ebs_CID_IntObj));
         old.set(0x101, ebs_basicClassId(ebs_CID_IntObj));
         std::string block = oldLayoutBlock(old);
         EXPECT_NE(errorOf([&] { dcrA.readFromMem(block.data(), static_cast<int32>(block.size())); }), "(no error)");
       }},
      {"status cleared by a caller",
       [](epi_CommonDCR& dcrA) {
         dcrA.setImageID(5);
         dcrA.set(epi_MAIN_IMAGE_INFO, eim_classIdOf(eim_CID_ImageInfo));
         dcrA.resetStatus();
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    epi_CommonDCR dcr;
    row.make(dcr);
    ASSERT_EQ(dcr.storedStatus().word & epi_CommonDCR::kCurrentLayout, 0u);
    const uint32 status = dcr.storedStatus().word;
    for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
      SCOPED_TRACE(type == esm_IO_ASCII ? "text" : "binary");
      const std::string form = epi_test::formOf(dcr, type);
      epi_CommonDCR back;
      EXPECT_EQ(errorOf([&] { epi_test::readFrom(back, form, type); }), "(no error)");
      EXPECT_EQ(epi_test::formOf(back, type), form);
      EXPECT_EQ(back.storedStatus().word, status | epi_CommonDCR::kCurrentLayout);
      EXPECT_EQ(back.objectSet().size(), dcr.objectSet().size());
    }
    // Writing changes nothing of the carrier itself.
    EXPECT_EQ(dcr.storedStatus().word, status);
  }
}

TEST_F(CarrierForms, TextOldLayoutKeepsItsIds) {
  epi_CommonDCR dcr;
  epi_test::readFrom(dcr, "epi_CommonDCR status = 0x80000000\nebs_ObjectSet id = 257 ebs_ObjectRef to ebs_IntObj 4\n"
                          "end_of_list\n");
  EXPECT_EQ(dcr.storedStatus().word, 0x81000000u);
  EXPECT_TRUE(dcr.objectSet().contains(0x101));
}

}  // namespace
