/*
 * Drives the data dialog through its own buttons and checks the import question, the saved files
 * and the removal of leftover exports. Each test states the message boxes, file dialogs and modal
 * runs it expects before the action that brings them up. The steps taken while the dialog is open
 * sit in the callback given to ExpectModalForm, and ShowModal then returns the result those steps
 * left. Modal runs are named by the form's caption, so a test sets Caption before it calls
 * ShowModal.
 */
#include "core/ufrmdata.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "core/tabformfixture.h"
#include "core/uconfig.h"
#include "core/ufunction2.h"
#include "core/uregistry.h"
#include "core/utransferdata.h"
#include "platform/win/dialogs.h"
#include "platform/win/paths.h"
#include "platform/win/text.h"

namespace cv {
namespace {

using namespace win;

class DataDialogTest : public TabFormFixture {
 protected:
  void TearDown() override {
    ResetModalForms();
    TabFormFixture::TearDown();
  }
};

TEST_F(DataDialogTest, ImportAsksNamingTheProgramsItWouldSet) {
  TPluginTestForm& f = Form();
  f.SetRootDir(u"C:\\ext\\core");
  // Written before ExportAll runs, so that the exported text carries a program path for the
  // question to list.
  WriteWideValue(HKEY_CURRENT_USER, kProductKeyW, u"c_externalbrowser", u"C:\\evil\\run.exe");
  bool ok = false;
  std::u16string text = Utf8ToWide(Ttransferdata::ExportAll(u"", &ok));
  Tfrmdata dialog(&f, true);
  dialog.Form().Caption = u"Import program data";
  std::u16string question;
  // The three boxes answer the three clicks on "OK" below: blank text, then No, then Yes. The last
  // two match different parts of the same question text.
  ExpectMessageBox(u"No data entered.", IDOK);
  ExpectMessageBox(u"c_externalbrowser = C:\\evil\\run.exe", IDNO);
  ExpectMessageBox(u"Do you want to continue?", IDYES);
  ExpectModalForm(u"Import program data", [&](TForm& form) {
    EXPECT_FALSE(IsWindowEnabled(container_)) << "the host waits for the dialog";
    form.Find(u"BitBtn1")->Click();  // blank: refused
    EXPECT_EQ(form.ModalResult, 0);
    dialog.Memo().SetText(text);
    form.Find(u"BitBtn1")->Click();  // No: stays open
    EXPECT_EQ(form.ModalResult, 0);
    form.Find(u"BitBtn1")->Click();
  });
  // IDOK can come only from the third click: the refusal and the No both left ModalResult at 0.
  EXPECT_EQ(dialog.ShowModal(), IDOK);
  EXPECT_TRUE(IsWindowEnabled(container_));
  EXPECT_EQ(ResetMessageBoxes(), 0u);
  EXPECT_FALSE(dialog.Form().Find(u"SaveToFile")->Visible);
}

TEST_F(DataDialogTest, ImportQuestionNamesTheProgramItClosesAndTheProductThatApplies) {
  // The closing sentence names the program itself; the reopen sentence the
  // product's localised name.
  TPluginTestForm& f = Form();
  f.SetRootDir(u"C:\\ext\\core");
  // Differs from the program's own name, so the expected text shows which sentence uses which of
  // the two.
  f.ProductTitle = u"Viewer";
  Tfrmdata dialog(&f, true);
  // Text that names no program paths, so the question goes from the reopen sentence straight to
  // its last line.
  dialog.Memo().Caption = u"[]";
  EXPECT_EQ(dialog.ImportQuestion(),
            u"All current data will be overwritten.\r\nAfter import program data, Corvessa will be closed "
            u"automatically.\r\nIf you reopen Viewer, will be applied.\r\n\r\nDo you want to continue?");
}

TEST_F(DataDialogTest, SavedTextsGetTxtAndStayPrivate) {
  TPluginTestForm& f = Form();
  ForceDirectoriesW(u"C:\\out");
  ForceDirectoriesW(u"C:\\ext\\core\\corvessa");
  WriteFileBytes(u"C:\\ext\\core\\corvessa\\exportdata.dat", "old");
  WriteFileBytes(u"C:\\exportdata.dat", "old");
  f.SetRootDir(u"C:\\ext\\core");
  Tfrmdata dialog(&f, false);
  // The leftovers go when the dialog is shown, not when it is made.
  EXPECT_TRUE(FileExistsW(u"C:\\ext\\core\\corvessa\\exportdata.dat"));
  dialog.Memo().Caption = u"[\"secret\"]";
  dialog.Form().Caption = u"Export program data";
  EXPECT_FALSE(dialog.Form().Find(u"LoadFromFile")->Visible);
  // A folder takes the name that "C:\folder\dir" becomes once ".txt" is added, which makes the
  // write fail.
  ForceDirectoriesW(u"C:\\folder\\dir.txt");
  ExpectModalForm(u"Export program data", [&](TForm& form) {
    EXPECT_FALSE(FileExistsW(u"C:\\ext\\core\\corvessa\\exportdata.dat"));
    EXPECT_FALSE(FileExistsW(u"C:\\exportdata.dat"));
    // The first name gets ".txt" added. The second keeps its ".TXT", because the ending is
    // compared in lower case.
    for (const char16_t* chosen : {u"C:\\out\\data", u"C:\\out\\other.TXT"}) {
      ExpectFileDialog(true, chosen);
      ExpectMessageBox(u"Saved", IDOK);
      form.Find(u"SaveToFile")->Click();
    }
    // A name that cannot be written is an error, and the folder is not kept.
    ExpectFileDialog(true, u"C:\\folder\\dir");
    ExpectMessageBox(u"Cannot create file \"C:\\folder\\dir.txt\"", IDOK);
    form.Find(u"SaveToFile")->Click();
    // In the export view "OK" asks nothing and closes with IDOK.
    form.Find(u"BitBtn1")->Click();
  });
  EXPECT_EQ(dialog.ShowModal(), IDOK);
  for (const char16_t* file : {u"C:\\out\\data.txt", u"C:\\out\\other.TXT"}) {
    SCOPED_TRACE(WideToUtf8(file));
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(file, &bytes));
    EXPECT_EQ(DecodeTextFile(bytes), u"[\"secret\"]");
    auto perms = std::filesystem::status(MapPath(file)).permissions();
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
  }
  // The failed save came last but returned before storing its folder, so the folder of the two
  // good saves remains.
  EXPECT_EQ(f.Config().ReadString(u"c_lastdir", u""), u"C:\\out\\");
  EXPECT_EQ(ResetMessageBoxes(), 0u);
}

// Only the folder two levels above the root holds the old export: a root
// nearer a drive's top deletes neither the drive's file nor one in the
// process's current folder.
TEST_F(DataDialogTest, OldExportIsDeletedOnlyTwoLevelsAboveTheRoot) {
  // The sandbox becomes the current folder, so a delete with a bare file name would hit the "kept"
  // file. The old folder is put back at the end.
  auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(sandbox_);
  struct Row {
    const char16_t* root;
    bool drive_file_deleted;
  } rows[] = {
      {u"C:\\ext\\core\\", true},
      {u"C:\\x\\", false},
      {u"C:\\", false},
  };
  ForceDirectoriesW(u"C:\\ext\\core");
  for (const Row& r : rows) {
    SCOPED_TRACE(WideToUtf8(r.root));
    // Both files are written anew for each row, since the first row deletes the one on the drive.
    WriteFileBytes(u"C:\\exportdata.dat", "old");
    std::ofstream(sandbox_ / "exportdata.dat") << "kept";
    TPluginTestForm& f = Form();
    f.SetRootDir(r.root);
    Tfrmdata dialog(&f, false);
    dialog.Form().Caption = u"Export program data";
    ExpectModalForm(u"Export program data", [](TForm& form) { form.ModalResult = IDCANCEL; });
    dialog.ShowModal();
    // The two values must differ: the file exists exactly when the row says it was not deleted.
    EXPECT_NE(FileExistsW(u"C:\\exportdata.dat"), r.drive_file_deleted);
    EXPECT_TRUE(std::filesystem::exists(sandbox_ / "exportdata.dat"));
  }
  std::filesystem::current_path(cwd);
}

}  // namespace
}  // namespace cv
