/*
 * Models forms and controls as a tree of plain objects and plays the user on modal forms and popup
 * menus. ShowModal looks for someone to act on the form, in this order: the in-memory script, the
 * file script, the unexpected-form handler; failing all, it aborts. The actions work through Find,
 * Click and SetText, and a clicked button passes its ModalResult up to its form, where ShowModal
 * picks it up. Windows are made lazily by Handle, and timers run through the form's window
 * procedure. The script queues and the list of forms are process-wide and have no lock.
 */
#include "platform/win/forms.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <deque>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/win/text.h"
#include "platform/win/window.h"

namespace win {

namespace {

struct Expected {
  std::u16string part;
  ModalScript act;
};

// The forms' thread only, as the forms themselves.
std::vector<TForm*>& Forms() {
  // A static inside the function is built on first use, so the list is ready even for a form
  // constructed during static initialisation.
  static std::vector<TForm*> forms;
  return forms;
}
std::deque<Expected>& Script() {
  static std::deque<Expected> script;
  return script;
}
std::function<int(TForm&)>& Unexpected() {
  static std::function<int(TForm&)> handler;
  return handler;
}

// The user of a process that a test cannot script in memory: the file that
// PF_WIN_FORM_SCRIPT names holds, in order, steps of lines
//   set <control> <text>                    (for the step's form)
//   <result> <wait ms> <caption part>
// A step whose caption part the next unexpected modal form holds sets the
// controls' texts, keeps the form open for the wait (serving the thread's
// messages) and closes it with the result.
struct FileStep {
  std::vector<std::pair<std::u16string, std::u16string>> sets;
  int result = 0;
  int wait_ms = 0;
  std::u16string part;
};
std::deque<FileStep>& FileScript() {
  static std::deque<FileStep> steps;
  static std::string loaded;
  const char* path = std::getenv("PF_WIN_FORM_SCRIPT");
  // Reads the file only when the path changes; otherwise the caller gets the queue with the steps
  // still unused. It is returned by reference because ShowModal pops from it.
  if (!path || loaded == path) return steps;
  loaded = path;
  steps.clear();
  std::ifstream in(path);
  std::string line;
  // Collects set lines until a result line completes the step. "set edtname typed text" followed
  // by "1 30 Name dialog" gives one step with one text, result 1, a wait of 30 ms and the part
  // "Name dialog".
  FileStep step;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string first;
    if (!(words >> first) || first[0] == '#' || first == "box") continue;
    std::string rest;
    if (first == "set") {
      std::string control;
      words >> control;
      std::getline(words >> std::ws, rest);
      step.sets.emplace_back(Utf8ToWide(control), Utf8ToWide(rest));
      continue;
    }
    // A word that is not a number gives 0, which ShowModal later turns into IDCANCEL.
    step.result = std::atoi(first.c_str());
    words >> step.wait_ms;
    std::getline(words >> std::ws, rest);
    step.part = Utf8ToWide(rest);
    steps.push_back(std::move(step));
    // A moved-from step has unspecified contents, so the next one starts from a fresh object.
    step = FileStep{};
  }
  return steps;
}

}  // namespace

TControl::TControl(std::u16string_view kind, std::u16string_view name, TControl* parent)
    : kind_(kind), name_(name), parent_(parent) {}

TControl::~TControl() {
  // Children go first, so their windows are destroyed while this one still exists. The IsWindow
  // check covers a window that is already gone.
  children_.clear();
  if (handle_ && IsWindow(handle_)) DestroyWindow(handle_);
}

void TControl::Remove(TControl* child) {
  children_.erase(std::remove_if(children_.begin(), children_.end(),
                                 [&](const std::unique_ptr<TControl>& c) { return c.get() == child; }),
                  children_.end());
}

TControl* TControl::Adopt(std::unique_ptr<TControl> child) {
  child->parent_ = this;
  children_.push_back(std::move(child));
  return children_.back().get();
}

TControl* TControl::AdoptAt(std::unique_ptr<TControl> child, size_t index) {
  child->parent_ = this;
  // An index past the end is clamped: 5 with two children becomes 2, which appends.
  index = std::min(index, children_.size());
  auto it = children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
  return it->get();
}

