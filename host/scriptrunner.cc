#include "host/scriptrunner.h"

#include <json/json.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <streambuf>

#include "host/outputfile.h"
#include "host/pngfile.h"

namespace host {
namespace {

bool ParseJson(const std::string& text, Json::Value* value) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  try {
    return reader->parse(text.data(), text.data() + text.size(), value, &errors);
  } catch (const std::exception&) {
    return false;
  }
}

// The text after a message's JSON (`{"message_type":"register",...} x`),
// which the module's lenient parser would drop without a word; empty when
// the line is one JSON value, or no JSON at all (sent as it is, for the
// module to refuse). `*value` is the line's JSON value when it is one (null
// otherwise): the strict parse comes first, so that a message is parsed
// once (a line of 100 MiB was parsed three times, each a copy of it).
std::string TextAfterJson(const std::string& text, Json::Value* value) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> lenient(builder.newCharReader());
  builder["failIfExtra"] = true;
  std::unique_ptr<Json::CharReader> strict(builder.newCharReader());
  std::string errors;
  try {
    if (strict->parse(text.data(), text.data() + text.size(), value, &errors)) {
      // The parser ends the text at a NUL byte outside a string, strict or
      // not ({"message_type":"get_info"}\0 x passed as one value): the NUL
      // and what follows it are text after the JSON all the same.
      const size_t nul = text.find('\0', static_cast<size_t>(std::max<ptrdiff_t>(value->getOffsetLimit(), 0)));
      return nul == std::string::npos ? "" : text.substr(nul);
    }
    *value = Json::Value();
    Json::Value unused;
    std::string lenient_errors;
    if (!lenient->parse(text.data(), text.data() + text.size(), &unused, &lenient_errors)) return "";
  } catch (const std::exception&) {
    *value = Json::Value();
    return "";
  }
  // "* Line 1, Column 25\n  Extra non-whitespace after JSON value.\n"
  const size_t column = errors.find("Column ");
  const size_t at = column == std::string::npos ? 0 : std::strtoul(errors.c_str() + column + 7, nullptr, 10);
  return at >= 1 && at <= text.size() ? text.substr(at - 1) : text;
}

bool ParseCount(const std::string& text, int64_t* out) {
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(text.c_str(), &end, 10);
  // The count ends where the text does: one ended at a zero byte inside it
  // ("@frames 0\0x", "@save 7\0 f.png") was taken as the digits before it.
  if (text.empty() || end != text.c_str() + text.size() || errno != 0 || v < 0) return false;
  *out = v;
  return true;
}

// `text` with each NUL byte shown as \0 and each line feed as \n, for a
// line on a terminal.
std::string Visible(const std::string& text) {
  std::string shown;
  for (const char c : text) {
    if (c == '\0') {
      shown += "\\0";
    } else if (c == '\n') {
      shown += "\\n";
    } else {
      shown += c;
    }
  }
  return shown;
}

// A reply in a failure's line: the module ends each with a line feed, which
// broke the line in two ("reply {...}" and " is not exactly ..." below it).
std::string ShownReply(const std::string& text) {
  return Visible(!text.empty() && text.back() == '\n' ? text.substr(0, text.size() - 1) : text);
}

// Where a directive's name, or its first word, ends: a space or a tab
// (`@quit<TAB>` was an unknown directive while `@quit ` quit).
size_t WordEnd(const std::string& text) { return text.find_first_of(" \t"); }

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// The next line of `in` without its line feed (the last one may have none);
// false at the end. A line past kMaxScriptLineBytes is not read further:
// `*too_long` is set and the line holds what was read.
bool ReadScriptLine(std::istream& in, std::string* line, bool* too_long) {
  line->clear();
  std::streambuf* buffer = in.rdbuf();
  if (buffer == nullptr) return false;
  for (;;) {
    const int c = buffer->sbumpc();
    if (c == std::char_traits<char>::eof()) return !line->empty();
    if (c == '\n') return true;
    if (line->size() == kMaxScriptLineBytes) {
      *too_long = true;
      return true;
    }
    line->push_back(static_cast<char>(c));
  }
}

}  // namespace

