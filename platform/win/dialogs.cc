/*
 * Answers message boxes, file dialogs, input queries and the add-to-favourites dialog from queues
 * filled beforehand, and records what was shown. Each Expect function appends to its own queue
 * under g_mu, and the matching dialog takes from the front. A dialog without a usable answer falls
 * through to MessageBoxW, which tries the box queue, then the handler if one is set or else the
 * script file, and aborts when none of these answers. All this state is process-wide and carries
 * over from one test to the next until it is reset.
 */
#include "platform/win/dialogs.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <mutex>
#include <tuple>

#include "platform/win/text.h"

namespace win {
namespace {

struct Expectation {
  std::u16string part;
  int answer;
};

std::mutex g_mu;
std::deque<Expectation> g_expected PF_WIN_EARLY;   // guarded by g_mu
std::deque<std::pair<bool, std::u16string>> g_file_answers PF_WIN_EARLY;  // guarded by g_mu
std::vector<ShownBox> g_shown PF_WIN_EARLY;        // guarded by g_mu
UnexpectedBoxHandler g_handler PF_WIN_EARLY;       // guarded by g_mu

}  // namespace

void ExpectMessageBox(std::u16string_view text_part, int answer) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_expected.push_back(Expectation{std::u16string(text_part), answer});
}

namespace {
struct QueryAnswer {
  std::u16string prompt_part;
  bool ok;
  std::u16string text;
};
std::deque<QueryAnswer> g_query_answers;  // guarded by g_mu
std::deque<std::pair<bool, std::u16string>> g_fav_answers;  // guarded by g_mu
}  // namespace

// The sum is taken before the queues are emptied. The handler and the steps already read from the
// script file stay, so a test that sets a handler has to clear it separately.
size_t ResetMessageBoxes() {
  std::lock_guard<std::mutex> lock(g_mu);
  size_t left = g_expected.size() + g_file_answers.size() + g_query_answers.size() + g_fav_answers.size();
  g_expected.clear();
  g_file_answers.clear();
  g_query_answers.clear();
  g_fav_answers.clear();
  g_shown.clear();
  return left;
}

std::vector<ShownBox> ShownMessageBoxes() {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_shown;
}

void SetUnexpectedBoxHandler(UnexpectedBoxHandler handler) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_handler = std::move(handler);
}

namespace {

// The boxes of a process a test starts: "box <answer> <text part>" lines of
// the file PF_WIN_FORM_SCRIPT names, used once each in order.
bool FileBoxAnswer(const std::u16string& text, int* answer) {
  // Separate from g_mu, which MessageBoxW does not hold while calling this.
  static std::mutex mu;
  static std::deque<std::pair<int, std::u16string>> steps;
  static std::string loaded;
  std::lock_guard<std::mutex> lock(mu);
  const char* path = std::getenv("PF_WIN_FORM_SCRIPT");
  if (!path) return false;
  // The file is read once per path: while the variable keeps its value, later calls go on with the
  // steps that remain, so used steps do not come back.
  if (loaded != path) {
    loaded = path;
    steps.clear();
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::istringstream words(line);
      std::string kind, rest;
      int value = 0;
      // The line "box 6 Sure?" becomes the step (6, "Sure?"). Lines of other kinds, which
      // FileScript in forms.cc reads, and box lines without a number are skipped.
      if (!(words >> kind) || kind != "box" || !(words >> value)) continue;
      std::getline(words >> std::ws, rest);
      steps.emplace_back(value, Utf8ToWide(rest));
    }
  }
  if (steps.empty() || text.find(steps.front().second) == std::u16string::npos) return false;
  *answer = steps.front().first;
  steps.pop_front();
  return true;
}

}  // namespace

