// The files a run job writes: the clip (--out), PNG files (--png), the
// contact sheet (--contact), and the text files --log, --notifications and
// --truth. Each is opened at the step that needs it, so that a job refused
// earlier leaves it untouched; a clip, PNG or sheet replaces a file already
// at its path only once complete (outputfile.h). A failure prints one line
// on the job's console naming the file and the reason. Main thread only,
// except the notification file (WriteNotification, any thread, one at a time).
#ifndef HOST_JOBOUTPUTS_H_
#define HOST_JOBOUTPUTS_H_

#include <cstdint>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "host/hostframe.h"
#include "host/y4mfile.h"

namespace host {

class ContactSheet;
class JobConsole;
class OutputFile;
struct RunOptions;

// `pattern` with its first %d or %0Nd replaced by `n`; `pattern` itself when
// it has none.
std::string ExpandFramePattern(const std::string& pattern, int64_t n);

// An output's folder: one missing level is made, as a user naming out/x.y4m
// expects; a path deeper into nothing is refused (a typo should not make a
// tree of folders). False with one line on `console`.
[[nodiscard]] bool MakeOutputFolder(const std::string& path, JobConsole* console);

class JobOutputs {
 public:
  JobOutputs(const RunOptions& options, JobConsole* console);
  ~JobOutputs();  // a clip neither finished nor failed is discarded
  JobOutputs(const JobOutputs&) = delete;
  JobOutputs& operator=(const JobOutputs&) = delete;

  // --notifications and --truth, truncated; `has_truth`: the input is a
  // scene that has a truth to write.
  [[nodiscard]] bool OpenNotificationsAndTruth(bool has_truth);
  // --log (and its folder).
  [[nodiscard]] bool OpenLog();
  // The folders of --out, --png and --contact, and the new file of --out,
  // whose header gives `rate` and the input's other `tags` (Y4mReader::tags).
  [[nodiscard]] bool OpenClip(const FrameRate& rate, const std::string& tags);

  // The log file, or null without --log.
  std::ostream* log() { return log_file_.is_open() ? &log_file_ : nullptr; }
  // One notification, a JSON line.
  void WriteNotification(const std::string& line);
  void WriteTruth(const std::string& line);
  bool writes_truth() const { return truth_file_.is_open(); }

  // Output frame `n` (its input `in`) to the clip, and every --png-every-th
  // to the PNG files and the contact sheet; false at the first failure.
  // Frames of another size than the clip's (--size, else the first frame's)
  // are scaled to it; the first such frame without --size gives a warning.
  [[nodiscard]] bool WriteFrame(int64_t n, const HostFrame& in, const HostFrame& out);
  // Once the frames have run: the clip of the `written` frames replaces the
  // file at --out (none, or a failed clip, leaves that file), then the
  // contact sheet of the frames done. False when either failed.
  [[nodiscard]] bool Finish(int64_t written);
  // The text files, each checked once the module has stopped; a write that
  // failed on the way (a full disk) fails the job, naming it.
  [[nodiscard]] bool CheckTextFiles();
  // Appends what was written, in words: the clip with its frames, the PNG
  // files, the contact sheet and the text files that took every line.
  void DescribeSaved(std::vector<std::string>* saved) const;

 private:
  const RunOptions& options_;
  JobConsole* console_;
  std::ofstream notification_file_;
  std::ofstream truth_file_;
  std::ofstream log_file_;
  std::unique_ptr<OutputFile> out_file_;
  Y4mWriter writer_;
  bool out_failed_ = false;
  bool size_warned_ = false;
  std::unique_ptr<ContactSheet> sheet_;
  // For DescribeSaved.
  int64_t clip_frames_ = 0;  // in the clip put in place at --out
  int64_t pngs_ = 0;
  std::string first_png_, last_png_;
  bool sheet_saved_ = false;
  bool text_files_ok_ = false;
};

}  // namespace host

#endif  // HOST_JOBOUTPUTS_H_