void StopModule(BrowserHost* host) {
  // The sinks close one after another as the instance goes, each putting
  // its files in place: one step for a signal, not one per sink.
  PutInPlaceScope held;
  host->StopModule();
}

std::string MessageType(const std::string& text) {
  Json::Value v;
  if (!ParseJson(text, &v) || !v.isObject() || !v["message_type"].isString()) return "";
  return v["message_type"].asString();
}

int ScriptRunner::Run(std::istream& script) {
  bool ok = true;
  std::string line;
  // A line of any length used to be read whole (std::getline), and memory
  // running out there only ended the script as if it were over: exit 0.
  try {
    bool too_long = false;
    while (!quit_ && ReadScriptLine(script, &line, &too_long)) {
      if (too_long) {
        ++line_number_;
        UsageError("the line is longer than " + std::to_string(kMaxScriptLineBytes) +
                   " bytes, the most a script's line may hold; it is not sent");
        break;
      }
      // A UTF-8 byte-order mark before the first line (as some editors
      // save) was sent to the module as part of the message, and the
      // script exited 0 on a reply it never expected.
      if (line_number_ == 0 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
      // One after it, or at the start of a later line (scripts joined with
      // cat), went to the module as part of the message.
      if (line.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        ++line_number_;
        UsageError("the line starts with a UTF-8 byte-order mark, which only the script's start may hold (once); "
                   "it is not sent");
        break;
      }
      if (!RunLine(std::move(line))) ok = false;
    }
  } catch (const std::bad_alloc&) {
    line.clear();
    line.shrink_to_fit();
    UsageError("out of memory");
  }
  if (!quit_) Settle();
  Collect();
  return usage_error_ || failed_ ? 2 : ok ? 0 : 1;
}

void ScriptRunner::Settle() {
  // A message's replies come a few turns of the loop after it (a register's
  // once its destination, then its source, have opened): they were lost
  // when the script ended on it. A source that hands out frames as fast as
  // the loop runs never leaves it idle, hence the bound on the turns.
  constexpr int kSettleTurns = 16;
  if (!last_was_message_) return;
  for (int turn = 0; turn < kSettleTurns && host_->loop().RunReady() > 0; ++turn) {
  }
  Collect();
}

bool ScriptRunner::RunLine(std::string line) {
  ++line_number_;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.find_first_not_of(" \t\r\n") == std::string::npos || line[0] == '#') return true;
  if (line[0] != '@') {
    // The line is parsed once and then moved to the module, not copied: a
    // line of 100 MiB (the most is 128 MiB) was copied four times and parsed
    // three times here.
    {
      Json::Value value;
      const std::string extra = TextAfterJson(line, &value);
      if (!extra.empty()) {
        return UsageError("text after the message's JSON, so it is not sent: " + Visible(Trim(extra)));
      }
      NoteRegister(value);
    }
    host_->SendPageMessage(pp::Var(std::move(line)));
    host_->loop().RunReady();
    Collect();
    last_was_message_ = true;
    return true;
  }
  size_t space = WordEnd(line);
  std::string name = line.substr(1, space == std::string::npos ? std::string::npos : space - 1);
  std::string arg = space == std::string::npos ? "" : Trim(line.substr(space + 1));
  const bool ok = Directive(name, arg);  // @quit reads last_was_message_
  last_was_message_ = false;
  return ok;
}

bool ScriptRunner::Directive(const std::string& name, const std::string& arg) {
  using Step = bool (ScriptRunner::*)(const std::string& arg);
  static constexpr struct {
    const char* name;
    Step step;
  } kDirectives[] = {
      {"frames", &ScriptRunner::WaitForFrames},
      {"run", &ScriptRunner::RunFor},
      {"expect", &ScriptRunner::ExpectReply},
      {"expect_text", &ScriptRunner::ExpectText},
      {"expect_log", &ScriptRunner::ExpectLog},
      {"drain", &ScriptRunner::DropReplies},
      {"expect_none", &ScriptRunner::ExpectNoReply},
      {"save", &ScriptRunner::SaveFrame},
      {"expect_notification", &ScriptRunner::ExpectNotification},
      {"voice", &ScriptRunner::Voice},
      {"quit", &ScriptRunner::Quit},
  };
  for (const auto& directive : kDirectives) {
    if (name == directive.name) return (this->*directive.step)(arg);
  }
  return UsageError("unknown directive @" + name + " (see media_effects_host script --help)");
}