int MessageBoxW(HWND owner, std::u16string_view text, std::u16string_view caption, UINT type) {
  ShownBox box{owner, std::u16string(text), std::u16string(caption), type, 0};
  UnexpectedBoxHandler handler;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    // Only the front expectation is tried; on a mismatch it stays queued and this box counts as
    // unexpected.
    if (!g_expected.empty() &&
        box.text.find(g_expected.front().part) != std::u16string::npos) {
      box.answer = g_expected.front().answer;
      g_expected.pop_front();
      g_shown.push_back(box);
      return box.answer;
    }
    // Copied so that it can run after the lock is released: std::mutex is not recursive, and a
    // handler may call functions here that lock g_mu.
    handler = g_handler;
  }
  // A handler wins over the script file, the reverse of the order in TForm::ShowModal.
  if (!handler && FileBoxAnswer(box.text, &box.answer)) {
    std::lock_guard<std::mutex> lock(g_mu);
    g_shown.push_back(box);
    return box.answer;
  }
  if (!handler) {
    std::fprintf(stderr, "unexpected message box \"%s\": \"%s\"\n",
                 WideToUtf8(box.caption).c_str(), WideToUtf8(box.text).c_str());
    std::abort();
  }
  box.answer = handler(box);
  std::lock_guard<std::mutex> lock(g_mu);
  g_shown.push_back(box);
  return box.answer;
}

namespace {

// The front answer goes to whichever open or save dialog comes first, whatever its title, and its
// path is recorded as the box text. The lock ends with the inner block because MessageBoxW takes
// g_mu again. On cancel *path is left alone.
bool FileDialog(HWND owner, std::u16string_view title, std::u16string* path) {
  {
    std::lock_guard<std::mutex> lock(g_mu);
    if (!g_file_answers.empty()) {
      auto [ok, chosen] = g_file_answers.front();
      g_file_answers.pop_front();
      g_shown.push_back(ShownBox{owner, chosen, std::u16string(title), 0, ok ? IDOK : IDCANCEL});
      if (ok && path) *path = chosen;
      return ok;
    }
  }
  // Nobody expected it: the same handler as for boxes decides.
  return MessageBoxW(owner, u"file dialog", title, MB_OKCANCEL) == IDOK;
}

}  // namespace

void ExpectInputQuery(std::u16string_view prompt_part, bool ok, std::u16string_view text) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_query_answers.push_back(QueryAnswer{std::u16string(prompt_part), ok, std::u16string(text)});
}

bool InputQueryW(HWND owner, std::u16string_view caption, std::u16string_view prompt, bool masked,
                 std::u16string* text) {
  {
    std::lock_guard<std::mutex> lock(g_mu);
    if (!g_query_answers.empty() && prompt.find(g_query_answers.front().prompt_part) != std::u16string_view::npos) {
      QueryAnswer a = g_query_answers.front();
      g_query_answers.pop_front();
      g_shown.push_back(ShownBox{owner, std::u16string(prompt), std::u16string(caption), masked ? 1u : 0u,
                                 a.ok ? IDOK : IDCANCEL});
      if (a.ok && text) *text = a.text;
      return a.ok;
    }
  }
  // The prompt becomes the box text, so a queued ExpectMessageBox can answer it too.
  return MessageBoxW(owner, prompt, caption, MB_OKCANCEL) == IDOK;
}

void ExpectAddToFavorites(bool ok, std::u16string_view name) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_fav_answers.emplace_back(ok, std::u16string(name));
}

bool DoAddToFavDlgW(HWND owner, std::u16string* path, std::u16string_view title) {
  bool ok;
  std::u16string name;
  bool answered = false;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    if (!g_fav_answers.empty()) {
      std::tie(ok, name) = g_fav_answers.front();
      g_fav_answers.pop_front();
      g_shown.push_back(ShownBox{owner, std::u16string(title), u"Add Favorite", 0, ok ? IDOK : IDCANCEL});
      answered = true;
    }
  }
  if (!answered) {
    ok = MessageBoxW(owner, title, u"Add Favorite", MB_OKCANCEL) == IDOK;
    name = std::u16string(title);
  }
  // With *path C:\Fav and the name News the result is C:\Fav\News.url; a cancelled dialog leaves
  // the folder as it was.
  if (ok && path) *path += u"\\" + name + u".url";
  return ok;
}

void ExpectFileDialog(bool ok, std::u16string_view path) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_file_answers.emplace_back(ok, std::u16string(path));
}

bool GetOpenFileNameW(HWND owner, std::u16string_view title, std::u16string* path) {
  return FileDialog(owner, title, path);
}

bool GetSaveFileNameW(HWND owner, std::u16string_view title, std::u16string* path) {
  return FileDialog(owner, title, path);
}

}  // namespace win
