// stand-in: implements what our callers use, no more.
// Message boxes and file dialogs answered by a script instead of a person: a
// test queues the boxes it expects (a piece of their text and the button to
// press) and the file dialogs it expects (the path to choose, or cancel), in
// order.
// A box nobody expected goes to the unexpected-box handler, which by default
// prints the box and aborts the process so that the test fails; a handler set
// by a test answers instead. Every box shown is recorded. Thread-safe.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/wintypes.h"

namespace win {

struct ShownBox {
  HWND owner;
  std::u16string text;
  std::u16string caption;
  UINT type;
  int answer;
};

// The next box must contain text_part (empty: any text) and gets answer.
void ExpectMessageBox(std::u16string_view text_part, int answer);
// Drops the expectations and the record; answers how many expectations were
// left unused.
size_t ResetMessageBoxes();
std::vector<ShownBox> ShownMessageBoxes();
using UnexpectedBoxHandler = std::function<int(const ShownBox&)>;
void SetUnexpectedBoxHandler(UnexpectedBoxHandler handler);

int MessageBoxW(HWND owner, std::u16string_view text, std::u16string_view caption, UINT type);

// The next file dialog answers with path (ok) or is cancelled (!ok).
void ExpectFileDialog(bool ok, std::u16string_view path);
// Open and save dialogs: true with *path chosen, false when cancelled. A
// dialog nobody expected goes to the unexpected-box handler (its answer
// IDOK keeps *path as the dialog's initial path).
bool GetOpenFileNameW(HWND owner, std::u16string_view title, std::u16string* path);
bool GetSaveFileNameW(HWND owner, std::u16string_view title, std::u16string* path);

// A prompt for one line of text (masked: typed characters are not shown).
// The next queued answer must hold prompt_part in the prompt: ok with its
// text, or cancelled. A prompt nobody expected goes to the unexpected-box
// handler (IDOK keeps *text). The record notes whether it was masked.
void ExpectInputQuery(std::u16string_view prompt_part, bool ok, std::u16string_view text);
bool InputQueryW(HWND owner, std::u16string_view caption, std::u16string_view prompt, bool masked,
                 std::u16string* text);

// The shell's add-to-favourites dialog: opens in *path (a folder) with the
// title; on OK *path is the chosen file. The next queued answer decides: ok
// with the file name (".url" added) in that folder, or cancelled. A dialog
// nobody expected goes to the unexpected-box handler (IDOK: the title as name).
void ExpectAddToFavorites(bool ok, std::u16string_view name);
bool DoAddToFavDlgW(HWND owner, std::u16string* path, std::u16string_view title);

}  // namespace win
