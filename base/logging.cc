#include "base/logging.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

#include "base/criticalsection.h"
#include "base/stream.h"
#include "base/stringencode.h"
#include "base/stringutils.h"
#include "base/timeutils.h"

namespace base {

namespace {

constexpr char kLoggingTag[] = "base/logging";

// Single words read by every log site without the lock; relaxed atomics keep
// those reads defined while another thread changes a setting.
std::atomic<int32_t> debug_severity_{LS_NONE};
std::atomic<int32_t> context_severity_{LS_WARNING};
std::atomic<bool> timestamps_enabled_{false};

// A registration, numbered in the order registrations are made, so the list
// is always in ascending order of number.
struct Registration {
  StreamInterface* stream;
  int32_t min_severity;
  uint64_t number;
};
using StreamList = std::vector<Registration>;
uint64_t next_registration = 0;  // guarded by LogLock()

// Both live until the process ends, so a line logged by a static destructor
// still finds them.
CriticalSection& LogLock() {
  static CriticalSection* lock = new CriticalSection;
  return *lock;
}

StreamList& LogStreams() {  // guarded by LogLock()
  static StreamList* streams = new StreamList;
  return *streams;
}

// How deep this thread is in writing lines to the streams. A stream's write
// may log, and that line goes to the same streams: one that logs what it is
// given (a logging adapter registered as a log stream) recursed until the
// stack was gone. Lines nested deeper than the bound reach standard error
// only; the slow-write warning and a stream's own few lines fit well within.
thread_local int stream_depth = 0;
constexpr int kMaxStreamDepth = 4;

}  // namespace

std::string ErrorName(int32_t code, const ValueLabel* table) {
  if (code == 0) return "No error";
  if (table != nullptr) {
    if (const char* label = LookupLabel(code, table)) return label;
  }
  char buffer[16];
  snprintf(buffer, sizeof(buffer), "0x%08x", static_cast<uint32_t>(code));
  return buffer;
}

const char* LookupLabel(int32_t value, const ValueLabel* table) {
  // No table holds no label (it was read through a null pointer).
  if (table == nullptr) return nullptr;
  for (int i = 0; table[i].label != nullptr; ++i) {
    if (table[i].value == value) return table[i].label;
  }
  return nullptr;
}

const char* SeverityDisplayName(int32_t severity) {
  switch (severity) {
    case LS_SENSITIVE: return "Sensitive";
    case LS_VERBOSE: return "Verbose";
    case LS_INFO: return "Info";
    case LS_WARNING: return "Warning";
    case LS_ERROR: return "Error";
    default: return "<unknown>";
  }
}

std::string SourceFileName(const std::string& path) {
  size_t pos = path.find_last_of("/\\");
  if (pos == std::string::npos) return path;
  return path.substr(pos + 1);
}

LogMessage::LogMessage(const char* file, int32_t line, int32_t severity,
                       int32_t error_context, int32_t error)
    : severity_(severity), slow_log_threshold_ms_(50) {
  if (timestamps_enabled_.load(std::memory_order_relaxed)) {
    // The first stamp must be taken before the time it is measured against:
    // as two arguments of one call the order is open, and the first line
    // read with Time() first would start at 2^32 - 1 ms ("[4294967:295]").
    const uint32_t first = FirstLogTime();
    const uint32_t now = Time();
    uint32_t t = static_cast<uint32_t>(TimeDiff(now, first));
    char stamp[32];
    snprintf(stamp, sizeof(stamp), "[%03u:%03u] ", t / 1000, t % 1000);
    text_ << stamp;
  }
  if (severity >= context_severity_.load(std::memory_order_relaxed)) {
    // A null path names no file (a string made from it threw).
    text_ << SeverityDisplayName(severity) << "("
          << SourceFileName(file != nullptr ? file : "")
          << ":" << line << "): ";
  }
  if (error_context != EC_NONE) {
    char code[16];
    snprintf(code, sizeof(code), "[0x%08x]", static_cast<uint32_t>(error));
    error_text_ = code;
    if (error_context == EC_ERRNO) {
      char buffer[256];
      error_text_ += " ";
      // The GNU strerror_r returns the text, in buffer or a static string;
      // unlike strerror it is safe on any thread.
      error_text_ += strerror_r(error, buffer, sizeof(buffer));
    }
  }
}

LogMessage::~LogMessage() {
  if (!error_text_.empty()) text_ << " : " << error_text_;
  text_ << '\n';
  // The stream's buffer itself, not a copy of it: a line may hold a whole
  // page message the module echoes (up to 128 MiB).
  const std::string line = std::move(text_).str();

  if (severity_ >= debug_severity_.load(std::memory_order_relaxed)) {
    fwrite(line.data(), 1, line.size(), stderr);
    fflush(stderr);
  }

  uint32_t before = Time();
  CritScope lock(&LogLock());
  StreamList& streams = LogStreams();
  if (streams.empty() || stream_depth >= kMaxStreamDepth) return;
  // By index: a stream's write may log, and may even change the
  // registrations (the lock is recursive). So each write goes on after the
  // written stream's place as it is then: a stream that removed itself moved
  // the later ones down, and going on by plain index skipped the next one.
  // By registration number, not by stream: going on after the first
  // registration of the written stream skipped the streams before a second
  // one of it, or before the registration it made again, so they lost the
  // line. Registrations made during the line wait for the next one (a
  // stream that registers again in every write would never let it end).
  ++stream_depth;
  const uint64_t end = next_registration;
  for (size_t i = 0; i < streams.size() && streams[i].number < end;) {
    const Registration written = streams[i];
    if (severity_ >= written.min_severity) {
      (void)written.stream->WriteFully(line.data(), line.size(), nullptr,
                                       nullptr);
      if (i >= streams.size() || streams[i].number != written.number) {
        i = static_cast<size_t>(
            std::find_if(streams.begin(), streams.end(),
                         [&written](const Registration& r) {
                           return r.number > written.number;
                         }) -
            streams.begin());
        continue;
      }
    }
    ++i;
  }
  --stream_depth;
  uint32_t delay = static_cast<uint32_t>(TimeDiff(Time(), before));
  if (delay >= slow_log_threshold_ms_) {
    LogMessage slow(kLoggingTag, 212, LS_WARNING);
    slow.slow_log_threshold_ms_ = 0xFFFFFFFF;
    slow.stream() << "Slow log: took " << delay << "ms to write "
                  << line.size() << " bytes.";
  }
}

int32_t LogMessage::GetLogFloor() {
  return logging_internal::log_floor_.load(std::memory_order_relaxed);
}

void LogMessage::SetDebugSeverity(int32_t severity) {
  CritScope lock(&LogLock());
  debug_severity_.store(severity, std::memory_order_relaxed);
  UpdateLogFloor();
}

void LogMessage::SetContextSeverity(int32_t severity) {
  context_severity_.store(severity, std::memory_order_relaxed);
}

void LogMessage::SetTimestamps(bool enabled) {
  timestamps_enabled_.store(enabled, std::memory_order_relaxed);
}

int32_t LogMessage::ParseSeverity(const std::string& value) {
  static const char* const kNames[] = {"LS_SENSITIVE", "LS_VERBOSE", "LS_INFO",
                                       "LS_WARNING", "LS_ERROR"};
  for (int32_t i = 0; i < 5; ++i) {
    if (value == kNames[i]) return i;
  }
  if (!value.empty() && value[0] >= '0' && value[0] <= '9') {
    // The leading digits, as atoi reads them, but saturating instead of
    // overflowing on an absurdly long number.
    int64_t n = 0;
    for (size_t i = 0; i < value.size() && value[i] >= '0' && value[i] <= '9';
         ++i) {
      n = n * 10 + (value[i] - '0');
      if (n > INT32_MAX) return INT32_MAX;
    }
    return static_cast<int32_t>(n);
  }
  return LS_NONE;
}

uint32_t LogMessage::FirstLogTime() {
  static const uint32_t first = Time();
  return first;
}

void LogMessage::UpdateLogFloor() {
  int32_t floor = debug_severity_.load(std::memory_order_relaxed);
  for (const Registration& registration : LogStreams()) {
    if (registration.min_severity < floor) floor = registration.min_severity;
  }
  logging_internal::log_floor_.store(floor, std::memory_order_relaxed);
}

void LogMessage::AddLogToStream(StreamInterface* stream,
                                int32_t min_severity) {
  CritScope lock(&LogLock());
  // No stream registers nothing: every line was written through a null one.
  if (stream != nullptr) {
    LogStreams().push_back({stream, min_severity, next_registration++});
  }
  UpdateLogFloor();
}

void LogMessage::RemoveLogToStream(StreamInterface* stream) {
  CritScope lock(&LogLock());
  StreamList& streams = LogStreams();
  for (auto it = streams.begin(); it != streams.end(); ++it) {
    if (it->stream == stream) {
      streams.erase(it);
      break;
    }
  }
  UpdateLogFloor();
}

int32_t LogMessage::StreamSeverity(StreamInterface* stream) {
  CritScope lock(&LogLock());
  int32_t severity = LS_NONE;
  for (const Registration& registration : LogStreams()) {
    if ((stream == nullptr || registration.stream == stream) &&
        registration.min_severity < severity) {
      severity = registration.min_severity;
    }
  }
  return severity;
}

void LogMessage::ReplaceLogStreams(StreamInterface* stream,
                                   int32_t min_severity) {
  CritScope lock(&LogLock());
  StreamList old;
  old.swap(LogStreams());
  // A stream registered twice is deleted once; the one given is kept, since
  // deleted with the others it was registered again freed.
  std::vector<StreamInterface*> deleted{stream};
  for (const Registration& registration : old) {
    bool seen = false;
    for (StreamInterface* d : deleted) seen = seen || d == registration.stream;
    if (seen) continue;
    deleted.push_back(registration.stream);
    delete registration.stream;
  }
  if (stream != nullptr) {
    LogStreams().push_back({stream, min_severity, next_registration++});
  }
  UpdateLogFloor();
}

void LogMessage::ConfigureLogging(const char* params) {
  int32_t debug = debug_severity_.load(std::memory_order_relaxed);
  int32_t level = LS_VERBOSE;
  std::vector<std::string> words;
  SplitTokens(params != nullptr ? params : "", ' ', &words);
  for (const std::string& word : words) {
    if (word == "tstamp") {
      SetTimestamps(true);
    } else if (word == "sensitive") {
      level = LS_SENSITIVE;
    } else if (word == "verbose") {
      level = LS_VERBOSE;
    } else if (word == "info") {
      level = LS_INFO;
    } else if (word == "warning") {
      level = LS_WARNING;
    } else if (word == "error") {
      level = LS_ERROR;
    } else if (word == "none") {
      level = LS_NONE;
    } else if (word == "debug") {
      debug = level;
    }
  }
  SetDebugSeverity(debug);
}

namespace {

bool IsPrintable(unsigned char c) { return c < 0x80 && isprint(c); }
bool IsSpace(unsigned char c) { return c < 0x80 && isspace(c); }

void LogUnprintable(int32_t severity, const char* label, const char* direction,
                    size_t count) {
  LogMessage(kLoggingTag, __LINE__, severity).stream()
      << label << direction << "## " << count << " consecutive unprintable ##";
}

}  // namespace

void LogMultiline(int32_t severity, const char* label, bool input,
                  const void* data, size_t length, bool hex_mode,
                  MultilineLogState* state) {
  if (!LogMessage::Loggable(severity)) return;
  // A null label is none: written, it failed the line's stream, and every
  // line came out empty.
  if (label == nullptr) label = "";
  const char* direction = input ? " << " : " >> ";
  const int d = input ? 1 : 0;
  if (data == nullptr) {
    if (state != nullptr && state->unprintable_count_[d] != 0) {
      LogUnprintable(severity, label, direction, state->unprintable_count_[d]);
      state->unprintable_count_[d] = 0;
    }
    return;
  }
  const unsigned char* bytes = static_cast<const unsigned char*>(data);

  if (hex_mode) {
    size_t offset = 0;
    while (offset < length) {
      size_t n = length - offset < 24 ? length - offset : 24;
      char text[24];
      char hex[55];
      memset(text, ' ', sizeof(text));
      memset(hex, ' ', sizeof(hex));
      for (size_t i = 0; i < n; ++i) {
        unsigned char b = bytes[offset + i];
        text[i] = IsPrintable(b) ? static_cast<char>(b) : '.';
        hex[2 * i + i / 4] = HexDigit(b >> 4);
        hex[2 * i + i / 4 + 1] = HexDigit(b & 0xF);
      }
      LogMessage(kLoggingTag, __LINE__, severity).stream()
          << label << direction << std::string(text, sizeof(text)) << " "
          << std::string(hex, sizeof(hex)) << " ";
      offset += n;
    }
    return;
  }

  size_t count = state != nullptr ? state->unprintable_count_[d] : 0;
  const unsigned char* pos = bytes;
  const unsigned char* end = bytes + length;
  while (pos < end) {
    const unsigned char* line_end = pos;
    while (line_end < end && *line_end != '\n' && *line_end != 0) ++line_end;
    const unsigned char* next =
        (line_end < end && *line_end == '\n') ? line_end + 1 : end;
    if (line_end < end && *line_end == 0) line_end = end;
    size_t line_length = static_cast<size_t>(line_end - pos);
    if (count != 0 && line_length <= 3) {
      count += static_cast<size_t>(next - pos);
      pos = next;
      continue;
    }
    bool blank = true;
    bool printable = true;
    for (const unsigned char* p = pos; p < line_end; ++p) {
      if (IsSpace(*p)) continue;
      blank = false;
      if (!IsPrintable(*p)) printable = false;
    }
    if (!printable || (count != 0 && blank)) {
      count += static_cast<size_t>(next - pos);
      pos = next;
      continue;
    }
    if (count != 0) LogUnprintable(severity, label, direction, count);
    while (line_end > pos && IsSpace(line_end[-1])) --line_end;
    std::string text(reinterpret_cast<const char*>(pos),
                     static_cast<size_t>(line_end - pos));
    LogMessage message(kLoggingTag, __LINE__, severity);
    message.stream() << label << direction;
    // The two field names exactly as written ("Email", "Passwd").
    if (text.find("Email") != std::string::npos ||
        text.find("Passwd") != std::string::npos) {
      message.stream() << "## omitted for privacy ##";
    } else {
      message.stream() << text;
    }
    count = 0;
    pos = next;
  }
  if (state != nullptr) state->unprintable_count_[d] = count;
}

}  // namespace base