// Depth first, a control before its children, so with duplicate names the first one in that order
// is found.
TControl* TControl::Find(std::u16string_view name) {
  if (name_ == name) return this;
  for (auto& c : children_)
    if (TControl* found = c->Find(name)) return found;
  return nullptr;
}

TForm* TControl::OwnerForm() {
  for (TControl* c = this; c; c = c->parent_)
    if (auto* f = dynamic_cast<TForm*>(c)) return f;
  return nullptr;
}

// The walk includes the form, and forms start with Visible false, so Click and SetText do nothing
// on a form that has not been shown.
bool TControl::Showing() const {
  for (const TControl* c = this; c; c = c->parent_)
    if (!c->Visible || !c->Enabled) return false;
  return true;
}

void TControl::Click() {
  if (!Showing()) return;
  // Runs before ModalResult is read below, so a handler can still change the button's result.
  if (OnClick) OnClick(this);
  // A button's result closes the form it sits on.
  if (ModalResult != 0 && parent_)
    if (TForm* f = parent_->OwnerForm()) f->ModalResult = ModalResult;
}

void TControl::SetText(std::u16string_view text) {
  if (!Showing()) return;
  Caption = std::u16string(text);
  if (OnChange) OnChange(this);
}

// Asking for the parent's handle first creates the windows of all ancestors from the top down.
// Caption, bounds and style are read once, at creation; assigning the fields later does not reach
// the window from here. If creation fails, handle_ stays 0 and the next call tries again.
HWND TControl::Handle() {
  if (handle_) return handle_;
  std::u16string cls = u"T" + kind_;
  RegisterClassW(cls, nullptr);
  HWND parent = parent_ ? parent_->Handle() : ParentWindow;
  DWORD style = (parent_ ? WS_CHILD : 0) | (Visible ? WS_VISIBLE : 0) | (Enabled ? 0 : WS_DISABLED);
  handle_ = CreateWindowExW(0, cls, Caption, style, Left, Top, Width, Height, parent);
  // handle_ has to be set by now: TForm::HandleCreated calls Handle again, which would otherwise
  // recurse.
  if (handle_) HandleCreated();
  return handle_;
}

LONG TControl::TextWidth(std::u16string_view text) { return TextExtent(text).cx; }

TForm::TForm(std::u16string_view name, TControl* parent) : TControl(u"Form", name, parent) {
  Visible = false;
  Forms().push_back(this);
}

TForm::~TForm() {
  // Must happen here, since the base destructor destroys the window afterwards. The
  // HandleAllocated check keeps Handle from creating a window only to stop a timer.
  for (auto& [id, t] : timers_)
    if (HandleAllocated()) KillTimer(Handle(), id);
  auto& forms = Forms();
  forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
}

void TForm::HandleCreated() {
  SetWindowProc(Handle(), [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_TIMER) {
      // Testing Enabled drops a tick that was already on its way when StopTimer ran.
      for (auto& [id, t] : timers_)
        if (id == w && t.Enabled && t.OnTimer) t.OnTimer();
      return 0;
    }
    return DefWindowProcW(h, m, w, l);
  });
}

int TForm::ShowModal() {
  modal_ = true;
  Visible = true;
  ModalResult = 0;
  ModalScript act;
  bool found = false;
  auto& script = Script();
  if (!script.empty() && Caption.find(script.front().part) != std::u16string::npos) {
    // Taken off the queue before it runs, so a script that opens another modal form meets the next
    // expectation and not its own.
    act = std::move(script.front().act);
    script.pop_front();
    found = true;
  }
  if (found) {
    // A null action is allowed; the result then stays 0 and becomes IDCANCEL below.
    if (act) act(*this);
  } else if (auto& steps = FileScript(); !steps.empty() && Caption.find(steps.front().part) != std::u16string::npos) {
    FileStep step = std::move(steps.front());
    steps.pop_front();
    // Assigns Caption directly, so unlike SetText it fires no OnChange and also works on hidden or
    // disabled controls. Names not found are skipped.
    for (auto& [control, text] : step.sets)
      if (TControl* c = Find(control)) c->Caption = text;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, step.wait_ms));
    // Lasts the full wait even if a served message sets ModalResult, and the step's result then
    // replaces that value.
    while (std::chrono::steady_clock::now() < until) {
      PumpPendingMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ModalResult = step.result;
  } else if (Unexpected()) {
    ModalResult = Unexpected()(*this);
  } else {
    std::fprintf(stderr, "unexpected modal form \"%s\" (%zu scripted steps left%s%s)\n", WideToUtf8(Caption).c_str(),
                 FileScript().size(), FileScript().empty() ? "" : ", next: ",
                 FileScript().empty() ? "" : WideToUtf8(FileScript().front().part).c_str());
    std::abort();
  }
  if (ModalResult == 0) ModalResult = IDCANCEL;
  modal_ = false;
  Visible = false;
  return ModalResult;
}

