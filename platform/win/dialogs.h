// stand-in: implements what our callers use, no more.
// Message boxes answered by a script instead of a person: a test queues the
// boxes it expects (a piece of their text and the button to press), in order.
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

}  // namespace win
