// Replays a page session against the module in a BrowserHost. One line at a
// time: empty lines and lines starting with '#' are skipped, lines starting
// with '@' are host directives, every other line is sent to the module as one
// page message, verbatim. Every message the module posts is echoed to `out`,
// and so is every effect notification handed to AddNotification.
// Directives:
//   @frames N         run the main loop until N more frames were put (10 s limit)
//   @run MS           run the main loop for MS milliseconds
//   @expect JSON      the next non-log message equals JSON (as a JSON value)
//   @expect_text TEXT the next non-log message is exactly TEXT and a line feed
//   @expect_log TEXT  a log message containing TEXT arrives before any other
//                     kind of message (logs before it are passed over)
//   @expect_none      no non-log message is waiting (after the ready tasks ran)
//   @drain            drop every message received so far
//   @save SSRC FILE   the last frame put for SSRC's destination, as PNG, under the root
//   @voice IN OUT     a WAVE file under the root through the voice path of the
//                     last "voice_ssrc" an effect message named (1 before any),
//                     the result written to OUT (needs a voice handler)
//   @expect_notification JSON  the next effect notification equals JSON
//   @quit             destroy the module and stop
// A failed expectation is reported on `err` and the script goes on; Run then
// returns 1. A directive that fails otherwise (a @save or @voice whose file
// cannot be written, a @save of an ssrc that put no frame, a @voice input
// that cannot be read) is reported and the
// script goes on too, but Run returns 2. An unknown or malformed directive (@frames abc, a path that
// leaves the root by its spelling or that a link leads out of it), a message with text after its JSON (which the module
// would drop without a word; a NUL byte too), or a line longer than
// kMaxScriptLineBytes stops the script before it is sent: Run returns 2, as
// for other usage errors, and so it does when memory runs out.
// A directive whose output is a file of the host's table (the script, an open
// y4m source, an open sink's file, @voice's own input) is refused with both
// names: nothing is written, the script ends there and Run returns 2. A
// directive writes the file its table entry names, not the path looked up
// again. The module is stopped with StopModule (below) at @quit, after the
// replies to a message just before it were printed. A script stopped at a
// line puts nothing in place from then on: the sinks it leaves open close
// with their files left as they were (MayPutInPlace).
#ifndef HOST_SCRIPTRUNNER_H_
#define HOST_SCRIPTRUNNER_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <istream>
#include <map>
#include <mutex>
#include <ostream>
#include <string>

#include <json/json.h>

#include "host/browserhost.h"
#include "host/outputfile.h"

namespace host {

// The most bytes of a file the host hands the module as a resource (run
// --resource): the module's own bound for a resource loaded by URL.
inline constexpr uint64_t kMaxResourceBytes = uint64_t{64} << 20;
// The longest line a script may hold, a page message included: above the
// largest message the host itself sends (a resource of kMaxResourceBytes as
// a data URI, 4/3 of it, with its key), so that every one can be replayed.
inline constexpr size_t kMaxScriptLineBytes = size_t{128} << 20;
static_assert(kMaxScriptLineBytes > (kMaxResourceBytes + 2) / 3 * 4 + (size_t{1} << 20),
              "a script line holds a resource's data URI message");

class ScriptRunner {
 public:
  ScriptRunner(BrowserHost* host, std::ostream* out, std::ostream* err)
      : host_(host), out_(out), err_(err) {}

  // Runs every line; returns 0 when all expectations held, 2 after a usage
  // error or a directive that failed otherwise, else 1.
  int Run(std::istream& script);
  // One line; false when it failed. Sets quit() on "@quit".
  bool RunLine(std::string line);
  bool quit() const { return quit_; }
  // Whether the session may still put files in place: not once the script
  // stopped at a line (a usage error, a refused directive), which ends it in
  // an error; false with why.
  [[nodiscard]] bool MayPutInPlace(std::string* why) const;
  // A sink the host refused as a file of its table: the reason on `err`,
  // with the line of the message that opened it (the reply is the module's).
  void NoteRefusedFile(const std::string& why);
  // Milliseconds that waiting directives give the module.
  void set_timeout_ms(int64_t ms) { timeout_ms_ = ms; }

  // Runs a WAVE file (resolved path) through the module's voice path for
  // ssrc into the output the table identified; false with a reason when it
  // cannot.
  using VoiceHandler = std::function<bool(uint32_t ssrc, const std::string& in,
                                          const PathTarget& out, std::string* error)>;
  void set_voice_handler(VoiceHandler handler) { voice_handler_ = std::move(handler); }
  // An effect notification of the module; any thread. Echoed to `out` as
  // "notification: JSON" by the main thread.
  void AddNotification(const Json::Value& notification);

 private:
  // The directive `name` (without its '@'), as the list above says.
  bool Directive(const std::string& name, const std::string& arg);
  // Moves posted messages to the local queue, echoing each.
  void Collect();
  // After a page message as the script's last line (or the last before
  // @quit): runs the loop's ready tasks, turn by turn, until none is left
  // (at most a few turns), so that its replies are printed.
  void Settle();
  // Waits for a non-log message; false on timeout.
  bool NextReply(std::string* text);
  bool Fail(const std::string& what);
  // Reports `what`, a failure that is no expectation's; Run returns 2.
  bool Error(const std::string& what);
  // Reports `what` and stops the script; Run returns 2.
  bool UsageError(const std::string& what);
  void NoteRegister(const Json::Value& message);
  // The JSON of directive `name`'s `arg` into `*value`; false, as a usage
  // error, for text that is no JSON or has text after its JSON.
  bool TakeDirectiveJson(const std::string& name, const std::string& arg, Json::Value* value);
  // The directives, each given the text after its name; false when it
  // failed (a usage error also stops the script).
  bool WaitForFrames(const std::string& arg);
  bool RunFor(const std::string& arg);
  bool ExpectReply(const std::string& arg);
  bool ExpectText(const std::string& arg);
  bool ExpectLog(const std::string& arg);
  bool DropReplies(const std::string& arg);
  bool ExpectNoReply(const std::string& arg);
  bool SaveFrame(const std::string& arg);
  bool ExpectNotification(const std::string& arg);
  bool Voice(const std::string& arg);
  bool Quit(const std::string& arg);

  BrowserHost* host_;
  std::ostream* out_;
  std::ostream* err_;
  std::deque<std::string> queue_;
  std::map<uint32_t, std::string> dest_by_ssrc_;
  VoiceHandler voice_handler_;
  uint32_t voice_ssrc_ = 1;
  std::mutex notifications_mutex_;
  std::deque<Json::Value> notifications_;  // guarded by notifications_mutex_
  std::deque<Json::Value> unprinted_;      // guarded by notifications_mutex_
  int64_t timeout_ms_ = 10000;
  int line_number_ = 0;
  bool quit_ = false;
  bool usage_error_ = false;
  int stopped_at_ = 0;  // the line a usage error stopped the script at
  bool failed_ = false;  // a directive failed, not an expectation
  int failed_at_ = 0;    // the first line that failed so
  bool last_was_message_ = false;  // the last line run was a page message
};

// Stops the module of a session: every sink still open closes and puts its
// files in place, all in one PutInPlaceScope (a signal is held until the
// last of them is in place).
void StopModule(BrowserHost* host);

// The message_type of a posted message, or "" when it has none.
std::string MessageType(const std::string& text);

}  // namespace host

#endif  // HOST_SCRIPTRUNNER_H_