void TForm::Close() {
  // Keeps a result already chosen. ShowModal itself returns only once the script or handler
  // playing the user has finished.
  if (modal_ && ModalResult == 0) ModalResult = IDCANCEL;
  Visible = false;
}

// Creates a disabled entry for a new id. The reference points into a vector, so adding another id
// can invalidate it; look the timer up again instead of keeping it.
TForm::TTimer& TForm::Timer(uintptr_t id) {
  for (auto& [i, t] : timers_)
    if (i == id) return t;
  timers_.emplace_back(id, TTimer{});
  return timers_.back().second;
}

void TForm::StartTimer(uintptr_t id) {
  TTimer& t = Timer(id);
  t.Enabled = true;
  // The interval is passed on here, so a changed Interval takes effect at the next StartTimer.
  SetTimer(Handle(), id, t.Interval, nullptr);
}

void TForm::StopTimer(uintptr_t id) {
  Timer(id).Enabled = false;
  if (HandleAllocated()) KillTimer(Handle(), id);
}

std::vector<TForm*> TForm::OpenForms() { return Forms(); }

void ExpectModalForm(std::u16string_view caption_part, ModalScript act) {
  Script().push_back(Expected{std::u16string(caption_part), std::move(act)});
}

size_t ResetModalForms() {
  size_t left = Script().size();
  Script().clear();
  return left;
}

void SetUnexpectedModalHandler(std::function<int(TForm& form)> handler) { Unexpected() = std::move(handler); }

namespace {
std::vector<PopupScript>& PopupScripts() {
  static std::vector<PopupScript> scripts;
  return scripts;
}
POINT g_last_popup{};
}  // namespace

void ExpectPopupMenu(PopupScript act) { PopupScripts().push_back(std::move(act)); }

bool TrackPopupMenu(TControl& menu, POINT at) {
  // Stored before the queue is checked, so LastPopupPoint is right even when no script ran.
  g_last_popup = at;
  if (PopupScripts().empty()) return false;
  PopupScript act = std::move(PopupScripts().front());
  PopupScripts().erase(PopupScripts().begin());
  act(menu);
  return true;
}

POINT LastPopupPoint() { return g_last_popup; }

size_t ResetPopupMenus() {
  size_t left = PopupScripts().size();
  PopupScripts().clear();
  return left;
}

bool ClickPopupEntry(TControl& menu, std::u16string_view name) {
  TControl* entry = menu.Find(name);
  if (!entry || entry == &menu) return false;
  // Stops below the menu, whose own state does not count. An entry without OnClick still answers
  // true.
  for (TControl* c = entry; c && c != &menu; c = c->Parent())
    if (!c->Visible || !c->Enabled) return false;
  if (entry->OnClick) entry->OnClick(entry);
  return true;
}

std::string DumpControlTree(const TControl& root) {
  std::string out;
  // A std::function, because the lambda has to call itself by name.
  std::function<void(const TControl&, int)> walk = [&](const TControl& c, int depth) {
    out.append(static_cast<size_t>(depth) * 2, ' ');
    out += WideToUtf8(c.Kind()) + " " + WideToUtf8(c.Name()) + " \"" + WideToUtf8(c.Caption) + "\"";
    if (!c.Visible) out += " hidden";
    if (!c.Enabled) out += " disabled";
    out += " " + std::to_string(c.Left) + "," + std::to_string(c.Top) + " " + std::to_string(c.Width) + "x" +
           std::to_string(c.Height) + "\n";
    for (const auto& child : c.Controls()) walk(*child, depth + 1);
  };
  walk(root, 0);
  return out;
}

}  // namespace win
