// Arbitrary command texts through the face library's tokenizer, and
// arbitrary bytes through its stored forms: every query must stay inside the
// text, every walk must end, the position must stay within the text, and a
// command written in either form reads back as itself (or is refused).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/command.h"
#include "Kernel/common/src/Basic/memstream.h"

namespace {

void check(bool conditionA) {
  if (!conditionA) abort();
}

// From a position on a token or past the blanks, the walk ends where no
// step can move; from position 0 over leading blanks the first step may.
void walk(ebs_Command& commandA, bool fromTokenA) {
  int32 length = commandA.text.length;
  int32 count = commandA.tokenCount();
  check(count >= 0 && count <= length);
  (void)commandA.token(count);
  (void)commandA.token(count + 1);
  int32 steps = 0;
  while (commandA.token().length > 0) {
    int32 before = commandA.index;
    ebs_String token = commandA++;
    check(commandA.index > before && commandA.index <= length);
    check(token.length > 0 && token.length <= length - before);
    check(++steps <= length);
  }
  if (fromTokenA) check(!commandA.next());
  check(commandA.index >= 0 && commandA.index <= length);
}

// What a form writes reads back as the same command, text and index; a
// command the writer refuses leaves nothing written.
void roundTrip(const ebs_Command& commandA, esm_IOType typeA) {
  esm_OutMemStream out(typeA);
  try {
    commandA.write(out);
  } catch (const ert_Error&) {
    check(out.size() == 0);
    return;
  }
  esm_InMemStream in(out.data(), out.size(), typeA);
  ebs_Command back;
  back.read(in);
  check(back.text.length == commandA.text.length && back == commandA);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    ebs_init();
    ert_setWarningHook([](const char*) {});
    return true;
  }();
  (void)ready;
  if (size == 0) return 0;
  ert_String text;
  text.append(reinterpret_cast<const char*>(data + 1), static_cast<int32>(size - 1));
  try {
    if (data[0] < 128) {
      ebs_Command command(text);
      walk(command, true);
      command.resetIndex();
      walk(command, false);
      command.rewind();
      const esm_IOType type = data[0] % 2 == 0 ? esm_IO_ASCII : esm_IO_BINARY;
      roundTrip(command, type);
      walk(command, true);
      roundTrip(command, type);
    } else {
      esm_InMemStream in(data + 1, static_cast<int64>(size - 1), data[0] % 2 == 0 ? esm_IO_ASCII : esm_IO_BINARY);
      ebs_Command command;
      command.read(in);
      walk(command, false);
    }
  } catch (const ert_Error&) {
  }
  return 0;
}
