#include "core/ucapture.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/tabformfixture.h"
#include "core/uconfig.h"
#include "core/ufunction2.h"
#include "platform/win/forms.h"
#include "platform/win/paths.h"
#include "platform/win/text.h"

namespace cv {
namespace {

using namespace win;

struct Pixel {
  int b, g, r;
  bool operator==(const Pixel&) const = default;
};

// The bitmap file read back: header fields and pixels.
struct Bitmap {
  explicit Bitmap(const std::string& bytes) : bytes(bytes) {}
  uint32_t U32(size_t at) const {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
  }
  int Width() const { return static_cast<int>(U32(18)); }
  int Height() const { return static_cast<int>(U32(22)); }
  Pixel At(int x, int y) const {
    size_t row = (static_cast<size_t>(Width()) * 3 + 3) & ~size_t{3};
    size_t at = 54 + static_cast<size_t>(Height() - 1 - y) * row + static_cast<size_t>(x) * 3;
    return Pixel{static_cast<unsigned char>(bytes[at]), static_cast<unsigned char>(bytes[at + 1]),
                 static_cast<unsigned char>(bytes[at + 2])};
  }
  std::string bytes;
};

constexpr Pixel kWhite{255, 255, 255}, kLink{255, 0, 0}, kImage{0, 160, 0}, kField{0, 255, 255}, kBar{128, 128, 128};

class CaptureTest : public TabFormFixture {
 protected:
  void SetUp() override {
    TabFormFixture::SetUp();
    Page("shot.test/index.html",
         "<html><body data-scroll=\"300,500\"><a href=\"/x\" data-box=\"10,10,40,20\">x</a>"
         "<img data-box=\"60,10,30,30\"><iframe src=\"/f.html\" data-box=\"100,50,80,60\"></iframe></body></html>");
    Page("shot.test/f.html", "<html><body><input data-box=\"5,5,10,10\"></body></html>");
    Page("set.test/index.html",
         "<html><frameset><frame src=\"/l.html\" data-box=\"0,0,100,100\"><frame src=\"/r.html\" "
         "data-box=\"100,0,100,100\"></frameset></html>");
    Page("set.test/l.html", "<html><body data-scroll=\"100,900\"></body></html>");
    Page("set.test/r.html", "<html><body data-scroll=\"700,200\"></body></html>");
  }
  void TearDown() override {
    ResetModalForms();
    TabFormFixture::TearDown();
  }
  std::string Read(const std::u16string& file) {
    std::string bytes;
    ReadFileBytes(file, &bytes);
    return bytes;
  }
  // The dialog shows its label, then the user sets the size (0: cancels).
  void Dialog(int width, int height, std::u16string* label = nullptr) {
    ExpectModalForm(u"Screenshot", [=](TForm& d) {
      if (label) *label = d.Find(u"Label1")->Caption;
      if (width == 0) return;
      d.Find(u"Width")->SetText(AsciiToWide(std::to_string(width)));
      d.Find(u"Height")->SetText(AsciiToWide(std::to_string(height)));
      d.ModalResult = IDOK;
    });
  }
  std::u16string file_ = u"C:\\shot\\capture.bmp";
};

TEST_F(CaptureTest, VisiblePartIsA24BitBitmapOfWhatThePageHolds) {
  ForceDirectoriesW(u"C:\\shot");
  Tfrmwb* page = Open(u"http://shot.test/");
  MoveWindow(page->wb1().Window(), 0, 0, 201, 150, TRUE);  // odd width: padded rows
  ASSERT_TRUE(CaptureVisiblePart(page, file_));
  Bitmap bmp(Read(file_));
  ASSERT_GE(bmp.bytes.size(), 54u);
  EXPECT_EQ(bmp.bytes.substr(0, 2), "BM");
  EXPECT_EQ(bmp.U32(2), bmp.bytes.size());
  EXPECT_EQ(bmp.U32(10), 54u);
  EXPECT_EQ(bmp.Width(), 201);
  EXPECT_EQ(bmp.Height(), 150);
  EXPECT_EQ(bmp.bytes[28], 24);
  EXPECT_EQ(bmp.bytes.size(), 54u + 604u * 150u);
  EXPECT_EQ(bmp.At(20, 15), kLink);
  EXPECT_EQ(bmp.At(70, 20), kImage);
  EXPECT_EQ(bmp.At(108, 58), kField);  // inside the inline frame's document
  EXPECT_EQ(bmp.At(150, 100), kWhite);
  EXPECT_EQ(bmp.At(5, 5), kWhite);
  EXPECT_EQ(bmp.At(195, 20), kBar);   // the page scrolls: bars drawn
  EXPECT_EQ(bmp.At(20, 140), kBar);
  auto perms = std::filesystem::status(MapPath(file_)).permissions();
  EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);
  // The scroll bars are hidden for the drawing and given back after, in the
  // page and its frame.
  for (WebBrowser* b : {&page->wb1(), page->wb1().Frames()[0].get()}) {
    const auto& scripts = b->Document()->scripts;
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_TRUE(scripts[0].starts_with(u"var oldoverflow;"));
    EXPECT_EQ(scripts[1], u"scrollrestore();");
  }
}

TEST_F(CaptureTest, EntirePageIsCroppedByTheDialogAndTheWindowComesBack) {
  ForceDirectoriesW(u"C:\\shot");
  Tfrmwb* page = Open(u"http://shot.test/");
  HWND view = GetParent(page->wb1().ServerWindow());
  RECT before{};
  GetWindowRect(view, &before);
  std::u16string label;
  Dialog(250, 200, &label);
  HtmlDocument* doc = page->wb1().Document();
  doc->view_height = 100;
  doc->ScrollBy(0, 150);
  ASSERT_GT(doc->scroll_y, 0);
  ASSERT_TRUE(CaptureEntirePage(page, file_));
  EXPECT_EQ(label, u"Size: 232,000");  // 400 x 580 proposed
  EXPECT_EQ(doc->scroll_y, 0) << "drawn from the top";
  Bitmap bmp(Read(file_));
  EXPECT_EQ(bmp.Width(), 250);
  EXPECT_EQ(bmp.Height(), 200);
  EXPECT_EQ(bmp.At(20, 15), kLink);
  EXPECT_EQ(bmp.At(70, 20), kImage);
  // Edge bands: 2 at the top and left, 2 + 2 + 17 at the bottom and right.
  EXPECT_EQ(bmp.At(20, 1), kWhite);
  EXPECT_EQ(bmp.At(20, 2), kWhite);
  EXPECT_EQ(bmp.At(229, 60), kWhite);
  EXPECT_EQ(bmp.At(228, 60), kWhite);
  RECT after{};
  GetWindowRect(view, &after);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);

