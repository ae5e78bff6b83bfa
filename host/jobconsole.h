// The error stream of a run job: the progress, and every other line (the
// job's own, the module's log lines), each starting on a line of its own. On
// a terminal the progress is one line rewritten in place; elsewhere (a file,
// a pipe) a line of its own once a second, as '\r' would pile up there.
// Main thread only.
#ifndef HOST_JOBCONSOLE_H_
#define HOST_JOBCONSOLE_H_

#include <cstdint>
#include <ostream>
#include <sstream>
#include <utility>

namespace host {

// Every line of the job's own about a failure starts so, to tell it from the
// module's log lines.
constexpr char kErrorPrefix[] = "media_effects_host run: ";

class JobConsole {
 public:
  // `show_progress`: false keeps the progress line off the stream;
  // `terminal`: the stream is a terminal.
  JobConsole(std::ostream* stream, bool show_progress, bool terminal = false)
      : stream_(stream), show_progress_(show_progress), terminal_(terminal) {}
  JobConsole(const JobConsole&) = delete;
  JobConsole& operator=(const JobConsole&) = delete;

  // The stream, after ending an open progress line: for a line of its own.
  std::ostream& Line() {
    EndProgressLine();
    return *stream_;
  }
  // A line of the job's own: Line() with kErrorPrefix.
  std::ostream& Error() { return Line() << kErrorPrefix; }
  // Lines from here on wait, in order, until ReleaseLines writes them: the
  // summary's line goes out in two parts around the files being put in
  // place, and a line between them (on the same terminal) would split it.
  void HoldLines() {
    if (held_from_ == nullptr) held_from_ = std::exchange(stream_, &held_);
  }
  void ReleaseLines() {
    if (held_from_ == nullptr) return;
    stream_ = std::exchange(held_from_, nullptr);
    *stream_ << held_.str();
    held_.str("");
  }
  bool shows_progress() const { return show_progress_; }
  // A write to the stream failed (a pipe whose reader has gone): the job
  // ends as for any output that cannot be written.
  bool failed() const { return !stream_->good(); }
  // `done` frames of `total` (-1: not known) after `seconds`, of which the
  // chain took `chain_seconds`: the count, the chain's rate (as the summary
  // gives it) and, with a total, the time left at the pace so far. `unit`
  // names the frames ("frame", "audio frame"). On a terminal every tenth
  // frame rewrites the line; elsewhere a line goes out once a second.
  void ShowProgress(int64_t done, int64_t total, double seconds, double chain_seconds,
                    const char* unit = "frame");
  void EndProgressLine() {
    if (progress_open_) *stream_ << "\n";
    progress_open_ = false;
  }

 private:
  std::ostream* stream_;
  std::ostream* held_from_ = nullptr;  // while lines are held
  std::ostringstream held_;
  bool show_progress_;
  bool terminal_;
  bool progress_open_ = false;
  double last_line_seconds_ = 0;  // when the last progress line went out
};

}  // namespace host

#endif  // HOST_JOBCONSOLE_H_
