/*
 * Checks epi_DataChannel as a bounded first in, first out queue of carriers: what in stores or
 * drops, what out returns, and what survives copying and the stored form. Carriers are told apart
 * by their image id, so order and sharing can be read from that number. A new channel has maximum
 * 0, so a test sets a maximum or reads one before it expects anything to be held. Stored texts are
 * edited or written by hand to reach counts and labels that write would not produce.
 */
#include "Kernel/common/src/API/datachannel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Kernel/common/src/API/testing/api_test_util.h"

namespace {

using epi_test::err;
using epi_test::errorOf;

class DataChannel : public epi_test::ApiTest {
 protected:
  static epi_CommonDCR carrier(int32 idA) {
    epi_CommonDCR dcr;
    dcr.setImageID(idA);
    // A new channel processes approved carriers only, so without this flag in would drop the
    // carrier before it reaches the queue.
    dcr.setApproved(true);
    return dcr;
  }
};

TEST_F(DataChannel, NewChannelStoresNothing) {
  epi_DataChannel channel;
  EXPECT_EQ(channel.maxBufferSize(), 0);
  // With maximum 0 the channel is empty and full at once, since full compares the buffer size 0
  // with 0. The approved carrier is therefore dropped silently.
  channel.in(carrier(1));
  EXPECT_EQ(channel.bufferSize(), 0);
  EXPECT_FALSE(channel.out().approved());
  EXPECT_EQ(errorOf([&] { channel[0]; }),
            "ert_RangeError epi_CommonDCR epi_DataChannel::operator[]( int32 indexA ) const: indexA = '0' is out of "
            "range [0,-1]");
  EXPECT_EQ(errorOf([&] { channel.maxBufferSize(-1); }),
            err("void epi_DataChannel::maxBufferSize( int32 sizeA ): sizeA = -1 < 0"));
  EXPECT_EQ(channel.dataFlowType(), epi_DATA_CONTAINER);
}

TEST_F(DataChannel, QueuesFirstInFirstOutAndDropsWhenFull) {
  epi_DataChannel channel;
  channel.maxBufferSize(2);
  // The third carrier finds the queue full and is dropped; the oldest ones are not pushed out for
  // it.
  for (int32 id : {1, 2, 3}) channel.in(carrier(id));
  EXPECT_TRUE(channel.full());
  EXPECT_TRUE(channel.approved());
  EXPECT_EQ(channel[0].imageID(), 1);
  EXPECT_EQ(channel.bufferSize(), 2);
  EXPECT_EQ(errorOf([&] { channel[2]; }).find("indexA = '2' is out of range [0,1]") != std::string::npos, true);
  // Setting the same maximum returns early and keeps the queue.
  channel.maxBufferSize(2);
  EXPECT_EQ(channel.bufferSize(), 2);
  for (int32 id : {1, 2}) {
    epi_CommonDCR out = channel.out();
    EXPECT_TRUE(out.approved());
    EXPECT_EQ(out.imageID(), id);
  }
  EXPECT_FALSE(channel.out().approved());
  channel.in(carrier(4));
  // A different maximum empties the queue, even when it is larger and the carrier would still fit.
  channel.maxBufferSize(3);
  EXPECT_TRUE(channel.empty());
}

TEST_F(DataChannel, CopiesOrSharesTheIncomingObjects) {
  epi_DataChannel channel;
  channel.maxBufferSize(3);
  epi_CommonDCR a = carrier(1);
  channel.in(a);
  // The channel made a deep copy, so this change does not reach the queued carrier.
  a.setImageID(9);
  EXPECT_EQ(channel[0].imageID(), 1);
  channel.suppressCopyE = true;
  channel.in(a);
  // With suppress copy on the queue shares the caller's objects, so the new id shows through the
  // channel.
  a.setImageID(10);
  EXPECT_EQ(channel[1].imageID(), 10);
  // The qualified call gets past the override, which returns the output carrier. inProcess frees
  // the input carrier after handing its objects over, so nothing is left in it.
  EXPECT_EQ(channel.epi_Module::dcr().objectSet().size(), 0);

  epi_DataChannel copy(channel);
  // Assignment frees the target first, which switches suppress copy off, and then stores the
  // carriers. They are thus deep copies, and the change to 11 below does not reach them.
  EXPECT_FALSE(copy.suppressCopyE);
  EXPECT_EQ(copy.maxBufferSize(), 3);
  ASSERT_EQ(copy.bufferSize(), 2);
  a.setImageID(11);
  EXPECT_EQ(copy[1].imageID(), 10);
}

TEST_F(DataChannel, StoredFormRestoresQueue) {
  epi_DataChannel channel;
  channel.moduleIdE = 6;
  channel.processApprovedOnlyE = false;
  channel.maxBufferSize(3);
  channel.in(carrier(1));
  channel.in(carrier(2));
  std::string text = epi_test::formOf(channel);
  EXPECT_NE(text.find("max buffer size = 3\nbuffer size =     2\nsuppress copy =   false\nepi_CommonDCR"),
            std::string::npos);
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    epi_DataChannel back;
    epi_test::readFrom(back, epi_test::formOf(channel, type), type);
    EXPECT_EQ(back.moduleIdE, 6);
    EXPECT_EQ(back.maxBufferSize(), 3);
    ASSERT_EQ(back.bufferSize(), 2);
    EXPECT_EQ(back[1].imageID(), 2);
  }
  const std::string head = "epi_DataChannel epi_Module version = 2.01 module id = 0 process approved only = false ";
  epi_DataChannel back;
  // Every stored carrier is read and handed in: those past the maximum are
  // dropped as a full queue drops them, and a negative count reads none.
  std::string more = text;
  // The replaced label and value are exactly 19 characters long, so the rest of the form stays
  // intact.
  more.replace(more.find("max buffer size = 3"), 19, "max buffer size = 1");
  epi_test::readFrom(back, more);
  ASSERT_EQ(back.bufferSize(), 1);
  EXPECT_EQ(back[0].imageID(), 1);
  std::string none = text;
  // The five blanks keep the search from matching inside the line "max buffer size = 3".
  none.replace(none.find("buffer size =     2"), 19, "buffer size =     -1");
  epi_test::readFrom(back, none);
  EXPECT_EQ(back.maxBufferSize(), 3);
  EXPECT_EQ(back.bufferSize(), 0);
  EXPECT_EQ(errorOf([&] { epi_test::readFrom(back, head + "max buffer size = -1 buffer size = 0 suppress copy = false"); }),
            err("void epi_DataChannel::maxBufferSize( int32 sizeA ): sizeA = -1 < 0"));
  // Each label ends in its blank: a value right after the '=' is refused.
  const struct {
    const char* form;
    const char* label;
  } unspaced[] = {
      {"max buffer size =3 buffer size = 0 suppress copy = false", "max buffer size = "},
      {"max buffer size = 3 buffer size =0 suppress copy = false", "buffer size = "},
      {"max buffer size = 3 buffer size = 0 suppress copy =false", "suppress copy = "},
  };
  for (const auto& row : unspaced) {
    SCOPED_TRACE(row.form);
    std::string error = errorOf([&] { epi_test::readFrom(back, head + row.form); });
    EXPECT_NE(error.find(std::string("expected '") + row.label + "'"), std::string::npos) << error;
  }
  // A stored count of carriers the bytes cannot hold is refused before any is read.
  esm_OutMemStream out(esm_IO_BINARY);
  // Writes the module part alone, so the fields of the channel can follow by hand: maximum 1000,
  // count 900, suppress copy off, and no carrier bytes at all.
  epi_DataChannel().epi_Module::write(out);
  out.write(int32(1000));
  out.write(int32(900));
  out.write(false);
  EXPECT_NE(errorOf([&] { epi_test::readFrom(back, fa_test::bytesOf(out), esm_IO_BINARY); }), "(no error)");
  // A large stored maximum costs nothing until carriers arrive.
  epi_test::readFrom(back, head + "max buffer size = 2147483647 buffer size = 0 suppress copy = false");
  EXPECT_EQ(back.maxBufferSize(), 2147483647);
}