bool ScriptRunner::WaitForFrames(const std::string& arg) {
  int64_t n = 0;
  if (!ParseCount(arg, &n)) return UsageError("@frames wants a count: " + arg);
  const uint64_t target = host_->frames_put() + static_cast<uint64_t>(n);
  bool ok = host_->loop().RunUntil([&] { return host_->frames_put() >= target; }, timeout_ms_);
  Collect();
  return ok || Fail("only " + std::to_string(host_->frames_put()) + " of " + std::to_string(target) +
                    (target == 1 ? " frame was put" : " frames were put"));
}

bool ScriptRunner::RunFor(const std::string& arg) {
  int64_t ms = 0;
  if (!ParseCount(arg, &ms)) return UsageError("@run wants milliseconds: " + arg);
  host_->loop().RunFor(ms);
  Collect();
  return true;
}

// A directive's JSON with text after it (`@expect {...}x`) was taken and
// the text dropped, so the expectation held on a line a message would have
// been refused for: the same refusal, at its line.
bool ScriptRunner::TakeDirectiveJson(const std::string& name, const std::string& arg, Json::Value* value) {
  if (!ParseJson(arg, value)) return UsageError("@" + name + " wants JSON: " + arg);
  Json::Value unused;
  const std::string extra = TextAfterJson(arg, &unused);
  if (!extra.empty()) return UsageError("@" + name + " has text after its JSON: " + Visible(Trim(extra)));
  return true;
}

bool ScriptRunner::ExpectReply(const std::string& arg) {
  Json::Value want, got;
  if (!TakeDirectiveJson("expect", arg, &want)) return false;
  std::string text;
  if (!NextReply(&text)) return Fail("no reply arrived; expected " + arg);
  return (ParseJson(text, &got) && got == want) || Fail("reply " + ShownReply(text) + " differs from " + arg);
}

bool ScriptRunner::ExpectText(const std::string& arg) {
  std::string text;
  if (!NextReply(&text)) return Fail("no reply arrived; expected " + arg);
  return text == arg + "\n" || Fail("reply " + ShownReply(text) + " is not exactly " + arg);
}

bool ScriptRunner::ExpectLog(const std::string& arg) {
  bool found = false;
  bool other = false;
  host_->loop().RunUntil(
      [&] {
        Collect();
        while (!queue_.empty()) {
          if (MessageType(queue_.front()) != "log") {
            other = true;
            return true;
          }
          Json::Value v;
          bool match = ParseJson(queue_.front(), &v) && v["message"].asString().find(arg) != std::string::npos;
          queue_.pop_front();
          if (match) {
            found = true;
            return true;
          }
        }
        return false;
      },
      timeout_ms_);
  if (found) return true;
  return Fail(other ? "a " + MessageType(queue_.front()) + " message came before log '" + arg + "'"
                    : "no log line contains '" + arg + "'");
}

bool ScriptRunner::DropReplies(const std::string& arg) {
  if (!arg.empty()) return UsageError("@drain takes nothing after it: " + Visible(arg));
  host_->loop().RunReady();
  Collect();
  queue_.clear();
  return true;
}

bool ScriptRunner::ExpectNoReply(const std::string& arg) {
  if (!arg.empty()) return UsageError("@expect_none takes nothing after it: " + Visible(arg));
  host_->loop().RunReady();
  Collect();
  for (const std::string& m : queue_) {
    if (MessageType(m) != "log") return Fail("unexpected reply " + ShownReply(m));
  }
  return true;
}

