// Data carrier handle operations whose argument is part of the handle's own
// carrier: a buffer in the gray plane putGrayImage handed out, the carrier's
// own user data (as a block to store, to read back into, or holding the
// carrier's own memory form), the handle's own carrier assigned or copied
// into it, the handle given itself. All sound (the carrier reads such
// arguments aside); each row runs in a child, where a sanitizer report ends
// it. The plane as a frame to put is in sdkdcr_test.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Kernel/common/src/Basic/bytearr.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/SDK/sdkdcr.h"
#include "Kernel/common/src/SDK/sdkinit.h"

namespace {

class SdkAliasing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vtk_init(); }
};

// The user data block the carrier holds.
uint8* userDataOf(vtk_DCR& dcrA) {
  ebs_Object* object = dcrA.commonDCR()->objectPtr(epi_USER_DATA);
  ebs_ByteArr* bytes = dynamic_cast<ebs_ByteArr*>(object);
  return bytes != nullptr ? bytes->data : nullptr;
}

TEST_F(SdkAliasing, GivenItsOwnCarrierOrBlocks) {
  fa_test::expectEachHoldsInChild({
      {"gray image read into its own plane",
       [] {
         vtk_DCR dcr;
         uint8* own = dcr.putGrayImage(6, 2);
         for (int i = 0; i < 12; ++i) own[i] = static_cast<uint8>(5 * i + 1);
         int w = 0, h = 0;
         dcr.getImage(vtk_GRAY_BYTE, &w, &h, own, 12);
         bool same = w == 6 && h == 2;
         for (int i = 0; i < 12; ++i) same = same && own[i] == 5 * i + 1;
         return same;
       }},
      {"user data stored from a part of its own block",
       [] {
         vtk_DCR dcr;
         std::vector<uint8> bytes(40);
         for (int i = 0; i < 40; ++i) bytes[i] = static_cast<uint8>(i * 3);
         dcr.putUserData(bytes.data(), 40);
         dcr.putUserData(userDataOf(dcr) + 8, 30);
         std::vector<uint8> back(30);
         return dcr.userDataSize() == 30 && dcr.getUserData(back.data(), 30) == 30 &&
                std::memcmp(back.data(), bytes.data() + 8, 30) == 0;
       }},
      {"user data read back into its own block",
       [] {
         vtk_DCR dcr;
         std::vector<uint8> bytes(20);
         for (int i = 0; i < 20; ++i) bytes[i] = static_cast<uint8>(i + 100);
         dcr.putUserData(bytes.data(), 20);
         uint8* own = userDataOf(dcr);
         return dcr.getUserData(own + 4, 16) == 16 && std::memcmp(own + 4, bytes.data(), 16) == 0;
       }},
      {"carrier read from its own memory form in its user data",
       [] {
         vtk_DCR dcr;
         dcr.imageID(42);
         std::vector<uint8> form(dcr.writeMemSize());
         dcr.write(form.data(), static_cast<int32>(form.size()));
         dcr.imageID(7);
         dcr.putUserData(form.data(), static_cast<uint32>(form.size()));
         dcr.read(userDataOf(dcr), static_cast<int32>(form.size()));
         return dcr.imageID() == 42 && dcr.userDataSize() == 0;
       }},
      {"handle assigned its own carrier, itself, and copied from itself",
       [] {
         vtk_DCR dcr;
         dcr.imageID(9);
         dcr.approved(true);
         dcr = *dcr.commonDCR();
         dcr = dcr;
         dcr >> dcr;
         dcr.copy(dcr);
         return dcr.imageID() == 9 && dcr.approved();
       }},
      {"image tag put from its own tag",
       [] {
         vtk_DCR dcr;
         dcr.putImageTag("portrait");
         dcr.putImageTag(dcr.commonDCR()->imageTag().cStr());
         char tag[9] = {};
         dcr.getImageTag(tag, 8);
         return std::strcmp(tag, "portrait") == 0;
       }},
  });
}

}  // namespace