// A copy and a read give back the carriers the source held, in order: the
// carrier that was not approved (let in while the source took every carrier)
// survives a target that processes approved carriers only, and a channel read
// again under its own maximum holds the stored carriers alone.
TEST_F(DataChannel, CopyAndReadKeepTheHeldCarriers) {
  epi_DataChannel source;
  // Must be set before in is called, or the carrier that is not approved would never enter the
  // source.
  source.processApprovedOnlyE = false;
  source.maxBufferSize(3);
  source.in(carrier(1));
  epi_CommonDCR unapproved = carrier(2);
  unapproved.setApproved(false);
  source.in(unapproved);
  const std::string text = epi_test::formOf(source);
  std::string strict = text;
  strict.replace(strict.find("process approved only = false"), 29, "process approved only = true");
  const struct {
    const char* name;
    std::function<void(epi_DataChannel&)> make;
  } rows[] = {
      {"assignment", [&](epi_DataChannel& toA) { toA = source; }},
      {"read approved only", [&](epi_DataChannel& toA) { epi_test::readFrom(toA, strict); }},
      {"read again", [&](epi_DataChannel& toA) {
         epi_test::readFrom(toA, text);
         // The second read finds the same maximum, which alone would keep the two queued carriers.
         // The read clears the queue itself, so the count stays 2.
         epi_test::readFrom(toA, text);
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    epi_DataChannel to;
    row.make(to);
    EXPECT_EQ(to.bufferSize(), 2);
    // Skips the index checks when carriers are missing, since operator[] would raise and end the
    // remaining rows.
    if (to.bufferSize() < 2) continue;
    EXPECT_EQ(to[0].imageID(), 1);
    EXPECT_EQ(to[1].imageID(), 2);
    EXPECT_FALSE(to[1].approved());
  }
}

}  // namespace