bool ScriptRunner::SaveFrame(const std::string& arg) {
  const size_t space = WordEnd(arg);
  int64_t ssrc = 0;
  if (space == std::string::npos || !ParseCount(arg.substr(0, space), &ssrc) || ssrc > 0xFFFFFFFFll) {
    return UsageError("@save wants SSRC FILE: " + arg);
  }
  const std::string file = Trim(arg.substr(space + 1));
  std::string path;
  if (!host_->ResolvePath(file, &path)) {
    return UsageError("@save cannot write " + file + ": " + host_->PathRefusal(file));
  }
  HostFrame frame;
  auto it = dest_by_ssrc_.find(static_cast<uint32_t>(ssrc));
  if (it == dest_by_ssrc_.end() || !host_->LastFrame(it->second, &frame)) {
    // No expectation of the script's failed (exit 1 is theirs): the
    // directive could not do what it says, as one that cannot write.
    return Error("no frame was put for ssrc " + arg.substr(0, space));
  }
  // Written as its entry says: the path is not looked up again between the
  // check and the write.
  JobFileTable& files = host_->files();
  std::string why;
  const JobFileTable::Id entry = files.AddOutput("the @save picture", path, true, &why);
  if (entry < 0) return UsageError(why);
  const PathTarget target = files.Target(entry);
  const std::string outside = host_->LinkOutOfRoot(target);
  if (!outside.empty()) {
    files.Remove(entry);
    return UsageError("@save cannot write " + file + ": " + outside);
  }
  OutputFile picture(target);
  bool written = WritePngFile(&picture, frame, &why) && host_->MayPutInPlace(&why);
  if (written && !picture.Commit()) {
    written = false;
    why = picture.error();
  }
  files.Remove(entry);
  return written || Error("cannot write " + path + ": " + why);
}

bool ScriptRunner::Quit(const std::string& arg) {
  // `@quit now` quit as `@quit` does, where `@frames 1 2` is refused.
  if (!arg.empty()) return UsageError("@quit takes nothing after it: " + Visible(arg));
  Settle();
  Collect();
  StopModule(host_);
  quit_ = true;
  return true;
}

void ScriptRunner::Collect() {
  for (std::string& m : host_->page().TakeAll()) {
    *out_ << m;
    if (m.empty() || m.back() != '\n') *out_ << '\n';
    queue_.push_back(std::move(m));
  }
  std::deque<Json::Value> notes;
  {
    std::lock_guard<std::mutex> lock(notifications_mutex_);
    notes.swap(unprinted_);
  }
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  for (const Json::Value& note : notes) {
    *out_ << "notification: " << Json::writeString(builder, note) << '\n';
  }
  out_->flush();
}

bool ScriptRunner::NextReply(std::string* text) {
  auto take = [&] {
    Collect();
    while (!queue_.empty()) {
      std::string m = std::move(queue_.front());
      queue_.pop_front();
      if (MessageType(m) != "log") {
        *text = std::move(m);
        return true;
      }
    }
    return false;
  };
  return host_->loop().RunUntil(take, timeout_ms_);
}

bool ScriptRunner::Fail(const std::string& what) {
  *err_ << "line " << line_number_ << ": " << what << "\n";
  return false;
}

bool ScriptRunner::Error(const std::string& what) {
  // A @save or @voice that could not write its file (a full disk, the file
  // size limit, a folder at its path) or read its input exited 1, the status
  // of a failed expectation: only the expectations' failures are 1.
  if (!failed_ && !usage_error_) failed_at_ = line_number_;
  failed_ = true;
  return Fail(what);
}

bool ScriptRunner::UsageError(const std::string& what) {
  if (!usage_error_) stopped_at_ = line_number_;
  usage_error_ = quit_ = true;
  return Fail(what);
}