  // Beyond the cap: refused with its own message, nothing allocated or
  // written, the window back.
  DeleteFileW(file_);
  Dialog(100000, 100000, nullptr);
  ExpectMessageBox(u"Full page size is too big.", IDOK);
  EXPECT_FALSE(CaptureEntirePage(page, file_));
  EXPECT_FALSE(FileExistsW(file_));
  GetWindowRect(view, &after);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  // Cancelled: nothing.
  Dialog(0, 0);
  EXPECT_FALSE(CaptureEntirePage(page, file_));
  EXPECT_EQ(ResetMessageBoxes(), 0u);
}

TEST_F(CaptureTest, SizesLabelsAndFramesets) {
  struct Row {
    int64_t w, h;
    const char16_t* label;
  } rows[] = {{100000, 100000, u"Size: 10,000,000,000"},
              {10000000, 10000000, u"Size: 100,000,000,000,000"},
              {1, 999, u"Size: 999"},
              {1000, 1, u"Size: 1,000"}};
  for (const Row& r : rows) EXPECT_EQ(CaptureSizeLabel(u"Size", r.w, r.h), r.label);
  EXPECT_EQ(BitmapImageBytes(10000000, 10000000), uint64_t{30000000} * 10000000);
  EXPECT_EQ(BitmapImageBytes(1, 1), 4u);

  // A frameset: the largest frame document's size (700 x 900) is proposed.
  Tfrmwb* page = Open(u"http://set.test/");
  std::u16string label;
  Dialog(0, 0, &label);
  EXPECT_FALSE(CaptureEntirePage(page, file_));
  EXPECT_EQ(label, u"Size: " + FormatThousands(800 * 980));
}

// A size or buffer the bitmap cannot be made of is refused (a negative
// height gave a file of no rows, a short buffer was read far past its end).
TEST(CaptureBitmapTest, RefusesSizesItsBufferDoesNotHold) {
  struct Row {
    int width, height;
    size_t bytes;
  } rows[] = {{1, -1, 3}, {2, 2, 11}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.width) + "x" + std::to_string(r.height));
    EXPECT_THROW(EncodeBitmap24(r.width, r.height, std::vector<uint8_t>(r.bytes)), std::exception);
  }
  EXPECT_EQ(EncodeBitmap24(2, 2, std::vector<uint8_t>(12)).size(), 54u + 16u);
}

TEST_F(CaptureTest, TheImageProgramMustExistBeforeAnythingIsDrawn) {
  Tfrmwb* page = Open(u"http://shot.test/");
  page->Settings()->c_iecapture_program = u"C:\\missing\\paint.exe";
  ExpectMessageBox(u"The program that view or modify the captured image does not specify.", IDOK);
  CapturePage(page, 1);
  EXPECT_EQ(ResetMessageBoxes(), 0u);
  EXPECT_FALSE(FileExistsW(CaptureFileName()));
  // Falls back to mspaint.exe in the system folder.
  ForceDirectoriesW(u"C:\\Windows\\System32");
  WriteFileBytes(u"C:\\Windows\\System32\\mspaint.exe", "");
  // A mode that is neither capture makes no folder.
  std::u16string folder = GetSpecialFolderPath(CSIDL_APPDATA) + u"Kestrel\\Extension\\corvessa\\shot\\";
  std::filesystem::remove_all(MapPath(folder));  // CaptureFileName above made it
  CapturePage(page, 2);
  EXPECT_FALSE(DirectoryExistsW(folder));
  ExpectMessageBox(u"", IDOK);  // the stand-in cannot start that file
  CapturePage(page, 1);
  ResetMessageBoxes();
  EXPECT_TRUE(FileExistsW(CaptureFileName()));
}

// A bitmap that cannot be written is an error with the file's name, and no
// program is started for it.
TEST_F(CaptureTest, AFileThatCannotBeWrittenIsAnError) {
  ForceDirectoriesW(file_);  // a folder of the file's name
  Tfrmwb* page = Open(u"http://shot.test/");
  ExpectMessageBox(u"Cannot create file \"C:\\shot\\capture.bmp\"", IDOK);
  EXPECT_FALSE(CaptureVisiblePart(page, file_));
  Dialog(250, 200);
  ExpectMessageBox(u"Cannot create file \"C:\\shot\\capture.bmp\"", IDOK);
  EXPECT_FALSE(CaptureEntirePage(page, file_));
  EXPECT_EQ(ResetMessageBoxes(), 0u);
  EXPECT_EQ(ResetModalForms(), 0u);
}

}  // namespace
}  // namespace cv
