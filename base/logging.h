// Log lines. A log site tests its severity against the process-wide floor
// (LogMessage::Loggable) before it builds anything, so a disabled line costs one
// comparison; the LOG macros do this. A built line is finished by the
// LogMessage destructor and written, once formatted, to standard error (when
// the debug threshold admits it) and to every registered log stream whose
// minimum severity admits it. Any thread may log; stream writes happen under
// the recursive log lock, on the thread that logged. A line a stream's write
// logs goes to the streams again, nested at most four deep (deeper ones reach
// standard error only).
#ifndef BASE_LOGGING_H_
#define BASE_LOGGING_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace base {

class StreamInterface;

// A line passes a threshold when its severity is >= the threshold. Values
// outside 0..5 are still numbers (a line of 7 passes every threshold up to 7).
enum LoggingSeverity : int32_t {
  LS_SENSITIVE = 0,
  LS_VERBOSE = 1,
  LS_INFO = 2,
  LS_WARNING = 3,
  LS_ERROR = 4,
  LS_NONE = 5,
};

// What kind of error code a line carries; other values show a plain code.
enum ErrorContext : int32_t { EC_NONE = 0, EC_ERRNO = 1 };

// A row of a label table; a table ends at the first row whose label is null.
struct ValueLabel {
  int32_t value;
  const char* label;
};

// "No error" for 0, else the table's label, else "0x%08x" of the code.
std::string ErrorName(int32_t code, const ValueLabel* table);
const char* LookupLabel(int32_t value, const ValueLabel* table);
const char* SeverityDisplayName(int32_t severity);
// The part after the last '/' or '\'.
std::string SourceFileName(const std::string& path);

namespace logging_internal {
// The smallest threshold of any output (debug output and every log stream),
// read by every log site without the lock; changed only by LogMessage.
inline std::atomic<int32_t> log_floor_{LS_NONE};
}  // namespace logging_internal

class LogMessage {
 public:
  LogMessage(const char* file, int32_t line, int32_t severity,
             int32_t error_context = EC_NONE, int32_t error = 0);
  ~LogMessage();
  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;

  std::ostream& stream() { return text_; }

  // The log-site test: is a line of this severity written anywhere at all?
  static bool Loggable(int32_t severity) {
    return severity >=
           logging_internal::log_floor_.load(std::memory_order_relaxed);
  }
  static int32_t GetLogFloor();

  static void SetDebugSeverity(int32_t severity);
  static void SetContextSeverity(int32_t severity);
  static void SetTimestamps(bool enabled);
  static int32_t ParseSeverity(const std::string& value);
  // Time() at the first call in the process, the same value afterwards.
  static uint32_t FirstLogTime();

  // Log streams (not owned). A stream registered twice gets each line twice.
  static void AddLogToStream(StreamInterface* stream, int32_t min_severity);
  static void RemoveLogToStream(StreamInterface* stream);
  // Smallest minimum severity of that stream's registrations (of all of them
  // for null); LS_NONE when there is none.
  static int32_t StreamSeverity(StreamInterface* stream);
  // Deletes every registered stream but the given one, then registers the
  // given one (if any) as the only stream.
  static void ReplaceLogStreams(StreamInterface* stream, int32_t min_severity);
  // Words separated by spaces: "tstamp", a level word, "debug".
  static void ConfigureLogging(const char* params);

 private:
  static void UpdateLogFloor();  // log lock held

  std::ostringstream text_;
  int32_t severity_;
  std::string error_text_;
  // A write to the streams that takes this long is reported once.
  uint32_t slow_log_threshold_ms_;
};

// Kept by a caller of LogMultiline between calls: bytes of unprintable data
// not yet reported, [0] for output and [1] for input.
struct MultilineLogState {
  size_t unprintable_count_[2] = {0, 0};
};

// Logs a buffer of traffic as text lines or as a hex dump. Null data flushes
// the pending unprintable count of that direction.
void LogMultiline(int32_t severity, const char* label, bool input,
                  const void* data, size_t length, bool hex_mode,
                  MultilineLogState* state);

// Lets the LOG macros be an expression whose value is discarded.
class LogMessageVoidify {
 public:
  void operator&(std::ostream&) {}
};

}  // namespace base

#define LOG_AT_E(file, line, severity, context, error)                 \
  !::base::LogMessage::Loggable(severity)                              \
      ? (void)0                                                        \
      : ::base::LogMessageVoidify() &                                  \
            ::base::LogMessage((file), (line), (severity), (context),  \
                               (error))                                \
                .stream()
#define LOG_AT(file, line, severity) \
  LOG_AT_E(file, line, severity, ::base::EC_NONE, 0)
// LOG(LS_INFO) << "text";
#define LOG(sev) LOG_AT(__FILE__, __LINE__, ::base::sev)
// LOG_V(severity_variable) << "text";
#define LOG_V(severity) LOG_AT(__FILE__, __LINE__, (severity))
// LOG_E(LS_ERROR, EC_ERRNO, err) << "text";
#define LOG_E(sev, context, error) \
  LOG_AT_E(__FILE__, __LINE__, ::base::sev, ::base::context, (error))
#define LOG_ERRNO(sev) LOG_E(sev, EC_ERRNO, errno)

#endif  // BASE_LOGGING_H_