bool ScriptRunner::MayPutInPlace(std::string* why) const {
  // The sinks still open closed after the stop and put their files in
  // place (@save 1 sub/.. exited 2 with the y4m sink's clip in place), where
  // a run job that fails puts nothing in place.
  // The same holds for a session that goes on past a directive that failed
  // (a @save onto a full disk): it ends in an error too, so from that line
  // on nothing more is put in place.
  if (usage_error_) {
    *why = "the script stopped at line " + std::to_string(stopped_at_) + "; the session puts no file in place";
    return false;
  }
  if (failed_) {
    *why = "line " + std::to_string(failed_at_) + " failed; the session puts no file in place";
    return false;
  }
  return true;
}

void ScriptRunner::NoteRefusedFile(const std::string& why) { Fail(why); }

void ScriptRunner::AddNotification(const Json::Value& notification) {
  std::lock_guard<std::mutex> lock(notifications_mutex_);
  notifications_.push_back(notification);
  unprinted_.push_back(notification);
}

bool ScriptRunner::ExpectNotification(const std::string& arg) {
  Json::Value want;
  if (!TakeDirectiveJson("expect_notification", arg, &want)) return false;
  Json::Value got;
  const bool arrived = host_->loop().RunUntil(
      [&] {
        std::lock_guard<std::mutex> lock(notifications_mutex_);
        if (notifications_.empty()) return false;
        got = notifications_.front();
        notifications_.pop_front();
        return true;
      },
      timeout_ms_);
  Collect();
  if (!arrived) return Fail("no effect notification arrived; expected " + arg);
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return got == want || Fail("notification " + Json::writeString(builder, got) +
                             " differs from " + arg);
}

bool ScriptRunner::Voice(const std::string& arg) {
  const size_t space = WordEnd(arg);
  std::string in, out;
  if (space == std::string::npos) return UsageError("@voice wants IN OUT: " + arg);
  const std::string in_name = arg.substr(0, space), out_name = Trim(arg.substr(space + 1));
  if (!host_->ResolvePath(in_name, &in)) {
    return UsageError("@voice cannot read " + in_name + ": " + host_->PathRefusal(in_name));
  }
  if (!host_->ResolvePath(out_name, &out)) {
    return UsageError("@voice cannot write " + out_name + ": " + host_->PathRefusal(out_name));
  }
  if (!voice_handler_) return Error("@voice: this host has no voice path");
  // The input is streamed while the output is written. The output is in
  // the table for this directive alone, and written as its entry says; the
  // input is a file the session read, as a y4m: source: refused when an
  // open sink writes it, and kept, so that no sink opened later replaces it
  // (a sink onto v.wav, open before or after `@voice v.wav out.wav`,
  // replaced the sound at @quit with exit 0).
  JobFileTable& files = host_->files();
  std::string why;
  const JobFileTable::Id input = files.AddReadInput("the @voice input", in, &why);
  if (input < 0) return UsageError("@voice cannot read " + in_name + ": " + why);
  const JobFileTable::Id output = files.AddOutput("the @voice output", out, true, &why);
  const std::string outside = output >= 0 ? host_->LinkOutOfRoot(files.Target(output)) : "";
  if (output < 0 || !outside.empty()) {
    files.Remove(output);
    files.Remove(input);
    return UsageError(output < 0 ? why : "@voice cannot write " + out_name + ": " + outside);
  }
  std::string error;
  const bool ok = host_->MayPutInPlace(&error) && voice_handler_(voice_ssrc_, in, files.Target(output), &error);
  files.Remove(output);
  // An input that is not there was never read: a sink may make it.
  if (files.Target(input).kind == PathTarget::kMissing) files.Remove(input);
  Collect();
  return ok || Error("@voice: " + error);
}

void ScriptRunner::NoteRegister(const Json::Value& v) {
  if (!v.isObject()) return;
  if (v["message_type"] == "effect" && v["voice_ssrc"].isUInt()) {
    voice_ssrc_ = v["voice_ssrc"].asUInt();
    return;
  }
  if (v["message_type"] != "register") return;
  if (!v["dest_url"].isString()) return;
  const Json::Value& ssrc = v["ssrc"];
  if (ssrc.isUInt()) dest_by_ssrc_[ssrc.asUInt()] = v["dest_url"].asString();
}

}  // namespace host
