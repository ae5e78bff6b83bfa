// The error stream of a run job: the progress line, rewritten in place, and
// every other line (the job's own, the module's log lines), each starting on
// a line of its own. Main thread only.
#ifndef HOST_JOBCONSOLE_H_
#define HOST_JOBCONSOLE_H_

#include <ostream>

namespace host {

// Every line of the job's own about a failure starts so, to tell it from the
// module's log lines.
constexpr char kErrorPrefix[] = "media_effects_host run: ";

class JobConsole {
 public:
  // `show_progress`: false keeps the progress line off the stream.
  JobConsole(std::ostream* stream, bool show_progress) : stream_(stream), show_progress_(show_progress) {}
  JobConsole(const JobConsole&) = delete;
  JobConsole& operator=(const JobConsole&) = delete;

  // The stream, after ending an open progress line: for a line of its own.
  std::ostream& Line() {
    EndProgressLine();
    return *stream_;
  }
  // A line of the job's own: Line() with kErrorPrefix.
  std::ostream& Error() { return Line() << kErrorPrefix; }
  bool shows_progress() const { return show_progress_; }
  // The stream for the progress text, which starts with '\r' and no line end;
  // the next Line() ends it.
  std::ostream& Progress() {
    progress_open_ = true;
    return *stream_;
  }
  void EndProgressLine() {
    if (progress_open_) *stream_ << "\n";
    progress_open_ = false;
  }

 private:
  std::ostream* stream_;
  bool show_progress_;
  bool progress_open_ = false;
};

}  // namespace host

#endif  // HOST_JOBCONSOLE_H_
