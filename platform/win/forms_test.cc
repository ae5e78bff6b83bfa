/*
 * Checks modal scripts, tree dumps, windows, timers and the script file against small forms built
 * in the tests. The script queues, handlers and clock are process-wide, so the tests put back what
 * they change, or a later test would see it.
 */
#include "platform/win/forms.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/win/dialogs.h"
#include "platform/win/window.h"

namespace win {
namespace {

// A small dialog: a name box, OK and Cancel.
struct LoginDialog {
  LoginDialog() {
    form.Caption = u"Login - Corvessa";
    form.Width = 300;
    form.Height = 120;
    user = AddControl(&form, u"Edit", u"User");
    user->Left = 10;
    // Ten characters measure 70, as the tree dump below expects, so each advances by 7.
    user->Width = TControl::TextWidth(u"0123456789");
    ok = AddControl(&form, u"Button", u"Ok");
    ok->Caption = u"OK";
    ok->ModalResult = IDOK;
    TControl* cancel = AddControl(&form, u"Button", u"Cancel");
    cancel->Caption = u"Cancel";
    cancel->ModalResult = IDCANCEL;
    cancel->Visible = false;
    user->OnChange = [this](TControl* c) { changes.push_back(c->Caption); };
  }
  TForm form{u"frmlogin"};
  TControl* user;
  TControl* ok;
  std::vector<std::u16string> changes;
};

TEST(FormsTest, ModalFormsRunTheirScriptAndAnswerTheResult) {
  // Clears expectations an earlier test may have left, which would otherwise be matched first.
  ResetModalForms();
  LoginDialog d;
  ExpectModalForm(u"Login", [](TForm& f) {
    f.Find(u"User")->SetText(u"ann");
    f.Find(u"Ok")->Click();
  });
  EXPECT_EQ(d.form.ShowModal(), IDOK);
  EXPECT_EQ(d.user->Caption, u"ann");
  EXPECT_EQ(d.changes, std::vector<std::u16string>{u"ann"});
  EXPECT_FALSE(d.form.Visible);

  // Hidden or disabled controls take no input; a form left without a result cancels.
  ExpectModalForm(u"Login", [&](TForm& f) {
    // None of the three actions gets through: Cancel is hidden, OK is disabled by then and the
    // name box is hidden. ModalResult stays 0, so ShowModal answers IDCANCEL.
    f.Find(u"Cancel")->Click();
    d.ok->Enabled = false;
    f.Find(u"Ok")->Click();
    d.user->Visible = false;
    f.Find(u"User")->SetText(u"bob");
  });
  EXPECT_EQ(d.form.ShowModal(), IDCANCEL);
  EXPECT_EQ(d.user->Caption, u"ann");

  // "Other" is not in the caption, so the expectation stays at the front, the handler answers, and
  // the reset at the end still counts one.
  ExpectModalForm(u"Other", nullptr);
  int unexpected = 0;
  SetUnexpectedModalHandler([&](TForm& f) {
    ++unexpected;
    EXPECT_EQ(f.Caption, u"Login - Corvessa");
    return IDNO;
  });
  EXPECT_EQ(d.form.ShowModal(), IDNO) << "the next expectation is for another form";
  EXPECT_EQ(unexpected, 1);
  // The handler refers to a local of this test, so it has to be removed before the test returns.
  SetUnexpectedModalHandler(nullptr);
  EXPECT_EQ(ResetModalForms(), 1u);
}

TEST(FormsTest, TreeDumpHandlesAndTimers) {
  UseManualClock();
  LoginDialog d;
  EXPECT_EQ(DumpControlTree(d.form),
            "Form frmlogin \"Login - Corvessa\" hidden 0,0 300x120\n"
            "  Edit User \"\" 10,0 70x0\n"
            "  Button Ok \"OK\" 0,0 0x0\n"
            "  Button Cancel \"Cancel\" hidden 0,0 0x0\n");
  EXPECT_EQ(d.form.Find(u"nothing"), nullptr);
  EXPECT_EQ(d.ok->OwnerForm(), &d.form);
  // Creates the form's window as well, since a child needs its parent's handle first.
  HWND button = d.ok->Handle();
  EXPECT_EQ(GetClassNameW(button), u"TButton");
  EXPECT_EQ(GetParent(button), d.form.Handle());
  EXPECT_EQ(GetWindowTextW(button), u"OK");

  int ticks = 0;
  d.form.Timer(5).Interval = 100;
  d.form.Timer(5).OnTimer = [&] { ++ticks; };
  d.form.StartTimer(5);
  AdvanceClock(100);
  PumpPendingMessages();
  EXPECT_EQ(ticks, 1);
  d.form.StopTimer(5);
  // Three more intervals pass, yet the count stays at 1 because the timer was stopped.
  AdvanceClock(300);
  PumpPendingMessages();
  EXPECT_EQ(ticks, 1);
  {
    // The inner scope destroys the second form, which must take it off the list of open forms.
    TForm second(u"second");
    EXPECT_EQ(TForm::OpenForms(), (std::vector<TForm*>{&d.form, &second}));
    // A form without a parent control is owned by its ParentWindow.
    second.ParentWindow = d.form.Handle();
    EXPECT_EQ(GetWindow(second.Handle(), GW_OWNER), d.form.Handle());
    EXPECT_FALSE(GetWindowLongW(second.Handle(), GWL_STYLE) & static_cast<LONG>(WS_CHILD));
  }
  EXPECT_EQ(TForm::OpenForms(), std::vector<TForm*>{&d.form});
  UseRealClock();
}

}  // namespace
}  // namespace win

namespace win {
namespace {

TEST(FormsTest, AnotherProcessesUserComesFromTheScriptFile) {
  // The process id in the name keeps test processes running at the same time from sharing a file.
  std::string path = "/tmp/pfwin_formscript" + std::to_string(GetCurrentProcessId());
  {
    std::FILE* f = std::fopen(path.c_str(), "w");
    // The form script skips the comment and the box line, leaving two steps: result 1 after 30 ms
    // with the text for edtname, and result 2 at once.
    std::fputs("# the user of another process\nset edtname typed text\nbox 6 Sure?\n1 30 Name dialog\n2 0 Other\n",
               f);
    std::fclose(f);
  }
  ::setenv("PF_WIN_FORM_SCRIPT", path.c_str(), 1);
  TForm first(u"first");
  first.Caption = u"The Name dialog";
  TControl* name = AddControl(&first, u"Edit", u"edtname");
  DWORD start = GetTickCount();
  EXPECT_EQ(first.ShowModal(), 1);
  EXPECT_EQ(name->Caption, u"typed text");
  // 25 is a little below the 30 ms wait, which leaves room for a coarse tick count.
  EXPECT_GE(GetTickCount() - start, 25u) << "kept open for the wait";
  TForm second(u"second");
  second.Caption = u"Other";
  EXPECT_EQ(second.ShowModal(), 2);
  // Both form steps are used up by now, so the handler gets its turn.
  SetUnexpectedModalHandler([](TForm&) { return 7; });
  EXPECT_EQ(second.ShowModal(), 7) << "steps are used once";
  SetUnexpectedModalHandler(nullptr);
  // No expectation and no box handler applies, so the line "box 6 Sure?" answers, 6 being IDYES.
  // Boxes keep their own copy of the steps, read at this call, so the file must not be removed
  // earlier.
  EXPECT_EQ(MessageBoxW(0, u"Are you Sure?", u"Confirm", MB_YESNO), IDYES);
  ::unsetenv("PF_WIN_FORM_SCRIPT");
  std::remove(path.c_str());
}

}  // namespace
}  // namespace win
